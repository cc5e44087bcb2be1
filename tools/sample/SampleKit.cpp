/*
 * Implements the generators' shared helpers. Pixels are packed as ARGB words and written as TGA or
 * BMP files through the test image fixtures. RunGenerator builds a fresh work folder under the
 * temporary folder, runs the caller's prepare and generate steps with that folder as the current
 * directory, shows the engine's log, and then removes the folder. Units are created and set up
 * through the VLUnitFactory singleton, and a font page is drawn with FreeType.
 */
#include "tools/sample/SampleKit.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include "tests/support/ImageFixtures.h"
#include "units/VLUnitFactory.h"

namespace vlsample {

vlx::u32 Argb(double a, double r, double g, double b)
{
    // Each channel is clamped to [0, 1] and rounded to the nearest of 0..255; for example, 0.5
    // gives lround(127.5) = 128.
    auto byte = [](double v) { return static_cast<vlx::u32>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
    // Alpha goes in the top byte, so Argb(1, 0, 0, 0) is 0xFF000000.
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

std::string TgaBytes(int width, int height, const Pixels& pixels)
{
    vlxtest::TestImage image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    vlxtest::TgaOptions options;
    options.depth = 32;
    // Top-down matches how every generator fills its pixels, row 0 first.
    options.topDown = true;
    return vlxtest::MakeTga(image, options);
}

bool WriteImage(const std::filesystem::path& path, int width, int height, const Pixels& pixels)
{
    return WriteBytes(path, TgaBytes(width, height, pixels));
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and both the write and the close must succeed.
    return std::fclose(file) == 0 && written;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

namespace {

// The engine logs into the work folder's log.txt: shown on the standard
// output before the folder goes.
void ShowLog()
{
    // This path is relative, so it reads the work folder's log only while RunGenerator has that
    // folder as the current directory.
    std::FILE* log = std::fopen("log.txt", "rb");
    if (!log) return;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;) std::fwrite(buffer, 1, n, stdout);
    std::fclose(log);
}

} // namespace

int RunGenerator(const char* tool, int argc, char** argv, const GeneratorPrepare& prepare, const GeneratorRun& generate)
{
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <project folder holding script/>\n", tool);
        return 2;
    }
    std::error_code error;
    const fs::path project = fs::absolute(argv[1], error);
    if (error || !fs::is_directory(project / "script")) {
        std::fprintf(stderr, "%s: %s holds no script folder\n", tool, argv[1]);
        return 2;
    }
    // The process id keeps concurrent runs apart, and remove_all clears any leftover folder of the
    // same name.
    const fs::path work = fs::temp_directory_path() / (std::string(tool) + "." + std::to_string(getpid()));
    fs::remove_all(work, error);
    // Unit scripts start when they are set: they are found through the work folder.
    fs::create_directories(work, error);
    if (!error) fs::create_directory_symlink(project / "script", work / "script", error);
    // A failed prepare step is turned into an error, so it gets the same message and exit code as
    // a failed folder setup.
    if (!error && !prepare(project, work)) error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s\n", tool, work.c_str());
        return 1;
    }
    // Generation runs inside the work folder so that script/ and modules/ resolve there, and the
    // directory is changed back before the folder is removed.
    fs::current_path(work);
    const int result = generate(project, work);
    ShowLog();
    fs::current_path(project);
    fs::remove_all(work, error);
    if (result != 0) std::fprintf(stderr, "saving failed: 0x%X\n", static_cast<unsigned>(result));
    // Usage and project errors exit with 2; any nonzero generation result, printed in hex above,
    // collapses to 1.
    return result == 0 ? 0 : 1;
}

vlx::VLCore* StartCore()
{
    vlx::VLCore* core = vlx::CreateCore(false);
    if (!core) return nullptr;
    core->InitStage0();
    core->InitStage1();
    core->Init(2);
    core->Init(3);
    return core;
}

int SaveProject(vlx::VLCore* core, const std::filesystem::path& project)
{
    const int result = core->SaveFile((project / "main.vlx").string(), 0, 1);
    // main.xvlx is attempted only when main.vlx saved, so the first nonzero result is the one
    // returned.
    return result == 0 ? core->SaveFile((project / "main.xvlx").string(), 0, 1) : result;
}

void Set(vlx::VLUnit* unit, const std::string& attribute, int element, const std::string& text)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(unit->GetClassIndex(), attribute), element, text,
                                  false);
}

