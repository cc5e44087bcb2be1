#pragma once
// A shared material (class "Shader"): one render-state record built from the
// unit's attributes, with an optional pixel and vertex shader whose .info
// constants are attributes of the unit. The "Active" flags say which fields of
// the record the units using it take over.
#include <memory>
#include <string>
#include "units/VLUnit.h"
#include "vlx/IVLUnitShader.h"
#include "vlx/VLRenderStates.h"

namespace vlx {

class IVLDeviceShader;
class InfoList;
class VLUnitFactory;

class VLUnitShader : public VLUnit, public virtual IVLUnitShader {
public:
    static constexpr u64 kClassUid = 0x001BF2CDD8F931F4ull;
    static constexpr u64 kAmbientUid = 0x0042037449D3E130ull;
    static constexpr u64 kEmissiveUid = 0x0007C219BED59B54ull;
    static constexpr u64 kSpecularUid = 0x00206EACCA1C2DA0ull;
    static constexpr u64 kShininessUid = 0x0044404B3F989C74ull;
    static constexpr u64 kColorEnabledUid = 0x0033174311913D60ull;
    static constexpr u64 kZBufferUid = 0x0011DBA5AEFA700Dull;
    static constexpr u64 kZBufferWriteUid = 0x002BA1108C47B3CCull;
    static constexpr u64 kFogUid = 0x0007CB434BEC8D47ull;
    static constexpr u64 kAlphaTestUid = 0x003B511E116AE7B0ull;
    static constexpr u64 kAlphaBlendUid = 0x006B791FA2FF2164ull;
    static constexpr u64 kAlphaRefUid = 0x0068223EF5EDA184ull;
    static constexpr u64 kBackfaceCullingUid = 0x000E7C0171E8663Eull;
    static constexpr u64 kTrilinearUid = 0x00598B0927F58528ull;
    static constexpr u64 kColorWriteUid = 0x004E3A63D188F130ull;
    static constexpr u64 kPixelShaderUid = 0x003152884846337Aull;
    static constexpr u64 kVertexShaderUid = 0x0023E3B3874ECD16ull;
    static constexpr u64 kActiveUid = 0x0008C785D0DA16A2ull;
    static constexpr u64 kTypeUid = 0x000ED6EF05BE0B6Aull;
    static constexpr u64 kAntialiasingUid = 0x001F38E67643D4D6ull;
    static constexpr u64 kShadowReceiverUid = 0x003F002F1F84AA6Eull;
    static constexpr u64 kShadowSpotReceiverUid = 0x001BC8FE6ABA238Cull;

    VLUnitShader();
    ~VLUnitShader() override;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitShader, then the unit's.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitShader
    VLRenderStates* GetMaterial() override { return &material_; }

    // VLUnit
    int Init() override;
    int Close() override;
    // While a file is read the constants' attributes are made from the stored
    // paths, so that their stored values find them.
    int PrepareArrayAttributes() override;

    virtual int ApplyColours();
    // Release the shader, rebuild its constants when the path changed and,
    // while active, load it and send it the constants.
    virtual int ReloadPixelShader();
    virtual int ReloadVertexShader();
    virtual int ApplyCulling();
    virtual int ApplyFlags();

    u32 ActiveFlags() const { return activeFlags_; }

private:
    // One shader file with its constants.
    struct ShaderSlot {
        std::string path;
        IVLDeviceShader* shader = nullptr;
        std::unique_ptr<InfoList> constants;
        std::string constantsPath;
        bool constantsBuilt = false;
    };
    void ReleaseShader(ShaderSlot& slot);
    void RebuildConstants(ShaderSlot& slot);
    int Reload(ShaderSlot& slot, bool vertex);
    // The record's shader fields follow the loaded shaders.
    void PublishShaders();

    VLRenderStates material_;
    u32 ambient_ = 0xFFFFFFFFu;
    u32 emissive_ = 0xFF000000u;
    u32 specular_ = 0;
    bool backfaceCulling_ = true;
    u32 activeFlags_ = 0xFFFFFFFFu;
    ShaderSlot pixel_;
    ShaderSlot vertex_;
};

} // namespace vlx
