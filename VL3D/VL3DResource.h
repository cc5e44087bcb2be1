#pragma once
#include <string>
#include "vlx/IVLResource.h"

namespace vlx {

class IVLResourceManager;

// What the three file resources share: the count, the cache's index and the
// path. The last Release hands the resource back to the manager that made it
// and deletes it; Unload forgets what was read (a mesh keeps its lists and
// gives back only its device data and payload), and the producer reads the
// file again in place when the resource is next used.
class VL3DResource : public IVLResource {
public:
    explicit VL3DResource(IVLResourceManager* manager) : manager_(manager) {}
    virtual ~VL3DResource() = default;

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++references_; }
    int Release() override;
    int Unload() override;
    int GetIndex() override { return index_; }
    int SetIndex(int index) override
    {
        index_ = index;
        return 0;
    }
    bool IsManaged() override { return true; }
    void* GetData() override { return &path; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }

    std::string path;

protected:
    // Back to the state before the file was read.
    virtual void Clear() = 0;

private:
    IVLResourceManager* manager_;
    int references_ = 1;
    int index_ = -1;
};

} // namespace vlx
