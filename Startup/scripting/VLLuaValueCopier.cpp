/*
 * Copies a Lua value from the state from_ onto the state to_, mostly by pushing the copy on to_'s
 * stack. Copy chooses by type, leaving tables to CopyTable and functions to CopyFunction.
 * CopyTable records each source table under its pointer in a registry table of to_, so a table met
 * twice, or in a cycle, is copied once. Before the first table is written, Fits walks the whole
 * tree once and refuses it if any table lies deeper than kMaxDepth; checked_, topDepth_ and
 * refused_ carry that outcome through the recursion. A result of 0 means the value did not cross.
 */
#include "VLLuaValueCopier.h"
#include <cstdlib>
#include "VLLua.h"

namespace vlx {

namespace {

// Holds the blocks lua_dump writes, in order; next is the index of the block ChunkReader hands
// over next.
struct ChunkList {
    std::vector<std::string> blocks;
    size_t next = 0;
};

} // namespace

VLLuaValueCopier::VLLuaValueCopier(VLLua* lua, lua_State* from, lua_State* to) : lua_(lua), from_(from), to_(to) {}

VLLuaValueCopier::~VLLuaValueCopier()
{
    // The visited table lives in to_'s registry only for this copier's lifetime.
    if (visitedRef_ != LUA_NOREF) luaL_unref(to_, LUA_REGISTRYINDEX, visitedRef_);
}

void VLLuaValueCopier::Report(const std::string& text)
{
    if (lua_) lua_->ReportError(from_, text.c_str());
}

int VLLuaValueCopier::Copy(int position, int depth, int target)
{
    // Each case pushes a few values on either stack. A stack that cannot grow, as in very deep
    // recursion, counts as a value that cannot cross.
    if (!lua_checkstack(to_, 4) || !lua_checkstack(from_, 4)) return 0;
    switch (lua_type(from_, position)) {
    case LUA_TNIL:
        lua_pushnil(to_);
        return 1;
    case LUA_TBOOLEAN:
        lua_pushboolean(to_, lua_toboolean(from_, position));
        return 1;
    case LUA_TNUMBER:
        lua_pushnumber(to_, lua_tonumber(from_, position));
        return 1;
    case LUA_TSTRING:
        lua_pushstring(to_, lua_tostring(from_, position));
        return 1;
    case LUA_TTABLE: {
        const int tag = VLLua::GetTableTag(from_, position);
        if (tag == VLLua::TAG_UNIT) {
            lua_pushstring(from_, "uidx");
            lua_rawget(from_, position);
            // The unit index is read raw from "uidx"; anything but a number becomes -1.
            const double index = lua_type(from_, -1) == LUA_TNUMBER ? lua_tonumber(from_, -1) : -1.0;
            lua_pop(from_, 1);
            // Only values within int range are converted, so 3.0 gives 3 while 1e10 gives -1,
            // instead of an out-of-range conversion.
            lua_->PushUnit(to_, index > -2147483648.0 && index < 2147483648.0 ? static_cast<int>(index) : -1);
            return 1;
        }
        if (tag == VLLua::TAG_STRUCTURE) {
            VLLua::StructureView view;
            if (!VLLua::GetStructure(from_, position, &view)) return 0;
            lua_->PushStructure(to_, view.members, view.count, view.data, view.size);
            return 1;
        }
        // Other tagged tables are not copied.
        if (tag != -1) return 0;
        return CopyTable(position, depth, target);
    }
    case LUA_TFUNCTION:
        return CopyFunction(position);
    default:
        Report(std::string("Unsupported type : ") + lua_typename(from_, lua_type(from_, position)) +
               " (.\\VLLua,1110)");
        return 0;
    }
}

bool VLLuaValueCopier::PushVisited(const void* source)
{
    if (visitedRef_ == LUA_NOREF) return false;
    // On a hit the earlier copy is left on top of to_; on a miss the stack is left as it was.
    lua_rawgeti(to_, LUA_REGISTRYINDEX, visitedRef_);
    lua_pushlightuserdata(to_, const_cast<void*>(source));
    lua_rawget(to_, -2);
    lua_remove(to_, -2);
    if (lua_istable(to_, -1)) return true;
    lua_pop(to_, 1);
    return false;
}

void VLLuaValueCopier::RecordVisited(const void* source, int target)
{
    // The registry table is made on the first recorded table.
    if (visitedRef_ == LUA_NOREF) {
        lua_newtable(to_);
        visitedRef_ = luaL_ref(to_, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(to_, LUA_REGISTRYINDEX, visitedRef_);
    lua_pushlightuserdata(to_, const_cast<void*>(source));
    lua_pushvalue(to_, target);
    lua_rawset(to_, -3);
    lua_pop(to_, 1);
}

int VLLuaValueCopier::CopyTable(int position, int depth, int target)
{
    const void* source = lua_topointer(from_, position);
    // An earlier copy is reused only when a new table would be made; a target passed in is always
    // filled.
    if (target == -1 && PushVisited(source)) return 1;
    if (!checked_) {
        // Counted before anything is written: the copy back writes into the
        // caller's own tables, which must not end up holding a cut copy.
        checked_ = true;
        topDepth_ = depth;
        std::unordered_set<const void*> seen;
        if (!Fits(position, 1, &seen)) refused_ = true;
    }
    // The count above walks the tables as the copy does; a table that still
    // grows deeper during the copy is stopped here.
    if (refused_ || depth - topDepth_ >= kMaxDepth) {
        // One report per refusal: at the top call when Fits refused, or where the limit is first
        // crossed during the copy.
        if (!refused_ || depth == topDepth_) Report("Table nested too deeply to be copied");
        refused_ = true;
        return 0;
    }
    if (target == -1) {
        lua_newtable(to_);
        target = lua_gettop(to_);
    }
    if (!lua_istable(to_, target)) return 0;
    if (depth == 0) {
        if (VLLua::CopyFrame* frame = lua_->CurrentCopyFrame()) frame->emplace_back(position, target);
    }
    // Recorded before the walk, so a cycle back to this table finds this copy.
    RecordVisited(source, target);
    lua_pushnil(from_);
    while (lua_next(from_, position) != 0) {
        const int top = lua_gettop(from_);
        const int before = lua_gettop(to_);
        // The key is copied before the value, so they sit at before+1 and before+2 for lua_rawset.
        const int keys = Copy(top - 1, depth + 1, -1);
        const int values = keys == 1 ? Copy(top, depth + 1, -1) : 0;
        // A key or a value that cannot cross leaves the pair out.
        if (keys == 1 && values == 1)
            lua_rawset(to_, target);
        else
            lua_settop(to_, before);
        // Pops the value and keeps the key for lua_next.
        lua_settop(from_, top - 1);
    }
    return 1;
}

// Walks the tables the copy of the value at position would make, in the
// copy's own order, and says whether none lies past kMaxDepth levels.
bool VLLuaValueCopier::Fits(int position, int level, std::unordered_set<const void*>* seen)
{
    // Values that are not plain tables add no level.
    if (lua_type(from_, position) != LUA_TTABLE || VLLua::GetTableTag(from_, position) != -1) return true;
    // A table already seen is not counted again, just as the copy reuses its earlier copy.
    if (!seen->insert(lua_topointer(from_, position)).second) return true;
    // Level 1 is the top table, so level > kMaxDepth matches depth - topDepth_ >= kMaxDepth in
    // CopyTable.
    if (level > kMaxDepth || !lua_checkstack(from_, 4)) return false;
    lua_pushnil(from_);
    while (lua_next(from_, position) != 0) {
        const int top = lua_gettop(from_);
        if (!Fits(top - 1, level + 1, seen) || (KeyCrosses(top - 1) && !Fits(top, level + 1, seen))) {
            // Drops both key and value, restoring the stack to its height before lua_next.
            lua_settop(from_, top - 2);
            return false;
        }
        lua_settop(from_, top - 1);
    }
    return true;
}

// Whether Copy pushes a value for the key at position (a plain table aside,
// which Fits counts itself): the copy leaves out the value of a key that does not.
bool VLLuaValueCopier::KeyCrosses(int position)
{
    switch (lua_type(from_, position)) {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
    case LUA_TFUNCTION:
        return true;
    case LUA_TTABLE: {
        const int tag = VLLua::GetTableTag(from_, position);
        VLLua::StructureView view;
        // Mirrors Copy: a structure crosses only if GetStructure can read it.
        return tag == -1 || tag == VLLua::TAG_UNIT ||
               (tag == VLLua::TAG_STRUCTURE && VLLua::GetStructure(from_, position, &view));
    }
    default:
        return false;
    }
}

int VLLuaValueCopier::ChunkWriter(lua_State*, const void* p, size_t size, void* ud)
{
    static_cast<ChunkList*>(ud)->blocks.emplace_back(static_cast<const char*>(p), size);
    return 0;
}

const char* VLLuaValueCopier::ChunkReader(lua_State*, void* ud, size_t* size)
{
    ChunkList* chunks = static_cast<ChunkList*>(ud);
    if (chunks->next >= chunks->blocks.size()) {
        *size = 0;
        return nullptr;
    }
    const std::string& block = chunks->blocks[chunks->next++];
    *size = block.size();
    return block.data();
}

int VLLuaValueCopier::CopyFunction(int position)
{
    ChunkList chunks;
    lua_pushvalue(from_, position);
    // Only the function's code crosses; to_ gets fresh upvalues.
    lua_dump(from_, ChunkWriter, &chunks);
    lua_pop(from_, 1);
    // On failure lua_load leaves an error message, which is popped so nothing is left pushed.
    if (lua_load(to_, ChunkReader, &chunks, "f") != 0) {
        lua_pop(to_, 1);
        return 0;
    }
    return 1;
}

} // namespace vlx
