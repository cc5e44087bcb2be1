// Feeds arbitrary bytes to the decoder of the Unicode text units' files.
// Whatever the bytes, it answers 0 or 1, reads nothing past the end and
// never makes more characters than there are bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "gui/VLGUITextFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<vlx::u16> text;
    const int result = vlx::VLGUITextFileDecoder::Decode(data, size, &text);
    if (result != 0 && result != 1) std::abort();
    if (result == 1 && !text.empty()) std::abort();
    if (text.size() > size) std::abort();
    return 0;
}
