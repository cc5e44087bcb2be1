#pragma once
// "WarpArea": invisible mouse-sensitive quads. The unit listens to the mouse
// itself (it is neither drawn nor offered to picking) and raises "OnMouseOn",
// "OnMouseOff", "OnMouseLDown" and "OnMouseLUp" with the quad's name and kind.
#include <vector>
#include "KdWarpItem.h"
#include "vlx/IVLInputListener.h"

namespace vlx {

class KdWarpArea final : public KdWarpItem, public IVLInputListener {
public:
    static constexpr unsigned kEventMask = 0x209; // left down, left up, move

    int QueryInterface(const u64* id, void** out) override { return KdWarpItem::QueryInterface(id, out); }

    void Reload() override;
    int PostUpdate(float dt) override;
    int OnEnabledChanged(bool active) override;

    // IVLInputListener
    bool IsListening() override { return true; }
    int OnInput(unsigned* bits, int x, int y) override;

    // Report mode raises the hover changes; announce mode raises "OnMouseOn"
    // for every quad under the mouse and changes nothing.
    void HoverPass(bool announce);

    int Pressed() const { return pressed_; }

private:
    ~KdWarpArea() override = default;
    void OnAttached() override;
    // True when the script's result was the boolean true.
    bool Raise(const char* event, const KdWarpRecord& record);

    std::vector<bool> hover_;
    float timer_ = 0.0f;
    int pressed_ = -1;
};

} // namespace vlx
