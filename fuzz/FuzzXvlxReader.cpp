// Feeds arbitrary text to the XML vlx reader as a project load reads it: the
// header, the Properties block, the module list and the units, with the work
// after the load; then the same text as a file loaded into the running
// project, whose units are read from the first element after those blocks. A
// damaged file must end in an error code or in what could be read, never in a
// crash, a read outside the document or an endless loop. The seeds
// (tools/make_xvlx_corpus.py) hold every block and every attribute type.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "FuzzUnitClasses.h"
#include "core/HostCore.h"
#include "core/VLModules.h"
#include "core/VLProperties.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/StubCore.h"
#include "units/VLUnitFactory.h"

namespace {

struct Harness {
    vlx::VLFile disk;
    vlxtest::StubCore core{&disk};
    vlx::VLSerialize serialize;
    vlx::VLProperties properties;
    vlx::VLModules modules;
    vlx::VLUnitFactory factory;
    std::string nativePath;
    std::string enginePath;

    Harness()
    {
        disk.Init(0);
        core.loading = true;
        vlx::SetHostCore(&core);
        serialize.Init(0);
        serialize.Init(1);
        const std::string unique = std::to_string(reinterpret_cast<std::uintptr_t>(this));
        nativePath = (std::filesystem::temp_directory_path() / ("velmora-fuzz-" + unique + ".xvlx")).string();
        enginePath = vlos::ToEnginePath(nativePath);
    }
    ~Harness() { std::remove(nativePath.c_str()); }
};

Harness& TheHarness()
{
    static Harness harness;
    return harness;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = TheHarness();
    {
        std::ofstream out(h.nativePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vlx::VLSerialize& s = h.serialize;
    h.factory.Init(0);
    h.factory.Init(2);
    fuzzsupport::DeclareFuzzClasses(h.factory);
    if (s.Open(h.enginePath, 0) == 0) {
        h.properties.LoadProperties();
        h.modules.ReadModuleList();
        h.factory.LoadUnits(false, 0);
    }
    s.Close();
    if (s.Open(h.enginePath, s.GetVLXCount()) == 0) h.factory.LoadUnits(true, 0);
    s.Close();
    h.factory.Release(2);
    h.properties.Release(2);
    s.Release(2);
    return 0;
}
