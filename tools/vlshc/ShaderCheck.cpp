// vlshc: compiles every shader container of a folder (.vlvs, .vlps) and links
// each against every shader of the other stage and against the fixed-function
// programs, on a hidden window. Exit status 0 when all of them build.
#include <SDL.h>
#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "platform/d9/D9Types.h"
#include "platform/d9/gl/GLContext.h"
#include "platform/d9/gl/GLShaderSource.h"

namespace {

// Pairs a shader object with the label used in messages; a name of 0 means no shader object, and
// the link loop skips that entry.
struct Compiled {
    std::string file;
    GLuint name = 0;
};

// The size check comes first so that compare never starts before the string, e.g. "ps" against
// ".vlps" returns false, while "a.vlps" (6 ≥ 5) compares from index 1.
bool EndsWith(const std::string& s, const char* suffix)
{
    const std::string t = suffix;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Returns bare file names, sorted so that compile and link messages come in a fixed order whatever
// readdir yields; an unopenable folder gives an empty list, which main reports as having no shader
// files.
std::vector<std::string> ShaderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (EndsWith(name, ".vlvs") || EndsWith(name, ".vlps")) files.push_back(name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the whole file, wraps the container for the stage its extension picks, and compiles it; on
// either failure it prints the reason and returns false without adding an entry.
bool Build(const std::string& folder, const std::string& file, std::vector<Compiled>* vertex,
           std::vector<Compiled>* pixel)
{
    std::ifstream in(folder + "/" + file, std::ios::binary);
    // A missing or unreadable file leaves the text empty, and that empty text still goes to
    // WrapShaderContainer.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool isVertex = EndsWith(file, ".vlvs");
    std::string source, error;
    if (!d9::WrapShaderContainer(text, isVertex ? d9::ShaderStage::VERTEX : d9::ShaderStage::PIXEL, &source,
                                 &error)) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    const GLuint name = d9::GLContext::Compile(isVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &error);
    if (!name) {
        std::fprintf(stderr, "%s:\n%s\n", file.c_str(), error.c_str());
        return false;
    }
    (isVertex ? vertex : pixel)->push_back({file, name});
    return true;
}

} // namespace

// Exit status 2 for wrong usage, 1 for an empty folder, no context or any failure, 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vlshc <folder of .vlvs and .vlps files>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> files = ShaderFiles(folder);
    if (files.empty()) {
        std::fprintf(stderr, "vlshc: no shader files in %s\n", folder.c_str());
        return 1;
    }
    // Compile and GetProgram need the context, so it is acquired before the first Build.
    d9::GLContext* context = d9::GLContext::Acquire(nullptr);
    if (!context) {
        std::fprintf(stderr, "vlshc: no OpenGL 3.3 context (video driver %s)\n",
                     SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
        return 1;
    }
    std::vector<Compiled> vertex, pixel;
    int failures = 0;
    // A failing file only adds to the count, so one run reports every broken file.
    for (const std::string& file : files)
        if (!Build(folder, file, &vertex, &pixel)) ++failures;
    std::string log;
    // The fixed-function programs are appended after the files, so every file shader is also
    // linked against the fixed programs of the other stage.
    vertex.push_back({"fixed-function vertex", d9::GLContext::Compile(GL_VERTEX_SHADER, d9::FixedFunctionVertexSource(), &log)});
    // The fixed-function fragment programs are made per setting: the plain one and the one using every feature.
    d9::FixedPixelSetting plain, full;
    full.textured = 1;
    full.colourOp = d9::TOP_MODULATE;
    full.colourArgs[0] = d9::TA_TEXTURE;
    full.alphaOp = d9::TOP_MODULATE;
    full.alphaArgs[0] = d9::TA_TEXTURE;
    full.alphaTest = true;
    full.alphaFunc = d9::CMP_GREATEREQUAL;
    full.fog = true;
    pixel.push_back({"fixed-function pixel", d9::GLContext::Compile(GL_FRAGMENT_SHADER, d9::FixedFunctionPixelSource(plain), &log)});
    pixel.push_back({"fixed-function pixel, every feature",
                     d9::GLContext::Compile(GL_FRAGMENT_SHADER, d9::FixedFunctionPixelSource(full), &log)});
    // Counts only the pairs actually tried: with 3 vertex entries and 3 pixel entries, all
    // compiled, it reaches 9.
    int links = 0;
    for (const Compiled& vs : vertex) {
        for (const Compiled& ps : pixel) {
            if (!vs.name || !ps.name) continue;
            ++links;
            // A null result from GetProgram counts as one link failure for that pair.
            if (!context->GetProgram(vs.name, ps.name, nullptr, 0)) {
                std::fprintf(stderr, "vlshc: %s does not link with %s\n", vs.file.c_str(), ps.file.c_str());
                ++failures;
            }
        }
    }
    // Shaders are forgotten before the summary and before Release drops the context.
    for (const Compiled& c : vertex) context->ForgetShader(c.name);
    for (const Compiled& c : pixel) context->ForgetShader(c.name);
    std::printf("vlshc: %zu files, %d programs linked on %s; %d failures\n", files.size(), links,
                context->Renderer().c_str(), failures);
    context->Release();
    return failures == 0 ? 0 : 1;
}
