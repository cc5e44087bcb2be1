// Writes the sample project (main.vlx and main.xvlx) into a folder through the
// engine's own saving: a core is started there, the project's properties are
// given their sample values, the scripted unit is made and the project is
// saved in both forms. The scripts themselves live in samples/project/script.
#include <cstdio>
#include <filesystem>
#include <string>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLProperties.h"

namespace {

template <class T>
void SetProperty(vlx::u64 id, const T& value)
{
    vlx::IVLProperties* properties = vlx::HostQuery<vlx::IVLProperties>();
    vlx::VLPropertyRef ref;
    if (properties && properties->GetProperty(&id, &ref) == 0) *static_cast<T*>(ref.value) = value;
}

// A unit whose script (script\pulse.lua beside the project) moves the bar
// the sample's drawing module shows, every frame.
void AddPulseUnit()
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLUnit* unit = nullptr;
    if (!factory || factory->CreateUnitOfClass(factory->FindClassByName("Unit"), &unit, 0, 0, 0) != 0 || !unit) return;
    const std::string name = "Name";
    const std::string script = "Script";
    unit->SetAttributeByName(&name, "Pulse");
    unit->SetAttributeByName(&script, "script\\pulse.lua");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_project <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::current_path(argv[1]);
    std::filesystem::remove("config.ini");

    vlx::VLCore* core = vlx::CreateCore(false);
    core->InitStage0();
    core->InitStage1();
    core->Init(2);
    core->Init(3);
    SetProperty<std::string>(0x0066B9570C13C898ull, "Velmora sample project");
    SetProperty<std::string>(0x0043CB62282BC330ull, "Sample");
    SetProperty<bool>(0x001D90A67E3277C9ull, false);
    SetProperty<bool>(0x00087969992F0616ull, true);
    AddPulseUnit();
    int result = core->SaveFile("main.vlx", 0, 1);
    if (result == 0) result = core->SaveFile("main.xvlx", 0, 1);
    vlx::DestroyCore();
    if (result != 0) std::fprintf(stderr, "saving failed: 0x%X\n", static_cast<unsigned>(result));
    return result == 0 ? 0 : 1;
}
