// Load and save time of a project with 100,000 properties and of a file of
// 100,000 chunks, in both forms, against writing and reading the same bytes
// with plain stdio.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "core/VLCore.h"
#include "core/VLProperties.h"
#include "files/VLSerialize.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace fs = std::filesystem;
namespace {

const int kCount = 100000;

// Writes and reads the bytes of a file with plain stdio: the floor.
double PlainIo(const std::string& path)
{
    // The timer starts only after the file is open and the buffer is sized from its length, so the
    // floor counts just one fread of the whole file and one fwrite of it; a short read returns 0
    // as the time.
    FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<char> bytes(fs::file_size(path));
    const auto start = Clock::now();
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) return 0;
    std::fclose(in);
    // The copy goes to plain.bin in the current directory, which main has set to the bench folder.
    FILE* out = std::fopen("plain.bin", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
    std::fclose(out);
    return Seconds(start);
}

void Report(const char* what, double save, double load, double plain)
{
    // The ratio compares the engine's round trip with the plain one; for example, save 20 ms and
    // load 30 ms against plain 5 ms print 10.0.
    std::printf("%-34s save %8.2f ms  load %8.2f ms  plain read+write %6.2f ms  ratio (save+load)/plain %6.1f\n", what,
                save * 1e3, load * 1e3, plain * 1e3, (save + load) / plain);
}

void Properties(const std::string& name)
{
    vlx::VLSerialize* file = vlx::VLSerialize::Instance();
    vlx::VLProperties* properties = vlx::VLProperties::Instance();
    auto start = Clock::now();
    // The same save and load steps run for both project names; only the name passed in differs
    // between the two runs.
    file->BeginSave(name, 0, true);
    properties->SaveProperties();
    file->Close();
    const double save = Seconds(start);
    start = Clock::now();
    file->Open(name, 0);
    properties->LoadProperties();
    file->Close();
    const double load = Seconds(start);
    // PlainIo reads back the file just saved, so the floor moves exactly the bytes the engine
    // wrote.
    Report(("100,000 properties, " + name).c_str(), save, load, PlainIo(name));
}

void Chunks(const std::string& name)
{
    vlx::VLSerialize* file = vlx::VLSerialize::Instance();
    auto start = Clock::now();
    file->BeginSave(name, 0, true);
    // Each chunk holds a header with id 7 and version 0x10000, followed by two u32 values: the
    // chunk's index and a zero.
    for (int i = 0; i < kCount; ++i) {
        file->BeginChunk();
        vlx::VLByteWriter out;
        vlx::VLChunkHeader header;
        header.id = 7;
        header.version = 0x10000;
        header.Encode(&out);
        out.WriteU32(static_cast<vlx::u32>(i));
        out.WriteU32(0);
        file->Write(out.Data(), out.Size());
        file->EndChunk();
    }
    file->Close();
    const double save = Seconds(start);
    start = Clock::now();
    file->Open(name, 0);
    for (int i = 0; i < kCount; ++i) {
        // A nonzero answer from NextChunk ends the loop early, so the load time then covers fewer
        // than kCount chunks; ReadChunkHeader asks for the id and version the save wrote.
        if (file->NextChunk(true, -1) != 0) break;
        vlx::u32 version = 0;
        file->ReadChunkHeader(7, 0x10000, &version);
        vlx::u32 value[2];
        file->Read(value, sizeof value);
    }
    file->Close();
    const double load = Seconds(start);
    Report(("100,000 chunks, " + name).c_str(), save, load, PlainIo(name));
}

} // namespace

int main()
{
    // The folder is removed first so that files left by an earlier run cannot change the timings.
    const fs::path dir = fs::temp_directory_path() / "velmora-serialize-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    vlx::VLCore* core = vlx::CreateCore(false);
    core->InitStage0();
    core->InitStage1();
    core->Init(2);

    // The descriptors point into values, which is sized once before the loop and never grows, so
    // each registered pointer stays valid for the whole run.
    std::vector<int> values(kCount);
    for (int i = 0; i < kCount; ++i) {
        values[i] = i;
        vlx::VLPropertyDesc desc;
        desc.value = &values[i];
        desc.type = vlx::VL_PROP_INT;
        desc.key = "Key" + std::to_string(i);
        desc.category = "Bench";
        // Ids count up from 0x1000000, one per key, so Key0 through Key99999 each get a distinct
        // id.
        desc.id = 0x1000000ull + static_cast<vlx::u64>(i);
        vlx::VLProperties::Instance()->RegisterProperty(&desc);
    }
    Properties("props.vlx");
    Properties("props.xvlx");
    Chunks("chunks.vlx");

    vlx::DestroyCore();
    // The process leaves the folder before removing it.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
