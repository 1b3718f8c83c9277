// The run-time error numbers, one table for the whole program. A system's
// own failure codes are turned into these by the platform code (errno in
// src/posix/system_errors.*; the Windows host keeps its GetLastError table
// beside its own file calls), so nothing above the platform sees a code of
// the system.
#pragma once

namespace cadencer {

constexpr int monthBeyondTables = 4;   // a date's month runs past the month tables
constexpr int illegalFunctionCall = 5;  // an argument out of range; the interpreter cannot be started
constexpr int overflow = 6;             // a number outside the range it is converted to
constexpr int outOfMemory = 7;          // too little memory, for the interpreter or the program
constexpr int internalError = 51;       // a failure of the program itself
constexpr int fileNotFound = 53;
constexpr int deviceIoError = 57;       // any system failure without a number of its own
constexpr int diskFull = 61;
constexpr int inputPastEnd = 62;
constexpr int tooManyFiles = 67;
constexpr int fileLocked = 70;          // locked or in use by another program
constexpr int featureUnavailable = 73;  // the system has no such thing: a file system without locks
constexpr int accessRefused = 75;       // the system refuses access; read-only
constexpr int pathNotFound = 76;

}  // namespace cadencer
