/*
 * Decodes true-colour TGA images (types 2 and 10, 24 or 32 bits) into top-down BGRA pixels.
 * ParseHeader turns the 18 header bytes into a VLTgaHandle and is handed to the OpenImage template
 * of VLImageReaderBase; Read passes MaxDataSize and DecodePixels to the ReadImage template.
 * DecodePixels converts a complete raw file straight from its bytes. Otherwise it first builds the
 * image in the file's own layout in a zeroed buffer, by copying or by run-length decoding, and
 * then converts it, so pixels the file never reaches come out as converted zeros.
 */
#include "VLTGAReader.h"
#include <cstring>
#include "vlx/VLByteReader.h"

namespace vlx {

namespace {

// Turns pixels in the file's layout (rows of width x bytesPerPixel bytes)
// into BGRA rows, top row first.
void ConvertRows(const VLTgaHandle& handle, const u8* source, u8* pixels)
{
    const size_t width = handle.info.width;
    const size_t height = handle.info.height;
    // Source rows are packed with no padding, width times bytesPerPixel bytes each, as TGA stores
    // them.
    const size_t sourceRow = width * handle.bytesPerPixel;
    for (size_t row = 0; row < height; ++row) {
        // For a bottom-up file, output row 0 takes the last source row: with height 5, row 0 reads
        // source row 4 and row 4 reads source row 0.
        const u8* from = source + (handle.bottomUp ? height - 1 - row : row) * sourceRow;
        VLImageReaderBase::CopyRowAsBGRA(from, width, handle.bytesPerPixel, pixels + row * width * 4);
    }
}

// Run-length packets into a buffer of pixelCount pixels in the file's layout.
// A raw packet that would run past the last pixel ends the decoding unread; a
// repeated pixel is written while pixels remain.
bool DecodeRunLength(VLByteReader& reader, size_t bytesPerPixel, size_t pixelCount, u8* out)
{
    size_t done = 0;
    u8 pixel[4];
    while (done < pixelCount) {
        const u8 count = reader.ReadU8();
        // A count byte missing before the image is full means the data ended early, reported as
        // false.
        if (reader.Failed()) return false;
        // The low seven bits hold the run length minus one, so a count byte of 0x83 gives 4 pixels
        // and 0x00 gives 1; the top bit marks a repeat packet.
        const size_t n = (count & 0x7F) + 1u;
        if (count & 0x80) {
            if (!reader.ReadBytes(pixel, bytesPerPixel)) return false;
            // The done check drops the rest of a run that would pass the end: a repeat of 4 with
            // one pixel left writes only that pixel.
            for (size_t i = 0; i < n && done < pixelCount; ++i, ++done)
                std::memcpy(out + done * bytesPerPixel, pixel, bytesPerPixel);
        } else {
            // The subtraction cannot wrap, since done < pixelCount inside the loop; returning true
            // makes the image count as complete, with the unread pixels left at zero in the
            // caller's buffer.
            if (n > pixelCount - done) return true;
            if (!reader.ReadBytes(out + done * bytesPerPixel, n * bytesPerPixel)) return false;
            done += n;
        }
    }
    return true;
}

} // namespace

int VLTGAReader::ParseHeader(const u8* header, size_t size, VLTgaHandle* handle, std::string* problem)
{
    VLByteReader reader(header, size);
    const u8 idLength = reader.ReadU8();
    // Fields are read in header order: id length at byte 0, type at 2, width at 12, height at 14,
    // depth at 16 and descriptor at 17, 16-bit values low byte first.
    reader.Skip(1);
    const u8 imageType = reader.ReadU8();
    reader.Skip(9);
    const u16 width = reader.ReadU16();
    const u16 height = reader.ReadU16();
    const u8 depth = reader.ReadU8();
    const u8 descriptor = reader.ReadU8();
    // These cases return 1 without setting *problem; the tests expect no log line for such files,
    // only for refused sizes.
    if (reader.Failed() || (imageType != 2 && imageType != 10) || (depth != 24 && depth != 32) || width == 0 ||
        height == 0)
        return 1;
    VLImageInfo& info = handle->info;
    // SizeAllowed also fills info.byteSize; the tests show 65535 x 65535 at 32 bits refused with
    // an unsupported-size line.
    if (!SizeAllowed(width, height, &info.byteSize)) {
        *problem = "unsupported image size " + std::to_string(width) + "x" + std::to_string(height);
        return 1;
    }
    info.format = VL_IMAGE_BGRA;
    info.width = width;
    info.height = height;
    info.hasAlpha = depth == 32;
    handle->bytesPerPixel = depth / 8;
    handle->imageType = imageType;
    // Descriptor bit 0x20 marks row 0 as the top row; with it clear the rows are stored bottom-up.
    // The writer in VLTGASerialize sets it.
    handle->bottomUp = (descriptor & 0x20) == 0;
    // Pixel data follows the header and the id field: an id of 9 bytes puts the data at offset 27.
    handle->dataOffset = static_cast<u32>(kHeaderSize + idLength);
    return 0;
}

size_t VLTGAReader::MaxDataSize(const VLTgaHandle& handle)
{
    // A 4x3 image needs 12 x 3 = 36 bytes raw at 24 bits, or 12 x (3 + 1) = 48 bytes run-length
    // coded.
    const size_t pixels = size_t(handle.info.width) * handle.info.height;
    // A run-length file is largest when every packet holds one raw pixel.
    return pixels * (handle.bytesPerPixel + (handle.imageType == 10 ? 1 : 0));
}

bool VLTGAReader::DecodePixels(const VLTgaHandle& handle, const u8* data, size_t size, u8* pixels)
{
    const size_t pixelCount = size_t(handle.info.width) * handle.info.height;
    const size_t needed = pixelCount * handle.bytesPerPixel;
    // A raw file holding every pixel converts straight from the file bytes, with no extra buffer.
    if (handle.imageType == 2 && size >= needed) {
        ConvertRows(handle, data, pixels);
        return true;
    }
    // Pixels the file does not reach stay zero in the file's layout.
    std::unique_ptr<u8[]> decoded(new u8[needed]());
    bool complete;
    if (handle.imageType == 2) {
        // Only a raw file shorter than needed reaches this copy, so size < needed and the copy
        // stays inside decoded.
        std::memcpy(decoded.get(), data, size);
        // A raw file that reached this point is short, so it is reported incomplete.
        complete = false;
    } else {
        VLByteReader reader(data, size);
        complete = DecodeRunLength(reader, handle.bytesPerPixel, pixelCount, decoded.get());
    }
    ConvertRows(handle, decoded.get(), pixels);
    // The tests expect a short file to still read with result 0 while one line logs that the pixel
    // data ends early.
    return complete;
}

int VLTGAReader::Open(const std::string& path, VLReaderHandle* out)
{
    // A missing file gives the file system's own open error, as
    // MissingFileGivesTheFileSystemsError expects.
    return OpenImage<VLTgaHandle>(path, kHeaderSize, ParseHeader, out);
}

int VLTGAReader::Close(VLReaderHandle handle)
{
    return CloseImage<VLTgaHandle>(handle);
}

int VLTGAReader::Read(VLReaderHandle handle, void* pixels, u32 size)
{
    return ReadImage<VLTgaHandle>(handle, pixels, size, MaxDataSize, DecodePixels);
}

bool VLTGAReader::AcceptsExtension(const std::string& extension)
{
    // The tests show the match ignores letter case and needs the whole word: TGA matches, tgaa
    // does not.
    return SameExtension(extension, "tga");
}

int VLTGAReader::GetImageInfo(VLReaderHandle handle, VLImageInfo* out)
{
    return ImageInfo<VLTgaHandle>(handle, out);
}

} // namespace vlx
