#pragma once
// The frames-per-second caption drawn over the scene when [VIEWPORT] SHOWFPS is set.
#include <string>
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLLinker.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLUnit;

// The caption is linked to its hidden font unit: a project unload closes the
// unit with every other, and the caption forgets it rather than release it
// again at shutdown.
class StartupCaption : public IVLCustomDrawObject, public IVLLinker, public Singleton<StartupCaption> {
public:
    // Creates the caption unless it exists.
    static void Create();
    ~StartupCaption() override;

    int QueryInterface(const u64* id, void** out) override;
    int Draw() override;
    // Draws the caption for the rate; nothing without a font or its page.
    int DrawRate(float framesPerSecond);
    // "Fps:" and the rate in the default stream form (at most six significant digits).
    static std::string Text(float framesPerSecond);
    // 0, or 1 when the caption's font image "StartupFont.bmp" is missing. A
    // font shown before is released first.
    int Show(bool show);
    int Hide();
    bool IsShown() const { return shown_ != 0; }
    bool HasFont() const { return font_ != nullptr; }

    // IVLLinker: the font unit closed.
    int OnTargetClosed(IVLUnit* unit) override;
    int OnTargetChanged(IVLUnit* unit) override;

private:
    StartupCaption() = default;

    IVLUnit* font_ = nullptr;
    int shown_ = 0;
};

} // namespace vlx
