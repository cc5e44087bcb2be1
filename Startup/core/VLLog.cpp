/*
 * Writes log lines to an optional callback and to log.txt in the start directory, and gives
 * scripts a Log function. The callback sees every line. The disk gets a line only while the
 * LogOnDisk property is on or the core is in editor mode; otherwise lines are queued while
 * holding. Queued lines reach the disk before the next disk line, or when holding ends with the
 * disk on. diskLock_, a recursive mutex, guards the queue, the file and restart_.
 */
#include "VLLog.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <lua.hpp>
#include "HostCore.h"
#include "VLPropertyRow.h"
#include "vlx/IVLLua.h"

namespace vlx {

namespace {

// The text a script value is logged as. A value without a string form (a
// plain table, a function) shows its type name.
std::string ScriptValueText(IVLLua* lua, lua_State* L)
{
    LuaValueType type = LUA_VALUE_OTHER;
    // If GetType does not set the type, it stays LUA_VALUE_OTHER and the default branch asks Lua
    // for the type name.
    lua->GetType(L, 1, &type);
    switch (type) {
    case LUA_VALUE_BOOLEAN: return lua->ToBoolean(L, 1) ? "true" : "false";
    case LUA_VALUE_NIL: return "nil";
    case LUA_VALUE_UNIT: return "unit";
    case LUA_VALUE_STRUCTURE: return "struct";
    case LUA_VALUE_OTHERTAGGED: return "table";
    case LUA_VALUE_NUMBER:
    case LUA_VALUE_STRING: {
        const char* text = lua->ToString(L, 1);
        return text ? text : "";
    }
    default: return lua_typename(L, lua_type(L, 1));
    }
}

int ScriptLog(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    // Without IVLLua, or when the argument check fails, nothing is written.
    if (!lua || lua->CheckArgCount(L, 1, true) != 0) return 0;
    const std::string text = ScriptValueText(lua, L);
    const bool given = lua->GetTop(L) >= 2;
    int window = 1;
    // When the check fails, ScriptWindow has set window to 0 and the error goes to ReportError.
    if (!VLLog::ScriptWindow(given, given ? lua->ToNumber(L, 2) : 0, &window))
        lua->ReportError(L, "Invalid log window index.");
    // The cast holds because Init stage 1 registers this VLLog as the library.
    static_cast<VLLog*>(library)->Write(text.c_str(), VL_LOG_LUA, window);
    return 0;
}

const LuaFunctionDef kFunctions[] = {
    {"Log", ScriptLog,
     "(value [, window]): writes the value (text, number, true/false, nil, unit...) to the log; "
     "window (0 to 3, 1 when none) is the editor's log window"},
    {nullptr, nullptr},
};

const SLuaClassConstant kNoConstants[] = {{nullptr, 0, nullptr}};

// IVLFile::Write takes a 32-bit size.
void WriteBlock(IVLFile* file, VLFileHandle handle, const std::string& block)
{
    size_t done = 0;
    while (done < block.size()) {
        // Writes in pieces of at most 0x7FFFFFFF bytes; a failed or zero write stops and leaves
        // the rest unwritten.
        const u32 size = static_cast<u32>(std::min<size_t>(block.size() - done, 0x7FFFFFFF));
        u32 written = 0;
        if (file->Write(handle, block.data() + done, size, &written) != 0 || written == 0) return;
        done += written;
    }
}

std::string LineText(const char* text, int level)
{
    return std::string(VLLog::LevelName(level)) + " : " + text;
}

} // namespace

int VLLog::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLLog>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

const char* VLLog::LevelName(int level)
{
    switch (level) {
    case VL_LOG_INFO: return "INFO";
    case VL_LOG_WARN: return "WARN";
    case VL_LOG_ERROR: return "ERR ";
    // Every other level, VL_LOG_LUA included, is named "LUA ". The names are four characters wide,
    // so the " : " separators line up.
    default: return "LUA ";
    }
}

// The window is checked as the script gave it and only then cut to an
// integer: cut first, 2^32 + 1 would wrap to window 1.
bool VLLog::ScriptWindow(bool given, double value, int* window)
{
    if (!given) {
        *window = 1;
        return true;
    }
    // The negated test also refuses NaN. The cast cuts toward zero, so 3.9 gives 3 and -0.5 gives
    // 0; 4 is refused.
    if (!(value > -1 && value < 4)) {
        *window = 0;
        return false;
    }
    *window = static_cast<int>(value);
    return true;
}

int VLLog::Write(const char* text, int level, int extra)
{
    // A line is never attempted without a text.
    if (!text) text = "";
    if (callback_) callback_(text, level, extra);

    IVLCore* core = HostCore();
    const bool editor = core && core->IsEditorMode();
    if (!logOnDisk_ && !editor) {
        std::lock_guard<std::recursive_mutex> guard(diskLock_);
        // Without holding, such a line is dropped from the disk. While holding, only the newest
        // kHeldLineCount lines stay and the oldest goes first.
        if (holding_) {
            if (held_.size() == kHeldLineCount) held_.pop_front();
            held_.emplace_back(level, text);
        }
        return 0;
    }
    WriteToDisk(text, level);
    return 0;
}

void VLLog::HoldLines(bool hold)
{
    std::lock_guard<std::recursive_mutex> guard(diskLock_);
    holding_ = hold;
    if (hold) return;
    // A start that turned the disk log on keeps what was said while starting,
    // also when no later line comes to carry it to the disk.
    IVLCore* core = HostCore();
    // The LogOnDisk property may have been turned on during the start, so it is read only now.
    if (logOnDisk_ || (core && core->IsEditorMode())) WriteHeldLines();
    held_.clear();
}

void VLLog::WriteHeldLines()
{
    std::lock_guard<std::recursive_mutex> guard(diskLock_);
    while (!held_.empty()) {
        const std::pair<int, std::string> line = std::move(held_.front());
        held_.pop_front();
        WriteLine(line.second.c_str(), line.first);
    }
}

std::vector<std::string> VLLog::TakeHeldLines()
{
    std::lock_guard<std::recursive_mutex> guard(diskLock_);
    std::vector<std::string> lines;
    // Each held line is formatted as on disk, without its line end, and the queue is emptied, so
    // nothing is written later.
    for (const std::pair<int, std::string>& line : held_) lines.push_back(LineText(line.second.c_str(), line.first));
    held_.clear();
    return lines;
}

void VLLog::WriteToDisk(const char* text, int level)
{
    std::lock_guard<std::recursive_mutex> guard(diskLock_);
    // Held lines go first, so the disk keeps the order in which lines arrived.
    WriteHeldLines();
    WriteLine(text, level);
}

void VLLog::WriteLine(const char* text, int level)
{
    if (!file_) return;

    std::string path;
    file_->GetStartDirectory(&path);
    path += "log.txt";

    VLFileHandle handle = nullptr;
    // The first line after Init stage 1 or Release stage 2 opens in VL_FILE_WRITE mode. restart_
    // clears only after an open succeeds, so a failed open tries that mode again on the next line.
    // Later lines use VL_FILE_UPDATE and seek with origin 2 before writing.
    const int mode = restart_ ? VL_FILE_WRITE : VL_FILE_UPDATE;
    if (file_->Open(path, mode, &handle) != 0 || !handle) return;
    restart_ = false;
    file_->Seek(handle, 0, 2);

    // The file is opened and closed for each line, so nothing stays open between lines.
    WriteBlock(file_, handle, LineText(text, level));
    WriteBlock(file_, handle, "\r\n");
    file_->Close(handle);
}

int VLLog::Error(const char* text, int code)
{
    return Write(text, VL_LOG_ERROR, 0);
}

int VLLog::SetCallback(VLLogCallback callback)
{
    callback_ = callback;
    return 0;
}

int VLLog::Init(int stage)
{
    switch (stage) {
    case 0:
        // Stage 0 drops the callback and turns the disk log off until stage 2 registers the
        // property.
        callback_ = nullptr;
        logOnDisk_ = false;
        break;
    case 1: {
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLLog", this);
        std::lock_guard<std::recursive_mutex> guard(diskLock_);
        file_ = HostQuery<IVLFile>();
        restart_ = true;
        break;
    }
    case 2: {
        // logOnDisk_ is registered as the boolean property "LogOnDisk" of the "General" group.
        const VLPropertyRow rows[] = {{&logOnDisk_, VL_PROP_BOOL, "Log on disk", "LogOnDisk", kLogOnDiskPropertyId}};
        RegisterPropertyRows("General", rows);
        break;
    }
    default:
        break;
    }
    return 0;
}

int VLLog::Release(int stage)
{
    if (stage == 2) {
        std::lock_guard<std::recursive_mutex> guard(diskLock_);
        // The next line written after this opens the file in write mode again.
        restart_ = true;
    }
    return 0;
}

int VLLog::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLLog::GetConstants(const SLuaClassConstant** out)
{
    *out = kNoConstants;
    return 0;
}

} // namespace vlx
