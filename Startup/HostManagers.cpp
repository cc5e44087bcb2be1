/*
 * Creates, lists and deletes the host's manager singletons, and passes the core's requests about
 * units, scripts and the scene on to whichever of those managers exist. CreateManagers registers
 * the unit kinds first, then builds each singleton in a fixed order, and last gives the input
 * manager a draw-index source. ListManagers and DeleteManagers reach the same objects only through
 * each class's Instance(). Each forwarding method checks its singleton first and returns 0, false
 * or an empty list when it is missing, so calls made before CreateManagers or after DeleteManagers
 * do nothing. HostLayers() returns a function-local HostManagers that is built on its first call.
 */
#include "HostManagers.h"
#include <new>
#include "core/VLCPU.h"
#include "core/VLConfig.h"
#include "core/VLIniFileFactory.h"
#include "core/VLLog.h"
#include "core/VLModules.h"
#include "core/VLProfiler.h"
#include "core/VLProperties.h"
#include "core/VLRandom.h"
#include "core/VLThreadFactory.h"
#include "core/VLTimer.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "gui/RegisterGuiUnits.h"
#include "gui/VLGUI.h"
#include "input/VLInput.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "scripting/ScriptDebugger.h"
#include "scripting/VLLua.h"
#include "sound/VLSoundManager.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units2d/RegisterUnits2D.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/VLUnitSoundRegistration.h"

