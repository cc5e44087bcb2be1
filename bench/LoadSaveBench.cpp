// Loading and saving a binary project of 1,000, 100,000 and 300,000 plain
// units (groups of a parent and 99 children), and saving a file of 100,000
// chunks, each beside its floor measured in the same run:
//   load: reading the file's bytes plus allocating the units;
//   save: writing the same bytes with plain stdio, synced as a save is.
// Every figure is the median of runs that alternate with their floor's, so
// that both see the same state of the machine; the ratio is figure / floor.
// The heap allocations of one load are counted per unit, and the per-unit
// load of the largest project is set against the smallest's.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "core/HostCore.h"
#include "core/VLRandom.h"
#include "core/VLTimer.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/StubCore.h"
#include "units/VLAttributeManipulator.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace fs = std::filesystem;
namespace {

constexpr int kRuns = 7;
constexpr int kChunks = 100000;

// Runs the figure and its floor alternately, `repeat` times each per run;
// each returns the seconds of its own timed part.
void Interleave(int repeat, const std::function<double()>& figure, const std::function<double()>& floor,
                double* figureSeconds, double* floorSeconds)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int run = 0; run < kRuns; ++run) {
        double sum = 0;
        for (int i = 0; i < repeat; ++i) sum += figure();
        a.push_back(sum / repeat);
        sum = 0;
        for (int i = 0; i < repeat; ++i) sum += floor();
        b.push_back(sum / repeat);
    }
    *figureSeconds = Median(a);
    *floorSeconds = Median(b);
}

void Report(const char* what, int count, double figure, double floor)
{
    std::printf("%-30s %9.2f ms  floor %8.2f ms  %8.0f ns/unit  floor %6.0f ns/unit  ratio %5.1f\n", what,
                figure * 1e3, floor * 1e3, figure / count * 1e9, floor / count * 1e9, figure / floor);
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::vector<char> bytes(fs::file_size(path));
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return {};
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) bytes.clear();
    std::fclose(in);
    return bytes;
}

// What a safe save must do at the least: write the bytes, sync them, close.
double PlainWrite(const std::string& path, const std::vector<char>& bytes)
{
    const auto start = Clock::now();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    return Seconds(start);
}

class Bench {
public:
    explicit Bench(const fs::path& dir) : dir_(dir), core_(&disk_)
    {
        disk_.Init(0);
        core_.active = true;
        vlx::SetHostCore(&core_);
        timer_.Init(0);
        random_.Init(0);
        serialize_.Init(0);
        serialize_.Init(1);
        factory_.Init(0);
        factory_.Init(2);
    }
    ~Bench() { factory_.Release(3); }

    std::string EnginePath(const char* name) const { return vlos::ToEnginePath((dir_ / name).string()); }
    std::string NativePath(const char* name) const { return (dir_ / name).string(); }

    void MakeProject(int count)
    {
        Reset();
        const int unitClass = factory_.FindClassByName("Unit");
        std::vector<vlx::VLUnit*> units;
        units.reserve(count);
        for (int i = 0; i < count; ++i) {
            vlx::VLUnit* unit = nullptr;
            factory_.CreateUnitOfClass(unitClass, &unit, 0, 0, 0);
            units.push_back(unit);
        }
        vlx::SAttributeEntry* children =
            &factory_.GetClass(unitClass)->attributes[factory_.FindAttribute(unitClass, "Children")];
        for (int group = 0; group < count / 100; ++group) {
            vlx::VLUnit* parent = units[group * 100];
            std::string text;
            for (int k = 1; k < 100; ++k) text += (k > 1 ? "|" : "") + std::to_string(units[group * 100 + k]->GetIndex());
            void* value = nullptr;
            factory_.GetValuePointer(children, parent, &value);
            vlx::VLAttributeManipulator::Make(parent->GetIndex(), children)->ElementFromText(value, text, 0);
        }
        factory_.RebuildRoots();
        for (vlx::VLUnit* unit : units) factory_.TakeUnitImage(unit, true, nullptr);
    }

    double Save(const std::string& path)
    {
        const auto start = Clock::now();
        serialize_.BeginSave(path, 0, true);
        factory_.SaveUnits(0);
        serialize_.Close();
        return Seconds(start);
    }

    // The previous project's release is not part of the load.
    double Load(const std::string& path)
    {
        Reset();
        const auto start = Clock::now();
        serialize_.Open(path, 0);
        factory_.LoadUnits(false, 0);
        serialize_.Close();
        return Seconds(start);
    }

    int UnitCount() { return factory_.Units().Count(); }

    // The chunks' bytes are encoded once: what is measured is the file's
    // side (chunk starts, writes, size patches, the commit), not the caller's.
    double SaveChunks(const std::string& path)
    {
        vlx::VLByteWriter header;
        vlx::VLChunkHeader{7, 0x10000, 0, 0}.Encode(&header);
        const auto start = Clock::now();
        serialize_.BeginSave(path, 0, true);
        for (int i = 0; i < kChunks; ++i) {
            const vlx::u32 value = static_cast<vlx::u32>(i);
            const vlx::u8 values[8] = {static_cast<vlx::u8>(value), static_cast<vlx::u8>(value >> 8),
                                       static_cast<vlx::u8>(value >> 16), static_cast<vlx::u8>(value >> 24), 0, 0, 0, 0};
            serialize_.BeginChunk();
            serialize_.Write(header.Data(), header.Size());
            serialize_.Write(values, sizeof values);
            serialize_.EndChunk();
        }
        serialize_.Close();
        return Seconds(start);
    }

private:
    void Reset()
    {
        factory_.Release(2);
        factory_.Init(2);
    }

