/*
 * Declares the image utilities as a singleton module that also serves IVLImageUtils.
 */
#pragma once
// Image readers and image utilities.
#include "vlx/IVLModule.h"
#include "vlx/IVLImageUtils.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLImageUtils : public IVLModule, public IVLImageUtils, public Singleton<VLImageUtils> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
