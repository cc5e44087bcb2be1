// Measures the image readers on 2048x2048 files against reading the same bytes
// from disk (TGA, BMP) and against the JPEG library decoding the file on its
// own, and the resource manager's lookup of a cached resource among 10,000.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "Startup/core/HostCore.h"
#include "Startup/resources/VLBMPReader.h"
#include "Startup/files/VLFile.h"
#include "Startup/resources/VLJPEGReader.h"
#include "Startup/resources/VLResources.h"
#include "Startup/resources/VLTGAReader.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/StubCore.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLResourceProducer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The disk layer and a core that answers IVLFile with it and nothing else.
struct BenchHost {
    // The disk layer is initialised before the core is installed, and the destructor clears the
    // host core before either member is destroyed.
    BenchHost()
    {
        file.Init(0);
        vlx::SetHostCore(&core);
    }
    ~BenchHost() { vlx::SetHostCore(nullptr); }

    vlx::VLFile file;
    // Declared after file, so it is built after the file object it answers with.
    vlxtest::StubCore core{&file};
};

// Best of several runs, in milliseconds.
double BestMs(int runs, const std::function<void()>& work)
{
    // Starts high so the first run always sets it; each later run replaces it only when smaller.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

std::string EnginePath(const fs::path& native)
{
    // A native path becomes the engine's form: /tmp/b/raw32.tga turns into C:\tmp\b\raw32.tga.
    std::string path = "C:" + native.string();
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

void ReadWholeFile(vlx::IVLFile& file, const std::string& path, std::vector<char>& buffer)
{
    vlx::VLFileHandle handle = nullptr;
    // On a failed open the buffer is left as it was and nothing is read.
    if (file.Open(path, vlx::VL_FILE_READ, &handle) != 0) return;
    vlx::u32 size = 0, count = 0;
    file.GetSize(handle, &size);
    // Resizing the caller's buffer to the same size on later runs keeps its storage, so only the
    // first run pays for growing it.
    buffer.resize(size);
    file.Read(handle, buffer.data(), size, &count);
    file.Close(handle);
}

void Decode(vlx::IVLImageReader& reader, const std::string& path, std::vector<char>& pixels)
{
    vlx::VLReaderHandle handle = nullptr;
    if (reader.Open(path, &handle) != 0) return;
    vlx::VLImageInfo info;
    reader.GetImageInfo(handle, &info);
    // Same reuse as in ReadWholeFile: the pixel buffer is sized from the reader's byte count.
    pixels.resize(info.byteSize);
    reader.Read(handle, pixels.data(), info.byteSize);
    reader.Close(handle);
}

// The JPEG library alone: file bytes in memory, decoded to RGB lines.
void LibraryDecode(const std::vector<char>& bytes, std::vector<unsigned char>& pixels)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // The bytes come from memory, so this figure holds no file read, unlike the reader's.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // One output row is width times components bytes, so a 2048-wide image of three components
    // gives 6,144-byte rows.
    const size_t stride = size_t(info.output_width) * info.output_components;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded straight into its place in pixels, one line per call.
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Release never deletes: each resource is owned by the producer's vector.
class BenchResource : public vlx::IVLResource {
public:
    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count; }
    int Release() override { return --count; }
    int Unload() override { return 0; }
    int GetIndex() override { return index; }
    int SetIndex(int value) override { return index = value; }
    int GetType() override { return 0; }
    bool IsManaged() override { return true; }
    void* GetData() override { return nullptr; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }
    int count = 1;
    int index = -1;
};

class BenchProducer : public vlx::IVLResourceProducer {
public:
    bool NeedsReload(vlx::IVLResource*) override { return false; }
    // Each call makes a new resource, kept in made in the order of the calls, and reports a size
    // of 1.
    int Produce(const std::string&, vlx::IVLResourceReader*, vlx::IVLResource** res, bool*, vlx::u32* size) override
    {
        made.emplace_back(new BenchResource);
        *res = made.back().get();
        *size = 1;
        return 0;
    }
    std::vector<std::unique_ptr<BenchResource>> made;
};

} // namespace

