// The banner's lines in their two widths.
#include "launcher/banner.h"

#include <string_view>

namespace cadencer {
namespace {

// Builds both banners from the same three texts, each line filled with blanks to its banner's full
// width. A banner is made on the first call and kept in a function-local static, so the returned
// reference stays valid.
constexpr std::string_view title = "Cadencer v.2.0";
constexpr std::string_view noticeLine2 = "Runs the jobs of cadencer.cfg, each at its own interval of days";
constexpr std::string_view noticeLine3 = "Free software, provided as is, without any warranty";

std::string padded(std::size_t leading, std::string_view text, std::size_t width) {
    std::string line(leading, ' ');
    line += text;
    line.resize(width, ' ');
    return line;
}

// Lines 2 and 3 stand centred under the title.
Banner makeBanner(std::size_t width, std::size_t titleColumn) {
    // Columns count from 1, so title column 30 gives 29 leading blanks.
    return Banner{
        padded(titleColumn - 1, title, width),
        padded((width - noticeLine2.size()) / 2, noticeLine2, width),
        padded((width - noticeLine3.size()) / 2, noticeLine3, width),
    };
}

}  // namespace

const Banner& welcomeBanner() {
    static const Banner banner = makeBanner(80, 30);
    return banner;
}

const Banner& noticeBanner() {
    static const Banner banner = makeBanner(77, 29);
    return banner;
}

}  // namespace cadencer
