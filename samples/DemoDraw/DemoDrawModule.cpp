// The sample project's drawing until the scene's own units are drawn: a module
// that registers one custom draw object with the scene manager and draws a
// filled screen and a few quads through the graphic device's 2D face. Scripts
// move its bar through the script library "DemoDraw" (SetBar, 0 to 1).
#include "vlx/IVLCore.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLLua.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace {

class DemoDrawModule : public vlx::IVLModuleExt, public vlx::IVLCustomDrawObject, public vlx::VLLuaLibrary {
public:
    explicit DemoDrawModule(vlx::IVLUnknown* core) : core_(core) {}
    // Closed without its release (a later stage failed, or its project
    // unloaded): the script binding outlives the module and must not keep the library.
    ~DemoDrawModule() override
    {
        if (lua_) lua_->UnregisterLibrary("DemoDraw");
    }

    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 4;
    }
    int Init(int stage) override
    {
        if (stage == 2) {
            lua_ = vlx::QueryInterfaceT<vlx::IVLLua>(core_);
            if (lua_) lua_->RegisterLibrary("DemoDraw", this);
        }
        if (stage != 3) return 0;
        device_ = vlx::QueryInterfaceT<vlx::IVLGraphicDevice2D>(core_);
        scene_ = vlx::QueryInterfaceT<vlx::IVLSceneManager>(core_);
        if (scene_) scene_->AddCustomDrawObject(this, false);
        return 0;
    }
    int Release(int stage) override
    {
        if ((stage == 2 || stage == 3) && scene_) {
            scene_->RemoveCustomDrawObject(this);
            scene_ = nullptr;
        }
        if ((stage == 2 || stage == 3) && lua_) {
            lua_->UnregisterLibrary("DemoDraw");
            lua_ = nullptr;
        }
        return 0;
    }
    int Update(float dt) override
    {
        time_ += dt;
        return 0;
    }
    vlx::u64 GetModuleId() override { return 0x00D3D0DE7000AAAAull; }
    vlx::s32 GetOrder() override { return 0; }
    vlx::u64 GetModuleKey() override { return vlx::kModuleKey; }

    int GetFunctions(const vlx::LuaFunctionDef** out) override
    {
        static const vlx::LuaFunctionDef functions[] = {
            {"SetBar", SetBar, "(fill): the bar's filled part, 0 to 1"}, {nullptr, nullptr}};
        *out = functions;
        return 0;
    }
    int GetConstants(const vlx::SLuaClassConstant** out) override
    {
        static const vlx::SLuaClassConstant none[] = {{nullptr, 0, nullptr}};
        *out = none;
        return 0;
    }

    int Draw() override
    {
        if (!device_) return 0;
        const vlx::VLScreenMode* mode = device_->GetScreenMode();
        const int w = mode ? mode->width : 800;
        const int h = mode ? mode->height : 600;
        Rect(0, 0, w, h, 0xFF1B2A4A);
        const vlx::u32 colours[4] = {0xFFE04040, 0xFF40C060, 0xFF4080E0, 0xFFE0C040};
        for (int i = 0; i < 4; ++i) {
            const int x = w / 10 + i * (w / 5);
            Rect(x, h / 3, x + w / 7, h / 3 + h / 5, colours[i]);
        }
        // One half-transparent quad moves so a person sees the frames run: where
        // a script puts it, or sweeping on its own while no script does.
        const int span = w - w / 6;
        const int x = bar_ >= 0.0f ? static_cast<int>(bar_ * static_cast<float>(span))
                                   : static_cast<int>(time_ * 160.0f) % (span > 0 ? span : 1);
        Rect(x, h * 2 / 3, x + w / 6, h * 2 / 3 + h / 8, 0x80FFFFFF);
        return 0;
    }

private:
    static int SetBar(vlx::VLLuaLibrary* library, lua_State* L)
    {
        DemoDrawModule* module = static_cast<DemoDrawModule*>(library);
        if (!module->lua_ || module->lua_->CheckArgCount(L, 1, false) != 0) return 0;
        const double value = module->lua_->ToNumber(L, 1);
        module->bar_ = static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
        return 0;
    }

    void Rect(int left, int top, int right, int bottom, vlx::u32 colour)
    {
        const int rect[4] = {left, top, right, bottom};
        device_->DrawRect2D(&rect, colour, nullptr);
    }

    vlx::IVLUnknown* core_;
    vlx::IVLGraphicDevice2D* device_ = nullptr;
    vlx::IVLSceneManager* scene_ = nullptr;
    vlx::IVLLua* lua_ = nullptr;
    float time_ = 0.0f;
    float bar_ = -1.0f;
};

DemoDrawModule* g_module = nullptr;

} // namespace

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    vlx::InstallAllocator(info->allocator);
    if (!g_module) g_module = new DemoDrawModule(info->core);
    return g_module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    delete g_module;
    g_module = nullptr;
    return 0;
}