int main()
{
    // Removed at the start and the end, so each run begins with an empty folder.
    const fs::path dir = fs::temp_directory_path() / "velmora-image-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    BenchHost host;

    const vlxtest::TestImage image = vlxtest::PatternImage(2048, 2048, true);
    struct File {
        const char* label;
        std::string name;
        std::string bytes;
        vlx::IVLImageReader* reader;
    };
    vlx::VLTGAReader tga;
    vlx::VLBMPReader bmp;
    vlx::VLJPEGReader jpeg;
    std::vector<File> files = {
        {"TGA 32-bit raw", "raw32.tga", vlxtest::MakeTga(image, {32, false, false}), &tga},
        {"TGA 24-bit raw", "raw24.tga", vlxtest::MakeTga(image, {24, false, false}), &tga},
        {"TGA 32-bit run-length", "rle32.tga", vlxtest::MakeTga(vlxtest::StripedImage(2048, 2048, true), {32, true, false}), &tga},
        {"BMP 24-bit", "rgb24.bmp", vlxtest::MakeBmp(image, {24, false}), &bmp},
        {"BMP 32-bit", "rgb32.bmp", vlxtest::MakeBmp(image, {32, false}), &bmp},
        {"JPEG quality 90", "q90.jpg", vlxtest::MakeJpeg(image, 3, 90), &jpeg},
    };
    std::vector<char> buffer;
    std::vector<char> pixels;
    std::vector<unsigned char> rgb;
    const int runs = 15;
    std::printf("2048x2048 images, best of %d runs\n", runs);
    for (File& file : files) {
        // Each file is written once; the read and the reader are then timed on the same engine
        // path, so the reader's figure can be set beside the bare read of its bytes.
        std::ofstream(dir / file.name, std::ios::binary) << file.bytes;
        const std::string path = EnginePath(dir / file.name);
        const double read = BestMs(runs, [&] { ReadWholeFile(host.file, path, buffer); });
        const double decode = BestMs(runs, [&] { Decode(*file.reader, path, pixels); });
        std::printf("%-24s %6.1f MB  file read %7.2f ms  reader %7.2f ms", file.label, file.bytes.size() / 1e6, read,
                    decode);
        if (file.reader == &jpeg) {
            // buffer already holds this file's bytes from the timed reads; this untimed read
            // refills it before the library decodes from memory.
            ReadWholeFile(host.file, path, buffer);
            const double library = BestMs(runs, [&] { LibraryDecode(buffer, rgb); });
            std::printf("  library decode (RGB, from memory) %7.2f ms", library);
        }
        std::printf("\n");
    }

    vlx::VLResources resources;
    resources.Init(0);
    resources.Init(2);
    BenchProducer producer;
    const int count = 10000;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Paths spread over 37 folders and stay distinct through the image number: i = 40 gives
        // textures\Set3\Image40.TGA.
        paths.push_back("textures\\Set" + std::to_string(i % 37) + "\\Image" + std::to_string(i) + ".TGA");
        vlx::IVLResource* out = nullptr;
        resources.GetResource(paths.back(), &producer, nullptr, &out);
    }
    const int lookups = 2000;
    vlx::IVLResource* out = nullptr;
    // The index (i * 7919) % 10000 visits 2,000 distinct cached entries in a scattered order,
    // since 7919 shares no factor with 10,000: i = 1 gives 7919, i = 2 gives 5838.
    const double hit = BestMs(3, [&] {
        for (int i = 0; i < lookups; ++i) resources.GetResource(paths[(i * 7919) % count], &producer, nullptr, &out);
    });
    const double find = BestMs(3, [&] {
        for (int i = 0; i < lookups; ++i) out = resources.FindResource(paths[(i * 7919) % count]);
    });
    const double use = BestMs(3, [&] {
        // UseResource takes the resource itself, so this loop has no path lookup; made is indexed
        // as paths are.
        for (int i = 0; i < lookups; ++i) resources.UseResource(producer.made[(i * 7919) % count].get());
    });
    // Milliseconds times 1000 over the lookups give microseconds per lookup: 2 ms for 2,000
    // lookups is 1.00 us.
    std::printf("resource lookup among %d cached: GetResource %.2f us, FindResource %.2f us, UseResource %.3f us\n",
                count, hit * 1000.0 / lookups, find * 1000.0 / lookups, use * 1000.0 / lookups);

    fs::remove_all(dir);
    return 0;
}
