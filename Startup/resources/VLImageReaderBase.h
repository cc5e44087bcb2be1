#pragma once
// What the engine's image readers share: the one QueryInterface body, the
// extension test, the size limit of a decoded image, the bounded reading of a
// file's bytes, and the open, read and close steps of the readers that decode
// a whole file of their own (VLImageFileHandle).
#include <memory>
#include <string>
#include "VLImageFileHandle.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLImageReader.h"

namespace vlx {

class VLImageReaderBase : public IVLImageReader {
public:
    // A decoded image is width x height x 4 bytes; files that claim more are
    // refused before anything is allocated for them.
    static constexpr u64 kMaxImageBytes = u64(256) << 20;

    // Answers IVLImageReader with the reader itself.
    int QueryInterface(const u64* id, void** out) override;

    // Whether width x height pixels may be decoded; *byteSize = width x height x 4.
    static bool SizeAllowed(u64 width, u64 height, u32* byteSize);
    // Case of a-z ignored.
    static bool SameExtension(const std::string& extension, const char* name);
    // The warning line of an image refused by a bound of this engine, or
    // whose pixel data ends early.
    static void LogProblem(const std::string& path, const std::string& problem);
    // One row of width pixels of 3 or 4 bytes (B, G, R, alpha) as BGRA; a
    // pixel without alpha is opaque.
    static void CopyRowAsBGRA(const u8* from, size_t width, u32 bytesPerPixel, u8* to);

protected:
    // Reads up to count bytes from the current position; *read says how many came.
    static std::unique_ptr<u8[]> ReadBlock(IVLFile* file, VLFileHandle handle, size_t count, size_t* read);

    // Opens path through the host's file layer into a new Handle and hands
    // the first headerSize bytes (fewer in a short file) to
    // parse(const u8* header, size_t size, Handle*, std::string* problem),
    // which answers 0 or 1. A refused file is closed, and logged when parse
    // named a problem (a bound of this engine rather than a format the reader
    // does not take).
    template <class Handle, class Parse>
    static int OpenImage(const std::string& path, size_t headerSize, Parse parse, VLReaderHandle* out)
    {
        *out = nullptr;
        auto* handle = new Handle;
        std::unique_ptr<u8[]> header;
        size_t read = 0;
        int error = OpenFile(path, headerSize, handle, &header, &read);
        std::string problem;
        if (error == 0 && parse(header.get(), read, handle, &problem) != 0) {
            if (!problem.empty()) LogProblem(path, problem);
            error = 1;
        }
        if (error != 0) {
            CloseImage<Handle>(handle);
            return error;
        }
        *out = handle;
        return 0;
    }

    template <class Handle>
    static int CloseImage(VLReaderHandle handle)
    {
        auto* image = static_cast<Handle*>(handle);
        if (!image) return 0;
        if (image->fileHandle) image->file->Close(image->fileHandle);
        delete image;
        return 0;
    }

    // Reads at most limit(const Handle&) bytes of pixel data and hands them to
    // decode(const Handle&, const u8* data, size_t size, u8* pixels), which
    // answers false when the data ended before the image was full: that is
    // logged, and the image still counts as read. 1 for a buffer smaller than
    // the image.
    template <class Handle, class Limit, class Decode>
    static int ReadImage(VLReaderHandle handle, void* pixels, u32 size, Limit limit, Decode decode)
    {
        auto* image = static_cast<Handle*>(handle);
        if (!image || !pixels) return 1;
        if (size < image->info.byteSize) return 1;
        size_t read = 0;
        const std::unique_ptr<u8[]> data = ReadPixelData(*image, limit(*image), &read);
        if (!decode(*image, data.get(), read, static_cast<u8*>(pixels)))
            LogProblem(image->path, "pixel data ends before the image is complete");
        return 0;
    }

    template <class Handle>
    static int ImageInfo(VLReaderHandle handle, VLImageInfo* out)
    {
        *out = static_cast<Handle*>(handle)->info;
        return 0;
    }

private:
    // Sets the path, file, file handle and size of handle and reads up to
    // headerSize bytes from the start; not 0 when the file does not open.
    static int OpenFile(const std::string& path, size_t headerSize, VLImageFileHandle* handle,
                        std::unique_ptr<u8[]>* header, size_t* read);
    // The bytes from the data offset to the end of the file, at most limit.
    static std::unique_ptr<u8[]> ReadPixelData(const VLImageFileHandle& handle, size_t limit, size_t* read);
};

} // namespace vlx
