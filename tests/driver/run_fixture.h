// The checklist entries, files and simulated host that the run's tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "checklist/checklist_entry.h"
#include "checklist/entry_io.h"
#include "driver/run.h"
#include "files/file_calls.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/field_writer.h"
#ifdef _WIN32
#include "windows/system_errors.h"
#endif

namespace cadencer::testing {

inline ChecklistEntry job(const std::string& lastRun, float interval, const std::string& title, const std::string& command) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(lastRun, 10);
    entry.intervalDays = interval;
    entry.screenLines[0] = fixedText(title, 80);
    entry.command = fixedText(command, 80);
    return entry;
}

inline std::string fileOf(const std::vector<ChecklistEntry>& entries) {
    FieldWriter writer;
    for (const ChecklistEntry& entry : entries) writeEntry(writer, entry);
    return writer.bytes();
}

// The names a run leaves in its directory, beside the lock file where the
// platform's lock leaves one (the Windows one goes when it is closed).
inline std::vector<std::string> leftByARun(std::vector<std::string> names) {
#ifndef _WIN32
    names.emplace_back(".cadencer.lock");
#endif
    std::sort(names.begin(), names.end());
    return names;
}

// What the system says of a directory where a file must be: Windows
// refuses access to it.
#ifdef _WIN32
inline const std::string isADirectory = ": " + textOfWindowsError(5);  // ERROR_ACCESS_DENIED
#else
inline const std::string isADirectory = ": Is a directory";
#endif

// What the end says of the missing-configuration screen: its words, a line each.
inline const std::vector<std::string> missingConfigurationLines = {
    "cadencer: Cadencer Initialization Failure",
    "cadencer: Unable to locate the configuration file: cadencer.cfg.",
    "cadencer: The configuration file must be in the same directory as",
    "cadencer: cadencer.exe. If cadencer.cfg does not exist, run the",
    "cadencer: configuration utility: listedit.exe.",
};

struct Run : ::testing::Test {
    TempDirectory directory;
    SimHost host{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    std::string home = std::filesystem::current_path().string();
    int status = -1;
    void run() { status = runCadencer(host, systemFileCalls()); }
    std::vector<std::string> restoreLines() const { return {home.substr(0, 2), "cd " + home}; }
};

}  // namespace cadencer::testing