    fs::path dir_;
    vlx::VLFile disk_;
    vlxtest::StubCore core_;
    vlx::VLTimer timer_;
    vlx::VLRandom random_;
    vlx::VLSerialize serialize_;
    vlx::VLUnitFactory factory_;
};

// The floor of a load: the file's bytes read, one block per unit allocated.
double LoadFloor(const std::string& path, int count)
{
    std::vector<void*> units(count);
    const auto start = Clock::now();
    std::vector<char> bytes = ReadBytes(path);
    for (void*& unit : units) unit = ::operator new(sizeof(vlx::VLUnit));
    const double seconds = Seconds(start);
    for (void* unit : units) ::operator delete(unit);
    return seconds;
}

} // namespace

// `loadsave_bench N` measures N units alone, `loadsave_bench 0` the chunks
// alone, for a profiler; without an argument the loads of the smallest and
// the largest project also alternate, for their per-unit ratio.
int main(int argc, char** argv)
{
    // Freed memory stays in the process, as in a running engine, for the
    // figures and the floors alike: on this kind of machine a page the
    // process takes anew costs microseconds, and a floor whose blocks all
    // came from new pages would measure the pages rather than the work.
    if (mallopt(M_TRIM_THRESHOLD, 1 << 30) == 0 || mallopt(M_MMAP_MAX, 0) == 0) {
        std::printf("the heap could not be told to keep its memory: floors include taking new pages\n");
    }
    std::vector<int> counts = {1000, 100000, 300000};
    if (argc > 1) counts.clear();
    if (argc > 1 && std::atoi(argv[1]) > 0) counts.push_back(std::atoi(argv[1]));
    g_mainThread = pthread_self();
    const fs::path dir = fs::temp_directory_path() / "velmora-loadsave-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        Bench bench(dir);
        const std::string project = bench.EnginePath("project.vlx");
        const std::string native = bench.NativePath("project.vlx");
        const std::string plain = bench.NativePath("plain.bin");
        for (const int count : counts) {
            const int repeat = std::max(1, 20000 / count);
            bench.MakeProject(count);
            double save = 0;
            double saveFloor = 0;
            bench.Save(project);
            const std::vector<char> bytes = ReadBytes(native);
            Interleave(repeat, [&] { return bench.Save(project); }, [&] { return PlainWrite(plain, bytes); }, &save,
                       &saveFloor);
            double load = 0;
            double loadFloor = 0;
            Interleave(repeat, [&] { return bench.Load(project); }, [&] { return LoadFloor(native, count); }, &load,
                       &loadFloor);
            g_allocations = 0;
            g_counting = true;
            bench.Load(project);
            g_counting = false;
            const std::string what = std::to_string(count) + " units";
            Report(("save " + what).c_str(), count, save, saveFloor);
            Report(("load " + what).c_str(), count, load, loadFloor);
            std::printf("  file %.2f MB, units loaded %d, heap allocations per unit in a load %.1f\n",
                        static_cast<double>(bytes.size()) / 1e6, bench.UnitCount(),
                        static_cast<double>(g_allocations.load()) / count);
        }
        // The goal is a per-unit load time that does not grow with the
        // project: the smallest and the largest project load alternately.
        if (argc == 1) {
            const int small = counts.front();
            const int large = counts.back();
            const std::string smallProject = bench.EnginePath("small.vlx");
            const std::string largeProject = bench.EnginePath("large.vlx");
            bench.MakeProject(small);
            bench.Save(smallProject);
            bench.MakeProject(large);
            bench.Save(largeProject);
            const int repeat = std::max(1, 20000 / small);
            double smallSeconds = 0;
            double largeSeconds = 0;
            Interleave(1,
                       [&] {
                           double sum = 0;
                           for (int i = 0; i < repeat; ++i) sum += bench.Load(smallProject);
                           return sum / repeat / small;
                       },
                       [&] { return bench.Load(largeProject) / large; }, &smallSeconds, &largeSeconds);
            std::printf("load per unit: %d units %.0f ns, %d units %.0f ns, ratio %.2f (goal: 1.00 at most)\n", small,
                        smallSeconds * 1e9, large, largeSeconds * 1e9, largeSeconds / smallSeconds);
        }
        if (argc == 1 || counts.empty()) {
            const std::string chunks = bench.EnginePath("chunks.vlx");
            bench.SaveChunks(chunks);
            const std::vector<char> bytes = ReadBytes(bench.NativePath("chunks.vlx"));
            double save = 0;
            double floor = 0;
            Interleave(1, [&] { return bench.SaveChunks(chunks); }, [&] { return PlainWrite(plain, bytes); }, &save,
                       &floor);
            Report("save 100,000 chunks", kChunks, save, floor);
        }
    }
    fs::remove_all(dir);
    return 0;
}
