#include "tools/sample/SampleKit.h"
#include <cmath>
#include <cstdio>
#include "tests/support/ImageFixtures.h"
#include "units/VLUnitFactory.h"

namespace vlsample {

vlx::u32 Argb(double a, double r, double g, double b)
{
    auto byte = [](double v) { return static_cast<vlx::u32>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

bool WriteImage(const std::filesystem::path& path, int width, int height, const Pixels& pixels)
{
    vlxtest::TestImage image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    vlxtest::TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    const std::string bytes = vlxtest::MakeTga(image, options);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

void Set(vlx::VLUnit* unit, const std::string& attribute, int element, const std::string& text)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(unit->GetClassIndex(), attribute), element, text,
                                  false);
}

vlx::VLUnit* MakeStoredUnit(const char* className, const char* name, vlx::u64 uid)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLUnit* unit = nullptr;
    const int classIndex = factory->FindClassByName(className);
    if (classIndex < 0 || factory->CreateUnitOfClass(classIndex, &unit, 0, 0, 0) != 0 || !unit) return nullptr;
    factory->ChangeUnitUid(unit, uid);
    unit->SetParentActive(false);
    unit->UpdateActive();
    const std::string attribute = "Name";
    unit->SetAttributeByName(&attribute, name);
    return unit;
}

vlx::VLUnit* Find(const char* name)
{
    vlx::IVLUnit* unit = nullptr;
    vlx::VLUnitFactory::Instance()->FindUnit(name, nullptr, &unit);
    return dynamic_cast<vlx::VLUnit*>(unit);
}

bool LinkModule(const std::filesystem::path& work, const char* file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const fs::path module = program.parent_path() / "modules" / file;
    if (!fs::exists(module, error)) return false;
    fs::create_directories(work / "modules", error);
    if (!error) fs::create_symlink(module, work / "modules" / file, error);
    return !error;
}

} // namespace vlsample
