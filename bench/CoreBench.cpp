// Measures the empty frame loop (update and render with nothing loaded) and one
// interface query that walks every module and manager without an answer.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include "core/VLCore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main()
{
    // Starts from a freshly emptied directory whose modules folder holds copies of the bench test
    // modules, and makes it the working directory before the core is created.
    const fs::path dir = fs::temp_directory_path() / "velmora-core-bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "modules");
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_TESTMODULES) / "bench"))
        fs::copy_file(entry.path(), dir / "modules" / entry.path().filename());
    fs::current_path(dir);

    vlx::VLCore* core = vlx::CreateCore(false);
    // Init stages run in order 0 to 3, then activation, before any frame is run.
    core->InitStage0();
    core->InitStage1();
    core->Init(2);
    core->Init(3);
    core->SetActivation(1);
    std::printf("managers: %zu\n", core->GetManagers().size());

    // With nothing loaded, each iteration is one Update and one Render; for example, 200000 frames
    // in 2 seconds print 100000 frames per second.
    const int frames = 200000;
    bool keepRunning = true;
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        core->Update(&keepRunning);
        core->Render();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("empty frame loop: %.0f frames per second\n", frames / seconds);

    const int queries = 2000000;
    // No module or manager answers this id, so each query walks all of them; 0.1 s spent on
    // 2000000 queries prints 50.0 ns.
    const vlx::u64 nobody = 0x0123456789ABCDEFull;
    void* out = nullptr;
    start = Clock::now();
    for (int i = 0; i < queries; ++i) core->QueryInterface(&nobody, &out);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("QueryInterface walk (12 modules, 20 managers, no answer): %.1f ns\n", seconds / queries * 1e9);

    vlx::DestroyCore();
    // The working directory leaves dir before dir is removed.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
