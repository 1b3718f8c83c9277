// errno values as the program's error numbers, in one table.
#pragma once

namespace cadencer {

// What failed decides the number where a code means different things.
enum class Failing {
    FileCall,          // a file operation
    StartInterpreter,  // starting the command interpreter
    Lock,              // taking a lock: a file system may have none at all
};

int errorNumberOf(int errnoValue, Failing failing = Failing::FileCall);

}  // namespace cadencer
