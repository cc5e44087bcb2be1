#pragma once
// A unit factory on a fake core, with a serialiser on a temporary folder, a
// log that records its lines and script events that are recorded instead of run.
#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "tests/support/VlxFileFixture.h"
#include "units/VLAttributeManipulator.h"
#include "units/VLScriptEvents.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLExternal.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlxtest {

// Script events as "<unit name>:<event>"; a unit has a script state from its
// activation to its deactivation, and its script lacks the functions listed
// in `missing`.
class RecordingScripts : public vlx::VLScriptEvents {
public:
    std::vector<std::string> calls;
    std::set<vlx::VLUnit*> states;
    std::set<std::string> missing{"OnUpdate"};
    std::function<void(vlx::VLUnit*, const std::string&)> onCall;

    bool HasScriptState(vlx::VLUnit* unit) override { return states.count(unit) != 0; }
    int CallUnitFunction(vlx::VLUnit* unit, const char* name, int, const vlx::SScriptArg*, vlx::SScriptArg*) override
    {
        calls.push_back(*unit->GetName() + ":" + name);
        if (onCall) onCall(unit, name);
        return missing.count(name) ? 4 : 0;
    }
    int CloseUnitScript(vlx::VLUnit* unit) override
    {
        states.erase(unit);
        return 0;
    }
    int LoadUnitScript(vlx::VLUnit* unit) override
    {
        states.insert(unit);
        return 0;
    }
    // The calls of one event, in order, as unit names.
    std::vector<std::string> Of(const std::string& event) const
    {
        std::vector<std::string> names;
        for (const std::string& c : calls) {
            const std::size_t colon = c.rfind(':');
            if (c.substr(colon + 1) == event) names.push_back(c.substr(0, colon));
        }
        return names;
    }
};

// A module object that records the events it receives.
class RecordingExternal final : public vlx::IVLExternal, public vlx::VLUnitExternalDefaults {
public:
    static inline std::vector<std::string>* s_events = nullptr;
    // Run with the unit when its record has been read.
    static inline std::function<void(vlx::IVLUnknown*)> s_onLoaded;
    vlx::IVLUnknown* unit = nullptr;
    int refCount = 1;
    float value = 0; // an attribute of kind 1

    static vlx::IVLExternal* Create() { return new RecordingExternal(); }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (*id == vlx::IVLUnitExternal::IID) {
            *out = static_cast<vlx::IVLUnitExternal*>(this);
            return 0;
        }
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++refCount; }
    int Release() override
    {
        if (--refCount > 0) return refCount;
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown* u) override
    {
        unit = u;
        Note("Attach");
        return 0;
    }
    int Detach() override
    {
        unit = nullptr;
        Note("Detach");
        return 0;
    }
    int OnEnabledChanged(bool active) override { return Note(active ? "Enabled" : "Disabled"); }
    int PreUpdate() override { return Note("PreUpdate"); }
    int PostUpdate(float) override { return Note("PostUpdate"); }
    int OnReferenceCut(vlx::VLUnitRef*) override { return Note("ReferenceCut"); }
    int OnLoaded() override
    {
        if (s_onLoaded) s_onLoaded(unit);
        return Note("Loaded");
    }
    int OnSaved() override { return Note("Saved"); }
    int OnReset() override { return Note("Reset"); }

private:
    int Note(const std::string& event)
    {
        if (s_events) s_events->push_back(event);
        return 0;
    }
};

class UnitsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.Init(0);
        core.Add(&disk);
        core.Add(&log);
        serialize.Init(0);
        serialize.Init(1);
        factory = new vlx::VLUnitFactory();
        factory->Init(0);
        factory->Init(2);
        factory->SetScriptEvents(&scripts);
        unitClass = factory->FindClassByName("Unit");
    }
    void TearDown() override
    {
        scripts.onCall = nullptr;
        factory->Release(3);
        delete factory;
    }

    // A unit that belongs to the main vlx file, active as after a load.
    vlx::VLUnit* MakeUnit(int classIndex = -1, const std::string& name = std::string())
    {
        vlx::VLUnit* unit = nullptr;
        factory->CreateUnitOfClass(classIndex == -1 ? unitClass : classIndex, &unit, 0, 0, 0);
        if (unit && !name.empty()) Rename(unit, name);
        if (unit) factory->TakeUnitImage(unit, true, nullptr);
        return unit;
    }
    vlx::VLUnit* MakeRunTimeUnit(int classIndex = -1)
    {
        vlx::IVLUnit* unit = nullptr;
        factory->CreateUnit(classIndex == -1 ? unitClass : classIndex, &unit);
        return dynamic_cast<vlx::VLUnit*>(unit);
    }
    void Rename(vlx::VLUnit* unit, const std::string& name) { Set(unit, "Name", name); }
    // The index of a registered class; a name the factory does not know fails the test.
    int ClassIndex(const std::string& name)
    {
        const int index = factory->FindClassByName(name.c_str());
        if (index == -1) ADD_FAILURE() << "no class named " << name;
        return index;
    }
    // The index of the unit's attribute; -1, and a failed test, for a name its class lacks.
    int Attr(vlx::VLUnit* unit, const std::string& name)
    {
        const int index = factory->FindAttribute(unit->GetClassIndex(), name);
        if (index == -1) ADD_FAILURE() << "no attribute " << name << " in the unit's class";
        return index;
    }
    // The element as text; a name or element that is not there fails the test.
    std::string Text(vlx::VLUnit* unit, const std::string& attribute, int element = 0)
    {
        std::string text;
        if (factory->GetAttributeText(unit->GetIndex(), Attr(unit, attribute), element, &text) != 0)
            ADD_FAILURE() << "no value for " << attribute << " element " << element;
        return text;
    }
    // Sets the attribute from its text as a script or editor does; a name the class lacks fails the test.
    void Set(vlx::VLUnit* unit, const std::string& attribute, const std::string& text)
    {
        if (unit->SetAttributeByName(&attribute, text.c_str()) != 0) ADD_FAILURE() << "no attribute " << attribute << " to set";
    }
    void SetChildren(vlx::VLUnit* parent, const std::string& indexes) { Set(parent, "Children", indexes); }
    // Writes the stored value itself, as reading a file does: no callback runs.
    void WriteDirect(vlx::VLUnit* unit, const std::string& attribute, const std::string& text)
    {
        vlx::SAttributeEntry* entry = &factory->GetClass(unit->GetClassIndex())->attributes[Attr(unit, attribute)];
        void* value = nullptr;
        ASSERT_EQ(factory->GetValuePointer(entry, unit, &value), 0);
        vlx::VLAttributeManipulator::Make(unit->GetIndex(), entry)->ElementFromText(value, text, 0);
    }
    // A class derived from "Unit" (or from `parent`).
    int DeclareClass(const std::string& name, vlx::u64 uid, int parent = -1)
    {
        vlx::SUnitClassInfos infos;
        infos.name = name;
        infos.uid = uid;
        infos.parentIndex = parent == -1 ? unitClass : parent;
        int index = -1;
        factory->RegisterClass(&infos, &index);
        return index;
    }
    vlx::VLUnit* Unit(int index) { return factory->GetUnitObject(index); }
    // The engine path of a file in the temporary folder.
    std::string Engine(const std::string& name) const { return vlos::ToEnginePath(dir.File(name)); }
    std::string EngineDir() const { return vlos::ToEnginePath(dir.Path()) + "\\"; }

    TempDir dir;
    FakeCore core;
    FaultyDisk disk;
    RecordingLog log;
    vlx::VLSerialize serialize;
    RecordingScripts scripts;
    vlx::VLUnitFactory* factory = nullptr;
    int unitClass = -1;
};

} // namespace vlxtest
