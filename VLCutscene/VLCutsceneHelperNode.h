#pragma once
// A hidden "CutsceneNode2D" or "CutsceneNode3D" unit that an editor drags to
// place the point of an event. Made only in editor mode; the event that made
// it holds one reference and gives it back when the event goes.
#include "vlx/VLMath.h"
#include "vlx/VLTypes.h"

namespace vlx {

class IVLUnit;
class VLCutsceneNode;

class VLCutsceneHelperNode {
public:
    VLCutsceneHelperNode() = default;
    VLCutsceneHelperNode(const VLCutsceneHelperNode&) = delete;
    VLCutsceneHelperNode& operator=(const VLCutsceneHelperNode&) = delete;
    ~VLCutsceneHelperNode() { Free(); }

    // A node of the 2D or 3D class, in editor mode only; false otherwise.
    bool Create(bool is3D);
    void Free();
    bool Exists() const;
    // -1 without a node.
    int Index() const;
    IVLUnit* Unit() const;
    VLCutsceneNode* Node() const;
    void SetOwner(int timelineIndex);
    void Move2D(s32 x, s32 y);
    void Move3D(const VLVector3& position);
    // The node's position; false without a node.
    bool Position2D(s32* x, s32* y) const;
    bool Position3D(VLVector3* position) const;

private:
    IVLUnit* unit_ = nullptr;
    int index_ = -1;
};

} // namespace vlx
