#pragma once
// The 2D unit classes with the real scene manager collecting and drawing
// them, and the real triangulation code answering IVLTriangulation.
#include "Units2DFixture.h"
#include "VLTriangulator.h"
#include "scene/VLSceneManager.h"
#include "vlx/IVLTriangulation.h"

namespace vlxtest {

// The triangulation module's own code, served through the fake core.
class TriangulationService : public vlx::IVLTriangulation {
public:
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (*id == vlx::IVLTriangulation::IID) {
            *out = static_cast<vlx::IVLTriangulation*>(this);
            return 0;
        }
        *out = nullptr;
        return 2;
    }
    int Triangulate(const std::vector<vlx::VLPos2D>* points, std::vector<vlx::VLPos2D>* triangles) override
    {
        return triangulator.Triangulate(points, triangles);
    }
    vlx::VLTriangulator triangulator;
};

class Scene2DFixture : public Units2DFixture {
protected:
    void SetUp() override
    {
        triangulation.triangulator.SetSeed(7);
        core.Add(&triangulation);
        core.Add(&scene);
        Units2DFixture::SetUp();
        scene.Init(0);
        scene.Init(3);
    }
    template <class T>
    T* MakeOf(const char* className, const std::string& name)
    {
        return Make<T>(ClassIndex(className), name);
    }
    // One frame drawn; the device's 2D calls of that frame.
    std::vector<std::string> Frame()
    {
        device.calls.clear();
        scene.Render();
        return device.calls;
    }
    // Closes the unit as the script library's CloseUnit does: the update pass
    // that holds the unit lets it go at its end.
    void CloseLikeScript(vlx::VLUnit* unit)
    {
        factory->SetClosedByScript(unit->GetIndex(), true);
        unit->Release();
    }
    // Gives the unit a recorded script state.
    void Script(vlx::VLUnit* unit) { scripts.states.insert(unit); }

    TriangulationService triangulation;
    vlx::VLSceneManager scene;
};

} // namespace vlxtest
