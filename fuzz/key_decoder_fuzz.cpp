// The key decoder on any bytes, cut into reads at places the input chooses:
// every byte lands in exactly one key, in order; no key and no pending run
// outgrows the bound; and where the reads are cut does not change the keys.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using namespace std::chrono_literals;

std::string joined(const std::vector<cadencer::KeyEvent>& events) {
    std::string bytes;
    for (const cadencer::KeyEvent& event : events) {
        if (event.bytes.empty() || event.bytes.size() > cadencer::KeyDecoder::longestSequence + 1) std::abort();
        bytes += event.bytes;
    }
    return bytes;
}

void take(std::vector<cadencer::KeyEvent>& into, std::vector<cadencer::KeyEvent> events) {
    for (cadencer::KeyEvent& event : events) into.push_back(std::move(event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte sets the length of the reads; the rest is what the terminal sent.
    const std::size_t readLength = data[0] % 32 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    cadencer::KeyDecoder whole;
    std::vector<cadencer::KeyEvent> wholeEvents = whole.feed(bytes, 0ms);
    take(wholeEvents, whole.idle(cadencer::KeyDecoder::escapeTimeout));

    cadencer::KeyDecoder pieces;
    std::vector<cadencer::KeyEvent> pieceEvents;
    for (std::size_t at = 0; at < bytes.size(); at += readLength) {
        take(pieceEvents, pieces.feed(bytes.substr(at, readLength), 1ms));
        if (pieces.pendingBytes() > cadencer::KeyDecoder::longestSequence + 1) std::abort();
    }
    take(pieceEvents, pieces.idle(cadencer::KeyDecoder::escapeTimeout));

    if (whole.pending() || pieces.pending()) std::abort();
    if (joined(wholeEvents) != bytes || joined(pieceEvents) != bytes) std::abort();
    if (wholeEvents != pieceEvents) std::abort();
    return 0;
}
