#include "VLVideo.h"
#include "VLVideoInterface.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaFileSource.h"
#include "platform/os/OsPath.h"
#include "vlx/IVLDSound.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLQuitState.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitSprite.h"

namespace vlx {

namespace {

// The media layer's code for a file that does not open.
constexpr int kNoSuchFile = -2;

bool ProgramQuitting()
{
    IVLQuitState* quit = QueryInterfaceT<IVLQuitState>(VLVideoInterface::Instance()->Core());
    return quit && quit->IsQuitPending();
}

} // namespace

int VLVideo::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLVideo::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

int VLVideo::Attach(IVLUnknown* unit)
{
    unit_ = QueryInterfaceT<IVLUnit>(unit);
    sprite_ = QueryInterfaceT<IVLUnitSprite>(unit);
    IVLUnitFactory* factory = VLVideoInterface::Instance() ? VLVideoInterface::Instance()->Factory() : nullptr;
    if (factory && unit_) {
        const u64 uid = VLVideoInterface::kUnitNotifyUid;
        unitNotify_ = factory->CreateUnitRef(unit_->GetIndex(), &uid);
    }
    return 0;
}

int VLVideo::Detach()
{
    SetState(kStopped);
    DropGraph();
    if (unitNotify_) unitNotify_->Release();
    unitNotify_ = nullptr;
    unit_ = nullptr;
    sprite_ = nullptr;
    return 0;
}

// Only changes into and out of playing move the module's count of playing videos.
void VLVideo::SetState(int state)
{
    if (state == state_) return;
    if (VLVideoInterface* module = VLVideoInterface::Instance()) {
        if (state == kPlaying) module->AddPlaying(1);
        if (state_ == kPlaying) module->AddPlaying(-1);
    }
    state_ = state;
}

void VLVideo::DropGraph()
{
    if (graph_) graph_->Stop();
    graph_.reset();
    renderer_.reset();
    sound_.reset();
}

void VLVideo::Raise(const char* event)
{
    IVLUnit* target = unit_;
    const int index = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
    if (index >= 0)
        if (IVLUnitFactory* factory = VLVideoInterface::Instance()->Factory())
            if (IVLUnit* other = factory->GetUnit(index)) target = other;
    if (target) target->CallScript(event, 0, nullptr, nullptr);
}

int VLVideo::BuildGraph()
{
    SetState(kStopped);
    DropGraph();
    if (fileName_.size() < 3) {
        built_ = false;
        return 0;
    }
    if (sprite_) sprite_->FillTexture(0xFF000000u);
    renderer_ = std::make_unique<VLSpriteRenderer>(sprite_);
    graph_ = std::make_unique<vlmedia::MediaGraph>();
    built_ = false;
    VLVideoInterface* module = VLVideoInterface::Instance();
    // The sound track plays on the sound module's one device.
    IVLDSound* dsound = QueryInterfaceT<IVLDSound>(module->Core());
    sound_ = std::make_unique<VLSoundRenderer>(dsound ? dsound->GetDirectSound() : nullptr);
    std::string path = fileName_;
    if (IVLSerialize* serialize = QueryInterfaceT<IVLSerialize>(module->Core()))
        serialize->GetAbsolutePath(unit_ ? unit_->GetIndex() : -1, fileName_, &path);
    auto source = vlmedia::MediaFileSource::Open(vlos::ResolvePath(path));
    const int result =
        source ? graph_->RenderFile(std::move(source), renderer_.get(), module->Clock(), sound_.get()) : kNoSuchFile;
    if (result != 0) {
        // A read the program's quit ended is no fault of the movie.
        if (ProgramQuitting()) return 1;
        if (unit_) unit_->RaiseError(0);
        if (IVLLog* log = QueryInterfaceT<IVLLog>(module->Core()))
            log->Write(("DirectShow error : " + vlmedia::DescribeMediaError(result)).c_str(), VL_LOG_ERROR, 0);
        return 1;
    }
    built_ = true;
    return 0;
}

int VLVideo::Play()
{
    if (!built_) return 0;
    Run();
    Raise("OnVideoStart");
    return 0;
}

// A suspended video goes on where it paused: that starts nothing a script
// would hear of, as its suspension ended nothing.
void VLVideo::Run()
{
    graph_->Run();
    SetState(kPlaying);
}

int VLVideo::Stop()
{
    if (!built_) return 0;
    graph_->Stop();
    SetState(kStopped);
    // A Stop from the end's own script ends the same play: no second end.
    if (ending_) return 0;
    ending_ = true;
    // The script may close the unit, which lets go of this object.
    AddRef();
    Raise("OnVideoEnd");
    ending_ = false;
    Release();
    return 0;
}

int VLVideo::Pause()
{
    if (!built_) return 0;
    graph_->Pause();
    SetState(kPaused);
    return 0;
}

int VLVideo::SetPosition(double seconds)
{
    if (built_) graph_->SetCurrentPosition(seconds);
    return 0;
}

int VLVideo::SetFile(const std::string& path)
{
    fileName_ = path;
    return BuildGraph();
}

int VLVideo::OnResume()
{
    if (!unit_ || !unit_->IsParentEnabled()) return 0;
    if (state_ == kPaused) {
        Run();
    } else if (state_ == kStopped && !autoplayed_ && autoplay_) {
        // The start's event comes last: a script may close the unit in it.
        autoplayed_ = true;
        Play();
    }
    return 0;
}

int VLVideo::OnSuspend() { return Pause(); }

int VLVideo::OnReset()
{
    autoplayed_ = false;
    return Stop();
}

int VLVideo::OnEnabledChanged(bool active)
{
    if (!active && built_) {
        autoplayed_ = false;
        if (state_ != kStopped) Stop();
    }
    return 0;
}

int VLVideo::PostUpdate(float)
{
    if (!built_ || state_ != kPlaying) return 0;
    long code = 0;
    if (!graph_->GetEvent(&code)) return 0;
    if (code == vlmedia::MediaGraph::kEventComplete) {
        if (loop_)
            graph_->SetCurrentPosition(0.0);
        else
            Stop();
    }
    return 0;
}

int VLVideo::OnDraw()
{
    if (renderer_) renderer_->Upload();
    return 0;
}

void VLVideo::OnFileChanged(IVLUnknown* target)
{
    if (VLVideo* self = dynamic_cast<VLVideo*>(target)) self->BuildGraph();
}

} // namespace vlx
