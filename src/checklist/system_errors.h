// The error numbers of system failures, in one table.
#pragma once

namespace cadencer {

constexpr int fileNotFound = 53;
constexpr int diskFull = 61;
constexpr int inputPastEnd = 62;
constexpr int permissionDenied = 75;
constexpr int fileLocked = 70;

// The error number for an errno value from a file operation.
int errorNumberOf(int errnoValue);

}  // namespace cadencer
