// Reads through the pack module against reads of the same bytes from the disk:
// 10,000 small files opened, read whole and closed, and one 100 MB entry read
// in 1 MB pieces, plain and scrambled. The disk is the host's own file system;
// the pack module stands in front of it as it does in the program.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "PakWriter.h"
#include "VLPakInterface.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "vlx/VLPakScrambleKey.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// SmallName groups files by i / 100, so the 10,000 files fill 100 directories of 100 files each.
constexpr int kSmallFiles = 10000;
// Each timing is the best of five rounds, so a round slowed by a one-off cost does not set the
// printed figure.
constexpr int kRounds = 5;
// 100 << 20 is 104,857,600 bytes, which fits in u32; read in 1 MiB pieces, that is exactly 100
// full reads.
constexpr vlx::u32 kBigSize = 100u << 20;
constexpr vlx::u32 kPiece = 1u << 20;

// i / 100 never exceeds 99, so the directory is always two digits and the backslash always sits at
// index 3, which main relies on; e.g. i = 1234 gives "f12\1234.bin" and i = 5 gives
// "f00\0005.bin".
std::string SmallName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%02d\\%04d.bin", i / 100, i);
    return name;
}

// Byte i is (i * 31 + seed) mod 256, e.g. seed 1 gives 1, 32, 63. The pattern is deterministic, so
// the disk copy and the pack entry built from one call hold identical bytes.
std::string Content(std::size_t size, int seed)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return out;
}

// The parent directories are created first because each "fNN" directory does not exist yet; the
// temporary stream is closed at the end of the statement, so the file is complete before any read.
void WriteNative(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opens, reads whole and closes every file; seconds of the best round.
double ReadFiles(vlx::IVLFile* file, const std::vector<std::string>& paths, const std::string& prefix)
{
    // 64 KiB is more than the largest small file, 256 + 3839 = 4095 bytes, so one Read always
    // takes a whole file.
    std::vector<char> buffer(1 << 16);
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (const std::string& path : paths) {
            vlx::VLFileHandle handle = nullptr;
            // On any open failure the function returns 0.0 at once, and main prints that as the
            // time.
            if (file->Open(prefix + path, vlx::VL_FILE_READ, &handle) != 0) {
                std::fprintf(stderr, "cannot open %s\n", path.c_str());
                return 0.0;
            }
            vlx::u32 size = 0;
            vlx::u32 got = 0;
            // The size comes from the open handle, so each file is read with one call of its exact
            // length.
            file->GetSize(handle, &size);
            file->Read(handle, buffer.data(), size, &got);
            file->Close(handle);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

// MB per second of reading one file whole in 1 MB pieces, best round.
double Throughput(vlx::IVLFile* file, const std::string& path)
{
    std::vector<char> buffer(kPiece);
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        vlx::VLFileHandle handle = nullptr;
        // Open and Close are inside the timed span, so each round counts them. A failed open
        // returns 0.0, which prints as a rate of 0.
        if (file->Open(path, vlx::VL_FILE_READ, &handle) != 0) return 0.0;
        vlx::u32 got = 0;
        vlx::u32 total = 0;
        do {
            file->Read(handle, buffer.data(), kPiece, &got);
            total += got;
        } while (got > 0 && total < kBigSize);
        file->Close(handle);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    // The rate uses kBigSize, not the bytes actually read, in MiB: a best round of 0.05 s gives
    // 100 / 0.05 = 2000 MB/s.
    return kBigSize / (1024.0 * 1024.0) / best;
}

} // namespace

int main()
{
    // The directory is wiped first so files from an earlier run do not remain. It becomes the
    // current directory so the relative pack names passed to Mount resolve inside it.
    const fs::path dir = fs::temp_directory_path() / "velmora-pak-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);

    std::vector<std::string> paths;
    vlxtools::PakWriter small;
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string name = SmallName(i);
        // Sizes run from 256 to 4095 bytes; e.g. i = 1 gives 256 + 37 = 293.
        const std::string data = Content(256 + (i * 37) % 3840, i);
        std::string native = name;
        // The host copy swaps the backslash for '/' so it lands in a real subdirectory; the pack
        // keeps the backslash name.
        native[3] = '/';
        WriteNative(dir / "disk" / native, data);
        small.Add(name, data);
        paths.push_back(name);
    }
    small.WriteTo((dir / "small.vlk").string());
    const std::string big = Content(kBigSize, 1);
    WriteNative(dir / "big.bin", big);
    vlxtools::PakWriter plain;
    plain.Add("big.bin", big);
    plain.WriteTo((dir / "big.vlk").string());
    vlxtools::PakWriter scrambled;
    // The key is set before Add, and the reader gets the same key below so it can read the
    // scrambled entry back.
    scrambled.SetScrambled(vlx::kPakScrambleKey);
    scrambled.Add("big.bin", big);
    scrambled.WriteTo((dir / "bigs.vlk").string());

    vlx::VLCore* core = vlx::CreateCore(false);
    core->InitStage0();
    core->InitStage1();
    // The core is created and initialised through stage 1 first, so the host file interface can be
    // queried.
    vlx::IVLFile* disk = vlx::HostQuery<vlx::IVLFile>();
    auto* pak = new vlx::VLPakInterface(core, nullptr);
    pak->Init(1);
    pak->SetScrambleKey(vlx::kPakScrambleKey);
    vlx::IVLFile* chain = pak;

    const int smallPack = pak->Mount("small.vlk");
    const double packSeconds = ReadFiles(chain, paths, "");
    const double diskSeconds = ReadFiles(disk, paths, "disk\\");
    // This third pass asks the pack interface for the disk copies' names, which the output labels
    // as disk reads through VLPak.
    const double passSeconds = ReadFiles(chain, paths, "disk\\");
    std::printf("10,000 small files (256 B - 4 KB), open + read + close, best of %d:\n", kRounds);
    std::printf("  from a pack:                %7.1f ms\n", packSeconds * 1e3);
    std::printf("  from the disk:              %7.1f ms\n", diskSeconds * 1e3);
    std::printf("  from the disk through VLPak:%7.1f ms\n", passSeconds * 1e3);
    std::printf("  pack / disk:                %7.2f\n", packSeconds / diskSeconds);
    pak->Unmount(smallPack);

    const double diskRate = Throughput(disk, "big.bin");
    // Both big packs hold an entry named "big.bin", so each is mounted alone and unmounted before
    // the next; a lookup then finds only that pack's entry.
    const int plainPack = pak->Mount("big.vlk");
    const double plainRate = Throughput(chain, "big.bin");
    pak->Unmount(plainPack);
    const int scrambledPack = pak->Mount("bigs.vlk");
    const double scrambledRate = Throughput(chain, "big.bin");
    pak->Unmount(scrambledPack);
    std::printf("one 100 MB file read in 1 MB pieces, best of %d:\n", kRounds);
    std::printf("  plain read from the disk:   %7.0f MB/s\n", diskRate);
    std::printf("  plain entry of a pack:      %7.0f MB/s (%.2f of the disk)\n", plainRate, plainRate / diskRate);
    std::printf("  scrambled entry of a pack:  %7.0f MB/s (%.2f of the disk)\n", scrambledRate, scrambledRate / diskRate);

    // The pack interface was built on the core, so it is deleted before the core is destroyed.
    delete pak;
    vlx::DestroyCore();
    // The process leaves the directory before removing it, since the directory is still the
    // current one.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
