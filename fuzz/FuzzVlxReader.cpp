// Feeds arbitrary bytes to the binary vlx reader: the header, the chunk walk,
// the skips and every value encoding's reader. A damaged file must end in an
// error code, never in a crash, a read outside the file or an endless loop.
// The chunk id picks what is done with each chunk's payload, so that the seed
// corpus (tools/make_vlx_corpus.py) reaches every reader. The same bytes are
// then read as a whole project is loaded: properties, module list and units,
// with the work after the load (references, hierarchy, roots, activation).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include "FuzzSerializeHarness.h"
#include "FuzzUnitClasses.h"
#include "core/VLModules.h"
#include "core/VLProperties.h"
#include "files/VLSerialize.h"
#include "files/VLValueEncoding.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLCore.h"

namespace {

using vlx::u32;
using vlx::u64;
using vlx::u8;

struct Point {
    int x;
    int y;
};

using Harness = fuzzsupport::FuzzSerializeHarness;

Harness& TheHarness()
{
    static Harness harness(".vlx");
    return harness;
}

// Every reader of a value once, as a unit record of an old version reads them.
void ReadValues()
{
    using E = vlx::VLValueEncoding;
    u8 fixed[16];
    std::string text;
    std::vector<std::string> strings;
    std::vector<Point> points;
    E::Integers().readBinary(fixed, 8);
    E::Floats().readBinary(fixed, 4);
    E::Booleans().readBinary(fixed, 3);
    E::Data().readBinary(fixed, 16);
    E::String().readBinary(&text, 0);
    E::UnitRef().readBinary(fixed, 4);
    E::UnitRefArray().readBinary(fixed, 1);
    E::StringArray().readBinary(&strings, 1);
    E::PositionArray<Point>().readBinary(&points, 1);
}

void ReadPayload(vlx::VLSerialize& s, u32 id)
{
    std::string text;
    switch (id % 6) {
    case 0:
        for (int i = 0; i < 16 && s.ReadString(&text) == 0; ++i) {
        }
        break;
    case 1:
        for (int i = 0; i < 16 && s.SkipBlock() == 0; ++i) {
        }
        break;
    case 2:
        s.SkipClassTable();
        break;
    case 3:
        ReadValues();
        break;
    case 4: {
        // A nested load of the same file inside this chunk.
        s.PushState();
        if (s.Open(TheHarness().enginePath, s.GetVLXCount()) == 0) s.SkipChunk();
        s.Close();
        s.PopState();
        s.RemoveVLX(s.GetVLXCount() - 1);
        break;
    }
    default: {
        u8 bytes[64];
        s.Read(bytes, sizeof bytes);
        break;
    }
    }
}

// The units part: the same bytes read as a project's units by a unit factory
// that knows the classes of the units-part seeds (FuzzUnitClasses.h).
// `whole`: the blocks in the order a project load reads them; otherwise the
// units part alone, from the first chunk on.
void ReadUnits(Harness& h, bool whole)
{
    static vlx::VLProperties properties;
    static vlx::VLModules modules;
    static vlx::VLUnitFactory factory;
    vlx::VLSerialize& s = h.serialize;
    factory.Init(0);
    factory.Init(2);
    fuzzsupport::DeclareFuzzClasses(factory);
    if (s.Open(h.enginePath, 0) == 0) {
        if (whole) {
            properties.LoadProperties();
            modules.ReadModuleList();
        }
        factory.LoadUnits(false, 0);
    }
    s.Close();
    factory.Release(2);
    properties.Release(2);
    // The chunk walk above hands the value readers plain buffers: no unit references there.
    vlx::VLValueEncoding::SetUnitRefLink(nullptr);
    s.SetUnitFileLink(nullptr);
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
    if (s.Open(h.enginePath, 0) == 0) {
        for (int chunk = 0; chunk < 64; ++chunk) {
            if (s.NextChunk(chunk % 2 == 0, chunk % 3 == 0 ? -1 : chunk) != 0) break;
            u8 header[16];
            if (s.Read(header, sizeof header) != 0) break;
            const u32 id = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<u32>(header[3]) << 24);
            ReadPayload(s, id);
            if (id % 7 == 6) s.SkipChunk();
        }
    }
    s.Close();
    ReadUnits(h, false);
    s.Release(2);
    ReadUnits(h, true);
    s.Release(2);
    return 0;
}
