/*
 * Loads engine modules from shared libraries and keeps them in one list that drives their stages,
 * updates and interface queries. LoadModules scans the modules folder and each added directory. It
 * keeps each library whose DllCreateModule makes a module with a new id that passes the ownership
 * check, sorts the list by order with the highest first, and runs stages 0 and 1. Project modules
 * come later, from the semicolon list in the project property, and are appended to the end of the
 * list. Release asks the modules in reverse list order; stage 2 closes the project modules and
 * stage 3 closes every library.
 */
#include "VLModules.h"
#include <cstdio>
#include "HostCore.h"
#include "VLAllocatorSetup.h"
#include "VLPropertyRow.h"
#include "platform/os/OsPath.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSerialize.h"
#include "vlx/VLModuleCreateInfo.h"
#include "vlx/VLOwnership.h"

namespace vlx {

namespace {

typedef IVLModuleExt* (*CreateModuleFn)(const VLModuleCreateInfo* info);
typedef int (*CloseModuleFn)();

const u64 kProjectModulesPropertyId = 0x006EBC6FC6BFA170ull;

std::string AbsolutePath(const std::string& path)
{
    IVLSerialize* serialize = HostQuery<IVLSerialize>();
    // The path is returned unchanged when no serializer is available.
    if (!serialize) return path;
    std::string absolute;
    serialize->GetAbsolutePath(-1, path, &absolute);
    return absolute;
}

void LogLine(const std::string& text, int code, bool error)
{
    IVLLog* log = HostQuery<IVLLog>();
    if (!log) return;
    // An error line carries code; any other line is written at level 0.
    if (error)
        log->Error(text.c_str(), code);
    else
        log->Write(text.c_str(), 0, 0);
}

// Why LoadModule refused a library, for standard error.
std::string RefusalReason(int result, const std::string& libraryError)
{
    switch (result) {
    // 0xB0000 is LoadModule's result for a library that failed to open, so the loader's own error
    // text is given.
    case 0xB0000: return libraryError;
    case 0xB0001: return "it exports no DllCreateModule";
    case 0xB0002: return "its DllCreateModule made no module";
    default: return "it is not a module of this program";
    }
}

} // namespace

VLModules::VLModules() = default;

// Closes every library still listed.
VLModules::~VLModules() { UnloadAll(); }

int VLModules::QueryInterface(const u64* id, void** out)
{
    // Answers only for IVLModules; for anything else it returns 2 and sets out to null.
    if (AnswerInterface<IVLModules>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

void VLModules::CloseLibrary(vlos::OsLibraryHandle library)
{
    if (!library) return;
    // DllCloseModule is called when the library exports one; in editor mode the library is closed
    // this way but stays loaded.
    if (auto close = reinterpret_cast<CloseModuleFn>(vlos::GetProcAddress(library, "DllCloseModule"))) close();
    IVLCore* core = HostCore();
    if (!core || !core->IsEditorMode()) vlos::FreeLibrary(library);
}

int VLModules::LoadModule(const std::string& path, const std::string& fileName, bool fromProject)
{
    // Returns 0 when the module is kept or its id is already listed; 0xB0000, 0xB0001 or 0xB0002
    // when the library fails to open, lacks DllCreateModule or makes no module; and 1 when the
    // ownership check fails.
    vlos::OsLibraryHandle library = vlos::LoadLibrary(path);
    if (!library) return 0xB0000;
    auto create = reinterpret_cast<CreateModuleFn>(vlos::GetProcAddress(library, "DllCreateModule"));
    if (!create) {
        vlos::FreeLibrary(library);
        return 0xB0001;
    }
    VLModuleCreateInfo info{HostCore(), GetAllocator()};
    IVLModuleExt* module = create(&info);
    if (!module) {
        vlos::FreeLibrary(library);
        return 0xB0002;
    }
    const u64 id = module->GetModuleId();
    const s32 order = module->GetOrder();
    // A different library that makes a listed id is closed through DllCloseModule and not kept,
    // and still 0 is returned.
    for (const ModuleEntry& entry : modules_) {
        if (entry.moduleId != id) continue;
        // The same file loaded again (named twice, or through a link) gives the
        // loaded library and its live module object: only the extra reference
        // to the library goes.
        if (entry.library == library || entry.module == module)
            vlos::FreeLibrary(library);
        else
            CloseLibrary(library);
        return 0;
    }
    ModuleEntry entry;
    entry.library = library;
    entry.module = module;
    entry.fileName = fileName;
    entry.moduleId = id;
    entry.order = order;
    entry.fromProject = fromProject;
    // Pushed before the ownership check, so a refused module is the last entry and pop_back
    // removes exactly that entry.
    modules_.push_back(entry);
    if (PassesOwnershipCheck(module->GetModuleKey())) return 0;
    // Out of the list before it closes: a module being closed is no longer asked.
    modules_.pop_back();
    CloseLibrary(library);
    return 1;
}

void VLModules::ScanFolder(const std::string& folderText)
{
    IVLFile* file = HostQuery<IVLFile>();
    std::string folder = folderText;
    // '\' is appended when missing. Every *.so match is tried; both outcomes are logged, and a
    // failure also goes to standard error with the resolved path.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    VLFindEntry found;
    VLSearchHandle search = file->FindFirst(folder + "*.so", &found);
    if (!search) return;
    do {
        const std::string path = AbsolutePath(folder + found.name);
        const int result = LoadModule(path, found.name, false);
        if (result == 0) {
            LogLine("Load library " + found.name, 0, false);
            continue;
        }
        const std::string reason = RefusalReason(result, vlos::LastLibraryError());
        LogLine("Unable to load library " + found.name, result, true);
        // Modules load before any project can turn the disk log on: whoever
        // started the program learns here which file in the folder is refused.
        std::fprintf(stderr, "Unable to load library %s : %s\n", vlos::ResolvePath(folder + found.name).c_str(),
                     reason.c_str());
        std::fflush(stderr);
    } while (file->FindNext(search, &found) == 0);
    file->FindClose(search);
}

int VLModules::LoadModules()
{
    // Everything is unloaded first, so a second call reloads from scratch. Returns 1 when there is
    // no file interface.
    UnloadAll();
    if (!HostQuery<IVLFile>()) return 1;
    ScanFolder("modules\\");
    for (const std::string& dir : moduleDirectories_) ScanFolder(dir);
    SortByOrder();
    InitModules(0);
    InitModules(1);
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_MODULES_LOADED, 0, 0);
    return 0;
}

void VLModules::SortByOrder()
{
    // Selection sort, highest order first: orders 1, 3, 2 become 3, 2, 1. Swaps can change the
    // relative order of modules with equal orders.
    for (size_t i = 0; i < modules_.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < modules_.size(); ++j) {
            if (modules_[j].order > modules_[best].order) best = j;
        }
        if (best != i) std::swap(modules_[i], modules_[best]);
    }
}

void VLModules::InitModules(int stage)
{
    for (size_t i = 0; i < modules_.size();) {
        // A module whose Init fails is unloaded at once; i is not advanced, because the next
        // module moves into its slot.
        if (modules_[i].module->Init(stage) != 0)
            UnloadModuleAt(static_cast<int>(i));
        else
            ++i;
    }
}

void VLModules::UnloadModuleAt(int index)
{
    vlos::OsLibraryHandle library = modules_[index].library;
    modules_.erase(modules_.begin() + index);
    CloseLibrary(library);
}

int VLModules::UnloadAll()
{
    std::vector<ModuleEntry> closing;
    // The list is swapped out first, so modules_ is already empty while each library closes.
    closing.swap(modules_);
    for (const ModuleEntry& entry : closing) CloseLibrary(entry.library);
    return 0;
}

int VLModules::UnloadProjectModules()
{
    size_t first = modules_.size();
    while (first > 0 && modules_[first - 1].fromProject) --first;
    std::vector<ModuleEntry> closing(modules_.begin() + first, modules_.end());
    modules_.erase(modules_.begin() + first, modules_.end());
    for (const ModuleEntry& entry : closing) CloseLibrary(entry.library);
    return 0;
}

int VLModules::LoadProjectModules()
{
    if (projectModules_.empty()) return 0;
    size_t start = 0;
    // Splits at ';' and skips empty segments: "a.so;;b.so" loads a.so and then b.so. The loop runs
    // while start <= size, so a last segment without ';' is still read, and start then passes
    // size.
    while (start <= projectModules_.size()) {
        size_t end = projectModules_.find(';', start);
        if (end == std::string::npos) end = projectModules_.size();
        const std::string segment = projectModules_.substr(start, end - start);
        if (!segment.empty()) {
            const std::string absolute = AbsolutePath(segment);
            const size_t slash = absolute.rfind('\\');
            const std::string fileName = slash == std::string::npos ? absolute : absolute.substr(slash + 1);
            LoadModule(absolute, fileName, true);
        }
        start = end + 1;
    }
    // Load and Init results are not checked here. Each stage runs over every project module before
    // the next stage begins.
    for (int stage = 0; stage <= 1; ++stage) {
        for (ModuleEntry& entry : modules_) {
            if (entry.fromProject) entry.module->Init(stage);
        }
    }
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_MODULES_LOADED, 0, 0);
    return 0;
}

