/*
 * Loads and owns the fifteen standard shaders from the shaders folder under the start directory:
 * ten vertex and five pixel, both indexed by one shared entry number into kFiles. Load checks the
 * reported shader versions, and only if both qualify does it read and create each file. An entry
 * that fails stays null, and ReportMissing warns about it once per load. Release drops every
 * reference, and the destructor calls it.
 */
#include "VLD3DShaderSet.h"
#include <vector>
#include "VLD3D.h"
#include "VLD3DPixelShader.h"
#include "VLD3DVertexShader.h"

namespace vlx {

const char* const VLD3DShaderSet::kFiles[kEntries] = {
    "vsstd.vlvs",  "vsstdi.vlvs", "vsnm1l.vlvs",      "vsnm1li.vlvs",      "vsnm2l.vlvs",
    "vsnm2li.vlvs", "vsnm3l.vlvs", "vsnm3li.vlvs",    "vsvolshadow.vlvs", "vsvolshadowi.vlvs",
    "psstd.vlps",  "psnotext.vlps", "psnm1l.vlps",    "psnm2l.vlps",       "psnm3l.vlps"};

VLD3DShaderSet::~VLD3DShaderSet() { Release(); }

VLD3DVertexShader* VLD3DShaderSet::LoadVertex(VLD3D* device, const std::string& path)
{
    std::vector<char> code;
    // A missing device or an unreadable file gives null without any message.
    if (!device->D3DDevice() || !device->Host()->ReadFile(path, &code)) return nullptr;
    d9::VertexShader* shader = nullptr;
    if (d9::Failed(device->D3DDevice()->CreateVertexShader(code.data(), code.size(), &shader)) || !shader)
        return nullptr;
    return new VLD3DVertexShader(shader);
}

VLD3DPixelShader* VLD3DShaderSet::LoadPixel(VLD3D* device, const std::string& path)
{
    std::vector<char> code;
    if (!device->D3DDevice() || !device->Host()->ReadFile(path, &code)) return nullptr;
    d9::PixelShader* shader = nullptr;
    if (d9::Failed(device->D3DDevice()->CreatePixelShader(code.data(), code.size(), &shader)) || !shader)
        return nullptr;
    return new VLD3DPixelShader(shader);
}

void VLD3DShaderSet::Load(VLD3D* device, u32 vertexVersion, u32 pixelVersion)
{
    vertexVersion_ = vertexVersion;
    pixelVersion_ = pixelVersion;
    // Each stage needs d9::VersionNumber of at least 0x200. If either falls short, nothing is
    // loaded and ReportMissing stays silent.
    vertexUsable_ = d9::VersionNumber(vertexVersion) >= 0x200;
    pixelUsable_ = d9::VersionNumber(pixelVersion) >= 0x200;
    transformsDirty_ = true;
    if (!vertexUsable_ || !pixelUsable_) return;
    std::string folder = device->Host()->StartDirectory();
    // A separator is added only when missing, so both "dir" and "dir\" lead to "dir\shaders\".
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    folder += "shaders\\";
    folder_ = folder;
    // Each new load allows a warning again for every shader that is still missing.
    for (bool& reported : missingReported_) reported = false;
    // Load order differs from index order, e.g. vertex entries 2 and 3 are followed by pixel entry
    // 12, but each result still goes to its own index.
    const int order[] = {0, 1, 8, 9, 10, 11, 2, 3, 12, 4, 5, 13, 6, 7, 14};
    for (int entry : order) {
        if (entry < 10) vertex_[entry] = LoadVertex(device, folder + kFiles[entry]);
        else pixel_[entry] = LoadPixel(device, folder + kFiles[entry]);
    }
}

void VLD3DShaderSet::ReportMissing(VLD3D* device, int entry)
{
    // Stays silent when shaders are not in use, for an entry outside the table, or when this entry
    // was already reported since the last load.
    if (!vertexUsable_ || !pixelUsable_ || entry < 0 || entry >= kEntries || missingReported_[entry]) return;
    missingReported_[entry] = true;
    device->LogWarning("Standard shader " + folder_ + kFiles[entry] +
                       " could not be loaded: 3D units are drawn without it (is the shaders folder beside "
                       "config.ini?)");
}

void VLD3DShaderSet::Release()
{
    for (auto& s : vertex_) {
        // Each pointer is released and then set to null, so a second Release, such as the
        // destructor's after an explicit one, releases nothing more.
        if (s) s->Release();
        s = nullptr;
    }
    for (auto& s : pixel_) {
        if (s) s->Release();
        s = nullptr;
    }
}

VLD3DVertexShader* VLD3DShaderSet::Vertex(int entry) const
{
    return entry >= 0 && entry < kEntries ? vertex_[entry] : nullptr;
}

VLD3DPixelShader* VLD3DShaderSet::Pixel(int entry) const
{
    return entry >= 0 && entry < kEntries ? pixel_[entry] : nullptr;
}

} // namespace vlx