namespace vlx {

namespace {

// The result of new is not kept here, so the object is reached afterwards only through
// T::Instance(). Nothing is made when an instance already exists, and a failed nothrow allocation
// leaves the singleton absent rather than throwing.
template <class T>
void MakeSingleton()
{
    if (!T::Instance()) new (std::nothrow) T();
}

// Deleting a null Instance() is a no-op, so this is harmless for a manager that was never made.
template <class T>
void DeleteSingleton()
{
    delete T::Instance();
}

// Skips a missing manager, so the list holds only the singletons that exist.
template <class T>
void Register(std::vector<IVLModule*>* managers)
{
    if (T* manager = T::Instance()) managers->push_back(manager);
}

// The position the render pass gave the unit when it last drew it.
s32 UnitDrawIndex(IVLUnit* unit)
{
    // A unit that VLUnit::Of does not recognise gets -1 instead of an index.
    const VLUnit* object = VLUnit::Of(unit);
    return object ? object->DrawIndex() : -1;
}

} // namespace

VLHostLayers* HostLayers()
{
    // This is built on the first call and is never rebuilt; every caller gets the same object.
    static HostManagers layers;
    return &layers;
}

void HostManagers::CreateManagers()
{
    // Unit kinds are registered before any manager exists.
    RegisterUnits2D();
    RegisterUnits3D();
    RegisterSoundUnits();
    RegisterGuiUnits();
    MakeSingleton<VLFile>();
    MakeSingleton<VLLog>();
    MakeSingleton<VLConfig>();
    MakeSingleton<VLSerialize>();
    MakeSingleton<VLProperties>();
    MakeSingleton<VLTimer>();
    MakeSingleton<VLResources>();
    MakeSingleton<VLModules>();
    MakeSingleton<VLLua>();
    MakeSingleton<VLInput>();
    MakeSingleton<VLCPU>();
    MakeSingleton<VLThreadFactory>();
    MakeSingleton<VLUnitFactory>();
    MakeSingleton<VLSceneManager>();
    MakeSingleton<VLRandom>();
    MakeSingleton<VLIniFileFactory>();
    MakeSingleton<VLSoundManager>();
    MakeSingleton<VLImageUtils>();
    MakeSingleton<VLProfiler>();
    MakeSingleton<VLGraphic>();
    MakeSingleton<VLGUI>();
    // This runs last because VLInput exists only after its MakeSingleton. If that allocation
    // failed, no draw-index source is set.
    if (VLInput* input = VLInput::Instance()) input->SetDrawIndexSource(&UnitDrawIndex);
}

// The list is rebuilt from scratch on each call, so the same vector can be reused.
void HostManagers::ListManagers(std::vector<IVLModule*>* out)
{
    out->clear();
    Register<VLFile>(out);
    Register<VLLog>(out);
    Register<VLConfig>(out);
    Register<VLSerialize>(out);
    Register<VLProperties>(out);
    Register<VLTimer>(out);
    Register<VLResources>(out);
    Register<VLModules>(out);
    Register<VLLua>(out);
    Register<VLInput>(out);
    Register<VLSceneManager>(out);
    Register<VLCPU>(out);
    Register<VLThreadFactory>(out);
    Register<VLUnitFactory>(out);
    Register<VLRandom>(out);
    Register<VLIniFileFactory>(out);
    Register<VLSoundManager>(out);
    Register<VLImageUtils>(out);
    Register<VLGraphic>(out);
    Register<VLGUI>(out);
}

// Deletion follows its own order. The first nine managers created, from VLFile to VLLua, are
// deleted last in exact reverse, so files and the log outlive every other manager.
void HostManagers::DeleteManagers()
{
    DeleteSingleton<VLGUI>();
    DeleteSingleton<VLThreadFactory>();
    DeleteSingleton<VLCPU>();
    DeleteSingleton<VLGraphic>();
    DeleteSingleton<VLProfiler>();
    DeleteSingleton<VLImageUtils>();
    DeleteSingleton<VLSoundManager>();
    DeleteSingleton<VLIniFileFactory>();
    DeleteSingleton<VLInput>();
    DeleteSingleton<VLRandom>();
    DeleteSingleton<VLSceneManager>();
    DeleteSingleton<VLUnitFactory>();
    DeleteSingleton<VLLua>();
    DeleteSingleton<VLModules>();
    DeleteSingleton<VLResources>();
    DeleteSingleton<VLTimer>();
    DeleteSingleton<VLProperties>();
    DeleteSingleton<VLSerialize>();
    DeleteSingleton<VLConfig>();
    DeleteSingleton<VLLog>();
    DeleteSingleton<VLFile>();
}

void HostManagers::SetScriptHook(ScriptHook hook)
{
    if (VLLua* lua = VLLua::Instance()) lua->SetScriptHook(hook);
}

// Clears the output first, and leaves it empty when either the debugger or the Lua manager is
// missing.
void HostManagers::GetScriptCallstack(std::vector<ScriptFrame>* out)
{
    out->clear();
    ScriptDebugger* debugger = ScriptDebugger::Instance();
    VLLua* lua = VLLua::Instance();
    if (!debugger || !lua) return;
    std::vector<VLLua::CallstackFrame> frames;
    lua->GetCallstack(&frames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ScriptFrame frame;
        frame.source = frames[i].source;
        frame.line = frames[i].line;
        std::vector<ScriptWatch> variables;
        // Frame i of the Lua callstack is matched to debugger frame i. With three frames, debugger
        // frames 0, 1 and 2 supply the variables of the innermost-listed frame first, in the same
        // order.
        debugger->GetFrame(static_cast<int>(i), &variables);
        for (const ScriptWatch& variable : variables) frame.variables.emplace_back(variable.name, variable.value);
        out->push_back(frame);
    }
}

// Returns false when there is no debugger or it is already in RUN mode. Otherwise it switches to
// RUN and returns true.
bool HostManagers::ResumeHaltedScript()
{
    ScriptDebugger* debugger = ScriptDebugger::Instance();
    if (!debugger || debugger->GetRunMode() == ScriptDebugger::RUN) return false;
    debugger->SetRunMode(ScriptDebugger::RUN);
    return true;
}

int HostManagers::LoadUnits(bool additional, int fileIndex)
{
    VLUnitFactory* units = VLUnitFactory::Instance();
    return units ? units->LoadUnits(additional, fileIndex) : 0;
}

int HostManagers::CloseUnitsOfFile(int fileIndex)
{
    VLUnitFactory* units = VLUnitFactory::Instance();
    return units ? units->CloseUnitsOfFile(fileIndex) : 0;
}

int HostManagers::SaveUnits(int fileIndex)
{
    VLUnitFactory* units = VLUnitFactory::Instance();
    return units ? units->SaveUnits(fileIndex) : 0;
}

int HostManagers::AfterAdditionalLoad()
{
    VLUnitFactory* units = VLUnitFactory::Instance();
    // Passes true to AfterLoad, marking the load as an additional one.
    return units ? units->AfterLoad(true) : 0;
}

int HostManagers::RenderScene()
{
    VLSceneManager* scene = VLSceneManager::Instance();
    return scene ? scene->Render() : 0;
}

} // namespace vlx
