// Holds Wine's desktop open for a whole run of the Windows tests. Without it
// the desktop process closes a second after the last program that used it
// and starts again when the next program's console turns its first key into
// input records, which then waits up to ten seconds for the new desktop: a
// key a test types at once would arrive late. Says "desktop ready" once the
// desktop is there, and then waits until the prefix's server ends it.
#include <windows.h>

#include <cstdio>

int main() {
    if (!GetDesktopWindow()) return 1;
    std::puts("desktop ready");
    std::fflush(stdout);
    Sleep(INFINITE);
}
