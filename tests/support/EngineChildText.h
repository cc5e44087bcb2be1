#pragma once
// The engine started in a child process, on a folder of its own, for work
// whose text comes back: this process stays clean for the test it runs.
#include <functional>
#include <string>

#include "ChildProcessText.h"
#include "HeadlessDrivers.h"
#include "TempDir.h"
#include "core/StartupApplication.h"

namespace vlxtest {

// `stage` fills the folder; the engine starts there without a screen;
// `work` runs, told whether it started; the engine is shut down and the
// text of `work` returned. A child that dies on the way returns nothing.
inline std::string EngineChildText(const std::function<void(const TempDir&)>& stage,
                                   const std::function<std::string(const TempDir&, bool started)>& work)
{
    return ChildProcessText([&stage, &work] {
        TempDir dir;
        UseHeadlessDrivers(dir.Path());
        stage(dir);
        ScopedCurrentDirectory cwd(dir.Path());
        const bool started = vlx::InitApplication();
        const std::string text = work(dir, started);
        vlx::ShutdownApplication();
        return text;
    });
}

} // namespace vlxtest
