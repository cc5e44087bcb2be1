#pragma once
#include "IVLReference.h"

namespace vlx {

// Resource type codes answered by IVLResource::GetType.
enum VLResourceType : int {
    VL_RESOURCE_VIDEO = 0,     // textures and mesh geometry: data in video memory
    VL_RESOURCE_SOUND = 1,
    VL_RESOURCE_ANIMATION = 2, // animations and blendshapes
    VL_RESOURCE_FONT = 3,
};

// A resource held by the resource manager. Its last Release calls
// IVLResourceManager::ReleaseResource with itself, then deletes itself.
class IVLResource : public IVLReference {
public:
    // Frees the data but keeps the object.
    virtual int Unload() = 0;
    // The index the cache gave, -1 when none.
    virtual int GetIndex() = 0;
    virtual int SetIndex(int index) = 0;
    virtual int GetType() = 0;
    // True when the index refers to the managed table.
    virtual bool IsManaged() = 0;
    virtual void* GetData() = 0;
    // Rebuilds the data after an Unload (resources made outside the cache).
    virtual int Restore() = 0;
    // True once after a restore, then false.
    virtual bool TakeRestoredFlag() = 0;

protected:
    ~IVLResource() = default;
};

} // namespace vlx
