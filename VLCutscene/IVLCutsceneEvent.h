#pragma once
#include <string>
#include <vector>
#include "VLCutsceneEventParam.h"
#include "VLCutsceneParamValue.h"

namespace vlx {

class IVLUnit;
class VLCutsceneReader;
class VLCutsceneWriter;

// One timed event of a Timeline track. Parameters 0 to 4 are the base ones
// ("Start", "Delay", "Name", "Color" and the target unit); a kind's own
// parameters follow.
class IVLCutsceneEvent {
public:
    virtual int GetClassIndex() = 0;
    virtual const std::string* GetName() = 0;
    virtual int SetName(const std::string& name) = 0;
    virtual int GetParamCount() = 0;
    virtual const VLCutsceneEventParam* GetParamInfo(int index) = 0;
    // 1 for an index the event does not have.
    virtual int GetParam(int index, VLCutsceneParamValue* out) = 0;
    // Marks the Timeline modified, then SetParam.
    virtual int SetParamNotify(int index, const VLCutsceneParamValue* value) = 0;
    virtual int RefreshDisplayName() = 0;
    virtual int BuildDisplayName(int unitIndex) = 0;
    virtual int SetParam(int index, const VLCutsceneParamValue* value) = 0;
    virtual ~IVLCutsceneEvent() = default;
    virtual int Update(float time) = 0;
    virtual const char* GetKindName() = 0;
    virtual int Reset() = 0;
    // The event's record at the reader's position (binary) or element (XML).
    virtual int Load(VLCutsceneReader* in) = 0;
    virtual int Save(VLCutsceneWriter* out) = 0;
    // The unit index of the first helper node, -1 without one.
    virtual int GetHelperUnit() = 0;
    virtual int GetHelperUnits(std::vector<int>* out) = 0;
    // Copies the position of helper node n into the parameters it stands for.
    virtual int ReadHelper(int n) = 0;
    virtual int CopyFrom(IVLCutsceneEvent& source) = 0;
    virtual int Attach(IVLUnit* timelineUnit) = 0;
};

} // namespace vlx
