#pragma once
// The module object of every warp unit: textured quads on the faces of a cube
// around a 3D unit, read from an item description, drawn after the unit,
// hit-tested against picking rays. Its item pack is mounted only while the
// description and the pictures are read, by the module's mount of that pack.
#include <atomic>
#include <string>
#include <vector>
#include "KdWarpRecord.h"
#include "vlx/IVLExternal.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlx {

class IVLUnit;
class IVLUnitDisplay3D;
class KdItemDescription;
class KdPackMount;

class KdWarpItem : public IVLExternal, public VLUnitExternalDefaults {
public:
    // IVLUnknown: IVLUnitExternal here, everything else from the unit.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    // IVLExternal
    int Attach(IVLUnknown* unit) override;
    int Detach() override;

    // IVLUnitExternal
    int Render() override;
    bool HitTest(const int* point, float* distance, IVLUnit* camera) override;
    int DrawOverlay() override;

    // Rebuilds the records from the description.
    virtual void Reload();
    // Loads the picture of the current frame of every ImageList record.
    void LoadFrameImages();

    // 1 when the file does not open.
    int LoadFile(const std::string& path);
    // 1 when the text is no XML document.
    int LoadDescription(const char* text);

    // Whether the record shows a picture at the current frame, and which (-1: none or the movie).
    bool Picture(const KdWarpRecord& record, int* index) const;
    // Whether the screen point's picking ray hits the record (the active camera when none is given).
    bool HitRecord(const KdWarpRecord& record, const int* point, IVLUnit* camera) const;

    const std::vector<KdWarpRecord>& Records() const { return records_; }
    IVLUnit* Unit() const;
    // 1 while the item pack is mounted.
    int MountCount() const;

    // Change callbacks.
    static void OnPakChanged(IVLUnknown* target);
    static void OnFrameChanged(IVLUnknown* target);

    // The attribute values (the factory finds them by their offsets).
    float sizeFactor_ = 1.0f;
    int layer_ = 0;
    u32 color_ = 0xFFFFFFFFu;
    u32 frame_ = 0;
    std::string pak_;
    bool depthTest_ = true;
    bool depthWrite_ = true;
    bool alphaBlend_ = true;
    int maskThreshold_ = 128;
    bool loadAllFrames_ = false;

protected:
    virtual ~KdWarpItem() = default;
    // Class additions to Attach and Detach.
    virtual void OnAttached() {}
    virtual void OnDetaching() {}
    void FreeRecords();
    // Steps 1 and 2 of every reload: false when nothing is to be read.
    bool BeginReload();

    std::vector<KdWarpRecord> records_;
    std::string packPath_;

private:
    void BuildRecord(const KdItemQuad& quad);
    // The unit's world matrix, identity without a unit.
    VLMatrix4 UnitWorld() const;
    VLMatrix4 RecordWorld(const KdWarpRecord& record, const VLMatrix4& unitWorld) const;
    // The picking ray of the screen point (the active camera when none is given); false without a camera.
    bool PickingRay(const int* point, IVLUnit* camera, VLSegment* ray) const;
    // Whether the ray hits the record placed by that world matrix, its hit mask included.
    bool RecordHit(const KdWarpRecord& record, const VLMatrix4& world, const VLSegment& ray) const;
    // The module's mount of the item pack, which the picture loads name as
    // their notifier; null before the module's services exist.
    KdPackMount* Mount() const;

    std::atomic<int> refs_{1};
    IVLUnitDisplay3D* unit_ = nullptr;
};

} // namespace vlx
