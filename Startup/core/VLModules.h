/*
 * Each loaded library is kept as a ModuleEntry in modules_, holding its handle, its module, file
 * name, id, order and whether a project asked for it. A project's module list is written from
 * modules_, one file name and id per entry. It is read back into referencedModules_ as id and name
 * pairs. A read replaces the earlier contents, and the list is only read in editor mode.
 */
#pragma once
// The module loader: binds module libraries through DllCreateModule, sorts them
// by order, forwards stages and frame updates, answers queries in module order,
// loads the modules a project names, and reads and writes a project's module list.
#include <string>
#include <vector>
#include "platform/os/OsLibrary.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLModules.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLModuleExt;

class VLModules : public IVLModule, public IVLModules, public Singleton<VLModules> {
public:
    struct ModuleEntry {
        vlos::OsLibraryHandle library = nullptr;
        IVLModuleExt* module = nullptr;
        std::string fileName;
        u64 moduleId = 0;
        s32 order = 0;
        bool fromProject = false;
    };
    // A module a saved project names: the id and file name taken back from its module list. The
    // binary reader cuts the name at its first zero byte.
    struct ReferencedModule {
        u64 id = 0;
        std::string name;
    };

    VLModules();
    ~VLModules() override;

    int QueryInterface(const u64* id, void** out) override;

    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;

    int AddModule(IVLModuleExt* module) override;
    int AddModuleDirectory(const std::string& dir) override;

    int QueryModules(const u64* id, void** out);
    int QueryModulesBelow(const u64* id, void** out, int maxOrder);
    int LoadModule(const std::string& path, const std::string& fileName, bool fromProject);
    int LoadModules();
    void SortByOrder();
    void UnloadModuleAt(int index);
    int UnloadAll();
    int UnloadProjectModules();
    int LoadProjectModules();
    int RegisterProperties();
    int ReadModuleList();
    int WriteModuleList();
    void CheckReferencedModules();

    const std::vector<ModuleEntry>& GetModules() const { return modules_; }
    const std::vector<ReferencedModule>& GetReferencedModules() const { return referencedModules_; }

private:
    void CloseLibrary(vlos::OsLibraryHandle library);
    void InitModules(int stage);
    void ScanFolder(const std::string& folder);
    int ReadModuleListBinary();
    int ReadModuleListXML();

    std::vector<ModuleEntry> modules_;
    std::vector<std::string> moduleDirectories_;
    // Cleared before the binary record count is checked, so a damaged count leaves it empty and a
    // record cut short leaves only the records before it. Outside editor mode a read leaves it
    // untouched.
    std::vector<ReferencedModule> referencedModules_;
    std::string projectModules_;
};

} // namespace vlx