int VLModules::RegisterProperties()
{
    // Binds projectModules_ to the "Project modules" string property under General.
    const VLPropertyRow rows[] = {
        {&projectModules_, VL_PROP_STRING, "Project modules", "ProjectModules", kProjectModulesPropertyId, 4, "dll"},
    };
    RegisterPropertyRows("General", rows);
    return 0;
}

void VLModules::CheckReferencedModules()
{
    // For each referenced id that no listed module carries, writes a level-1 line with the id as
    // 16 hex digits, then forgets all references.
    for (const ReferencedModule& referenced : referencedModules_) {
        bool loaded = false;
        for (const ModuleEntry& entry : modules_) loaded = loaded || entry.moduleId == referenced.id;
        if (loaded) continue;
        char id[17];
        snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(referenced.id));
        if (IVLLog* log = HostQuery<IVLLog>()) {
            const std::string text = "Module referenced in file not found (name:" + referenced.name + " id:0x" + id + ")";
            log->Write(text.c_str(), 1, 0);
        }
    }
    referencedModules_.clear();
}

int VLModules::Init(int stage)
{
    // Stage 1 loads the modules, and LoadModules already runs their stages 0 and 1, so InitModules
    // is skipped. Stage 2 first registers the property and loads the project modules, then every
    // module runs stage 2.
    if (stage == 1) {
        LoadModules();
        return 0;
    }
    if (stage == 2) {
        RegisterProperties();
        LoadProjectModules();
        CheckReferencedModules();
    }
    InitModules(stage);
    return 0;
}

