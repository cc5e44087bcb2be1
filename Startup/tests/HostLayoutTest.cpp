// The host's includes run one way, down: a lower folder reaches the layers
// above it only through the seams it declares (core/VLHostLayers.h,
// units/VLUnitScriptBinding.h), never by including their headers.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(HostLayout, LowerFoldersIncludeNothingAboveThem)
{
    struct Rule {
        const char* folder;
        std::vector<std::string> above;
    } rules[] = {
        {"core", {"units", "scripting", "scene", "gui", "units2d", "units3d", "editor"}},
        {"units", {"scripting", "scene", "gui", "units2d", "units3d", "editor"}},
    };
    const fs::path host = fs::path(VELMORA_SOURCE_DIR) / "Startup";
    for (const Rule& rule : rules) {
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(host / rule.folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                for (const std::string& folder : rule.above) {
                    EXPECT_EQ(line.find("#include \"" + folder + "/"), std::string::npos)
                        << entry.path().string() << ":" << number << ": " << line;
                }
            }
        }
        EXPECT_GT(files, 0) << rule.folder;
    }
}

} // namespace
