/*
 * Gives a test a private directory that is also the process's current one, with small helpers to
 * read, write and list files. The constructor notes the old current directory before it moves, and
 * the destructor goes back there before it deletes the tree. The current directory belongs to the
 * whole process, so guards that overlap must end in the reverse order of their start.
 */
#include "support/temp_directory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace cadencer::testing {

TempDirectory::TempDirectory() {
    previous_ = std::filesystem::current_path().string();
    // A name no one else has taken, open to its owner alone, as mkdtemp makes
    // it (which Windows lacks).
    static std::mt19937 random{std::random_device{}()};
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0;; ++attempt) {
        std::string name = "cadencer-test.";
        // sizeof counts the closing null too, 37 in all, so the minus one keeps the index within 0
        // to 35.
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        if (std::filesystem::create_directory(path)) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            path_ = path.string();
            break;
        }
        // Attempts count from 0, so the 102nd name already taken gives up.
        if (attempt > 100) throw std::runtime_error("no temporary directory could be made");
    }
    std::filesystem::current_path(path_);
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    // A file that can't be opened reads as an empty string, so a caller can poll for one that
    // isn't there yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    // The link itself is looked at, not its target, so a dangling link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string pathInside(const std::string& directory, const std::string& name) {
    return (std::filesystem::path(directory) / name).make_preferred().string();
}

}  // namespace cadencer::testing
