#pragma once
// The frames-per-second caption drawn over the scene when [VIEWPORT] SHOWFPS is set.
#include <string>
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLUnit;

class StartupCaption : public IVLCustomDrawObject, public Singleton<StartupCaption> {
public:
    // Creates the caption unless it exists.
    static void Create();
    ~StartupCaption() override;

    int Draw() override;
    // Draws the caption for the rate; nothing without a font or its page.
    int DrawRate(float framesPerSecond);
    // "Fps:" and the rate in the default stream form (at most six significant digits).
    static std::string Text(float framesPerSecond);
    // 0, or 1 when the caption's font image "StartupFont.bmp" is missing.
    int Show(bool show);
    int Hide();
    bool IsShown() const { return shown_ != 0; }
    bool HasFont() const { return font_ != nullptr; }

private:
    StartupCaption() = default;

    IVLUnit* font_ = nullptr;
    int shown_ = 0;
};

} // namespace vlx
