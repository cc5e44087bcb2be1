#pragma once
// A TrueType font shared through the resource cache: the FreeType face and
// the file's bytes it reads from, both kept as long as the font lives.
#include <string>
#include <vector>
#include "VLGUI.h"
#include "vlx/IVLResource.h"

struct FT_FaceRec_;

namespace vlx {

class VLGUITtfFont final : public IVLResource {
public:
    VLGUITtfFont(std::string name, VLGUI::Library library, std::vector<u8> bytes);
    ~VLGUITtfFont();

    // Opens face 0 of the bytes; FreeType's error code, 0 when opened.
    int OpenFace();

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++count_; }
    // At zero: the cache forgets the font, which deletes itself.
    int Release() override;

    int Unload() override { return 0; }
    int GetIndex() override { return index_; }
    int SetIndex(int index) override
    {
        index_ = index;
        return 0;
    }
    int GetType() override { return VL_RESOURCE_FONT; }
    bool IsManaged() override { return true; }
    void* GetData() override { return &name_; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }

    FT_FaceRec_* Face() const { return face_; }
    int RefCount() const { return count_; }

private:
    int count_ = 1;
    int index_ = -1;
    std::string name_;
    VLGUI::Library library_;
    std::vector<u8> bytes_;
    FT_FaceRec_* face_ = nullptr;
};

} // namespace vlx
