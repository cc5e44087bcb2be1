/*
 * Builds the "Display2D" unit on Unit2D. Init creates the shader-constants list and the
 * RenderTarget reference. A PixelShader change runs LoadPixelShader through its hook, which
 * releases the old shader, rebuilds the constants for the path and loads the new shader from the
 * 2D device. Close releases the reference, the shader and the constants before the base close.
 */
#include "VLUnitDisplay2D.h"
#include "units/VLAttributeRow.h"
#include "VLRenderTargetMaker.h"
#include "core/HostCore.h"
#include "units/InfoList.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitRef.h"
#include "vlx/VLPrefetch.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLPixelShader.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void PixelShaderChanged(IVLUnknown* target)
{
    if (VLUnitDisplay2D* unit = dynamic_cast<VLUnitDisplay2D*>(target)) unit->LoadPixelShader();
}

} // namespace

VLUnitDisplay2D::VLUnitDisplay2D() = default;

VLUnitDisplay2D::~VLUnitDisplay2D() = default;

VLUnit* VLUnitDisplay2D::Create() { return new VLUnitDisplay2D(); }

int VLUnitDisplay2D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Display2D";
    infos.description = "Base class for unit classes rendered in 2D";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitDisplay2D::Create;
    infos.parentIndex = factory->FindClassByName("Unit2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"PixelShader@Velmora pixel shader files|*.vlps", ATTRIBUTE_PATH,
         VL_ATTRIBUTE_OFFSET(VLUnitDisplay2D, pixelShaderPath_), 1, &PixelShaderChanged, kPixelShaderUid},
        {"RenderTarget", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitDisplay2D, renderTarget_), 1, nullptr, kRenderTargetUid,
         "RenderTarget"},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitDisplay2D::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitDisplay2D::IID && !IsClosed()) {
        *out = static_cast<IVLUnitDisplay2D*>(this);
        return 0;
    }
    return VLUnit2D::QueryInterface(id, out);
}

IVLPixelShader* VLUnitDisplay2D::PixelShader() const { return static_cast<IVLPixelShader*>(shader_); }

void VLUnitDisplay2D::ReleasePixelShader()
{
    if (!shader_) return;
    shader_->Release();
    shader_ = nullptr;
}

void VLUnitDisplay2D::RebuildConstants()
{
    if (!constants_) return;
    // If the constants were already built for this path they are kept, so reloading the same file
    // does not rebuild them.
    if (constantsBuilt_ && constantsPath_ == pixelShaderPath_) return;
    constants_->Reload(pixelShaderPath_, false);
    constantsPath_ = pixelShaderPath_;
    constantsBuilt_ = true;
}

int VLUnitDisplay2D::LoadPixelShader()
{
    // The old shader goes first, so a failed or skipped load leaves none.
    ReleasePixelShader();
    // Runs even when inactive or with no device, so the constant attributes follow the path in
    // every case.
    RebuildConstants();
    IVLGraphicDevice2D* device = Device2D();
    if (pixelShaderPath_.empty() || !IsActive() || !device) return 0;
    std::string absolute = pixelShaderPath_;
    // Without the serialize service the path is used as stored.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
        serialize->GetAbsolutePath(GetIndex(), pixelShaderPath_, &absolute);
    IVLPixelShader* shader = nullptr;
    device->LoadPixelShader(&absolute, &shader);
    shader_ = shader;
    // Constants are applied only once a shader has actually loaded.
    if (shader_ && constants_) constants_->Apply();
    return 0;
}

int VLUnitDisplay2D::PrepareArrayAttributes()
{
    RebuildConstants();
    return 0;
}

int VLUnitDisplay2D::Draw()
{
    VLUnit2D::Draw();
    VLRenderTargetMaker::ChooseTarget(renderTarget_);
    return 0;
}

void VLUnitDisplay2D::PrefetchDrawRefs() const { PrefetchBytes(renderTarget_, sizeof(VLUnitRef)); }

int VLUnitDisplay2D::Init()
{
    const int result = VLUnit2D::Init();
    // Built with the address of shader_ rather than a shader, before any shader is loaded.
    constants_ = std::make_unique<InfoList>(this, &shader_);
    // Reset so that the first RebuildConstants reads the file, even for an empty path.
    constantsBuilt_ = false;
    constantsPath_.clear();
    if (VLUnitFactory* factory = VLUnitFactory::Instance())
        renderTarget_ = factory->CreateUnitRef(GetIndex(), &kRenderTargetUid);
    return result;
}

int VLUnitDisplay2D::Close()
{
    ReleaseRef(&renderTarget_);
    ReleasePixelShader();
    constants_.reset();
    return VLUnit2D::Close();
}

} // namespace vlx
