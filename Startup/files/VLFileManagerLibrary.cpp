/*
 * Gives Lua scripts file and project-path functions. Each function takes the Lua host, the IVLFile
 * chain and the VLSerialize singleton through Take, and returns nothing if one of them is missing
 * or the argument count is wrong. Most script paths are first made absolute against the project
 * folder through IVLSerialize, then passed to the file system. Failures mostly become a neutral
 * result such as false, empty text or FILE_ATTRIBUTE_ERROR; AdjustPath, GetVLXPath and LoadInCache
 * report a script error instead. The functions and constants reach the host as null-terminated
 * tables.
 */
#include "VLFileManagerLibrary.h"
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>
#include <lua.hpp>
#include "core/HostCore.h"
#include "core/VLQuitRequest.h"
#include "VLSerialize.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLua.h"

namespace vlx {

namespace {

// GetFileAttributes pushes this on any failure in place of partial bits; it is the value the
// constant table publishes as FILE_ATTRIBUTE_ERROR.
constexpr u32 kAttributeError = 1024;
// The longest path the system's file functions take: a longer pattern names
// no file, and making it absolute alone would take time in its length.
constexpr std::size_t kMaxPatternLength = 32767;
// LoadInCache reads this much per call: a 200 KiB file takes reads of 64, 64, 64 and 8 KiB.
constexpr u32 kCacheBlockSize = 64 * 1024;

// Only ASCII A to Z are folded. Every other byte, including those of multibyte characters, is
// kept, so name sorting ignores case only for ASCII letters.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Taken from the last dot, dot included, and lowercased: "Map.TGA" gives ".tga". A name without a
// dot gives empty text, so it sorts before any name with an extension.
std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

// A first argument that is neither text nor a number counts as an empty text.
// The whole text is taken, a zero byte inside included: cut there, a name
// would reach another file ("a.txt\0b" would delete a.txt).
std::string TextArg(IVLLua* lua, lua_State* L, int position)
{
    const char* text = lua->ToString(L, position);
    return text ? std::string(text, lua_objlen(L, position)) : std::string();
}

// A script number that names one of the choices 0 to last, or -1. Taken
// whole before it is cut to an integer, so that 2^32 + 1 is no 1.
int Choice(IVLLua* lua, lua_State* L, int position, int last)
{
    const double value = lua->ToNumber(L, position);
    // The range test runs before the cast, and the cast truncates toward zero. With last 4: 3.7
    // gives 3, -0.5 gives 0, 5 gives -1, and NaN fails both comparisons and gives -1.
    return value > -1 && value < last + 1 ? static_cast<int>(value) : -1;
}

// Unit -1 resolves against the project. Without a serializer the path comes back unchanged.
std::string Absolute(const std::string& path)
{
    std::string out = path;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(-1, path, &out);
    return out;
}

// The pointers are not owned here and are fetched anew on every call.
struct Context {
    IVLLua* lua;
    IVLFile* file;
    VLSerialize* serialize;
};

// The three parties every function needs; false when one is missing.
bool Take(Context* context)
{
    context->lua = HostQuery<IVLLua>();
    context->file = HostQuery<IVLFile>();
    context->serialize = VLSerialize::Instance();
    return context->lua && context->file && context->serialize;
}

// Each piece of the list is made absolute from fromUnit, then relative to toUnit. The results are
// joined again with '|', so "a|b" yields two converted paths in the same order.
int AdjustPath(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 3, false) != 0) return 0;
    const char* list = c.lua->ToString(L, 1);
    if (!list) {
        c.lua->ReportError(L, "AdjustPath: argument #1 is invalid.");
        return 0;
    }
    LuaValueType type = LUA_VALUE_NIL;
    c.lua->GetType(L, 2, &type);
    // Any other type, such as nil or a number, picks unit -1, which the library's own description
    // treats as the project folder.
    const int fromUnit = type == LUA_VALUE_UNIT || type == LUA_VALUE_STRING ? c.lua->GetUnitIndex(L, 2) : -1;
    c.lua->GetType(L, 3, &type);
    const int toUnit = type == LUA_VALUE_UNIT || type == LUA_VALUE_STRING ? c.lua->GetUnitIndex(L, 3) : -1;
    std::vector<std::string> paths;
    c.serialize->SplitList(list, &paths);
    std::string result;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string absolute;
        std::string relative;
        c.serialize->GetAbsolutePath(fromUnit, paths[i], &absolute);
        c.serialize->GetRelativePath(toUnit, absolute, &relative);
        if (i > 0) result += '|';
        result += relative;
    }
    c.lua->PushString(L, result.c_str());
    return 1;
}

