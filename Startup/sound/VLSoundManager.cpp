#include "VLSoundManager.h"
#include <algorithm>
#include <cmath>
#include "core/HostCore.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/IVLSoundManagerListener.h"

namespace vlx {

namespace {

int ScriptGetGlobalVolume(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    lua->PushNumber(L, static_cast<VLSoundManager*>(library)->GetGlobalVolume());
    return 1;
}

int ScriptSetGlobalVolume(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    const double volume = lua->ToNumber(L, 1);
    // Not a number: neither end of the range, so nothing to store. Clamping
    // before the conversion keeps a huge value inside the float range.
    if (std::isnan(volume)) return 0;
    static_cast<VLSoundManager*>(library)->SetGlobalVolume(static_cast<float>(std::min(std::max(volume, 0.0), 1.0)));
    return 0;
}

const LuaFunctionDef kFunctions[] = {
    {"GetGlobalVolume", ScriptGetGlobalVolume,
     "() -> number: the volume of all sound, 0 to 1"},
    {"SetGlobalVolume", ScriptSetGlobalVolume,
     "(volume): sets the volume of all sound, kept within 0 to 1"},
    {nullptr, nullptr},
};
const SLuaClassConstant kNoConstants[] = {{nullptr, 0, nullptr}};

} // namespace

int VLSoundManager::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSoundManager>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLSoundManager::Init(int stage)
{
    switch (stage) {
    case 1:
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLSoundManager", this);
        globalVolume_ = 1.0f;
        break;
    case 2:
        // The volume is not sent here: the device keeps its own until a change.
        soundDevice_ = HostQuery<IVLSoundDevice>();
        break;
    default:
        break;
    }
    return 0;
}

int VLSoundManager::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLSoundManager::GetConstants(const SLuaClassConstant** out)
{
    *out = kNoConstants;
    return 0;
}

int VLSoundManager::AddListener(IVLSoundManagerListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
    return 0;
}

int VLSoundManager::RemoveListener(IVLSoundManagerListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    return 0;
}

int VLSoundManager::SetGlobalVolume(float volume)
{
    globalVolume_ = volume;
    if (soundDevice_) soundDevice_->SetMasterVolume(VolumeToAttenuation(volume));
    // A listener may remove itself or another one while it is told: walk a
    // copy and skip those that left the list meanwhile.
    const std::vector<IVLSoundManagerListener*> listeners = listeners_;
    for (IVLSoundManagerListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
        listener->OnGlobalVolumeChanged();
    }
    return 0;
}

float VLSoundManager::VolumeToAttenuation(float volume)
{
    if (volume <= 0.01f) return 100.0f;
    const long double v = volume;
    return static_cast<float>(100.0L * (1.0L - std::log(100.0L * v) / std::log(100.0L)));
}

} // namespace vlx
