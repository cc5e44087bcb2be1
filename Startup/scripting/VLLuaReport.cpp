// Script errors: the file and line prefix, the script hook, loglua.txt, and
// the capture of the running Lua call stack.
#include <cstring>
#include "core/HostCore.h"
#include "ScriptDebugger.h"
#include "VLLua.h"
#include "files/VLSerialize.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsCaseBlind(const std::string& a, size_t from, const std::string& b)
{
    if (a.size() - from != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (AsciiLower(a[from + i]) != AsciiLower(b[i])) return false;
    return true;
}

// The Lua function at level 1 (the Lua caller of the running C function);
// Lua answers a zeroed record with "=(tail call)" and line -1 when there is none.
lua_Debug CallerInfo(lua_State* L)
{
    lua_Debug ar;
    std::memset(&ar, 0, sizeof ar);
    if (lua_getstack(L, 1, &ar) == 0) std::memset(&ar, 0, sizeof ar);
    lua_getinfo(L, "lS", &ar);
    return ar;
}

} // namespace

// The log writes "file:line:message"; standard error shows the place as Lua
// shows it in its own errors, "file:line: message".
int VLLua::ReportError(lua_State* L, const char* message)
{
    const std::string text = message ? message : "";
    if (!L) {
        EchoScriptError(text.c_str());
        return WriteErrorText(text);
    }
    return ReportAtPlace(CallerPlace(L), text);
}

int VLLua::ReportScriptError(const char* file, int line, const char* text)
{
    return ReportAtPlace(std::string(file ? file : "") + ":" + std::to_string(line), text ? text : "");
}

int VLLua::ReportAtPlace(const std::string& place, const std::string& message, const std::string& echoNote)
{
    EchoScriptError((place + ": " + message + echoNote).c_str());
    return WriteErrorText(place + ":" + message);
}

// An error Lua raised was shown on standard error as it was raised; the log
// and the script hook are still to receive it.
int VLLua::LogRaisedError(lua_State* L, const char* text)
{
    const std::string message = text ? text : "";
    return WriteErrorText(L ? CallerPlace(L) + ":" + message : message);
}

// The message is the same for every function, so that alone it does not say
// which call of a line was wrong: standard error names the function too.
int VLLua::ReportArgCountError(lua_State* L)
{
    const std::string function = RunningFunctionName(L);
    return ReportAtPlace(CallerPlace(L), "Invalid number of arguments", function.empty() ? "" : " to " + function);
}

// The running C function is found from its closure rather than from a name
// kept while it runs, so that a function called under another name, or
// from inside another one, is named all the same.
std::string VLLua::RunningFunctionName(lua_State* L)
{
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) == 0 || lua_getinfo(L, "f", &ar) == 0) return "";
    const lua_CFunction running = lua_tocfunction(L, -1);
    const void* function = nullptr;
    if ((running == LuaFunctionTrampoline || running == MethodClosure) && lua_getupvalue(L, -1, 1)) {
        function = lua_touserdata(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!function) return "";
    if (running == LuaFunctionTrampoline) {
        for (const LuaLibraryEntry& library : libraries_)
            for (const LuaFunction* entry : library.functions)
                if (entry == function) return library.name + "." + entry->name;
        return "";
    }
    for (const std::vector<ClassFunctionEntry>& methods : classMethods_)
        for (const ClassFunctionEntry& entry : methods)
            if (entry.method && reinterpret_cast<const void*>(entry.method) == function) return "unit." + entry.name;
    return "";
}

std::string VLLua::CallerPlace(lua_State* L)
{
    const lua_Debug ar = CallerInfo(L);
    return std::string(ar.source && ar.source[0] ? ar.source + 1 : "") + ":" + std::to_string(ar.currentline);
}

int VLLua::WriteErrorText(const std::string& text)
{
    if (scriptHook_) scriptHook_(text.c_str());
    IVLCore* core = HostCore();
    if (!logOnDisk_ && !(core && core->IsEditorMode())) return 0;
    VLFileHandle handle = nullptr;
    if (OpenScriptLog(&handle) != 0) return 0;
    const std::string line = text + "\r\n";
    u32 written = 0;
    file_->Write(handle, line.data(), static_cast<u32>(line.size()), &written);
    file_->Close(handle);
    return 0;
}

