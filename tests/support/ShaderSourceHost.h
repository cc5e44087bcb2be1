#pragma once
// A device host that reads shaders from the source tree, whatever the start
// folder: first from a test's own folder when it has one, then the device's
// standard set. Its waits take no time.
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include "VLD3DHost.h"

namespace vlxtest {

class ShaderSourceHost : public vlx::VLD3DHost {
public:
    explicit ShaderSourceHost(vlx::IVLUnknown* core, std::string testFolder = "")
        : VLD3DHost(core), testFolder_(std::move(testFolder))
    {
    }
    bool ReadFile(const std::string& path, std::vector<char>* out) override
    {
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        const std::string standard = std::string(VELMORA_SOURCE_DIR) + "/VLD3D/shaders/";
        for (const std::string& folder : {testFolder_.empty() ? standard : testFolder_ + "/", standard}) {
            std::ifstream in(folder + name, std::ios::binary);
            if (!in) continue;
            out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        return false;
    }
    void Sleep(unsigned) override {}

private:
    std::string testFolder_;
};

} // namespace vlxtest
