// --check's naming of lines on any bytes: whatever entries the reader takes
// from them, the findings never fail, and each names a line of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "checklist/entry_io.h"
#include "listedit/run_check.h"
#include "text/field_reader.h"
#include "text/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const cadencer::DayNumber today = 728383;  // 03-15-1994
    // The entries the reader's second pass takes, as many as it gets whole.
    cadencer::Checklist loaded;
    cadencer::FieldReader reader(bytes);
    try {
        while (!reader.atEnd() && loaded.size() < cadencer::maxEntries) loaded.push_back(cadencer::readEntry(reader));
    } catch (const cadencer::RunError&) {
    }
    std::size_t lines = 1;
    for (char c : reader.input()) lines += c == '\n' || c == '\r';
    for (const cadencer::Finding& finding : cadencer::findingsOfFields(bytes, loaded, today))
        if (finding.line < 0 || static_cast<std::size_t>(finding.line) > lines) std::abort();
    return 0;
}
