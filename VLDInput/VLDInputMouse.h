#pragma once
// The system mouse as the module reads it: relative motion and the two main
// buttons, buffered while the device is acquired, handed out one entry at a
// time. Only what the window's messages carry reaches it.
#include <cstddef>
#include "vlx/VLTypes.h"

namespace vlx {

class VLDInputMouse {
public:
    static constexpr size_t kBufferSize = 16;

    struct Data {
        enum Kind : u8 { kMotion, kButton };
        Kind kind = kMotion;
        s32 dx = 0;     // motion
        s32 dy = 0;
        u8 button = 0;  // 0 left, 1 right
        u8 state = 0;   // 0x80 pressed
        u32 time = 0;   // milliseconds
    };

    enum class Result { kData, kEmpty, kNotAcquired };

    // Foreground only (the editor's cooperative level): acquiring needs the
    // window to be active.
    void SetForegroundOnly(bool on) { foregroundOnly_ = on; }
    void SetWindowActive(bool on) { windowActive_ = on; }
    bool Acquire();
    void Unacquire() { acquired_ = false; }
    bool IsAcquired() const { return acquired_; }

    // A full buffer drops what comes; a move right after a move joins it, so
    // a fast pointer cannot crowd the buttons out.
    void AddMotion(s32 dx, s32 dy, u32 time);
    void AddButton(u8 button, bool pressed, u32 time);

    // The oldest entry, taken out of the buffer.
    Result GetDeviceData(Data* out);
    // Back to a device that was never acquired, buffer empty.
    void Reset();

private:
    void Append(const Data& data);

    Data buffer_[kBufferSize];
    size_t first_ = 0;
    size_t count_ = 0;
    bool acquired_ = false;
    bool foregroundOnly_ = false;
    bool windowActive_ = true;
};

} // namespace vlx
