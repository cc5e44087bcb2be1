/*
 * Reads Lua source through the engine's file layer and hands it to luaL_loadbuffer, so that Lua's
 * loadfile, dofile and require searcher work on engine paths. LoadFile is the shared core: it
 * reads the whole file, strips a byte order mark and a leading '#' line, and names the chunk "@" +
 * path. LoadFileFunction, DoFile and Search turn its status into Lua's results. Search walks the
 * package.path templates, stops at the first file that exists and is not a directory, and pushes
 * the chunk, an error message or the list of files tried.
 */
#include "VLLuaFileLoader.h"
#include <cerrno>
#include <cstring>
#include "core/HostCore.h"
#include "files/VLFile.h"
#include "files/VLByteOrderMark.h"
#include "files/VLReadWholeFile.h"

namespace vlx {

namespace {

IVLFile* DiskFiles()
{
    // The engine's own file instance is preferred; the host's IVLFile is asked for only when none
    // exists.
    if (VLFile* disk = VLFile::Instance()) return disk;
    return HostQuery<IVLFile>();
}

void Replace(std::string* text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that holds the searched text
    // cannot loop; for example "a.b" with "." replaced by "\\" becomes "a\\b".
    for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

} // namespace

bool VLLuaFileLoader::ReadFile(const std::string& path, std::string* out)
{
    const int result = ReadWholeFile(DiskFiles(), path, out);
    // A VL_E_READ result counts as read, like 0; any other result counts as a failed open.
    return result == 0 || result == VL_E_READ;
}

int VLLuaFileLoader::LoadFile(lua_State* L, const std::string& path)
{
    std::string text;
    // errno is cleared first, so a reason left by an earlier call is not reported as this open's
    // reason.
    errno = 0;
    if (!ReadFile(path, &text)) {
        // Lua names the system's reason, when the open gave one.
        const int reason = errno;
        if (reason != 0)
            lua_pushfstring(L, "cannot open %s: %s", path.c_str(), std::strerror(reason));
        else
            lua_pushfstring(L, "cannot open %s", path.c_str());
        return LUA_ERRFILE;
    }
    SkipByteOrderMark(&text);
    // As Lua does: a first line starting with '#' is skipped, its newline kept.
    if (!text.empty() && text[0] == '#') {
        const size_t end = text.find('\n');
        // The text up to, but not including, the newline is erased, so line numbers in messages
        // stay right; a file with no newline is emptied.
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    // The leading "@" makes Lua treat the chunk name as a file name in its messages.
    const std::string chunk = "@" + path;
    return luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
}

// LoadFile's strings are gone before lua_error unwinds these frames.
int VLLuaFileLoader::LoadFileFunction(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    // Without a name, Lua's own loader reads standard input.
    const int status = name ? LoadFile(L, name) : luaL_loadfile(L, nullptr);
    if (status == 0) return 1;
    lua_pushnil(L);
    // Moves nil below the message, giving Lua's nil, message failure result.
    lua_insert(L, -2);
    return 2;
}

int VLLuaFileLoader::DoFile(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    // The top is taken before loading, so the difference after the call is the number of values
    // the chunk returned.
    const int top = lua_gettop(L);
    const int status = name ? LoadFile(L, name) : luaL_loadfile(L, nullptr);
    if (status != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

// Lua errors unwind with longjmp, which skips C++ destructors: every error
// is raised only after the strings of the search are gone.
int VLLuaFileLoader::LuaSearcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // The function's environment is the package table, set up in OpenPackage, and its path field
    // holds the templates.
    lua_getfield(L, LUA_ENVIRONINDEX, "path");
    const char* templates = lua_tostring(L, -1);
    if (!templates) return luaL_error(L, "'package.path' must be a string");
    // Search leaves the message on top and returns true only after its own strings are destroyed,
    // so lua_error skips no destructors.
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
    // Using <= lets the part after the last ';' be read, and empty parts are skipped, so "a;;b"
    // tries a and b.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string filename = list.substr(start, end - start);
        start = end + 1;
        if (filename.empty()) continue;
        Replace(&filename, "?", moduleName);
        IVLFile* file = DiskFiles();
        if (file && file->Exists(filename) && !file->IsDirectory(filename)) {
            // On success the compiled chunk is left on the stack as the searcher's result.
            if (LoadFile(L, filename) == 0) return false;
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, filename.c_str(),
                            lua_tostring(L, -1));
            // The formatted message sits above the compiler's message and is what LuaSearcher
            // raises.
            return true;
        }
        tried += "\n\tno file '" + filename + "'";
    }
    // The list of files tried becomes the searcher's result, which require adds to its error when
    // no searcher finds the module.
    lua_pushlstring(L, tried.data(), tried.size());
    return false;
}

} // namespace vlx
