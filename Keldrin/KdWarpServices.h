#pragma once
// What every warp unit of the module shares: the host's interfaces (looked up
// again at the first attach after each device start), the class index of the
// hidden movie units, the last mouse position the warp areas saw and the
// mounts of the item packs.
#include <map>
#include <memory>
#include <string>
#include "KdPackMount.h"
#include "vlx/Singleton.h"
#include "vlx/VLTypes.h"

namespace vlx {

class IVLFile;
class IVLGraphic;
class IVLGraphicDevice3D;
class IVLSceneManager;
class IVLSerialize;
class IVLUnitFactory;
class IVLUnknown;

class KdWarpServices final : public Singleton<KdWarpServices> {
public:
    explicit KdWarpServices(IVLUnknown* core) : core_(core) {}

    // Another core: the interfaces are looked up again, the pack mounts stay.
    void SetCore(IVLUnknown* core)
    {
        core_ = core;
        ready_ = false;
    }

    // Forgets the interfaces: the next attach asks the core again.
    void Forget() { ready_ = false; }
    // Looks the interfaces up once after Forget.
    void Connect();
    bool Ready() const { return ready_; }

    IVLUnknown* Core() const { return core_; }
    // The mount of the pack at that path, made at its first use and kept as
    // long as the module: what a warp unit hands the resource cache as its
    // notifier must outlive the unit.
    KdPackMount* PackMount(const std::string& packPath);
    IVLGraphicDevice3D* device = nullptr;
    IVLGraphic* graphic = nullptr;
    IVLSerialize* serialize = nullptr;
    IVLFile* file = nullptr;
    IVLUnitFactory* factory = nullptr;
    IVLSceneManager* scene = nullptr;
    int binkClass = -1;

    // -1, -1 until the first mouse move reaches a warp area.
    int mouseX = -1;
    int mouseY = -1;

private:
    IVLUnknown* core_;
    bool ready_ = false;
    std::map<std::string, std::unique_ptr<KdPackMount>> mounts_;
};

} // namespace vlx
