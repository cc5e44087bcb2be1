#pragma once
// The one sink of the engine's messages: an optional callback, then log.txt in
// the start directory when the project asks for it or the editor runs.
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "vlx/IVLFile.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class VLLog : public IVLLog, public IVLModule, public VLLuaLibrary, public Singleton<VLLog> {
public:
    VLLog() = default;
    ~VLLog() override = default;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLLog
    int Write(const char* text, int level, int extra) override;
    int Error(const char* text, int code) override;
    int SetCallback(VLLogCallback callback) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override { return 0; }

    // VLLuaLibrary ("VLLog")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // The four-character name a line carries for its level.
    static const char* LevelName(int level);

    // The window the script function Log hands to the callback: 1 when the
    // script gave none, the given one when it lies in 0-3, else 0 with a false
    // result so that the caller reports "Invalid log window index.".
    static bool ScriptWindow(bool given, double value, int* window);

    static constexpr u64 kLogOnDiskPropertyId = 0x00087969992F0616ull;

    // While the program starts, the disk log is off until the project's
    // properties apply, and a start-up that fails never gets there. While
    // holding, the lines that do not reach the disk are kept (the last
    // kHeldLineCount): they go to log.txt ahead of the next line that does,
    // or to the caller of TakeHeldLines. Turning holding off writes them to
    // log.txt when the disk log is on, and forgets them.
    void HoldLines(bool hold);
    // The kept lines as log.txt would show them (without CR LF), oldest
    // first; they are forgotten. log.txt is not touched.
    std::vector<std::string> TakeHeldLines();

    static constexpr std::size_t kHeldLineCount = 64;

private:
    void WriteToDisk(const char* text, int level);
    void WriteHeldLines();
    void WriteLine(const char* text, int level);

    VLLogCallback callback_ = nullptr;
    IVLFile* file_ = nullptr;
    bool logOnDisk_ = false;
    bool restart_ = false;
    bool holding_ = false;
    std::deque<std::pair<int, std::string>> held_;
    // Worker threads (streaming, decoding) log too; without it two lines
    // could interleave or both truncate the file.
    std::recursive_mutex diskLock_;
};

} // namespace vlx
