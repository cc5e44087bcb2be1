#pragma once
// The module object of one "VideoSprite" unit: plays a video sprite into the
// unit's own texture, frame by frame on the main thread at the file's rate,
// and tells the sprite the colour under a point when it is picked.
#include <atomic>
#include <string>
#include <vector>
#include "VLVsprHeader.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLUnitSpriteExternal.h"
#include "vlx/VLUnitExternalDefaults.h"

struct lua_State;

namespace vlx {

class IVLUnit;
class IVLUnitRef;
class IVLUnitSprite;

class VLVSPR final : public IVLExternal, public VLUnitExternalDefaults, public IVLUnitSpriteExternal {
public:
    enum State { kPlaying = 0, kStopped = 1, kPaused = 2, kEnded = 3 };

    VLVSPR() = default;

    // IVLUnknown: IVLUnitExternal and IVLUnitSpriteExternal.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    // IVLExternal
    int Attach(IVLUnknown* unit) override;
    int Detach() override;

    // IVLUnitExternal
    int OnReset() override;
    int PostUpdate(float dt) override;

    // IVLUnitSpriteExternal: the colour of the last decoded frame at the point.
    int GetPixel(u32* colour, const s32* point) override;

    // The script methods.
    void Play();
    void Pause();
    void Stop();

    // Change callbacks: File (opens the file), Frame (shows the frame).
    static void OnFileChanged(IVLUnknown* target);
    static void OnFrameChanged(IVLUnknown* target);

    int GetState() const { return state_; }
    bool HasFile() const { return file_ != nullptr; }
    u32 GetFrame() const { return frame_; }
    // Frames decoded since the file was opened, chains included.
    u32 DecodedCount() const { return decodedCount_; }

    // Pixels decoded at most for one drawn frame (at least one whole frame):
    // a frame far down a long chain is reached over several updates, showing
    // the frames on the way.
    static constexpr u64 kPixelsPerUpdate = 4ull * 2048 * 2048;
    // What a frame's seek and read count for, in pixels.
    static constexpr u64 kStepCost = 4096;

    // The attribute values (the factory finds them by their offsets).
    bool loop_ = true;
    bool autoplay_ = true;
    bool autoOffset_ = true;
    std::string fileName_;
    u32 frame_ = 0;
    IVLUnitRef* unitNotify_ = nullptr;

private:
    ~VLVSPR() = default;

    void Load();
    void CloseFile();
    bool ReadFrame(u32 frame);
    // Asks for the frame and decodes towards it within this update's budget.
    void ShowFrame(u32 frame);
    void DecodeTowardsWanted();
    void WriteTexture();
    // False when the unit was closed during the event: this object may be
    // gone, and the caller touches nothing of it.
    bool Raise(const char* event);
    // Raise for "OnVideoSpriteEnd": a Stop from that event's own script ends
    // the same play, so it raises no second end.
    bool RaiseEnd();

    std::atomic<int> refs_{1};
    IVLUnit* unit_ = nullptr;
    IVLUnitSprite* sprite_ = nullptr;
    IVLFile* files_ = nullptr;
    VLFileHandle file_ = nullptr;
    u32 fileSize_ = 0;
    int state_ = kStopped;
    bool ending_ = false;
    float elapsed_ = 0;
    VLVsprHeader header_;
    u32 palette_[256] = {};
    std::vector<u32> frameTable_;
    long lastDecoded_ = -1;
    // The frame the previous indices stand for on their chain, -1 none: a
    // frame that fails to decode is passed over and leaves them as they were.
    long chainAt_ = -1;
    u32 wanted_ = 0;
    u64 budget_ = 0;
    std::vector<u8> indices_;
    std::vector<u8> decoded_;
    std::vector<u8> code_;
    u32 decodedCount_ = 0;
};

} // namespace vlx