int GetVLXPath(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    LuaValueType type = LUA_VALUE_NIL;
    c.lua->GetType(L, 1, &type);
    int index = -1;
    if (type == LUA_VALUE_NUMBER) {
        const double value = c.lua->ToNumber(L, 1);
        // A number must lie in [0, count) and is truncated, so 1.9 picks entry 1. A string is
        // compared with the name after the last backslash, with letter case counting, and the
        // first equal entry wins.
        index = value >= 0 && value < c.serialize->GetVLXCount() ? static_cast<int>(value) : -1;
    } else if (type == LUA_VALUE_STRING) {
        const std::string wanted = c.lua->ToString(L, 1);
        for (int i = 0; i < c.serialize->GetVLXCount() && index < 0; ++i) {
            const std::string& path = c.serialize->GetVLXEntry(i)->path;
            const size_t slash = path.rfind('\\');
            if ((slash == std::string::npos ? path : path.substr(slash + 1)) == wanted) index = i;
        }
    }
    const VLXFileEntry* entry = index >= 0 ? c.serialize->GetVLXEntry(index) : nullptr;
    if (!entry) {
        c.lua->ReportError(L, "Vlx index out of range");
        return 0;
    }
    const size_t slash = entry->path.rfind('\\');
    // An entry path without a backslash gives empty text. Otherwise the folder is kept with its
    // closing backslash: "maps\a.vlx" gives "maps\".
    c.lua->PushString(L, slash == std::string::npos ? "" : entry->path.substr(0, slash + 1).c_str());
    return 1;
}

int GetVLXIndex(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    // Pushes whatever FindVLXIndex returns for the absolute form of the argument.
    c.lua->PushInteger(L, c.serialize->FindVLXIndex(Absolute(TextArg(c.lua, L, 1))));
    return 1;
}

// The path without empty, "." and ".." levels, taken out as the disk takes
// them, so that each level names a directory inside the level before.
std::string WithoutDotLevels(const std::string& path)
{
    std::vector<std::string> levels;
    size_t start = 0;
    for (;;) {
        // The min turns npos into the text's end, so the level after the last backslash is still
        // taken.
        const size_t slash = std::min(path.find('\\', start), path.size());
        const std::string level = path.substr(start, slash - start);
        // When the only level kept is a drive such as "C:", a ".." cannot climb above it and is
        // dropped, so "C:\.." gives "C:".
        const bool driveRoot = levels.size() == 1 && levels[0].size() == 2 && levels[0][1] == ':';
        if (level == "..") {
            // Only a real name is removed. Tracing "C:\a\.\b\..\c": the levels become "C:", "a",
            // "b", then ".." removes "b" and "c" follows, giving "C:\a\c". A relative "..\..\x"
            // keeps both ".." levels.
            if (!levels.empty() && levels.back() != ".." && !driveRoot && !levels.back().empty()) {
                levels.pop_back();
            } else if (levels.empty() || levels.back() == "..") {
                levels.push_back(level);
            }
        } else if ((!level.empty() && level != ".") || start == 0) {
            levels.push_back(level);
        }
        if (slash == path.size()) break;
        start = slash + 1;
    }
    std::string out;
    for (size_t i = 0; i < levels.size(); ++i) out += (i > 0 ? "\\" : "") + levels[i];
    return out;
}

