#pragma once
// A graphic manager that loads no texture: every creation and load fails
// with a null result, the stages and the 2D scale and offset are accepted and
// kept nowhere. A test overrides what it watches.
#include "vlx/IVLGraphic.h"
#include "vlx/IVLUnknown.h"

namespace vlxtest {

class NullGraphic : public vlx::IVLGraphic {
public:
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLGraphic>(id, out, this)) return 0;
        *out = nullptr;
        return vlx::VL_NOINTERFACE;
    }
    int CreateTexture(const int*, bool, bool, vlx::IVLResourceTexture** out) override { return Refuse(out); }
    int LoadTexture(const char*, vlx::IVLResourceNotifier*, vlx::IVLResourceTexture** out, bool) override
    {
        return Refuse(out);
    }
    int LoadTextureSized(const char*, vlx::IVLResourceNotifier*, vlx::IVLResourceTexture** out, int, int, bool,
                         bool) override
    {
        return Refuse(out);
    }
    int SetTexture(int, vlx::IVLResourceTexture*) override { return 0; }
    int ResetTextures() override { return 0; }
    int SetScale2D(const float*) override { return 0; }
    const float* GetScale2D() override { return scale_; }
    const int* GetOffset2D() override { return offset_; }
    int SetOffset2D(const int*) override { return 0; }
    int SetRenderTarget(vlx::IVLResourceTexture*) override { return 0; }
    int ClearTextureCache() override { return 0; }

private:
    static int Refuse(vlx::IVLResourceTexture** out)
    {
        *out = nullptr;
        return 1;
    }
    float scale_[2] = {1, 1};
    int offset_[2] = {0, 0};
};

} // namespace vlxtest
