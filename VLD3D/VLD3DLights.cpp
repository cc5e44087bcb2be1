// Lights and their selection.
#include <algorithm>
#include <cmath>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DLight.h"

namespace vlx {

int VLD3D::CreateLight(IVLLight** out)
{
    if (!out) return 1;
    VLD3DDeviceLock guard(lock_);
    // The new light starts with its single reference held by the caller. lights_ keeps a plain
    // pointer and adds no reference.
    VLD3DLight* light = new VLD3DLight(this);
    lights_.push_back(light);
    lightsDirty_ = true;
    *out = light;
    return 0;
}

void VLD3D::RemoveLight(VLD3DLight* light)
{
    // Called from a light's last Release. It also drops the light from the current selection, so
    // no later upload touches it.
    lights_.erase(std::remove(lights_.begin(), lights_.end(), light), lights_.end());
    const auto selected = std::find(selected_.begin(), selected_.end(), light);
    if (selected != selected_.end()) {
        // selected_ keeps normal-map lights first, so removing one from that prefix shrinks the
        // count, e.g. removing index 1 of 3 normal-map lights leaves 2.
        if (unsigned(selected - selected_.begin()) < normalMapLights_) --normalMapLights_;
        selected_.erase(selected);
    }
    lightsDirty_ = true;
}

void VLD3D::UploadLight(unsigned slot, VLD3DLight* light)
{
    // Vertex constants start at register 8, five per slot, so slot 2 uses 18..22. Pixel constants
    // take two per slot, so slot 2 uses 4..5.
    if (VertexShadersUsable()) device_->SetVertexShaderConstantF(8 + 5 * slot, light->VertexRegisters(), 5);
    if (PixelShadersUsable()) device_->SetPixelShaderConstantF(2 * slot, light->PixelRegisters(), 2);
    device_->SetLight(slot, &light->D3DLight());
    device_->LightEnable(slot, true);
}

void VLD3D::UploadSelectedLights(bool disableOthers)
{
    for (unsigned i = 0; i < selected_.size(); ++i) UploadLight(i, selected_[i]);
    if (disableOthers)
        for (unsigned i = unsigned(selected_.size()); i < maxLights_; ++i) device_->LightEnable(i, false);
}

int VLD3D::SelectLights(const VLFloat3* position)
{
    if (!position || !device_) return 1;
    VLD3DDeviceLock guard(lock_);
    // Quads already queued are drawn before the lights they were submitted under are replaced.
    FlushPendingQuads();
    const float* p = *position;
    bool select = false;
    // Reselects when the list changed, when the point moved, or, with fewer lights than slots,
    // when any light changed; with at least as many lights as slots it always reselects. A dirty
    // list does not record the point, so the next call at that point reselects again.
    if (lightsDirty_) {
        lightsDirty_ = false;
        select = true;
    } else if (p[0] != lastSelection_[0] || p[1] != lastSelection_[1] || p[2] != lastSelection_[2]) {
        std::copy(p, p + 3, lastSelection_);
        select = true;
    } else if (lights_.size() < maxLights_) {
        select = std::any_of(lights_.begin(), lights_.end(), [](VLD3DLight* l) { return l->Changed(); });
    } else {
        select = true;
    }
    if (!select) return 0;

    // Kept between selections: a selection runs for every drawn mesh.
    std::vector<LightCandidate>& candidates = lightCandidates_;
    candidates.clear();
    for (VLD3DLight* light : lights_) {
        const float* lp = *light->GetPosition();
        const float dx = lp[0] - p[0], dy = lp[1] - p[1], dz = lp[2] - p[2];
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Only lights whose range reaches the point become candidates, yet every light's changed
        // flag is cleared.
        if (distance <= light->Parameters().range) candidates.push_back({light, distance});
        light->ClearChanged();
    }
    // Partial selection sort that fills only the first maxLights_ positions with the nearest
    // lights, e.g. distances 5, 2, 9 with two slots give 2, 5, and 9 is then cut.
    for (std::size_t j = 0; j < candidates.size() && j < maxLights_; ++j) {
        std::size_t best = j;
        float bestDistance = 100000000.0f;
        for (std::size_t k = j; k < candidates.size(); ++k) {
            if (candidates[k].distance < bestDistance) {
                bestDistance = candidates[k].distance;
                best = k;
            }
        }
        std::swap(candidates[j], candidates[best]);
    }
    if (candidates.size() > maxLights_) candidates.resize(maxLights_);
    selected_.clear();
    // Normal-map lights go first in distance order and are counted in normalMapLights_, with the
    // rest after them, so slot order is not pure distance order.
    for (const LightCandidate& c : candidates)
        if (c.light->Parameters().normalMap) selected_.push_back(c.light);
    normalMapLights_ = unsigned(selected_.size());
    for (const LightCandidate& c : candidates)
        if (!c.light->Parameters().normalMap) selected_.push_back(c.light);
    UploadSelectedLights(true);
    return 0;
}

} // namespace vlx