// Every level below the deepest existing directory is created. That level is
// found by halving, as a level exists only inside one that does: a look at
// every level, each resolving the whole path, took minutes for a few
// thousand levels.
bool CreateDirectories(IVLFile* file, std::string path)
{
    // Dropping a closing backslash keeps the last level from being empty.
    if (!path.empty() && path.back() == '\\') path.pop_back();
    const std::string p = WithoutDotLevels(Absolute(path));
    std::vector<size_t> ends;
    // ends holds where each level's prefix stops. For "C:\a\b" they are 2, 4 and 6, so level(0) is
    // "C:", level(1) is "C:\a" and level(2) is "C:\a\b".
    for (size_t slash = p.find('\\'); slash != std::string::npos; slash = p.find('\\', slash + 1))
        ends.push_back(slash);
    ends.push_back(p.size());
    const auto level = [&](long i) { return p.substr(0, ends[static_cast<size_t>(i)]); };
    // The first level is the drive ("C:", or nothing for a path from the
    // root), which is never made and which no listing holds: were it looked
    // up, the halving could stop below it and make an existing top folder.
    long existing = 0;
    long missing = static_cast<long>(ends.size());
    // Level(existing) is taken as present, and level(missing) as absent, with missing equal to the
    // count meaning past the end. With "C:\a" present: middle 1 exists, so existing becomes 1;
    // middle 2 does not, so missing becomes 2 and only level 2 is made.
    while (missing - existing > 1) {
        const long middle = existing + (missing - existing) / 2;
        if (file->IsDirectory(level(middle))) {
            existing = middle;
        } else {
            missing = middle;
        }
    }
    // A file standing where the first missing folder belongs makes creation impossible. When every
    // level exists, missing equals the count, nothing is made, and the result is true.
    if (missing < static_cast<long>(ends.size()) && file->Exists(level(missing))) return false;
    // Levels are made from the shallowest down, so each parent exists first. The first failure
    // stops the loop and leaves the folders already made in place.
    for (long i = missing; i < static_cast<long>(ends.size()); ++i)
        if (file->CreateDirectory(level(i)) != 0) return false;
    return true;
}

int CreateDirectory(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, true) != 0) return 0;
    const std::string path = TextArg(c.lua, L, 1);
    // Recursive only when a second argument is present and true.
    const bool recursive = c.lua->GetTop(L) >= 2 && c.lua->ToBoolean(L, 2);
    // The single-level call passes the script's text unchanged, while the recursive one makes it
    // absolute first.
    c.lua->PushBoolean(L, recursive ? CreateDirectories(c.file, path) : c.file->CreateDirectory(path) == 0);
    return 1;
}

// Folders come before files in every sort order. The date compares year first and milliseconds
// last. Any sort value other than name, date or size compares extensions.
bool Before(const VLFindEntry& a, const VLFindEntry& b, int sort)
{
    const bool aDirectory = (a.attributes & VL_FILE_DIRECTORY) != 0;
    const bool bDirectory = (b.attributes & VL_FILE_DIRECTORY) != 0;
    if (aDirectory != bDirectory) return aDirectory;
    switch (sort) {
    case VLFileManagerLibrary::SORT_NAME: return Lower(a.name) < Lower(b.name);
    case VLFileManagerLibrary::SORT_DATE:
        return std::make_tuple(a.lastWrite.year, a.lastWrite.month, a.lastWrite.day, a.lastWrite.hour,
                               a.lastWrite.minute, a.lastWrite.second, a.lastWrite.milliseconds) <
               std::make_tuple(b.lastWrite.year, b.lastWrite.month, b.lastWrite.day, b.lastWrite.hour,
                               b.lastWrite.minute, b.lastWrite.second, b.lastWrite.milliseconds);
    case VLFileManagerLibrary::SORT_SIZE: return a.size < b.size;
    default: return Extension(a.name) < Extension(b.name);
    }
}

