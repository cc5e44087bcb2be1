/*
 * The mouse buffer is a ring of kBufferSize entries: first_ is the oldest index and count_ the
 * number held. Appends write at (first_ + count_) % kBufferSize, and reads take first_ and advance
 * it. Entries are accepted only while the mouse is acquired.
 */
#include "VLDInputMouse.h"
#include "vlx/VLMath.h"

namespace vlx {

bool VLDInputMouse::Acquire()
{
    // Refuses while the window is inactive in foreground-only mode, leaving acquired_ as it was.
    if (foregroundOnly_ && !windowActive_) return false;
    acquired_ = true;
    return true;
}

void VLDInputMouse::AddMotion(s32 dx, s32 dy, u32 time)
{
    // Motion of zero in both axes is not buffered.
    if (!acquired_ || (dx == 0 && dy == 0)) return;
    if (count_ > 0) {
        // The newest entry: with first_ 14 and count_ 3 it is (14 + 3 - 1) % 16 = 0.
        Data& last = buffer_[(first_ + count_ - 1) % kBufferSize];
        if (last.kind == Data::kMotion) {
            // Motions join at the ends of the int range rather than wrap.
            last.dx = SaturatedSum(last.dx, dx);
            last.dy = SaturatedSum(last.dy, dy);
            // A joined motion carries the time of its latest part.
            last.time = time;
            return;
        }
    }
    Data data;
    data.kind = Data::kMotion;
    data.dx = dx;
    data.dy = dy;
    data.time = time;
    Append(data);
}

void VLDInputMouse::AddButton(u8 button, bool pressed, u32 time)
{
    if (!acquired_) return;
    Data data;
    data.kind = Data::kButton;
    data.button = button;
    data.state = pressed ? 0x80 : 0x00;
    data.time = time;
    Append(data);
}

void VLDInputMouse::Append(const Data& data)
{
    // A full buffer drops the new entry and keeps the older ones.
    if (count_ == kBufferSize) return;
    buffer_[(first_ + count_) % kBufferSize] = data;
    ++count_;
}

VLDInputMouse::Result VLDInputMouse::GetDeviceData(Data* out)
{
    // Reports not acquired even while entries remain in the buffer.
    if (!acquired_) return Result::kNotAcquired;
    if (count_ == 0) return Result::kEmpty;
    *out = buffer_[first_];
    first_ = (first_ + 1) % kBufferSize;
    --count_;
    return Result::kData;
}

void VLDInputMouse::Reset()
{
    first_ = 0;
    count_ = 0;
    acquired_ = false;
    foregroundOnly_ = false;
    // The window counts as active, so an Acquire right after Reset succeeds.
    windowActive_ = true;
}

} // namespace vlx
