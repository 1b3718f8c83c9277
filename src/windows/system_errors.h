// The error numbers of Windows' failure codes (GetLastError), in one table.
#pragma once

namespace cadencer {

int errorNumberOfWindowsError(unsigned long code);

}  // namespace cadencer