int FindFiles(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, true) != 0) return 0;
    // A sort outside 0 to 4 becomes -1 and is raised to 0, meaning no sort: 7 gives 0 and 2.5
    // gives 2.
    const int sort = c.lua->GetTop(L) >= 2 ? std::max(Choice(c.lua, L, 2, 4), 0) : 0;
    std::vector<VLFindEntry> entries;
    VLFindEntry entry;
    const std::string pattern = TextArg(c.lua, L, 1);
    // A script's listing while the program quits finds nothing: its state is about to close.
    const bool skip = pattern.size() > kMaxPatternLength || VLQuitRequest::IsPending();
    VLSearchHandle search = skip ? nullptr : c.file->FindFirst(Absolute(pattern), &entry);
    if (search) {
        // FindFirst already filled entry, so it is stored before the first FindNext. The loop ends
        // when FindNext returns nonzero.
        do entries.push_back(entry);
        while (c.file->FindNext(search, &entry) == 0);
        c.file->FindClose(search);
    }
    // A stable sort keeps the search order among entries that compare equal.
    if (sort != 0)
        std::stable_sort(entries.begin(), entries.end(),
                         [sort](const VLFindEntry& a, const VLFindEntry& b) { return Before(a, b, sort); });
    // Names get keys from 1 upward; each key and name are pushed before SetTable.
    c.lua->NewTable(L);
    for (size_t i = 0; i < entries.size(); ++i) {
        c.lua->PushInteger(L, static_cast<int>(i + 1));
        c.lua->PushString(L, entries[i].name.c_str());
        c.lua->SetTable(L);
    }
    return 1;
}

int GetFileAttributes(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    u32 attributes = 0;
    if (c.file->GetFileAttributes(TextArg(c.lua, L, 1), &attributes) != 0) attributes = kAttributeError;
    c.lua->PushNumber(L, attributes);
    return 1;
}

int GetSpecialDirectory(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    std::string directory;
    // Any kind past those known asks for one the file system does not know.
    const int kind = Choice(c.lua, L, 1, 0);
    // Choice with last 0 gives 0 only for values between -1 and 1, so 0.5 still names the
    // documents folder. Any other value is sent as kind 1, which the file system refuses, leaving
    // empty text.
    if (c.file->GetSpecialDirectory(kind < 0 ? 1 : kind, &directory) != 0) directory.clear();
    c.lua->PushString(L, directory.c_str());
    return 1;
}

int ExtractFileName(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    std::string title;
    c.serialize->ExtractFileTitle(&title, TextArg(c.lua, L, 1));
    c.lua->PushString(L, title.c_str());
    return 1;
}

int DeleteFile(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    c.lua->PushBoolean(L, c.file->DeleteFile(Absolute(TextArg(c.lua, L, 1))) == 0);
    return 1;
}

int DeleteDirectory(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    c.lua->PushBoolean(L, c.file->RemoveDirectory(Absolute(TextArg(c.lua, L, 1))) == 0);
    return 1;
}

int GetDriveType(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    int type = 0;
    if (c.file->GetDriveType(TextArg(c.lua, L, 1), &type) != 0) type = 0;
    // Type stays 0 on failure, and 0 gives empty text, as does any type other than 1 or 2.
    c.lua->PushString(L, type == 1 ? "hdd" : type == 2 ? "cdrom" : "");
    return 1;
}

int GetDriveLabel(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    std::string label;
    if (c.file->GetDriveLabel(TextArg(c.lua, L, 1), &label) != 0) label.clear();
    c.lua->PushString(L, label.c_str());
    return 1;
}

int LoadInCache(VLLuaLibrary*, lua_State* L)
{
    Context c;
    if (!Take(&c) || c.lua->CheckArgCount(L, 1, false) != 0) return 0;
    const std::string path = Absolute(TextArg(c.lua, L, 1));
    VLFileHandle handle = nullptr;
    u32 size = 0;
    // A failed GetSize still closes the handle before the error is reported.
    if (c.file->Open(path, VL_FILE_READ, &handle) != 0 || !handle || c.file->GetSize(handle, &size) != 0) {
        if (handle) c.file->Close(handle);
        c.lua->ReportError(L, ("Unable to open " + path).c_str());
        return 0;
    }
    // Reading the bytes once puts them in the system's file cache. They are
    // read a block at a time: the whole file at once would take as much
    // memory as the file is large, up to 4 GiB for a script's one call.
    std::vector<u8> block(kCacheBlockSize);
    // The loop stops at a failed or empty read. done grows by at most want, so a count above the
    // request cannot carry it past size.
    for (u32 done = 0; done < size;) {
        u32 count = 0;
        const u32 want = std::min<u32>(size - done, kCacheBlockSize);
        if (c.file->Read(handle, block.data(), want, &count) != 0 || count == 0) break;
        done += std::min(count, want);
    }
    c.file->Close(handle);
    // Returns no values: the bytes read are discarded.
    return 0;
}

