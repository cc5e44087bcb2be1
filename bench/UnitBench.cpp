// Measures the unit factory with 100,000 units: creating, updating (three
// passes, no script), closing, saving and loading a project in both forms,
// and the memory a unit takes.
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include "BenchTiming.h"
#include "core/HostCore.h"
#include "files/VLFile.h"
#include "core/VLRandom.h"
#include "core/VLTimer.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/StubCore.h"
#include "units/VLAttributeManipulator.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLExternal.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace fs = std::filesystem;
namespace {

// MakeProject splits the units into groups of 100 (kUnits / 100 parents, child slots group * 100 +
// k), so this must stay a multiple of 100; Report also divides every timing by it.
constexpr int kUnits = 100000;

// A module object with the update events and nothing else, so that every unit
// takes part in the update passes without a script.
class BenchExternal final : public vlx::IVLExternal, public vlx::VLUnitExternalDefaults {
public:
    static vlx::IVLExternal* Create() { return new BenchExternal(); }
    // Answers only the IVLUnitExternal id, handing back this object as that interface and 0; for
    // any other id it clears *out and returns 2.
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (*id != vlx::IVLUnitExternal::IID) {
            *out = nullptr;
            return 2;
        }
        *out = static_cast<vlx::IVLUnitExternal*>(this);
        return 0;
    }
    int AddRef() override { return ++count_; }
    // The count starts at 1, so the object from Create holds one reference, and the Release that
    // brings it to zero deletes it.
    int Release() override
    {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown*) override { return 0; }
    int Detach() override { return 0; }

private:
    int count_ = 1;
};

// glibc's count of heap bytes currently handed out by malloc, read before and after creation to
// get a per-unit figure.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Registers "Updated" as a child of the "Unit" class, with BenchExternal as its module object, and
// returns the index RegisterClass writes back, or -1 if it writes none; main calls it again after
// each factory Release(2)/Init(2) before a load.
int DeclareBenchClass(vlx::VLUnitFactory& factory)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Updated";
    infos.uid = 0xBE01;
    infos.parentIndex = factory.FindClassByName("Unit");
    infos.createExternal = &BenchExternal::Create;
    int index = -1;
    factory.RegisterClass(&infos, &index);
    return index;
}

void Report(const char* what, double seconds)
{
    // Prints the total in milliseconds and the share per unit in nanoseconds, e.g. 0.05 s gives
    // 50.0 ms and 0.05 / 100000 * 1e9 = 500 ns/unit.
    std::printf("%-44s %8.1f ms  %7.0f ns/unit\n", what, seconds * 1e3, seconds / kUnits * 1e9);
}

// 1,000 groups: a parent with 99 children each, written as a file would hold them.
void MakeProject(vlx::VLUnitFactory& factory, int unitClass)
{
    std::vector<vlx::VLUnit*> units;
    units.reserve(kUnits);
    for (int i = 0; i < kUnits; ++i) {
        vlx::VLUnit* unit = nullptr;
        factory.CreateUnitOfClass(unitClass, &unit, 0, 0, 0);
        units.push_back(unit);
    }
    // The "Children" attribute entry is looked up once and reused for all 1,000 parents.
    vlx::SAttributeEntry* children = &factory.GetClass(unitClass)->attributes[factory.FindAttribute(unitClass, "Children")];
    for (int group = 0; group < kUnits / 100; ++group) {
        vlx::VLUnit* parent = units[group * 100];
        std::string text;
        // Joins the indices of the 99 following units with "|", with no separator before the
        // first, e.g. "i1|i2|...|i99".
        for (int k = 1; k < 100; ++k) text += (k > 1 ? "|" : "") + std::to_string(units[group * 100 + k]->GetIndex());
        void* value = nullptr;
        factory.GetValuePointer(children, parent, &value);
        // Parses that list into the parent's Children value through the attribute's manipulator.
        vlx::VLAttributeManipulator::Make(parent->GetIndex(), children)->ElementFromText(value, text, 0);
    }
    // Roots are rebuilt only after every Children list is set, then an image of each unit is
    // taken.
    factory.RebuildRoots();
    for (vlx::VLUnit* unit : units) factory.TakeUnitImage(unit, true, nullptr);
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / "velmora-unit-bench";
    // Clearing the directory first means the file sizes printed later come only from this run's
    // files.
    fs::remove_all(dir);
    fs::create_directories(dir);

    vlx::VLFile disk;
    disk.Init(0);
    vlxtest::StubCore core(&disk);
    core.active = true;
    vlx::SetHostCore(&core);
    vlx::VLTimer timer;
    timer.Init(0);
    vlx::VLRandom random;
    random.Init(0);
    vlx::VLSerialize serialize;
    serialize.Init(0);
    serialize.Init(1);
    vlx::VLUnitFactory factory;
    factory.Init(0);
    factory.Init(2);
    const int unitClass = factory.FindClassByName("Unit");
    const int updated = DeclareBenchClass(factory);

    std::printf("sizeof(VLUnit): %zu bytes\n", sizeof(vlx::VLUnit));
    const std::size_t heapBefore = HeapInUse();
    std::vector<vlx::IVLUnit*> units(kUnits);
    auto start = Clock::now();
    for (int i = 0; i < kUnits; ++i) factory.CreateUnit(updated, &units[i]);
    Report("create 100,000 run-time units", Seconds(start));
    std::printf("heap per live unit (module object, image, references included): %zu bytes\n",
                (HeapInUse() - heapBefore) / kUnits);

    start = Clock::now();
    // The first update is timed on its own; the ten that follow are averaged by dividing by
    // frames. Each update gets a step of 0.016.
    factory.Update(0.016f);
    Report("first update (three passes)", Seconds(start));
    const int frames = 10;
    start = Clock::now();
    for (int f = 0; f < frames; ++f) factory.Update(0.016f);
    Report("update, three passes, per frame", Seconds(start) / frames);

    start = Clock::now();
    // Each run-time unit is closed through Release, and the whole loop is timed.
    for (vlx::IVLUnit* unit : units) unit->Release();
    Report("close 100,000 units", Seconds(start));

    // The project is built from plain "Unit" units after the run-time units are closed.
    MakeProject(factory, unitClass);
    // The same project is saved under both names in turn, and each file's size is printed.
    for (const char* name : {"bench.vlx", "bench.xvlx"}) {
        const std::string path = vlos::ToEnginePath((dir / name).string());
        start = Clock::now();
        serialize.BeginSave(path, 0, true);
        factory.SaveUnits(0);
        serialize.Close();
        Report((std::string("save 100,000 units, ") + name).c_str(), Seconds(start));
        std::printf("  file size: %.1f MB\n", static_cast<double>(fs::file_size(dir / name)) / 1e6);
    }
    for (const char* name : {"bench.vlx", "bench.xvlx"}) {
        // Each load starts from a re-initialised factory with the bench class declared again, so
        // the printed counts come only from that file.
        factory.Release(2);
        factory.Init(2);
        DeclareBenchClass(factory);
        const std::string path = vlos::ToEnginePath((dir / name).string());
        start = Clock::now();
        serialize.Open(path, 0);
        factory.LoadUnits(false, 0);
        serialize.Close();
        Report((std::string("load 100,000 units, ") + name).c_str(), Seconds(start));
        std::printf("  units loaded: %d, active: %d\n", factory.Units().Count(), factory.GetActiveCount());
    }
    factory.Release(3);
    fs::remove_all(dir);
    return 0;
}
