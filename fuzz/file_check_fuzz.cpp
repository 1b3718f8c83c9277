// listedit's check on any bytes: it never fails, and whatever it recovers
// and saves, Cadencer reads back as the same number of entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "checklist/entry_io.h"
#include "listedit/file_check.h"
#include "text/field_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const cadencer::DayNumber today = 728383;  // 03-15-1994
    const cadencer::FileReport report = cadencer::checkChecklist(bytes, today);
    if (report.readability == cadencer::Readability::Unreadable && !report.entries.empty()) std::abort();
    if (report.readability == cadencer::Readability::Unreadable || report.entries.empty() ||
        report.entries.size() > cadencer::maxEntries)
        return 0;
    cadencer::FieldWriter writer;
    for (const cadencer::ChecklistEntry& entry : report.entries) cadencer::writeEntry(writer, entry);
    const cadencer::FileReport saved = cadencer::checkChecklist(writer.bytes(), today);
    // Only a date Cadencer stops at may keep it from reading a saved file.
    if (saved.readability == cadencer::Readability::Unreadable) std::abort();
    if (saved.entries.size() != report.entries.size()) std::abort();
    return 0;
}
