#pragma once
// Units of the real core's unit factory with scripts written into the test
// folder, their events run by the Lua binding.
#include <fstream>
#include <string>
#include "LuaFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/SUnitClassInfos.h"

namespace vlxtest {

class UnitScriptFixture : public LuaFixture {
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        factory = vlx::VLUnitFactory::Instance();
        factory->Init(2);
        unitClass = factory->FindClassByName("Unit");
        ASSERT_NE(unitClass, -1);
    }

    void TearDown() override
    {
        factory->Release(3);
        LuaFixture::TearDown();
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream out(dir_.File(name), std::ios::binary);
        out << text;
    }

    // An active unit of the main file; with code, its script is the file
    // <name>.lua holding it.
    vlx::VLUnit* MakeUnit(const std::string& name, const std::string& code = std::string(), int classIndex = -1)
    {
        vlx::VLUnit* unit = nullptr;
        factory->CreateUnitOfClass(classIndex == -1 ? unitClass : classIndex, &unit, 0, 0, 0);
        if (!unit) return nullptr;
        Set(unit, "Name", name);
        unit->SetParentActive(true);
        unit->UpdateActive();
        if (!code.empty()) {
            WriteFile(name + ".lua", code);
            Set(unit, "Script", name + ".lua");
        }
        return unit;
    }

    // Sets the attribute from its text; a name the unit's class lacks fails the test.
    void Set(vlx::VLUnit* unit, const std::string& attribute, const std::string& text)
    {
        if (unit->SetAttributeByName(&attribute, text.c_str()) != 0) ADD_FAILURE() << "no attribute " << attribute << " to set";
    }

    // The attribute's first element as text; a name the unit's class lacks fails the test.
    std::string Text(vlx::VLUnit* unit, const std::string& attribute)
    {
        std::string text;
        const int index = factory->FindAttribute(unit->GetClassIndex(), attribute);
        if (factory->GetAttributeText(unit->GetIndex(), index, 0, &text) != 0) ADD_FAILURE() << "no value for " << attribute;
        return text;
    }

    int DeclareClass(const std::string& name, vlx::u64 uid, int parent = -1, bool shareLua = false,
                     const std::string& script = std::string())
    {
        vlx::SUnitClassInfos infos;
        infos.name = name;
        infos.uid = uid;
        infos.parentIndex = parent == -1 ? unitClass : parent;
        infos.shareLua = shareLua ? 1 : 0;
        infos.script = script;
        int index = -1;
        factory->RegisterClass(&infos, &index);
        return index;
    }

    // A script state holding the global u, the unit table of the unit.
    lua_State* StateWithUnit(vlx::VLUnit* unit)
    {
        lua_State* L = NewScript();
        lua->PushUnit(L, unit->GetIndex());
        lua_setglobal(L, "u");
        return L;
    }

    vlx::VLUnitFactory* factory = nullptr;
    int unitClass = -1;
};

} // namespace vlxtest
