/*
 * Keeps a TrueType font alive for the resource cache. The constructor takes over the name, library
 * handle and file bytes, and OpenFace makes a FreeType face over those bytes. Release counts
 * references down and, at zero, removes the font from the cache and deletes it.
 */
#include "VLGUITtfFont.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include "resources/VLResources.h"

namespace vlx {

VLGUITtfFont::VLGUITtfFont(std::string name, VLGUI::Library library, std::vector<u8> bytes)
    : name_(std::move(name)), library_(std::move(library)), bytes_(std::move(bytes))
{
}

// The face reads from the bytes, so it goes first; the library last.
VLGUITtfFont::~VLGUITtfFont()
{
    if (face_) FT_Done_Face(face_);
}

int VLGUITtfFont::OpenFace()
{
    if (!library_) return FT_Err_Invalid_Library_Handle;
    // A memory face reads the bytes in place, so bytes_ must not be resized or freed while face_
    // lives.
    return FT_New_Memory_Face(library_.get(), bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_);
}

int VLGUITtfFont::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return 2;
}

int VLGUITtfFont::Release()
{
    // count_ starts at 1, so one Release with no AddRef deletes the font.
    if (--count_ > 0) return count_;
    if (VLResources* resources = VLResources::Instance()) resources->ReleaseResource(this);
    delete this;
    return 0;
}

} // namespace vlx
