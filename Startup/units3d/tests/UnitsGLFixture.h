#pragma once
// Units drawn by the real graphic device on the offscreen OpenGL backend, on
// llvmpipe alone (golden images are its frames), in a square screen whose
// viewport is the whole screen.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/ShaderSourceHost.h"
#include "units/tests/UnitsFixture.h"

namespace vlxtest {

class UnitsGLFixture : public UnitsFixture {
protected:
    // The device on the core, to be called before the units' own set-up;
    // false when the test is skipped or has failed.
    bool OpenScreen(int size)
    {
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core), size, true)) {
            Skip();
            return false;
        }
        device_ = gl_.Device();
        // The viewport the device keeps is the whole of the new screen.
        const vlx::VLRect4 whole = {0, 0, size, size};
        device_->SetViewport(&whole);
        core.Add(gl_.Module());
        return true;
    }

    // An active unit of the named class.
    template <class T>
    T* Make(const std::string& className, const std::string& name)
    {
        vlx::VLUnit* unit = MakeUnit(ClassIndex(className), name);
        unit->SetParentActive(true);
        unit->UpdateActive();
        return dynamic_cast<T*>(unit);
    }

    OffscreenGLDevice gl_;
    vlx::VLD3D* device_ = nullptr;

private:
    void Skip() { GTEST_SKIP() << gl_.WhyNot(); }
};

} // namespace vlxtest