void Apply(vlx::VLUnit* unit, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
        for (std::size_t i = 0; i < s.values.size(); ++i) Set(unit, s.attribute, int(i), s.values[i]);
}

vlx::VLUnit* MakeStoredUnit(const char* className, const char* name, vlx::u64 uid)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLUnit* unit = nullptr;
    const int classIndex = factory->FindClassByName(className);
    // Null is returned when the class name is unknown, when creation reports failure, or when no
    // unit comes back.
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
    // This yields null both when no unit has that name and when the unit found is not a VLUnit.
    return dynamic_cast<vlx::VLUnit*>(unit);
}

bool LinkModule(const std::filesystem::path& work, const char* file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The module is looked up beside the running executable, not in the current directory, which
    // RunGenerator changes.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const fs::path module = program.parent_path() / "modules" / file;
    if (!fs::exists(module, error)) return false;
    fs::create_directories(work / "modules", error);
    if (!error) fs::create_symlink(module, work / "modules" / file, error);
    return !error;
}

namespace {

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

bool FontPage(Pixels* page)
{
    constexpr int kCell = 16;
    // The page is 256 x 256 pixels, all white with zero alpha, so empty cells are invisible.
    page->assign(static_cast<std::size_t>(kCell * 16 * kCell * 16), 0x00FFFFFFu);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    bool ok = FT_New_Face(library, kDejaVuSans, 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, 13) == 0;
    // Covers printable ASCII 33..126; a glyph that fails to load is skipped, and nothing is drawn
    // if the face failed to open.
    for (int c = 33; ok && c < 127; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Each glyph gets a one-pixel left margin and a negative bearing is clamped; for example,
        // 'A' (65) sits in cell column 1, so left = 17 + bitmap_left.
        const int left = (c % 16) * kCell + 1 + std::max(0, face->glyph->bitmap_left);
        // The baseline lies 12 pixels below the cell top; 'A' is in cell row 4, so top = 76 -
        // bitmap_top.
        const int top = (c / 16) * kCell + 12 - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
                // Pixels past the cell's right, top or bottom edge are dropped; the left edge
                // needs no check because left is at least the cell start plus one.
                if (px >= (c % 16 + 1) * kCell || py < (c / 16) * kCell || py >= (c / 16 + 1) * kCell) continue;
                // pitch is the bitmap's row stride, and the glyph's coverage becomes the alpha.
                const vlx::u32 alpha = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x];
                (*page)[static_cast<std::size_t>(py * kCell * 16 + px)] = alpha << 24 | 0x00FFFFFFu;
            }
        }
    }
    // The font measures a glyph by its visible columns, and a space has none:
    // its cell gets its width in columns of the faintest alpha, which do not show.
    if (ok && FT_Load_Char(face, ' ', FT_LOAD_DEFAULT) == 0) {
        // advance.x is 26.6 fixed point, so shifting by 6 gives whole pixels, capped at 15 to stay
        // inside the cell.
        const int width = std::min(kCell - 1, static_cast<int>(face->glyph->advance.x >> 6));
        // Space (32) is in cell row 2, and the mark goes on that cell's middle line: (2 × 16 + 8)
        // × 256.
        const std::size_t row = static_cast<std::size_t>((32 / 16) * kCell + kCell / 2) * kCell * 16;
        for (int x = 1; x <= width; ++x) (*page)[row + static_cast<std::size_t>(x)] = 0x01FFFFFFu;
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

bool WriteCaptionFont(const std::filesystem::path& path, const Pixels& page)
{
    vlxtest::TestImage image;
    image.width = 256;
    image.height = 256;
    image.pixels = page;
    vlxtest::BmpOptions options;
    options.bits = 32;
    // 124 bytes is the size of the BMP version-5 info header.
    options.infoSize = 124;
    const std::string bytes = vlxtest::MakeBmp(image, options);
    return WriteBytes(path, bytes);
}

bool WriteFontFiles(const std::filesystem::path& tga, const std::filesystem::path& bmp)
{
    Pixels page;
    // If the page cannot be drawn, neither file is written; the TGA is written before the BMP.
    return FontPage(&page) && WriteImage(tga, 256, 256, page) && WriteCaptionFont(bmp, page);
}

} // namespace vlsample
