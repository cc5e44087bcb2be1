#include "VLGUITextFileDecoder.h"
#include "vlx/VLByteReader.h"

namespace vlx {

int VLGUITextFileDecoder::Decode(const u8* bytes, std::size_t size, std::vector<u16>* out)
{
    out->clear();
    VLByteReader reader(bytes, size);
    if (size > 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        reader.Skip(2);
        // A last odd byte is dropped.
        out->reserve(reader.Remaining() / 2);
        while (reader.Remaining() >= 2) out->push_back(reader.ReadU16());
        return 0;
    }
    if (size < 5 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF || bytes[3] != 0x41) return 1;
    // Lead bytes alone decide the length; a character cut by the end of the file ends the text.
    while (reader.Remaining() > 0) {
        const u8 b0 = reader.ReadU8();
        if (b0 < 0xC0) {
            out->push_back(b0);
        } else if (b0 < 0xE0) {
            if (reader.Remaining() < 1) break;
            const u8 b1 = reader.ReadU8();
            out->push_back(static_cast<u16>((b0 & 0x1F) << 6 | (b1 & 0x3F)));
        } else {
            if (reader.Remaining() < 2) break;
            const u8 b1 = reader.ReadU8();
            const u8 b2 = reader.ReadU8();
            out->push_back(static_cast<u16>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)));
        }
    }
    return 0;
}

} // namespace vlx
