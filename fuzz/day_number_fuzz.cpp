// dayNumberOf on any ten characters: a finite day number, or error 4 or 6.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calendar/day_number.h"
#include "text/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string date(reinterpret_cast<const char*>(data), size < 10 ? size : 10);
    date.resize(10, ' ');
    try {
        if (!std::isfinite(cadencer::dayNumberOf(date))) std::abort();
    } catch (const cadencer::RunError& error) {
        if (error.number() != 4 && error.number() != 6) std::abort();
    }
    return 0;
}
