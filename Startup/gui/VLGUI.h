#pragma once
// The GUI manager: it owns the FreeType library, produces TrueType font
// resources for the resource cache and lays out the texts of the GUI units
// and of the frame-rate caption.
#include <memory>
#include <string>
#include <vector>
#include "VLGUITextLayout.h"
#include "VLGUITextProvider.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLResourceProducer.h"
#include "vlx/Singleton.h"
#include "vlx/VLGUITextSettings.h"

struct FT_LibraryRec_;

namespace vlx {

class VLGUITtfFont;
class VLGUITtfReader;

class VLGUI : public IVLModule, public IVLResourceProducer, public Singleton<VLGUI> {
public:
    // Fonts keep the library alive, so that it outlives the manager when a
    // font is released after the manager's last stage.
    using Library = std::shared_ptr<FT_LibraryRec_>;

    VLGUI();
    ~VLGUI() override;

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;

    // IVLResourceProducer: a font from a ".ttf" file.
    bool NeedsReload(IVLResource*) override { return false; }
    int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                u32* size) override;

    // 0 with *out holding one reference, 1 on any failure (*out null).
    int GetFont(const std::string& path, VLGUITtfFont** out);

    // Lays the provider's text out from origin {x, y}: 0, or 1 when a scale is 0.
    // An empty text and a scale of 0 leave out untouched.
    int LayoutText(const int* origin, const VLGUITextSettings& settings, VLGUITextProvider& provider,
                   VLGUITextLayout& out);

    const Library& GetLibrary() const { return library_; }

private:
    struct PlacedGlyph {
        VLRect2D source;
        s32 x;
        s32 y;
        s32 index;
        bool firstAfterSpace;
    };
    struct Line {
        std::size_t first;
        std::size_t count;
        s32 width;
        s32 gaps;
    };

    Library library_;
    std::unique_ptr<VLGUITtfReader> reader_;
    // The layout's working lists, kept so that a steady text allocates nothing.
    std::vector<PlacedGlyph> glyphs_;
    std::vector<Line> lines_;
};

} // namespace vlx
