// Feeds arbitrary text to the XML vlx reader as a project load reads it: the
// header, the Properties block, the module list and the units, with the work
// after the load; then the same text as a file loaded into the running
// project, whose units are read from the first element after those blocks. A
// damaged file must end in an error code or in what could be read, never in a
// crash, a read outside the document or an endless loop. The seeds
// (tools/make_xvlx_corpus.py) hold every block and every attribute type.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include "FuzzSerializeHarness.h"
#include "FuzzUnitClasses.h"
#include "core/VLModules.h"
#include "core/VLProperties.h"
#include "files/VLSerialize.h"
#include "units/VLUnitFactory.h"

namespace {

// The serialiser first: the managers below find the host core it sets.
struct Harness {
    fuzzsupport::FuzzSerializeHarness io{".xvlx"};
    vlx::VLProperties properties;
    vlx::VLModules modules;
    vlx::VLUnitFactory factory;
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
        std::ofstream out(h.io.nativePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vlx::VLSerialize& s = h.io.serialize;
    h.factory.Init(0);
    h.factory.Init(2);
    fuzzsupport::DeclareFuzzClasses(h.factory);
    if (s.Open(h.io.enginePath, 0) == 0) {
        h.properties.LoadProperties();
        h.modules.ReadModuleList();
        h.factory.LoadUnits(false, 0);
    }
    s.Close();
    if (s.Open(h.io.enginePath, s.GetVLXCount()) == 0) h.factory.LoadUnits(true, 0);
    s.Close();
    h.factory.Release(2);
    h.properties.Release(2);
    s.Release(2);
    return 0;
}
