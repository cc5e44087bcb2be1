#include "VLResources.h"
#include <cstdio>
#include "core/HostCore.h"
#include "VLBMPReader.h"
#include "VLJPEGReader.h"
#include "core/VLPropertyRow.h"
#include "VLTGAReader.h"
#include "core/VLTimer.h"
#include "platform/os/OsFileSystem.h"
#include "platform/os/OsPath.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLPathReader.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLResourceNotifier.h"
#include "vlx/IVLResourceProducer.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

double Now()
{
    const VLTimer* timer = VLTimer::Instance();
    return timer ? timer->GetTime() : 0.0;
}

void WriteLog(const std::string& text, int level)
{
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(text.c_str(), level, 0);
}

} // namespace

VLResources::VLResources() = default;

VLResources::~VLResources() = default;

int VLResources::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLResourceManager>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLResources::Init(int stage)
{
    switch (stage) {
    case 0:
        if (!tgaReader_) tgaReader_ = std::make_unique<VLTGAReader>();
        if (!bmpReader_) bmpReader_ = std::make_unique<VLBMPReader>();
        if (!jpegReader_) jpegReader_ = std::make_unique<VLJPEGReader>();
        break;
    case 2:
        file_ = HostQuery<IVLFile>();
        RegisterProperties();
        readers_.clear();
        pathReaders_.clear();
        managed_.Clear();
        entryByName_.clear();
        if (tgaReader_) RegisterReader(tgaReader_.get());
        if (bmpReader_) RegisterReader(bmpReader_.get());
        if (jpegReader_) RegisterReader(jpegReader_.get());
        rescanPending_ = true;
        break;
    default:
        break;
    }
    return 0;
}

int VLResources::Release(int stage)
{
    if (stage == 3) {
        readers_.clear();
        tgaReader_.reset();
        bmpReader_.reset();
        jpegReader_.reset();
    }
    return 0;
}

void VLResources::RegisterProperties()
{
    // The defaults go in first so that a value the project stores wins.
    resourcesDirectory_ = "resources";
    log_ = false;
    const VLPropertyRow rows[] = {
        {&resourcesDirectory_, VL_PROP_STRING, "Resources directory", "ResourcesDirectory",
         kResourcesDirectoryPropertyId, 2},
        {&log_, VL_PROP_BOOL, "Log", "Log", kLogPropertyId},
    };
    RegisterPropertyRows("Resources", rows);
}

std::string VLResources::ToLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void VLResources::LogInfo(const std::string& text)
{
    if (log_) WriteLog(text, VL_LOG_INFO);
}

int VLResources::GetResource(const std::string& path, IVLResourceProducer* producer, IVLResourceNotifier* notifier,
                             IVLResource** out)
{
    *out = nullptr;
    std::string key = ToLower(path);
    const size_t slash = key.rfind('\\');
    const std::string fileName = slash == std::string::npos ? key : key.substr(slash + 1);

    if (rescanPending_) {
        rescanPending_ = false;
        RebuildFileIndex();
    }
    const auto file = pathByFileName_.find(fileName);
    const bool indexed = file != pathByFileName_.end();
    if (indexed) key = file->second;
    // A file that fails is named to the user as the project wrote it, unless
    // the resources folder gave another.
    const std::string& written = indexed ? key : path;

    const s32 found = FindEntry(key);
    if (found == -1) return Load(key, written, producer, notifier, out, -1);
    // A path names one kind of resource: a producer of another kind would
    // take the cached object for one of its own.
    if (managed_.At(found).producer != producer)
        return ReportFailure(key, written, "It is already loaded as another kind of resource");

    IVLResource* cached = managed_.At(found).resource;
    *out = cached;
    cached->AddRef();
    if (!producer->NeedsReload(cached)) return 0;

    // The producer replaces the data in place once the new data is whole, so
    // the users of the resource keep it when the file no longer reads; the
    // caller then takes it as it is, and the failure is reported.
    Load(key, written, producer, notifier, out, found);
    *out = cached;
    return 0;
}

