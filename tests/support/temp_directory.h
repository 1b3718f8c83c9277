// A fresh directory that is the current one while the guard lives.
#pragma once

#include <string>
#include <vector>

namespace cadencer::testing {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Names in the directory, sorted.
std::vector<std::string> directoryEntries(const std::string& path);
// The path of a name (its parts split by "/") inside the directory, with the
// system's own separator.
std::string pathInside(const std::string& directory, const std::string& name);

}  // namespace cadencer::testing
