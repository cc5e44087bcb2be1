/*
 * The module object: lifecycle hooks that do nothing and report 0, a fixed module id and order,
 * and a Triangulate that hands each outline to the single triangulator it owns.
 */
#pragma once
#include "VLTriangulator.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLTriangulation.h"
#include "vlx/Singleton.h"

namespace vlx {

// The module object of VLTriangulation: answers IVLTriangulation and nothing else.
class VLTriangulationInterface : public IVLModuleExt,
                                 public IVLTriangulation,
                                 public Singleton<VLTriangulationInterface> {
public:
    VLTriangulationInterface() = default;
    ~VLTriangulationInterface() override = default;

    int QueryInterface(const u64* id, void** out) override;
    // Nothing is set up or torn down at any stage.
    int Init(int) override { return 0; }
    int Release(int) override { return 0; }
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return VLID_VLTriangulation; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    int Triangulate(const std::vector<VLPos2D>* points, std::vector<VLPos2D>* triangles) override;

    // Repeatable insertion orders for tests (see VLTriangulator::SetSeed).
    void SetSeed(u32 seed) { triangulator_.SetSeed(seed); }

private:
    // Shared by every Triangulate call through the singleton, so calls must not overlap.
    VLTriangulator triangulator_;
};

} // namespace vlx
