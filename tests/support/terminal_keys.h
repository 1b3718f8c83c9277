// Keys as an xterm-like terminal sends them, for tests that type to listedit.
#pragma once

#include <string>

namespace cadencer::testing::keys {

// The cursor keys in their normal form; in application cursor mode a terminal sends ESC O and the
// letter instead.
inline const std::string up = "\x1b[A";
inline const std::string down = "\x1b[B";
inline const std::string left = "\x1b[D";
inline const std::string home = "\x1b[H";
inline const std::string end = "\x1b[F";
inline const std::string pageUp = "\x1b[5~";
inline const std::string pageDown = "\x1b[6~";
// A control key sends its letter's code without the upper bits: U is 0x55, so Ctrl-U is 0x15.
inline const std::string ctrlU = "\x15";
inline const std::string insertKey = "\x1b[2~";
inline const std::string deleteKey = "\x1b[3~";
// The 5 is xterm's modifier code, one plus 4 for Ctrl.
inline const std::string ctrlUp = "\x1b[1;5A";
inline const std::string f2 = "\x1bOQ";
inline const std::string esc = "\x1b";
inline const std::string tab = "\t";
inline const std::string enter = "\r";
inline const std::string backspace = "\x7f";
inline const std::string ctrlC = "\x03";
inline const std::string ctrlS = "\x13";

}  // namespace cadencer::testing::keys
