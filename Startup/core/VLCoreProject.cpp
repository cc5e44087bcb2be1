// The core's project loading, saving, frame update and activation.
#include <algorithm>
#include <cstring>
#include "HostCore.h"
#include "VLCore.h"
#include "VLHostLayers.h"
#include "VLMemoryTracker.h"
#include "VLModules.h"
#include "VLProfiler.h"
#include "VLProperties.h"
#include "files/VLSerialize.h"
#include "VLTimer.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLSoundDevice.h"

namespace vlx {

namespace {

// Paths are kept by a key that compares as the system's paths do here:
// without regard to the case of ASCII letters.
std::string PathKey(const std::string& path)
{
    // Only A-Z are lowered and other bytes pass unchanged, so "Data/A.VLX" and "data/A.vlx" give
    // the same key "data/a.vlx".
    std::string key = path;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

} // namespace

// Mode 0 loads the main project into file index 0 after clearing startup errors and releasing
// stage 2. Any other mode appends the file at the next index. loadDepth_ counts loads in progress
// and is lowered on each return. The result is Open's error, 1 when startup errors or missing
// devices refuse the project, else 0.
int VLCore::LoadProject(const std::string& path, int mode)
{
    VLSerialize* serialize = VLSerialize::Instance();
    ++loadDepth_;
    int fileIndex = 0;
    if (mode == 0) {
        // The errors describe this load's start: kept from a failed load,
        // they would refuse every later project, good ones included.
        startupErrors_ = 0;
        Release(2);
        mainLoadRunning_ = true;
    } else {
        // With files 0 and 1 already loaded, GetVLXCount gives 2, so the added file becomes index
        // 2.
        fileIndex = serialize->GetVLXCount();
    }
    const int opened = serialize->Open(path, fileIndex);
    if (opened != 0) {
        if (IVLLog* log = HostQuery<IVLLog>()) log->Error(("Unable to load " + path).c_str(), opened);
        // A failed main load saves modified files, asking the host for each one. It then rebuilds
        // stages 2 and 3, so the core is left initialised but empty.
        if (mode == 0) {
            AddStartupError(VL_STARTUP_PROJECT);
            SaveModifiedFilesAtShutdown();
            Release(2);
            Init(2);
            Init(3);
            mainLoadRunning_ = false;
        }
        --loadDepth_;
        return opened;
    }
    // For the main project the properties are read before Init(2). For an added binary file the
    // first chunk is skipped instead of being read over the main project's properties.
    if (mode == 0) {
        if (VLProperties* properties = VLProperties::Instance()) properties->LoadProperties();
        Init(2);
    } else if (!serialize->IsXML()) {
        serialize->SkipChunk();
    }
    // The module list is read from every binary file and from the main XML project. An added XML
    // file has none, which matches what SaveFile writes.
    if (!serialize->IsXML() || mode == 0) {
        if (VLModules* modules = VLModules::Instance()) modules->ReadModuleList();
        if (mode == 0) {
            // An error recorded during the reads above, or a missing device, refuses the project
            // with 1: units are not loaded and stage 3 is not initialised.
            if (startupErrors_ != 0 || !CheckDevices()) {
                serialize->Close();
                mainLoadRunning_ = false;
                --loadDepth_;
                return 1;
            }
            Init(3);
        }
    }
    // Units of an added file load with additional = true into its own index.
    HostLayers()->LoadUnits(mode != 0, fileIndex);
    serialize->Close();
    // The file just closed is opened again and held until the project is unloaded. A path already
    // held is left as it is.
    KeepFileOpen(path);
    if (mode == 0) mainLoadRunning_ = false;
    --loadDepth_;
    return 0;
}

// Needs a graphic device; a sound device is required only when needSoundDevice_ is set.
bool VLCore::CheckDevices()
{
    if (!HostQuery<IVLGraphicDevice>()) return false;
    return !needSoundDevice_ || HostQuery<IVLSoundDevice>() != nullptr;
}

// Modified files are saved first, then the project is reloaded from entry 0's source. With no
// entry or an empty source nothing happens, and 0 is returned either way.
int VLCore::ReloadProject()
{
    SaveModifiedFilesAtShutdown();
    const VLSerialize::FileEntry* main = VLSerialize::Instance()->GetVLXEntry(0);
    // The file itself: an XML project's path is recorded with the extension "vlx".
    const std::string path = main ? main->source : std::string();
    if (path.empty()) return 0;
    Release(2);
    Init(2);
    Init(3);
    LoadProject(path, 0);
    // The host is told whatever LoadProject returned; the pointer is only valid during this call,
    // since path is local.
    NotifyHost(VL_HOST_RELOADED, reinterpret_cast<std::intptr_t>(path.c_str()), 0);
    return 0;
}

int VLCore::UnloadFile(int fileIndex)
{
    HostLayers()->CloseUnitsOfFile(fileIndex);
    VLSerialize::Instance()->RemoveVLX(fileIndex);
    return 0;
}

// Every file a load reads stays open until the project is unloaded: a chain
// of included files keeps many, each looked up here in a step.
int VLCore::KeepFileOpen(const std::string& path)
{
    // Paths are compared by key, so a second request for the same file, in any ASCII case, opens
    // nothing. A file that cannot be opened is not recorded, and 0 is returned in every case.
    std::string key = PathKey(path);
    if (keptKeys_.count(key) != 0) return 0;
    IVLFile* file = FileSystem();
    VLFileHandle handle = nullptr;
    if (!file || file->Open(path, VL_FILE_READ, &handle) != 0) return 0;
    // keptKeys_ and keptFiles_ always gain and lose a key together: the set answers lookups, while
    // the vector keeps the opening order.
    keptKeys_.insert(key);
    keptFiles_.push_back({std::move(key), handle});
    return 0;
}

int VLCore::CloseKeptFile(const std::string& path)
{
    const std::string key = PathKey(path);
    // Returns 1 for a path that is not kept. Because both containers change together, an erased
    // key always has its entry in the vector.
    if (keptKeys_.erase(key) == 0) return 1;
    const auto kept = std::find_if(keptFiles_.begin(), keptFiles_.end(), [&](const KeptFile& k) { return k.key == key; });
    if (IVLFile* file = FileSystem()) file->Close(kept->handle);
    keptFiles_.erase(kept);
    return 0;
}

// The last opened first: the system's list of open streams is searched from
// its newest, so that many files close in a step each.
int VLCore::CloseKeptFiles()
{
    IVLFile* file = FileSystem();
    for (auto kept = keptFiles_.rbegin(); kept != keptFiles_.rend(); ++kept) {
        if (file) file->Close(kept->handle);
    }
    keptFiles_.clear();
    keptKeys_.clear();
    return 0;
}

// The handles held on the entry's old path and on the target are closed first, so the file can be
// written. The blocks then follow in load order: properties, module list, units, then Close. Each
// failure sends VL_HOST_SAVE_FAILED with the path and returns the error. On success the saved file
// is held open again.
int VLCore::SaveFile(const std::string& path, int fileIndex, int flag)
{
    VLSerialize* serialize = VLSerialize::Instance();
    if (const VLSerialize::FileEntry* entry = serialize->GetVLXEntry(fileIndex)) CloseKeptFile(entry->path);
    CloseKeptFile(path);
    const std::intptr_t pathArg = reinterpret_cast<std::intptr_t>(path.c_str());
    int result = serialize->BeginSave(path, fileIndex, flag);
    if (result != 0) {
        NotifyHost(VL_HOST_SAVE_FAILED, pathArg, 0);
        return result;
    }
    // A block that fails makes the whole save fail: the old file stays as it was.
    if (VLProperties* properties = VLProperties::Instance()) result = properties->SaveProperties();
    // The module list is written only where LoadProject reads one: binary files and the main XML
    // file.
    if (result == 0 && (!serialize->IsXML() || fileIndex == 0)) {
        if (VLModules* modules = VLModules::Instance()) result = modules->WriteModuleList();
    }
    if (result == 0) result = HostLayers()->SaveUnits(fileIndex);
    if (result != 0) {
        serialize->AbortSave(result);
        NotifyHost(VL_HOST_SAVE_FAILED, pathArg, 0);
        return result;
    }
    result = serialize->Close();
    if (result != 0) {
        NotifyHost(VL_HOST_SAVE_FAILED, pathArg, 0);
        return result;
    }
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(("Saved " + path).c_str(), 0, 0);
    KeepFileOpen(path);
    return 0;
}

// Modified entries are saved in index order, and a failing file does not stop later ones; the
// first error is returned. With askHost, a 0 answer to VL_HOST_MAY_SAVE skips the file, and an
// entry without a path asks the host for one. Without askHost, name replaces only the main file's
// target, and entry->path is left unchanged.
int VLCore::SaveModifiedFiles(const std::string& name, bool askHost)
{
    VLSerialize* serialize = VLSerialize::Instance();
    int firstError = 0;
    for (int index = 0; index < serialize->GetVLXCount(); ++index) {
        VLSerialize::FileEntry* entry = serialize->GetVLXEntry(index);
        if (!entry || !entry->modified) continue;
        std::string path = entry->path;
        if (askHost) {
            if (NotifyHost(VL_HOST_MAY_SAVE, reinterpret_cast<std::intptr_t>(path.c_str()), 0) == 0) continue;
            if (path.empty()) {
                char buffer[260] = {};
                if (NotifyHost(VL_HOST_GIVE_FILENAME, reinterpret_cast<std::intptr_t>(buffer), 0) == 0) continue;
                // The terminator is forced so a host that filled all 260 bytes cannot make the
                // string run past the buffer.
                buffer[sizeof buffer - 1] = '\0';
                entry->path = buffer;
                path = buffer;
            }
        } else if (index == 0 && !name.empty()) {
            path = name;
        }
        const int result = SaveFile(path, index, 1);
        if (result == 0) {
            // The entry is fetched again after SaveFile rather than reusing the earlier pointer.
            if (VLSerialize::FileEntry* saved = serialize->GetVLXEntry(index)) saved->modified = false;
        } else if (firstError == 0) {
            firstError = result;
        }
    }
    return firstError;
}

int VLCore::SaveModifiedFilesAtShutdown() { return SaveModifiedFiles("", true); }

// The order of steps is fixed: a quit request ends the loop at once. Then a pending Init(4) runs
// once and a deferred stop is carried out. A reload ends this call without a frame. Only an active
// core steps the managers.
int VLCore::Update(bool* keepRunning)
{
    if (quitRequested_) {
        *keepRunning = false;
        return 0;
    }
    if (init4Pending_) {
        Init(4);
        init4Pending_ = false;
    }
    if (stopDeferred_) {
        stopDeferred_ = false;
        SetActivation(0);
    }
    if (reloadRequested_) {
        reloadRequested_ = false;
        ReloadProject();
        return 0;
    }
    if (continuousMemoryCheck_) VLMemoryTracker::CheckAll();
    if (IsActive()) {
        VLTimer* timer = VLTimer::Instance();
        // frameTimeValue_ takes the stamp before GetElapsed moves it on, then gains this frame's
        // scaled dt.
        frameTimeValue_ = timerStamp_;
        float dt;
        if (fixedFrameTime_ != 0) {
            // For example, fixedFrameTime_ 20 with timeScale_ 1 gives dt = 20 x 0.001 = 0.02.
            dt = static_cast<float>(fixedFrameTime_) * 0.001f * timeScale_;
        } else {
            dt = (timer ? timer->GetElapsed(&timerStamp_) : 0.0f) * timeScale_;
            // A long stall is capped. For example, a 0.5 s gap with timeScale_ 2 gives 1.0, which
            // is cut to 0.2.
            if (dt > 0.1f * timeScale_) dt = 0.1f * timeScale_;
        }
        // Running average weighted 31:1. For example, an old value of 0.016 and dt 0.048 give
        // (0.496 + 0.048) / 32 = 0.017.
        smoothedFrameTime_ = (smoothedFrameTime_ * 31.0f + dt) * 0.03125f;
        frameTimeValue_ = frameTimeValue_ + dt;
        VLProfiler* profiler = VLProfiler::Instance();
        for (size_t i = 0; i < managers_.size(); ++i) {
            const bool timed = profiling_ && timer && profiler;
            const double start = timed ? timer->GetTime() : 0.0;
            managers_[i]->Update(dt);
            // profiling_ is tested again, so a manager that turns profiling off during its Update
            // records no sample.
            if (timed && profiling_) profiler->AddSample(3, static_cast<s32>(i), timer->GetTime() - start);
        }
        ++frameCount_;
    }
    *keepRunning = true;
    return 0;
}

int VLCore::Render() { return HostLayers()->RenderScene(); }

// For example, a smoothed frame time of 0.02 s gives 50; before any active frame it gives 0.
float VLCore::GetFramesPerSecond() const { return smoothedFrameTime_ > 0.0f ? 1.0f / smoothedFrameTime_ : 0.0f; }

// Setting the same state again does nothing and notifies no one. State 2 releases stage 0. State 1
// initialises stage 5 and sets the stamp GetElapsed measures from to now. State 0 releases stage
// 1. Other values are only stored and reported to the host.
int VLCore::SetActivation(int state)
{
    if (state == activation_) return 0;
    const int previous = activation_;
    activation_ = state;
    if (state == 2) {
        Release(0);
    } else if (state == 1) {
        Init(5);
        if (VLTimer* timer = VLTimer::Instance()) timerStamp_ = static_cast<float>(timer->GetTime());
    } else if (state == 0) {
        // A script halted in the debugger is inside a call: stopping now would
        // close states under it. Let it run on and stop at the next frame.
        if (HostLayers()->ResumeHaltedScript()) {
            stopDeferred_ = true;
            // The old state is put back, so the SetActivation(0) made by the next Update still
            // sees a change.
            activation_ = previous;
            return 0;
        }
        Release(1);
    }
    NotifyHost(VL_HOST_ACTIVATION, state, 0);
    return 0;
}

} // namespace vlx
