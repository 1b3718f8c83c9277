// An 8-bit locale for tests, built once per test program, since a system
// may have none installed.
#pragma once

#include <string>

namespace cadencer::testing {

// The name of an ISO 8859-1 locale ("en_US.ISO-8859-1") is found in this
// directory when LOCPATH names it; empty when it could not be built.
std::string latin1LocalePath();
constexpr const char* latin1LocaleName = "en_US.ISO-8859-1";

}  // namespace cadencer::testing
