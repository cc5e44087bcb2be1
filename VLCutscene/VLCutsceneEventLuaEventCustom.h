#pragma once
// An event of a class that a script registered ("RegisterEvent"): a LuaEvent
// that carries the class's typed parameters, stored with the event and read
// back by the called script through the Timeline's "GetEventParam".
#include <memory>
#include <string>
#include <vector>
#include "VLCutsceneCustomParam.h"
#include "VLCutsceneEventLuaEvent.h"
#include "VLCutsceneHelperNode.h"
#include "VLCutsceneStoredParam.h"

namespace vlx {

class VLCutsceneEventLuaEventCustom final : public VLCutsceneEventLuaEvent {
public:
    VLCutsceneEventLuaEventCustom() = default;
    ~VLCutsceneEventLuaEventCustom() override;

    const char* GetKindName() override { return className_.c_str(); }
    int GetParamCount() override;
    const VLCutsceneEventParam* GetParamInfo(int index) override;
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int GetHelperUnit() override;
    int GetHelperUnits(std::vector<int>* out) override;
    int ReadHelper(int n) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

    // Takes the class of that Lua index: its name, colour and parameters.
    void SetClass(int luaIndex);
    int LuaClassIndex() const { return luaClassIndex_; }

private:
    struct HelperNode {
        VLCutsceneHelperNode node;
        int param = 0;
        bool is3D = false;
    };

    VLCutsceneCustomParam* Own(int index);
    void ClearParams();
    void SetUnits(VLCutsceneCustomParam& param, const s32* indices, int count);
    void MoveNode(int n);
    // The class the record names, or none: then every stored parameter is kept aside.
    void TakeClass(const std::string& name);
    void LoadCustomBinary(VLCutsceneReader* in);
    void LoadCustomXml(VLCutsceneReader* in);
    // Takes a stored parameter into the parameter of its name; keeps it aside
    // when the class is unknown, drops it when the class no longer has it.
    void TakeStored(VLCutsceneStoredParam stored);
    void SaveCustomBinary(VLCutsceneWriter* out);
    void SaveCustomXml(VLCutsceneWriter* out);
    // The parameter as it is stored: value and target UIDs.
    VLCutsceneStoredParam Stored(const VLCutsceneCustomParam& param) const;
    // The class's parameters in their stored form, then those kept aside.
    std::vector<VLCutsceneStoredParam> AllStored() const;

    std::vector<VLCutsceneCustomParam> params_;
    int luaClassIndex_ = -1;
    std::string className_;
    std::vector<std::unique_ptr<HelperNode>> nodes_;
    std::vector<s32> scratch_;
    std::vector<VLCutsceneStoredParam> kept_;
};

} // namespace vlx
