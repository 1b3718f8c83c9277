// The view of an entry's records in cadencer.log, newest first, that
// scrolls by line and by page until the user leaves it.
#pragma once

#include <string>
#include <vector>

#include "runlog/run_record.h"

namespace cadencer {

class Console;

// Rows of record text the view shows at once.
constexpr int logViewRows = 18;

void showLogView(Console& console, const std::string& title, const std::vector<LogRecord>& records);

}  // namespace cadencer
