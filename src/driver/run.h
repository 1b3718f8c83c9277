// The run: start-up, welcome, the walk over the checklist, the orderly end.
#pragma once

namespace cadencer {

class Host;
class FileCalls;

// Runs Cadencer once on the host, in the current directory. Every path,
// early ends and failures of any kind included, returns exit status 0.
int runCadencer(Host& host, FileCalls& calls);

}  // namespace cadencer