// The null entry ends the table. The third text of each entry describes the call and its result.
const LuaFunctionDef kFunctions[] = {
    {"AdjustPath", AdjustPath,
     "(paths, fromUnit, toUnit) -> text: the |-separated paths, relative to fromUnit's vlx "
     "file, made relative to toUnit's (a unit or name; anything else: the project folder)"},
    {"GetVLXPath", GetVLXPath,
     "(vlx) -> text: the folder, with its closing backslash, of a loaded vlx file given by "
     "its 0-based index or its file name with extension (letter case counting)"},
    {"GetVLXIndex", GetVLXIndex,
     "(path) -> number: the 0-based index of the loaded vlx file of that path, relative to the "
     "main project's folder, extension and letter case as loaded (a main project read from main.xvlx "
     "is listed as main.vlx: GetVLXIndex(\"main.vlx\") gives 0); -1 for none, also for a name "
     "without extension"},
    {"CreateDirectory", CreateDirectory,
     "(path [, recursive]) -> boolean: makes the folder (and the missing ones above it when "
     "recursive is true); true on success"},
    {"FindFiles", FindFiles,
     "(pattern [, sort]) -> {name, ...}: the names of the files and folders matching a "
     "path pattern with * and ?; sort is a SORT_FIND_FILES_* constant (folders first)"},
    {"GetFileAttributes", GetFileAttributes,
     "(path) -> number: a sum of FILE_ATTRIBUTE_* constants; FILE_ATTRIBUTE_ERROR when the "
     "path does not exist"},
    {"GetSpecialDirectory", GetSpecialDirectory,
     "(which) -> text: the folder a constant such as MYDOCUMENTS_DIRECTORY names; empty when "
     "unknown"},
    {"ExtractFileName", ExtractFileName,
     "(path) -> text: the file name without its folder and extension"},
    {"DeleteFile", DeleteFile,
     "(path) -> boolean: deletes the file; true on success"},
    {"DeleteDirectory", DeleteDirectory,
     "(path) -> boolean: deletes the empty folder; true on success"},
    {"GetDriveType", GetDriveType,
     "(path) -> text: \"hdd\" or \"cdrom\" for the drive holding the path, empty when unknown"},
    {"GetDriveLabel", GetDriveLabel,
     "(path) -> text: the label of the drive holding the path, empty when unknown"},
    {"LoadInCache", LoadInCache,
     "(path): reads the file once so that a later load is fast; an error when it cannot "
     "be opened"},
    {nullptr, nullptr},
};

// These numbers must match the code. The sort values 0 to 4 are what FindFiles accepts, 1024
// equals kAttributeError, and 0 is the only directory kind GetSpecialDirectory takes.
const SLuaClassConstant kConstants[] = {
    {"SORT_FIND_FILES_NO_SORT", 0, "0"},
    {"SORT_FIND_FILES_BY_NAME", 0, "1"},
    {"SORT_FIND_FILES_BY_DATE", 0, "2"},
    {"SORT_FIND_FILES_BY_SIZE", 0, "3"},
    {"SORT_FIND_FILES_BY_EXT", 0, "4"},
    {"FILE_ATTRIBUTE_READ_ONLY", 0, "1"},
    {"FILE_ATTRIBUTE_DIRECTORY", 0, "2"},
    {"FILE_ATTRIBUTE_ERROR", 0, "1024"},
    {"MYDOCUMENTS_DIRECTORY", 0, "0"},
    {nullptr, 0, nullptr},
};

} // namespace

// Hands out the static table, which ends with its null entry.
const LuaFunctionDef* VLFileManagerLibrary::Functions() { return kFunctions; }

// Hands out the static constant table, which ends with its null entry.
const SLuaClassConstant* VLFileManagerLibrary::Constants() { return kConstants; }

} // namespace vlx
