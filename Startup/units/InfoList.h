#pragma once
// The constants a shader file declares in the text file beside it (its name
// with ".info" added): each line "name, register, v0, v1, v2, v3" becomes a
// dynamic array attribute of four floats of the unit, sent to the shader's
// register and changed by scripts.
#include <string>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

class IVLDeviceShader;
class IVLUnit;
class VLUnit;

class InfoList {
public:
    struct Record {
        std::string name;
        int attribute;
        int reg;
    };

    InfoList(VLUnit* unit, IVLDeviceShader** owner) : unit_(unit), owner_(owner) {}
    InfoList(const InfoList&) = delete;
    InfoList& operator=(const InfoList&) = delete;
    // The attributes the list made stop calling it: they stay with the unit
    // until it closes, and a script may still write them meanwhile.
    ~InfoList();

    // Reads path + ".info", made absolute for the unit; nothing when it does not open.
    void LoadInfoFile(const std::string& path);
    // Parses the text of an .info file into attributes of the unit.
    void Parse(const std::string& text);
    void Apply();
    // Replaces the attributes the list made by those of path's file, then
    // tells the host that the unit's attributes changed.
    void Reload(const std::string& path, bool apply);
    const std::vector<Record>& Records() const { return records_; }

    // The change function of the attributes made from .info files.
    static void OnArrayAttributeChanged(IVLUnit* unit, void* list);

private:
    void AddLine(const std::string& name, int reg, const float* values);

    VLUnit* unit_;
    IVLDeviceShader** owner_;
    std::vector<Record> records_;
};

} // namespace vlx
