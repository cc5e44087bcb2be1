// The script library "VLPak".
#include <vector>
#include "VLPakInterface.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

// The pack is read in pieces: the point is that the system caches the file,
// and a pack may be far larger than one allocation should be.
constexpr u32 kCacheChunk = 1u << 20;

// ASCII-only case fold, used to compare pack paths that may differ in case.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int ScriptLoadInCache(VLLuaLibrary* library, lua_State* L) { return static_cast<VLPakInterface*>(library)->LoadInCache(L); }

// The table ends with a null entry. Each function receives this library and casts it back to the
// module.
const LuaFunctionDef kFunctions[] = {
    {"LoadInCache", ScriptLoadInCache,
     "(name): reads the mounted pack paks\\name once so that later loads from it are fast; "
     "an error when no such pack is mounted"},
    {nullptr, nullptr},
};

} // namespace

int VLPakInterface::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLPakInterface::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

// Takes one string argument and returns no script values. The name becomes "paks\\name", made
// absolute by the serialize service where present, and must equal, ignoring case, the path of a
// mounted pack; otherwise a script error is reported. The file is then opened through the core's
// IVLFile and read in kCacheChunk pieces into one reused buffer that is then discarded: 2.5 MiB
// reads as 1, 1 and 0.5 MiB. Reading stops early on an error or a zero-byte read, and a file that
// does not open ends the call quietly.
int VLPakInterface::LoadInCache(lua_State* L)
{
    IVLLua* lua = QueryInterfaceT<IVLLua>(core_);
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    LuaValueType type = LUA_VALUE_NIL;
    lua->GetType(L, 1, &type);
    if (type != LUA_VALUE_STRING) {
        lua->ArgError(L, 1);
        return 0;
    }
    const std::string name = lua->ToString(L, 1);
    std::string packPath = "paks\\" + name;
    if (serialize_) serialize_->GetAbsolutePath(-1, "paks\\" + name, &packPath);
    bool mounted = false;
    for (u32 index : order_) {
        const VLPakSlot& slot = slots_[index];
        if (slot.pack && SameTextIgnoringCase(slot.pack->Path(), packPath)) mounted = true;
    }
    if (!mounted) {
        lua->ReportError(L, ("Pack " + name + " not found").c_str());
        return 0;
    }
    IVLFile* file = QueryInterfaceT<IVLFile>(core_);
    VLFileHandle handle = nullptr;
    if (!file || file->Open(packPath, VL_FILE_READ, &handle) != VL_OK) return 0;
    u32 size = 0;
    file->GetSize(handle, &size);
    std::vector<u8> chunk(size < kCacheChunk ? size : kCacheChunk);
    for (u32 done = 0; done < size;) {
        u32 got = 0;
        const u32 wanted = size - done < kCacheChunk ? size - done : kCacheChunk;
        if (file->Read(handle, chunk.data(), wanted, &got) != VL_OK || got == 0) break;
        done += got;
    }
    file->Close(handle);
    return 0;
}

} // namespace vlx
