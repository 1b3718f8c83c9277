#pragma once
// A program run on libfaketime's clock.
//
// libfaketime keeps a semaphore and a shared memory object in /dev/shm named
// by the number of the process that loaded it first, and removes them when
// that process exits normally. A process that is killed, or that replaces
// itself with exec, leaves them behind; a later process given the same
// number then cannot create its own and exits before it starts. Every way
// of starting such a program here therefore removes what an earlier holder
// of its process number left, and removes what the program leaves once it
// is reaped.
#include <sys/types.h>
#include <string>
#include <vector>

namespace cadencer::testing {

// Environment for a program whose clock libfaketime sets, such as
// "@1994-03-15 08:00:00 x10": that moment, going ten times as fast. A child
// given it must call forgetFakedClockOf(getpid()) before its exec.
std::vector<std::string> fasterClock(const std::string& faketime);

// Shell words that run the rest of the command line on that clock, in the
// same process: `fasterClockCommand(...) + " env LANG=C 'prog'"`.
std::string fasterClockCommand(const std::string& faketime);

// Removes libfaketime's objects named for the process, which must be one
// that has ended or is about to exec. Only unlink(2), so it may be called
// between fork and exec.
void forgetFakedClockOf(pid_t process);

}  // namespace cadencer::testing
