// The field reader on any bytes, as the loader's count pass uses it: every
// read either gives a field and moves on, or fails with error 62 or 6.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/field_reader.h"
#include "text/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cadencer::FieldReader counter(bytes);
    std::size_t fields = 0;
    try {
        do {
            counter.readText();
            if (++fields > size + 1) std::abort();  // a read that takes nothing would loop forever
        } while (!counter.atEnd());
    } catch (const cadencer::RunError& error) {
        if (error.number() != 62) std::abort();
    }
    cadencer::FieldReader numbers(bytes);
    try {
        while (!numbers.atEnd()) numbers.readNumber();
    } catch (const cadencer::RunError& error) {
        if (error.number() != 62 && error.number() != 6) std::abort();
    }
    return 0;
}
