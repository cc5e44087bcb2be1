// The serialiser on the real disk layer, as the vlx reader targets use it: each
// input is written to a temporary file of this process and read from there.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include "core/HostCore.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/StubCore.h"

namespace fuzzsupport {

class FuzzSerializeHarness {
public:
    explicit FuzzSerializeHarness(const std::string& extension)
    {
        disk.Init(0);
        core.loading = true;
        vlx::SetHostCore(&core);
        serialize.Init(0);
        serialize.Init(1);
        const std::string unique = std::to_string(reinterpret_cast<std::uintptr_t>(this));
        nativePath = (std::filesystem::temp_directory_path() / ("velmora-fuzz-" + unique + extension)).string();
        enginePath = vlos::ToEnginePath(nativePath);
    }
    ~FuzzSerializeHarness() { std::remove(nativePath.c_str()); }
    FuzzSerializeHarness(const FuzzSerializeHarness&) = delete;
    FuzzSerializeHarness& operator=(const FuzzSerializeHarness&) = delete;

    vlx::VLFile disk;
    vlxtest::StubCore core{&disk};
    vlx::VLSerialize serialize;
    std::string nativePath;
    std::string enginePath;
};

} // namespace fuzzsupport