int VLResources::Load(const std::string& path, const std::string& written, IVLResourceProducer* producer,
                      IVLResourceNotifier* notifier, IVLResource** res, s32 entry)
{
    const double start = log_ ? Now() : 0.0;

    IVLResourceNotifier* used = notifier;
    if (entry != -1 && managed_.At(entry).notifier) used = managed_.At(entry).notifier;
    if (used) used->BeginLoad();

    IVLResourceReader* reader = FindReader(path);
    if (!reader) {
        if (used) used->EndLoad();
        return ReportFailure(path, written, "Unknown extension");
    }

    bool managed = true;
    u32 size = 0;
    if (producer->Produce(path, reader, res, &managed, &size) != 0 || !*res) {
        if (used) used->EndLoad();
        return ReportFailure(path, written, "There was an error reading resource");
    }

    const int type = (*res)->GetType();
    if (entry != -1) {
        // A producer may have loaded other resources meanwhile: look again.
        if (managed_.IsLive(entry) && managed_.At(entry).resource == *res) {
            managed_.At(entry).size = size;
            managed_.At(entry).loaded = type == VL_RESOURCE_VIDEO;
        }
    } else if (managed) {
        VLResourceEntry added;
        added.resource = *res;
        added.producer = producer;
        added.notifier = notifier;
        added.name = path;
        added.written = written;
        added.size = size;
        added.loaded = type == VL_RESOURCE_VIDEO;
        const s32 index = managed_.Add(added);
        entryByName_.emplace(path, index);
        (*res)->SetIndex(index);
    } else {
        (*res)->SetIndex(-1);
    }

    if (used) used->EndLoad();
    if (log_) {
        const long long micros = static_cast<long long>((Now() - start) * 1000000.0);
        WriteLog("Resources: (" + std::to_string(micros) + " us) loading " + path, VL_LOG_INFO);
    }
    return 0;
}

int VLResources::ReportFailure(const std::string& path, const std::string& written, const char* reason)
{
    WriteLog("Unable to load " + path + " : " + reason, VL_LOG_ERROR);
    // Standard error names the file as it lies on this machine, so that
    // whoever started the program finds it without the log.
    const bool missing = file_ && !file_->Exists(path);
    std::fprintf(stderr, "Unable to load %s : %s\n", vlos::ResolvePath(written).c_str(),
                 missing ? "the file is missing" : reason);
    std::fflush(stderr);
    return 1;
}

s32 VLResources::ManagedIndexOf(IVLResource* res) const
{
    const s32 index = res->GetIndex();
    // After a project load emptied the table, an old index may name another entry.
    return managed_.IsLive(index) && managed_.At(index).resource == res ? index : -1;
}

s32 VLResources::UnmanagedIndexOf(IVLResource* res) const
{
    const s32 index = res->GetIndex();
    return unmanaged_.IsLive(index) && unmanaged_.At(index).resource == res ? index : -1;
}

int VLResources::ReleaseResource(IVLResource* res)
{
    if (!res || res->GetIndex() == -1) return 0;
    if (res->IsManaged()) {
        const s32 index = ManagedIndexOf(res);
        if (index == -1) return 0;
        LogInfo("Resources: releasing " + managed_.At(index).name);
        RemoveEntry(index);
    } else {
        const s32 index = UnmanagedIndexOf(res);
        if (index == -1) return 0;
        LogInfo("Resources: releasing unmanaged resource");
        unmanaged_.Remove(index);
    }
    return 0;
}

int VLResources::RegisterReader(IVLResourceReader* reader)
{
    readers_.push_back(reader);
    return 0;
}

int VLResources::RegisterPathReader(IVLPathReader* reader)
{
    pathReaders_.push_back(reader);
    return 0;
}

IVLResource* VLResources::FindResource(const std::string& path)
{
    const s32 found = FindEntry(ToLower(path));
    return found == -1 ? nullptr : managed_.At(found).resource;
}

s32 VLResources::FindEntry(const std::string& key) const
{
    const auto found = entryByName_.find(key);
    return found == entryByName_.end() ? -1 : found->second;
}

void VLResources::RemoveEntry(s32 index)
{
    const auto found = entryByName_.find(managed_.At(index).name);
    if (found != entryByName_.end() && found->second == index) entryByName_.erase(found);
    managed_.Remove(index);
}

int VLResources::UseResource(IVLResource* res)
{
    if (!res || res->GetIndex() == -1) return 0;
    if (res->IsManaged()) {
        const s32 index = ManagedIndexOf(res);
        if (index == -1) return 0;
        if (managed_.At(index).freed) {
            ReloadEntry(index);
            if (ManagedIndexOf(res) != index) return 0;
            managed_.At(index).freed = false;
        }
        managed_.At(index).age = 0;
        managed_.MoveToTail(index);
    } else {
        const s32 index = UnmanagedIndexOf(res);
        if (index == -1) return 0;
        if (unmanaged_.At(index).freed) {
            res->Restore();
            unmanaged_.At(index).freed = false;
        }
        unmanaged_.At(index).age = 0;
        unmanaged_.MoveToTail(index);
    }
    return 0;
}

void VLResources::ReloadEntry(s32 index)
{
    // Copies: the load may add entries and move the table's storage.
    const std::string name = managed_.At(index).name;
    const std::string written = managed_.At(index).written;
    IVLResourceProducer* producer = managed_.At(index).producer;
    IVLResource* res = managed_.At(index).resource;
    LogInfo("Resources: reloading " + name);
    Load(name, written, producer, nullptr, &res, index);
}

void VLResources::FreeEntry(s32 index)
{
    VLResourceEntry& entry = managed_.At(index);
    LogInfo("Resources: freeing " + entry.name);
    entry.freed = true;
    entry.resource->Unload();
    entry.size = 0;
    entry.loaded = false;
}

