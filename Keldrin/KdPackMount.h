#pragma once
// The mount of one item pack around the reads of its description and
// pictures, told by the resource cache around each load it makes for them.
// The module keeps one per pack path for its whole life: the cache keeps the
// notifier of a picture's first load and tells it again at every reload of
// that picture, when the warp unit that first read it may have closed.
#include <string>
#include <utility>
#include "vlx/IVLResourceNotifier.h"

namespace vlx {

class KdPackMount final : public IVLResourceNotifier {
public:
    explicit KdPackMount(std::string packPath) : packPath_(std::move(packPath)) {}

    void BeginLoad() override { Acquire(); }
    void EndLoad() override { Release(); }

    // Mounts the pack unless it is mounted already; the count does not grow.
    void Acquire();
    // Unmounts the pack when the count comes down to 0.
    void Release();
    int Count() const { return count_; }

private:
    std::string packPath_;
    int count_ = 0;
    int handle_ = 0;
};

} // namespace vlx
