#pragma once
// A drawn 2D unit (class "Display2D"): an optional pixel shader, whose
// constants from the shader's .info file are dynamic attributes of the unit,
// and a render-target unit into which the unit is drawn.
#include <memory>
#include <string>
#include "VLUnit2D.h"

namespace vlx {

class IVLDeviceShader;
class IVLPixelShader;
class InfoList;

class VLUnitDisplay2D : public VLUnit2D {
public:
    static constexpr u64 kClassUid = 0x005BC7C54FB51660ull;
    static constexpr u64 kPixelShaderUid = 0x00574C7F7C3AF3E4ull;
    static constexpr u64 kRenderTargetUid = 0x0012989263931821ull;

    VLUnitDisplay2D();
    ~VLUnitDisplay2D() override;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitDisplay2D, then the 2D unit's.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnit: the base draw, then the render target is chosen; draws nothing itself.
    int Draw() override;
    // VLUnit: the render-target reference read by every draw.
    void PrefetchDrawRefs() const override;

    // VLUnit
    int Init() override;
    int Close() override;
    // While a file is read the constants' attributes are made from the stored
    // path, so that their stored values find them.
    int PrepareArrayAttributes() override;

    // Releases the shader, rebuilds the constants and, while active, loads the shader.
    virtual int LoadPixelShader();

    IVLPixelShader* PixelShader() const;
    const std::string& PixelShaderPath() const { return pixelShaderPath_; }

protected:
    void ReleasePixelShader();

    std::string pixelShaderPath_;
    IVLUnitRef* renderTarget_ = nullptr;

private:
    // Rebuilds the constants' attributes unless they already follow the path.
    void RebuildConstants();

    IVLDeviceShader* shader_ = nullptr;
    std::unique_ptr<InfoList> constants_;
    // The path the constants were read for.
    std::string constantsPath_;
    bool constantsBuilt_ = false;
};

} // namespace vlx