int VLResources::FreeLeastRecentlyUsed(int type)
{
    const s32 managed = managed_.Walk([&](s32 index) {
        const VLResourceEntry& entry = managed_.At(index);
        return entry.age != 0 && entry.loaded && !entry.freed && entry.resource->GetType() == type;
    });
    const s32 unmanaged = unmanaged_.Walk([&](s32 index) {
        const VLUnmanagedEntry& entry = unmanaged_.At(index);
        return entry.age != 0 && !entry.freed && entry.resource->GetType() == type;
    });
    if (managed == -1 && unmanaged == -1) return 4;

    if (managed != -1 && (unmanaged == -1 || unmanaged_.At(unmanaged).age < managed_.At(managed).age)) {
        FreeEntry(managed);
        return 0;
    }
    LogInfo("Resources: freeing unmanaged resource");
    VLUnmanagedEntry& entry = unmanaged_.At(unmanaged);
    entry.freed = true;
    entry.resource->Unload();
    return 0;
}

int VLResources::FreeResourcesOfType(int type)
{
    LogInfo("Resources: freeing all resources of type " + std::to_string(type));
    managed_.Walk([&](s32 index) {
        const VLResourceEntry& entry = managed_.At(index);
        if (entry.age != 0 && entry.loaded && !entry.freed && entry.resource->GetType() == type) FreeEntry(index);
        return false;
    });
    return 0;
}

int VLResources::UnloadResourcesOfType(int type)
{
    managed_.Walk([&](s32 index) {
        VLResourceEntry& entry = managed_.At(index);
        if (entry.resource->GetType() == type) {
            entry.freed = true;
            entry.resource->Unload();
        }
        return false;
    });
    unmanaged_.Walk([&](s32 index) {
        VLUnmanagedEntry& entry = unmanaged_.At(index);
        if (entry.resource->GetType() == type) {
            entry.resource->Unload();
            entry.freed = true;
        }
        return false;
    });
    return 0;
}

int VLResources::AddUnmanagedResource(IVLResource* res)
{
    if (!res) return 0;
    VLUnmanagedEntry entry;
    entry.resource = res;
    res->SetIndex(unmanaged_.Add(entry));
    return 0;
}

IVLResourceReader* VLResources::FindReader(const std::string& path)
{
    for (IVLPathReader* reader : pathReaders_)
        if (reader->AcceptsPath(path)) return reader;
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    for (IVLResourceReader* reader : readers_)
        if (reader->AcceptsExtension(extension)) return reader;
    return nullptr;
}

void VLResources::AgeResources()
{
    managed_.Walk([&](s32 index) {
        ++managed_.At(index).age;
        return false;
    });
}

void VLResources::RebuildFileIndex()
{
    fileIndex_.clear();
    pathByFileName_.clear();
    if (!file_) return;
    std::string base;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetMainDirectory(&base);
    // Before any project is loaded the base is the current directory.
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    std::set<vlos::OsFileIdentity> entered;
    ScanDirectory(base + resourcesDirectory_ + "\\", &entered, false);
}

// A folder this scan has entered already, reached again through a link (to
// itself, to a folder above, or by a resources folder that climbs out of the
// project), is passed over: two links to itself would double the paths at
// every level. A folder reached by no link is always entered, as a pack may
// serve other files at its path than at the link's. A folder the disk does
// not hold (one a pack serves) has no identity and is entered; packs hold no
// loops.
void VLResources::ScanDirectory(const std::string& base, std::set<vlos::OsFileIdentity>* entered, bool linked)
{
    vlos::OsFileIdentity identity;
    const bool known = vlos::GetFileIdentity(vlos::ResolvePath(base), &identity);
    if (known && !entered->insert(identity).second && linked) return;
    VLFindEntry found;
    VLSearchHandle search = file_->FindFirst(base + "*", &found);
    if (!search) return;
    // A folder is listed once by each pack that holds it and once by the
    // disk, and every listing of its path is the same: entered each time, a
    // few such levels would multiply the scans.
    std::set<std::string> folders;
    do {
        if (found.attributes & VL_FILE_DIRECTORY) {
            if (!found.name.empty() && found.name[0] != '.' && folders.insert(ToLower(found.name)).second)
                ScanDirectory(base + found.name + "\\", entered,
                              linked || vlos::IsSymbolicLink(vlos::ResolvePath(base + found.name)));
        } else {
            fileIndex_.push_back({ToLower(found.name), ToLower(base + found.name)});
            // The first file of a name in scan order serves every request for it.
            pathByFileName_.emplace(fileIndex_.back().name, fileIndex_.back().path);
        }
    } while (file_->FindNext(search, &found) == 0);
    file_->FindClose(search);
}

} // namespace vlx
