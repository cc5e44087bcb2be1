/*
 * Runs the GUI manager's module stages and produces TrueType fonts for the resource cache. Init
 * stage 0 starts the FreeType library and creates the TrueType reader. Stage 2 binds that reader
 * to the host file service and registers it with the resource manager. Release stage 3 drops both.
 * Produce reads a whole file through the reader's data interface into a font object, and GetFont
 * asks the resource manager for a path with this manager as producer.
 */
#include "VLGUI.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include "VLGUITtfFont.h"
#include "VLGUITtfReader.h"
#include "core/HostCore.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

void LogError(const std::string& text)
{
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(text.c_str(), VL_LOG_ERROR, 0);
}

} // namespace

VLGUI::VLGUI() = default;

VLGUI::~VLGUI() = default;

// No extra interface is exposed: every id clears out and returns 2.
int VLGUI::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return 2;
}

int VLGUI::Init(int stage)
{
    switch (stage) {
    case 0:
        if (!library_) {
            FT_Library library = nullptr;
            // A failed init leaves library_ empty; on success the shared pointer calls
            // FT_Done_FreeType only once the last font holding it lets go.
            if (FT_Init_FreeType(&library) == 0) library_ = Library(library, [](FT_Library l) { FT_Done_FreeType(l); });
        }
        if (!reader_) reader_ = std::make_unique<VLGUITtfReader>();
        break;
    case 2:
        // The cache empties its reader lists at its own stage 2, which runs before ours.
        if (!reader_) break;
        reader_->BindFile(HostQuery<IVLFile>());
        if (IVLResourceManager* resources = HostQuery<IVLResourceManager>()) resources->RegisterReader(reader_.get());
        break;
    default:
        break;
    }
    return 0;
}

// Fonts still alive hold the library until their own release.
int VLGUI::Release(int stage)
{
    if (stage == 3) {
        library_.reset();
        reader_.reset();
    }
    return 0;
}

int VLGUI::Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed, u32* size)
{
    IVLDataResourceReader* data = reader ? QueryInterfaceT<IVLDataResourceReader>(reader) : nullptr;
    VLReaderHandle handle = nullptr;
    if (!data || data->Open(path, &handle) != 0 || !handle) {
        LogError("Unable to open " + path);
        return 1;
    }
    const u32 length = data->GetSize(handle);
    std::vector<u8> bytes(length);
    data->Read(handle, bytes.data(), length);
    VLGUITtfFont* font = new VLGUITtfFont(path, library_, std::move(bytes));
    // The bytes are moved into the font before its face opens; on failure the font is deleted and
    // the handle is still closed.
    if (font->OpenFace() != 0) {
        delete font;
        data->Close(handle);
        LogError("Error while loading " + path);
        return 1;
    }
    data->Close(handle);
    *res = font;
    *managed = true;
    *size = length;
    return 0;
}

int VLGUI::GetFont(const std::string& path, VLGUITtfFont** out)
{
    *out = nullptr;
    IVLResourceManager* resources = HostQuery<IVLResourceManager>();
    IVLResource* res = nullptr;
    if (!resources || resources->GetResource(path, this, nullptr, &res) != 0 || !res) return 1;
    // Another producer may have cached something else under the path.
    *out = dynamic_cast<VLGUITtfFont*>(res);
    if (*out) return 0;
    // Gives back the reference GetResource handed over, since the caller receives nothing.
    res->Release();
    return 1;
}

} // namespace vlx
