#pragma once
// Copies values from one Lua state into another, for calls between the
// scripts of different states. Tables are copied deeply and raw, without
// their metatables; a table met again during one copy (a table that holds
// itself, or a subtable shared by two fields) becomes the same copy again
// instead of being copied without end. A table that nests too deeply is
// not copied at all: the copy never leaves a table cut short.
#include <string>
#include <unordered_set>
#include <vector>
#include <lua.hpp>

namespace vlx {

class VLLua;

class VLLuaValueCopier {
public:
    VLLuaValueCopier(VLLua* lua, lua_State* from, lua_State* to);
    ~VLLuaValueCopier();
    VLLuaValueCopier(const VLLuaValueCopier&) = delete;
    VLLuaValueCopier& operator=(const VLLuaValueCopier&) = delete;

    // Pushes onto `to` a copy of the value at the absolute position of
    // `from`, or, for a plain table with target not -1, copies its entries
    // into the table at target of `to`. The number of values pushed (0 or 1).
    int Copy(int position, int depth, int target);

    // Whether a table was refused for its depth: then nothing of it was copied.
    bool Refused() const { return refused_; }

    // A table reaching more levels than this, itself counted, is not copied
    // (reported, nothing pushed, no entry written): the copy recurses once per level.
    static constexpr int kMaxDepth = 200;

private:
    int CopyTable(int position, int depth, int target);
    bool Fits(int position, int level, std::unordered_set<const void*>* seen);
    bool KeyCrosses(int position);
    int CopyFunction(int position);
    bool PushVisited(const void* source);
    void RecordVisited(const void* source, int target);
    void Report(const std::string& text);

    static int ChunkWriter(lua_State* L, const void* p, size_t size, void* ud);
    static const char* ChunkReader(lua_State* L, void* ud, size_t* size);

    VLLua* lua_;
    lua_State* from_;
    lua_State* to_;
    int visitedRef_ = LUA_NOREF; // table in to's registry: source table -> its copy
    bool checked_ = false;       // the outermost table's levels were counted
    int topDepth_ = 0;           // the depth the outermost table was copied at
    bool refused_ = false;
};

} // namespace vlx