int VLLua::OpenScriptLog(VLFileHandle* out)
{
    IVLFile* file = FileSystem();
    if (!file) return 1;
    std::string path;
    file->GetStartDirectory(&path);
    path += "loglua.txt";
    if (file->Open(path, freshLog_ ? VL_FILE_WRITE : VL_FILE_UPDATE, out) != 0 || !*out) return 1;
    freshLog_ = false;
    file->Seek(*out, 0, 2);
    return 0;
}

void VLLua::EchoScriptError(const char* text)
{
    errorEcho_.Add(ExpandShortSource(text ? text : "(error object is not a string)"));
}

int VLLua::ArgError(lua_State* L, int argNumber)
{
    std::string text;
    if (currentFunctionName_) text = std::string(currentFunctionName_) + " : ";
    text += "Bad or missing argument (Arg #" + std::to_string(argNumber) + ")";
    ReportError(L, text.c_str());
    return IsReportingEnabled() ? 0 : 1;
}

bool VLLua::IsReportingEnabled()
{
    IVLCore* core = HostCore();
    return scriptHook_ || logOnDisk_ || (core && core->IsEditorMode());
}

int VLLua::CheckMinArgs(lua_State* L, int n)
{
    if (lua_gettop(L) >= n) return 0;
    const std::string text = std::string("The function ") + (currentFunctionName_ ? currentFunctionName_ : "") +
                             " expects at least " + std::to_string(n) + " arguments.";
    ReportError(L, text.c_str());
    return 1;
}

std::string VLLua::ExpandShortSource(const std::string& text)
{
    if (text.compare(0, 3, "...") != 0) return text;
    VLSerialize* serialize = VLSerialize::Instance();
    if (!serialize) return text;
    const std::string* directory = nullptr;
    serialize->GetVLXDirectory(&directory, -1);
    if (!directory) return text;
    const std::string tail = text.substr(3);
    // The shortened name ends somewhere inside the directory's text and goes
    // on into the file name: find where the kept characters start.
    for (size_t i = 0; i < directory->size(); ++i) {
        const size_t overlap = directory->size() - i;
        if (overlap > tail.size()) continue;
        if (EqualsCaseBlind(*directory, i, tail.substr(0, overlap))) return directory->substr(0, i) + tail;
    }
    return text;
}

const char* VLLua::GetScriptFile(lua_State* L)
{
    static thread_local lua_Debug ar;
    ar = CallerInfo(L);
    return ar.source && ar.source[0] ? ar.source + 1 : "";
}

int VLLua::GetScriptLine(lua_State* L) { return CallerInfo(L).currentline; }

int VLLua::GetCallstack(std::vector<CallstackFrame>* out)
{
    out->clear();
    const auto walk = [out](lua_State* L, int unitIndex, const char* callName) {
        lua_Debug ar;
        for (int level = 0; lua_getstack(L, level, &ar) != 0; ++level) {
            lua_getinfo(L, "nlS", &ar);
            if (!ar.what || std::strcmp(ar.what, "Lua") != 0) continue;
            CallstackFrame frame;
            frame.line = ar.currentline;
            frame.source = ar.source && ar.source[0] ? ar.source + 1 : "";
            frame.unitIndex = unitIndex;
            frame.functionName = ar.name ? ar.name : (callName ? callName : "");
            out->push_back(frame);
        }
    };
    // The debugger's frames start with these too.
    const ScriptDebugger* debugger = ScriptDebugger::Instance();
    const std::vector<ActiveScriptCall> calls = GetActiveCalls();
    if (lua_State* paused = debugger ? debugger->UnlistedPausedState() : nullptr)
        walk(paused, calls.empty() ? -1 : calls.back().unitIndex, nullptr);
    for (auto call = calls.rbegin(); call != calls.rend(); ++call)
        walk(call->state, call->unitIndex, call->functionName);
    return 0;
}

} // namespace vlx
