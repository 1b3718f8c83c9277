// numberValue on any text: a finite single-precision value or error 6, and
// the written number text reads back as the value rounded to 7 digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/number_text.h"
#include "text/number_value.h"
#include "text/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    float value = 0;
    try {
        value = cadencer::numberValue(text);
    } catch (const cadencer::RunError& error) {
        if (error.number() != 6) std::abort();
        return 0;
    }
    if (!std::isfinite(value)) std::abort();
    const float again = cadencer::numberValue(cadencer::formatNumber(value));
    const float tolerance = std::fabs(value) * 1e-6f;
    if (std::fabs(again - value) > tolerance && !(std::fabs(value) < 1e-37f)) std::abort();
    return 0;
}
