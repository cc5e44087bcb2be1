/*
 * Declares the engine log service. Each message carries a VLLogLevel value and an extra int, and a
 * VLLogCallback can be installed.
 */
#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

typedef void (*VLLogCallback)(const char* text, int level, int extra);

enum VLLogLevel : int { VL_LOG_INFO = 0, VL_LOG_WARN = 1, VL_LOG_ERROR = 2, VL_LOG_LUA = 3 };

// The engine log: log.txt and an optional callback.
class IVLLog : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLLog;

    virtual int Write(const char* text, int level, int extra) = 0;
    virtual int Error(const char* text, int code) = 0;
    virtual int SetCallback(VLLogCallback callback) = 0;
    // Unlike the protected destructors of the other faces, this public virtual one allows deletion
    // through this interface.
    virtual ~IVLLog() = default;
};

} // namespace vlx
