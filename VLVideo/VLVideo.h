#pragma once
// The module object of one "Video" unit: a media file played by a graph with
// its own streaming thread into the unit's texture.
#include <atomic>
#include <memory>
#include <string>
#include "IVLVideo.h"
#include "VLSoundRenderer.h"
#include "VLSpriteRenderer.h"
#include "platform/media/MediaGraph.h"
#include "vlx/IVLExternal.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlx {

class IVLUnit;
class IVLUnitRef;
class IVLUnitSprite;

class VLVideo final : public IVLExternal, public VLUnitExternalDefaults, public IVLVideo {
public:
    enum State { kStopped = 0, kPlaying = 1, kPaused = 2 };

    // IVLUnknown: IVLUnitExternal only.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    // IVLExternal
    int Attach(IVLUnknown* unit) override;
    int Detach() override;

    // IVLUnitExternal
    int OnResume() override;
    int OnSuspend() override;
    int OnReset() override;
    int PostUpdate(float dt) override;
    int OnDraw() override;
    int OnEnabledChanged(bool active) override;

    // IVLVideo
    int Play() override;
    int Stop() override;
    int Pause() override;
    int SetPosition(double seconds) override;
    int SetFile(const std::string& path) override;

    // Change callback of File.
    static void OnFileChanged(IVLUnknown* target);

    bool IsBuilt() const { return built_; }
    int GetState() const { return state_; }
    const VLSpriteRenderer* Renderer() const { return renderer_.get(); }
    bool HasSound() const { return graph_ && graph_->HasSound(); }

    // The attribute values (the factory finds them by their offsets).
    std::string fileName_;
    bool loop_ = true;
    bool autoplay_ = true;
    IVLUnitRef* unitNotify_ = nullptr;

private:
    ~VLVideo() = default;

    int BuildGraph();
    void DropGraph();
    void Run();
    void Raise(const char* event);
    void SetState(int state);

    std::atomic<int> refs_{1};
    IVLUnit* unit_ = nullptr;
    IVLUnitSprite* sprite_ = nullptr;
    std::unique_ptr<VLSpriteRenderer> renderer_;
    std::unique_ptr<VLSoundRenderer> sound_;
    std::unique_ptr<vlmedia::MediaGraph> graph_;
    int state_ = kStopped;
    bool ending_ = false;
    bool built_ = false;
    bool autoplayed_ = false;
};

} // namespace vlx