int VLModules::Release(int stage)
{
    // Every module gets the stage in reverse list order. At stage 2, project modules also get
    // stage 3 before their libraries close, since they are no longer listed when stage 3 comes.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) it->module->Release(stage);
    if (stage == 2) {
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
            if (it->fromProject) it->module->Release(3);
        }
        UnloadProjectModules();
        projectModules_.clear();
    } else if (stage == 3) {
        UnloadAll();
    }
    return 0;
}

int VLModules::Update(float dt)
{
    // Every module, in list order.
    for (ModuleEntry& entry : modules_) entry.module->Update(dt);
    return 0;
}

int VLModules::AddModule(IVLModuleExt* module)
{
    // A null object would fault every later query and stage.
    if (!module) return 3;
    ModuleEntry entry;
    entry.module = module;
    entry.moduleId = module->GetModuleId();
    entry.order = module->GetOrder();
    modules_.push_back(entry);
    return 0;
}

int VLModules::AddModuleDirectory(const std::string& dir)
{
    moduleDirectories_.push_back(dir);
    return 0;
}

int VLModules::QueryModules(const u64* id, void** out)
{
    // Returns 0 on the first module, in list order, that answers; otherwise the last module's
    // answer, or 2 when the list is empty.
    int answer = 2;
    *out = nullptr;
    for (ModuleEntry& entry : modules_) {
        answer = entry.module->QueryInterface(id, out);
        if (answer == 0) return 0;
    }
    return answer;
}

int VLModules::QueryModulesBelow(const u64* id, void** out, int maxOrder)
{
    int answer = 2;
    *out = nullptr;
    for (ModuleEntry& entry : modules_) {
        // Modules whose order exceeds maxOrder are skipped, and the result follows the same rules
        // as QueryModules.
        if (entry.order > maxOrder) continue;
        answer = entry.module->QueryInterface(id, out);
        if (answer == 0) return 0;
    }
    return answer;
}

} // namespace vlx
