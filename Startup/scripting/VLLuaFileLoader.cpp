#include "VLLuaFileLoader.h"
#include "core/HostCore.h"
#include "files/VLFile.h"
#include "files/VLByteOrderMark.h"
#include "files/VLReadWholeFile.h"

namespace vlx {

namespace {

IVLFile* DiskFiles()
{
    if (VLFile* disk = VLFile::Instance()) return disk;
    return HostQuery<IVLFile>();
}

void Replace(std::string* text, const std::string& what, const std::string& with)
{
    for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

} // namespace

bool VLLuaFileLoader::ReadFile(const std::string& path, std::string* out)
{
    const int result = ReadWholeFile(DiskFiles(), path, out);
    return result == 0 || result == VL_E_READ;
}

int VLLuaFileLoader::LoadFile(lua_State* L, const std::string& path)
{
    std::string text;
    if (!ReadFile(path, &text)) {
        lua_pushfstring(L, "cannot open %s", path.c_str());
        return LUA_ERRFILE;
    }
    SkipByteOrderMark(&text);
    // As Lua does: a first line starting with '#' is skipped, its newline kept.
    if (!text.empty() && text[0] == '#') {
        const size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    const std::string chunk = "@" + path;
    return luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
}

// Lua errors unwind with longjmp, which skips C++ destructors: every error
// is raised only after the strings of the search are gone.
int VLLuaFileLoader::LuaSearcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, LUA_ENVIRONINDEX, "path");
    const char* templates = lua_tostring(L, -1);
    if (!templates) return luaL_error(L, "'package.path' must be a string");
    if (Search(L, name, templates)) return lua_error(L);
    return 1;
}

bool VLLuaFileLoader::Search(lua_State* L, const char* name, const char* templates)
{
    std::string moduleName = name;
    Replace(&moduleName, ".", "\\");
    std::string tried;
    const std::string list = templates;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string filename = list.substr(start, end - start);
        start = end + 1;
        if (filename.empty()) continue;
        Replace(&filename, "?", moduleName);
        IVLFile* file = DiskFiles();
        if (file && file->Exists(filename) && !file->IsDirectory(filename)) {
            if (LoadFile(L, filename) == 0) return false;
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, filename.c_str(),
                            lua_tostring(L, -1));
            return true;
        }
        tried += "\n\tno file '" + filename + "'";
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return false;
}

} // namespace vlx
