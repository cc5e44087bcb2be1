#include "VLLua.h"

namespace vlx {

int VLLua::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLLua>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLLua::Init(int) { return 0; }

int VLLua::Release(int) { return 0; }

int VLLua::RegisterLibrary(const char* name, VLLuaLibrary* library)
{
    libraries_.push_back({name ? name : "", library});
    return 0;
}

int VLLua::UnregisterLibrary(const char* name)
{
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it) {
        if (it->name == (name ? name : "")) {
            libraries_.erase(it);
            return 0;
        }
    }
    return 4;
}

} // namespace vlx
