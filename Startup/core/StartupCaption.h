#pragma once
// The frames-per-second caption drawn over the scene when [VIEWPORT] SHOWFPS is set.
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
