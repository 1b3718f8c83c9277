// The welcome banner and the busy pause with its dots.
#include "driver/welcome.h"

#include <algorithm>

#include "console/console.h"
#include "launcher/banner.h"
#include "driver/run_state.h"
#include "text/rounding.h"

namespace cadencer {
namespace {

constexpr float secondsPerDay = 86400.0f;
constexpr float pauseLength = 10.0f;
constexpr int pauseRow = 24;
constexpr int firstDotColumn = 37;

// The timer falls back to 0 at midnight; a span across it is measured across the wrap.
float secondsSince(float start, float reading) {
    float elapsed = reading - start;
    if (elapsed < 0.0f) elapsed += secondsPerDay;
    return elapsed;
}

// The pass only redraws the same dot until the elapsed time rounds to the
// next second (just after each half second) or the pause is over, so it
// gives the processor back until then; one timer step later makes sure the
// next reading has moved on.
float untilTheDotMoves(float elapsed) {
    constexpr float timerStep = 0.01f;
    const float nextColumnChange = wholeAbove(elapsed - 0.5f) + 0.5f;
    return std::min(nextColumnChange, pauseLength) - elapsed + timerStep;
}

}  // namespace

void showWelcome(Console& console, RunState& state) {
    console.clearScreen();
    console.setColor(0, 7);
    for (const std::string& line : welcomeBanner()) console.printText(line, LineBreak::Yes);
    console.setColor(7, 0);

    console.locate(pauseRow, 30);
    console.setColor(2, 0);
    console.printText("Pausing", LineBreak::No);

    state.pauseStart = console.timerSeconds();
    for (;;) {
        const float elapsed = secondsSince(state.pauseStart, console.timerSeconds());
        // A clock set back while pausing must not push the dot off the row.
        const float shown = std::clamp(elapsed, 0.0f, pauseLength);
        console.locate(pauseRow, firstDotColumn + static_cast<int>(nearestWhole(shown)));
        console.printText(".", LineBreak::No);
        if (secondsSince(state.pauseStart, console.timerSeconds()) >= pauseLength) break;
        console.yieldSeconds(untilTheDotMoves(elapsed));
    }
}

}  // namespace cadencer
