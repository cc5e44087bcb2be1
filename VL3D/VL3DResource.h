#pragma once
#include <string>
#include "vlx/IVLResource.h"

namespace vlx {

class IVLResourceManager;

// What the three file resources share: the count, the cache's index and the
// path. The last Release hands the resource back to the manager that made it
// and deletes it. Unload gives back the bulk of what was read but keeps what
// its users sized their own lists by (a mesh its lists, an animation its
// tracks' names, a blendshape its targets' names and vertices); the producer
// reads the file again when the resource is next used, and the new data takes
// the old one's place only when it is whole and fits those users.
class VL3DResource : public IVLResource {
public:
    explicit VL3DResource(IVLResourceManager* manager) : manager_(manager) {}
    virtual ~VL3DResource() = default;

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++references_; }
    int Release() override;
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

    // Takes the data that `fresh` read from the same file again: nullptr, or
    // the message that refuses it because the users of this resource were
    // sized for other data (this resource then stays as it was).
    virtual const char* Replace(VL3DResource* fresh) = 0;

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
