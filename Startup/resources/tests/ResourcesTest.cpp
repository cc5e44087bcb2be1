/*
 * Tests the resource cache VLResources and its slot table against in-memory fakes of the core
 * services, plus a real temporary folder for scans that follow directory links. Each fixture test
 * adds a file system, a log and properties to a FakeCore and runs Init stages 0 to 2. It then asks
 * for resources through GetResource with a TestProducer that builds reference-counted TestResource
 * objects. Results are read from counters kept by the resources and the producer, from the log and
 * from the cache's file index. TestResource::Release reports its last release to whatever manager
 * VLResources::Instance returns, so the cache drops an entry through the resource itself.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "tests/support/FakeCore.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "tests/support/TempDir.h"
#include "core/VLIniFileFactory.h"
#include "core/VLProperties.h"
#include "files/VLFile.h"
#include "platform/os/OsPath.h"
#include "resources/VLResources.h"
#include "resources/VLSlotTable.h"
#include "vlx/IVLImageReader.h"
#include "vlx/IVLPathReader.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLResourceNotifier.h"
#include "vlx/IVLResourceProducer.h"

namespace {

using namespace vlxtest;
using vlx::IVLResource;
using vlx::s32;
using vlx::u32;
using vlx::VLResources;

// A memory file system whose folders are the path prefixes of its files.
class FolderFileSystem : public MemoryFileSystem {
public:
    vlx::VLSearchHandle FindFirst(const std::string& pattern, vlx::VLFindEntry* out) override
    {
        const std::string folder = pattern.substr(0, pattern.size() - 1); // drop '*'
        auto search = std::make_unique<std::vector<vlx::VLFindEntry>>();
        std::vector<std::string> seen;
        for (const auto& file : files) {
            if (file.first.compare(0, folder.size(), folder) != 0) continue;
            const std::string rest = file.first.substr(folder.size());
            // With no backslash, find gives npos, and substr(0, npos) keeps the whole remainder as
            // a file name.
            const size_t slash = rest.find('\\');
            vlx::VLFindEntry entry;
            entry.name = rest.substr(0, slash);
            entry.attributes = slash == std::string::npos ? 0u : u32(vlx::VL_FILE_DIRECTORY);
            // Several files can share one folder, so a name is listed only the first time it is
            // built.
            if (std::find(seen.begin(), seen.end(), entry.name) != seen.end()) continue;
            seen.push_back(entry.name);
            search->push_back(entry);
        }
        // Scan order follows the listing order given by the test, when set.
        if (listingOrder.count(folder)) {
            // Names in listingOrder that match no entry are skipped, and entries it does not name
            // are left out of the listing. In the tests, "late.tga" appears only once a file of
            // that name is added.
            std::vector<vlx::VLFindEntry> ordered;
            for (const std::string& name : listingOrder[folder])
                for (const auto& entry : *search)
                    if (entry.name == name) ordered.push_back(entry);
            *search = ordered;
        }
        // Every call is counted, including empty ones, so a test can tell whether the cache
        // scanned again.
        ++searches;
        // An empty folder yields a null handle. Otherwise the first entry goes to out and the rest
        // stay queued for FindNext.
        if (search->empty()) return nullptr;
        *out = search->front();
        search->erase(search->begin());
        // Each listing is owned here until the fake is destroyed, so the raw handle stays valid
        // and FindClose has nothing to free.
        searches_.push_back(std::move(search));
        return searches_.back().get();
    }
    int FindNext(vlx::VLSearchHandle handle, vlx::VLFindEntry* out) override
    {
        // The handle is the vector FindFirst returned. FindNext returns 1 once it is exhausted and
        // 0 while entries remain.
        auto* search = static_cast<std::vector<vlx::VLFindEntry>*>(handle);
        if (search->empty()) return 1;
        *out = search->front();
        search->erase(search->begin());
        return 0;
    }
    int FindClose(vlx::VLSearchHandle) override { return 0; }

    // Keyed by folder prefix with its trailing backslash, exactly as FindFirst derives it from the
    // pattern.
    std::map<std::string, std::vector<std::string>> listingOrder;
    int searches = 0;

private:
    std::vector<std::unique_ptr<std::vector<vlx::VLFindEntry>>> searches_;
};

// Hands each property the value the project stores as it is registered.
class StoringProperties : public vlxtest::RecordingProperties {
public:
    std::string storedDirectory; // what the project stores, when not empty
    bool storedLog = false;

    // The descriptor is recorded first, then written through its value pointer as a stored setting
    // would be. That pointer is treated as a std::string for "ResourcesDirectory" and as a bool
    // for "Log". An empty storedDirectory leaves the default, which a test expects to be
    // "resources". Log is set every time, so a false storedLog turns logging off.
    int RegisterProperty(const vlx::VLPropertyDesc* desc) override
    {
        RecordingProperties::RegisterProperty(desc);
        if (desc->key == "ResourcesDirectory" && !storedDirectory.empty())
            *static_cast<std::string*>(desc->value) = storedDirectory;
        if (desc->key == "Log") *static_cast<bool*>(desc->value) = storedLog;
        return 0;
    }
};

// A resource that counts its references and records what the cache does to it.
class TestResource final : public IVLResource {
public:
    // Joins the shared live list and starts with one reference, held by whoever created the
    // object.
    TestResource(int type, bool managed, std::vector<TestResource*>* live)
        : type_(type), managed_(managed), live_(live)
    {
        live_->push_back(this);
    }

    // Answers no interface: clears out and returns 2.
    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count; }
    // At zero references, the order is: run the hook, tell the current manager to drop its entry,
    // leave the live list, then delete. The manager is therefore told while the object still
    // exists.
    int Release() override
    {
        if (--count > 0) return count;
        if (onLastRelease) onLastRelease();
        if (vlx::IVLResourceManager* manager = VLResources::Instance()) manager->ReleaseResource(this);
        live_->erase(std::find(live_->begin(), live_->end(), this));
        delete this;
        return 0;
    }
    // Counts the unload and clears loaded before running onUnload, which one test uses to release
    // another entry in the middle of a cache walk.
    int Unload() override
    {
        ++unloads;
        loaded = false;
        if (onUnload) onUnload();
        return 0;
    }
    int GetIndex() override { return index; }
    int SetIndex(int value) override
    {
        index = value;
        return 0;
    }
    int GetType() override { return type_; }
    bool IsManaged() override { return managed_; }
    void* GetData() override { return pixels.data(); }
    // Restore is counted apart from loads, which only Produce raises, so tests can tell a restore
    // from a reload.
    int Restore() override
    {
        ++restores;
        loaded = true;
        return 0;
    }
    bool TakeRestoredFlag() override { return false; }

    int count = 1;
    // Stays -1 until the manager calls SetIndex. Unmanaged products never get an index.
    int index = -1;
    int unloads = 0;
    int restores = 0;
    // Raised by every Produce into this object, reloads included, so a second load into the cached
    // object shows as 2.
    int loads = 0;
    bool loaded = false;
    std::vector<u32> pixels;
    std::function<void()> onUnload;
    std::function<void()> onLastRelease;

private:
    int type_;
    bool managed_;
    std::vector<TestResource*>* live_;
};

// Builds TestResources; reads images through the reader it is given.
class TestProducer : public vlx::IVLResourceProducer {
public:
    // Resources a test still holds at its end.
    ~TestProducer()
    {
        // Deletes directly rather than through Release, so no manager is called back during
        // teardown and live is not changed while the loop runs.
        for (TestResource* resource : std::vector<TestResource*>(live)) delete resource;
    }

    bool NeedsReload(IVLResource*) override { return needsReload; }
    // Records each requested path, failing ones too, so tests see the spelling the cache passes
    // on. With fail set, it returns 1 before building anything. A null *res gets a new resource; a
    // non-null one is a reload into the cached object. Success reports managed as keepManaged and
    // a size of 100, which tests read back as the entry size.
    int Produce(const std::string& path, vlx::IVLResourceReader* reader, IVLResource** res, bool* managed,
                u32* size) override
    {
        paths.push_back(path);
        if (fail) return 1;
        if (!*res) *res = new TestResource(type, keepManaged, &live);
        auto* resource = static_cast<TestResource*>(*res);
        if (readImage) {
            // Image reading goes through the IVLImageReader interface of the reader the cache
            // chose; a reader without it counts as a failed load.
            auto* image = vlx::QueryInterfaceT<vlx::IVLImageReader>(reader);
            vlx::VLReaderHandle handle = nullptr;
            if (!image || image->Open(path, &handle) != 0) return 1;
            vlx::VLImageInfo info;
            image->GetImageInfo(handle, &info);
            // One u32 per four bytes; a byteSize of 60 gives 15 pixels.
            resource->pixels.assign(info.byteSize / 4, 0);
            const int read = image->Read(handle, resource->pixels.data(), info.byteSize);
            image->Close(handle);
            // Read returns 0 on success here; anything else fails the load.
            if (read != 0) return 1;
        }
        ++resource->loads;
        resource->loaded = true;
        *managed = keepManaged;
        *size = 100;
        return 0;
    }

    std::vector<std::string> paths;
    std::vector<TestResource*> live;
    int type = 0;
    bool fail = false;
    bool keepManaged = true;
    bool needsReload = false;
    bool readImage = false;
};

// Appends B for each BeginLoad and E for each EndLoad, so pairing shows in the string: three loads
// give "BEBEBE".
class RecordingNotifier : public vlx::IVLResourceNotifier {
public:
    void BeginLoad() override { calls += "B"; }
    void EndLoad() override { calls += "E"; }
    std::string calls;
};

class ResourcesTest : public ::testing::Test {
protected:
    // Services are added before Init so the stages can find them, and the three stages run in
    // order. Tests rerun stage 2 to act as a project load.
    void SetUp() override
    {
        core.Add(&files);
        core.Add(&log);
        core.Add(&properties);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
    }

    TestResource* Get(const std::string& path, vlx::IVLResourceNotifier* notifier = nullptr, int* result = nullptr)
    {
        // out starts as a non-null value, so a null result proves GetResource wrote it. The caller
        // owns the returned reference.
        IVLResource* out = reinterpret_cast<IVLResource*>(1);
        const int got = resources.GetResource(path, &producer, notifier, &out);
        if (result) *result = got;
        return static_cast<TestResource*>(out);
    }

    FakeCore core;
    FolderFileSystem files;
    RecordingLog log;
    StoringProperties properties;
    VLResources resources;
    // Declared after resources, so it is destroyed first and deletes leftover resources before the
    // cache goes away.
    TestProducer producer;
};

TEST_F(ResourcesTest, PathsThatDifferInCaseShareOneObject)
{
    // Keys are lowercased, so the producer sees "gfx\\ship.tga" once. Each later hit adds a
    // reference: three Gets give count 3. The entry takes managed slot 0.
    TestResource* first = Get("Gfx\\Ship.TGA");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Get("gfx\\ship.tga"), first);
    EXPECT_EQ(Get("GFX\\SHIP.tga"), first);
    EXPECT_EQ(first->count, 3);
    EXPECT_EQ(producer.paths, (std::vector<std::string>{"gfx\\ship.tga"}));
    EXPECT_EQ(first->index, 0);

    // FindResource neither counts nor consults the file index.
    EXPECT_EQ(resources.FindResource("GFX\\Ship.tga"), first);
    EXPECT_EQ(first->count, 3);
    EXPECT_EQ(resources.FindResource("ship.tga"), nullptr);
}

TEST_F(ResourcesTest, BareFileNamesFindFilesBelowTheResourcesFolder)
{
    files.files["resources\\ui\\Button.tga"] = "";
    files.files["resources\\old\\button.tga"] = "";
    files.files["resources\\.svn\\hidden.tga"] = "";
    files.listingOrder["resources\\"] = {"ui", "old", ".svn", "late.tga"};

    TestResource* button = Get("gfx\\button.tga");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(producer.paths.back(), "resources\\ui\\button.tga");
    // The first file of a name in scan order serves even a full path to the other.
    EXPECT_EQ(Get("resources\\old\\button.tga"), button);
    EXPECT_EQ(resources.FindResource("resources\\ui\\button.tga"), button);
    ASSERT_EQ(resources.FileIndex().size(), 2u);
    EXPECT_EQ(resources.FileIndex()[0].name, "button.tga");
    EXPECT_EQ(resources.FileIndex()[1].path, "resources\\old\\button.tga");
    // Dot folders are not scanned.
    Get("hidden.tga");
    // hidden.tga was never indexed, so the producer gets the name exactly as asked.
    EXPECT_EQ(producer.paths.back(), "hidden.tga");

    // The index is built once per project load.
    const int searches = files.searches;
    files.files["resources\\late.tga"] = "";
    Get("late.tga");
    EXPECT_EQ(files.searches, searches);
    EXPECT_EQ(producer.paths.back(), "late.tga");
    // A project load discards the index, so the next Get scans again and finds late.tga.
    resources.Init(2);
    Get("late.tga");
    EXPECT_EQ(producer.paths.back(), "resources\\late.tga");
}

TEST_F(ResourcesTest, StoredResourcesDirectoryIsScanned)
{
    // Set before Init(2) so the project load registers and reads it; the scanned path reaches the
    // producer lowercased as "assets\\a.tga".
    properties.storedDirectory = "Assets";
    resources.Init(2);
    files.files["Assets\\a.tga"] = "";
    Get("a.tga");
    EXPECT_EQ(producer.paths.back(), "assets\\a.tga");
}

// A config.ini written here ends its lines with line feeds alone: the folder
// it names is scanned, so an image named by its bare name is found there.
TEST_F(ResourcesTest, TheResourcesFolderOfALineFeedConfigIniIsScanned)
{
    // The recording properties are replaced by a real VLProperties fed from config.ini through the
    // ini factory. Both are removed at the end so the fixture's core keeps no pointers to these
    // locals.
    core.Remove(&properties);
    vlx::VLIniFileFactory ini;
    vlx::VLProperties config;
    core.Add(&ini);
    core.Add(&config);
    files.files[files.startDirectory + "config.ini"] = "[Resources]\nResourcesDirectory=gfx\nLog=1\n";
    files.files["gfx\\btn.tga"] = "";
    resources.Init(2);
    Get("btn.tga");
    EXPECT_EQ(producer.paths.back(), "gfx\\btn.tga");
    core.Remove(&config);
    core.Remove(&ini);
}

TEST_F(ResourcesTest, FilesAreFoundByNameHoweverDeepTheyLie)
{
    std::string folder = "resources\\";
    // Forty nested "d" folders; the index keeps the full path, which reaches the producer
    // lowercased.
    for (int level = 0; level < 40; ++level) folder += "d\\";
    files.files[folder + "Deep.tga"] = "";
    Get("deep.tga");
    EXPECT_EQ(producer.paths.back(), folder + "deep.tga");
}

// The disk, counting the folders listed; past a limit it lists nothing more,
// so that a scan that would never end ends all the same.
class CountingDisk : public vlx::VLFile {
public:
    vlx::VLSearchHandle FindFirst(const std::string& pattern, vlx::VLFindEntry* out) override
    {
        // Past the limit every listing comes back empty, so a scan that loops still ends and the
        // test can check the count.
        if (++searches > kMaxSearches) return nullptr;
        return VLFile::FindFirst(pattern, out);
    }
    static constexpr int kMaxSearches = 1000;
    int searches = 0;
};

// The file index of a scan of the disk from the current directory, with the
// given resources folder.
std::vector<std::string> ScanOnDisk(const std::string& resourcesDirectory, int* searches)
{
    FakeCore core;
    CountingDisk disk;
    RecordingLog log;
    StoringProperties properties;
    properties.storedDirectory = resourcesDirectory;
    core.Add(&disk);
    core.Add(&log);
    core.Add(&properties);
    VLResources resources;
    // A fresh core and cache are built so the scan starts from the real current directory with the
    // given resources folder.
    for (int stage = 0; stage <= 2; ++stage) resources.Init(stage);
    TestProducer producer;
    IVLResource* out = nullptr;
    // none.tga exists nowhere; the request only makes the cache build its file index.
    resources.GetResource("none.tga", &producer, nullptr, &out);
    if (out) out->Release();
    *searches = disk.searches;
    std::vector<std::string> names;
    for (const vlx::VLResourceFileRecord& record : resources.FileIndex()) names.push_back(record.name);
    // Sorted so the comparison does not depend on the order in which folders were scanned.
    std::sort(names.begin(), names.end());
    return names;
}

// Links back into the scanned tree: two to the folder itself (each level
// would double the paths), one to the folder above it, one from a subfolder
// up to the folder. Each folder is listed once and each file indexed once.
TEST(ResourcesOnDiskTest, FoldersReachedAgainThroughLinksAreScannedOnce)
{
    TempDir dir;
    dir.Write("project/res/a.tga", "");
    dir.Write("project/res/sub/b.tga", "");
    dir.Write("project/c.tga", "");
    namespace fs = std::filesystem;
    // "self" and "same" point to res itself, "parent" to project, and "up" from sub back to res.
    fs::create_directory_symlink(".", dir.File("project/res/self"));
    fs::create_directory_symlink(".", dir.File("project/res/same"));
    fs::create_directory_symlink("..", dir.File("project/res/parent"));
    fs::create_directory_symlink("..", dir.File("project/res/sub/up"));
    ScopedCurrentDirectory inProject(dir.File("project"));
    int searches = 0;
    EXPECT_EQ(ScanOnDisk("res", &searches), (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
    EXPECT_EQ(searches, 3); // res, res\sub and the project folder through res\parent
}

// A resources folder that climbs out of the project is scanned like any
// other, and a link back to where it started does not make it endless.
TEST(ResourcesOnDiskTest, AResourcesFolderAboveTheProjectEnds)
{
    TempDir dir;
    dir.Write("outer/project/p.tga", "");
    dir.Write("outer/o.tga", "");
    // "back" reaches the folder that holds outer, and "again" reaches outer, the scan's own root.
    std::filesystem::create_directory_symlink("../..", dir.File("outer/project/back"));
    std::filesystem::create_directory_symlink("..", dir.File("outer/project/again"));
    ScopedCurrentDirectory inProject(dir.File("outer/project"));
    int searches = 0;
    const std::vector<std::string> names = ScanOnDisk("..", &searches);
    EXPECT_EQ(std::count(names.begin(), names.end(), "o.tga"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "p.tga"), 1);
    EXPECT_LT(searches, CountingDisk::kMaxSearches);
}

TEST_F(ResourcesTest, PropertiesAreRegisteredAtEveryProjectLoad)
{
    // SetUp's Init stages registered two properties; another Init(2) registers both again, giving
    // four.
    ASSERT_EQ(properties.registered.size(), 2u);
    const vlx::VLPropertyDesc& directory = properties.registered[0];
    EXPECT_EQ(directory.key, "ResourcesDirectory");
    EXPECT_EQ(directory.label, "Resources directory");
    EXPECT_EQ(directory.category, "Resources");
    EXPECT_EQ(directory.id, 0x001AD016E6A37137ull);
    EXPECT_EQ(directory.type, vlx::VL_PROP_STRING);
    EXPECT_EQ(directory.editorHint, 2);
    EXPECT_EQ(*static_cast<std::string*>(directory.value), "resources");
    const vlx::VLPropertyDesc& logProperty = properties.registered[1];
    EXPECT_EQ(logProperty.key, "Log");
    EXPECT_EQ(logProperty.id, 0x00205C29835940ACull);
    EXPECT_EQ(logProperty.type, vlx::VL_PROP_BOOL);
    resources.Init(2);
    EXPECT_EQ(properties.registered.size(), 4u);
}

TEST_F(ResourcesTest, FailedLoadsAreLoggedAndNotifiersStayPaired)
{
    RecordingNotifier notifier;
    int result = 0;
    // No extension means no reader: the call returns 1, logs the reason and never reaches the
    // producer.
    EXPECT_EQ(Get("sounds\\noextension", &notifier, &result), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(log.Has("Unable to load sounds\\noextension : Unknown extension"));
    EXPECT_TRUE(producer.paths.empty());

    producer.fail = true;
    EXPECT_EQ(Get("Broken.TGA", &notifier, &result), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(log.Has("Unable to load broken.tga : There was an error reading resource"));
    EXPECT_EQ(log.lines.back().level, vlx::VL_LOG_ERROR);
    // The whole path is named in lower case, its drive letter too.
    for (const char* path : {"C:\\Art\\Broken.TGA", "c:\\art\\broken.tga"}) {
        EXPECT_EQ(Get(path, nullptr, &result), nullptr);
        EXPECT_EQ(log.lines.back().text, "Unable to load c:\\art\\broken.tga : There was an error reading resource");
    }

    producer.fail = false;
    EXPECT_NE(Get("fine.tga", &notifier, &result), nullptr);
    EXPECT_EQ(result, 0);
    // The three calls given the notifier all failed or succeeded, and each left exactly one B and
    // one E, the unknown-extension failure too.
    EXPECT_EQ(notifier.calls, "BEBEBE");
}

// Whoever started the program learns of a failed load without the log: standard
// error names the file by its path on this machine, spelt as the project wrote
// it where no file on the disk spells it otherwise.
TEST_F(ResourcesTest, FailedLoadsNameTheNativeFileOnStandardError)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Images"));
    const std::string folder = vlos::ToEnginePath(dir.Path()) + "\\";
    // The memory file system holds only Broken's file, under its lowercased engine path, so Broken
    // fails as unreadable and the others as missing.
    files.files[vlx::VLResources::ToLower(folder + "Images\\broken.tga")] = "";
    producer.fail = true;
    struct Case {
        std::string name;
        std::string err;
    } cases[] = {
        {"Images\\MissingPicture.TGA",
         "Unable to load " + dir.Path() + "/Images/MissingPicture.TGA : the file is missing\n"},
        {"IMAGES\\Hero.tga", "Unable to load " + dir.Path() + "/Images/Hero.tga : the file is missing\n"},
        {"Images\\Broken.tga",
         "Unable to load " + dir.Path() + "/Images/Broken.tga : There was an error reading resource\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Get(folder + c.name), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        // The log keeps the lowercased engine path, here starting with drive c:.
        EXPECT_EQ(log.lines.back().text.rfind("Unable to load c:\\", 0), 0u) << log.lines.back().text;
    }
    // A file gone when the cache loads it again is named as its first user wrote it.
    producer.fail = false;
    TestResource* kept = Get(folder + "Images\\Kept.TGA");
    ASSERT_NE(kept, nullptr);
    // Freeing unloads Kept, so UseResource must load it again, and that load is made to fail.
    resources.FreeResourcesOfType(0);
    producer.fail = true;
    testing::internal::CaptureStderr();
    resources.UseResource(kept);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to load " + dir.Path() + "/Images/Kept.TGA : the file is missing\n");
    kept->Release();
}

TEST_F(ResourcesTest, ReadersByPathComeBeforeReadersByExtension)
{
    class PathReader : public vlx::IVLPathReader {
    public:
        int QueryInterface(const vlx::u64*, void** out) override
        {
            *out = nullptr;
            return 2;
        }
        int Open(const std::string&, vlx::VLReaderHandle*) override { return 1; }
        int Close(vlx::VLReaderHandle) override { return 0; }
        int Read(vlx::VLReaderHandle, void*, u32) override { return 1; }
        bool AcceptsExtension(const std::string&) override { return true; }
        bool AcceptsPath(const std::string& path) override { return path.find("pack\\") == 0; }
    } pathReader;

    // The three built-in image readers cover tga, jpg and jpeg (one reader for both) and bmp.
    vlx::IVLResourceReader* tga = resources.FindReader("a.tga");
    ASSERT_NE(tga, nullptr);
    vlx::IVLResourceReader* jpeg = resources.FindReader("b.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(resources.FindReader("A.JPEG"), jpeg);
    EXPECT_NE(jpeg, tga);
    EXPECT_NE(resources.FindReader("b.bmp"), nullptr);
    // The extension is the text after the last '.', even in a folder's name.
    EXPECT_EQ(resources.FindReader("old.tga\\readme"), nullptr);
    EXPECT_EQ(resources.FindReader("x.tga.txt"), nullptr);

    // Path readers are asked before extension readers; this one claims only paths that begin with
    // "pack\\".
    resources.RegisterPathReader(&pathReader);
    EXPECT_EQ(resources.FindReader("pack\\a.tga"), &pathReader);
    EXPECT_EQ(resources.FindReader("a.tga"), tga);

    // A project load drops every reader but the three image readers.
    resources.Init(2);
    EXPECT_EQ(resources.FindReader("pack\\a.tga"), tga);
}

// A path asked for as two kinds of resource (an image named as a mesh, say):
// whichever kind came first keeps it, and the other request is refused rather
// than handed an object of the wrong kind.
TEST_F(ResourcesTest, APathLoadedAsOneKindIsRefusedAsAnother)
{
    TestProducer other;
    other.type = 2;
    for (bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "other kind first" : "this kind first");
        resources.Init(2);
        TestProducer& first = otherFirst ? other : producer;
        TestProducer& second = otherFirst ? producer : other;
        IVLResource* kept = nullptr;
        ASSERT_EQ(resources.GetResource("Shared.TGA", &first, nullptr, &kept), 0);
        ASSERT_NE(kept, nullptr);
        const std::size_t produced = second.paths.size();
        RecordingNotifier notifier;
        // Asking for a reload shows that the refusal comes first: the producer is not called,
        // paths do not grow and the notifier stays silent.
        second.needsReload = true;
        IVLResource* refused = reinterpret_cast<IVLResource*>(1);
        EXPECT_EQ(resources.GetResource("shared.tga", &second, &notifier, &refused), 1);
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(second.paths.size(), produced);
        EXPECT_EQ(notifier.calls, "");
        EXPECT_EQ(log.lines.back().text, "Unable to load shared.tga : It is already loaded as another kind of resource");
        EXPECT_EQ(log.lines.back().level, vlx::VL_LOG_ERROR);
        // Count 1 means the refused request took no reference.
        EXPECT_EQ(static_cast<TestResource*>(kept)->count, 1);
        // Its own kind still shares it.
        IVLResource* again = nullptr;
        EXPECT_EQ(resources.GetResource("SHARED.tga", &first, nullptr, &again), 0);
        EXPECT_EQ(again, kept);
        again->Release();
        kept->Release();
    }
}

TEST_F(ResourcesTest, UnmanagedProductsAreBuiltForEveryRequest)
{
    // With keepManaged false, every Get builds a new object that is never indexed and never enters
    // the managed table. After both releases, live is empty.
    producer.keepManaged = false;
    TestResource* first = Get("a.tga");
    TestResource* second = Get("a.tga");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(first->index, -1);
    EXPECT_EQ(resources.Managed().Count(), 0u);
    resources.UseResource(first);
    first->Release();
    second->Release();
    EXPECT_TRUE(producer.live.empty());
}

TEST_F(ResourcesTest, NewEntriesMayBeFreedUntilTheNextFrame)
{
    TestResource* texture = Get("a.tga");
    // A new entry starts at the top age, so FreeLeastRecentlyUsed(0) can free it at once. Calls
    // here return 0 when an entry was freed and 4 when none was.
    EXPECT_EQ(resources.Managed().At(texture->index).age, 0xFFFFFFFFu);
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 0);
    EXPECT_EQ(texture->unloads, 1);
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 4);

    TestResource* other = Get("b.tga");
    // One AgeResources brings the new entry to age 0, which FreeLeastRecentlyUsed(0) does not
    // free; after a second aging, argument 1 still frees nothing and argument 0 frees it.
    resources.AgeResources();
    EXPECT_EQ(resources.Managed().At(other->index).age, 0u);
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 4);
    resources.AgeResources();
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(1), 4);
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 0);
    EXPECT_EQ(other->unloads, 1);
}

TEST_F(ResourcesTest, FreedResourcesComeBackAtTheirNextUse)
{
    // storedLog enables the "Resources:" log lines checked below.
    properties.storedLog = true;
    resources.Init(2);
    TestResource* used = Get("used.tga");
    TestResource* idle = Get("idle.tga");
    producer.type = 1;
    // Still a tga path, but the producer now gives type 1, so freeing type 0 leaves this entry
    // alone.
    TestResource* sound = Get("s.wav.tga");
    resources.AgeResources();
    resources.AgeResources();
    // used is touched after both agings and survives; idle is not and is freed, its size set to 0.
    resources.UseResource(used);

    resources.FreeResourcesOfType(0);
    EXPECT_EQ(used->unloads, 0);
    EXPECT_EQ(idle->unloads, 1);
    EXPECT_EQ(sound->unloads, 0);
    EXPECT_EQ(resources.Managed().At(idle->index).size, 0u);
    EXPECT_TRUE(log.Has("Resources: freeing all resources of type 0"));
    EXPECT_TRUE(log.Has("Resources: freeing idle.tga"));

    // Freed entries are skipped until reloaded.
    resources.FreeResourcesOfType(0);
    EXPECT_EQ(idle->unloads, 1);

    // Using a freed entry reloads it into the same object (loads 2), resets its age to 0, restores
    // size 100 and moves it to the tail.
    resources.UseResource(idle);
    EXPECT_EQ(idle->loads, 2);
    EXPECT_TRUE(idle->loaded);
    EXPECT_TRUE(log.Has("Resources: reloading idle.tga"));
    EXPECT_EQ(resources.Managed().At(idle->index).age, 0u);
    EXPECT_EQ(resources.Managed().At(idle->index).size, 100u);
    EXPECT_EQ(resources.Managed().Tail(), idle->index);
    EXPECT_EQ(log.CountStarting("Resources: ("), 4u);
}

TEST_F(ResourcesTest, EqualAgesFreeTheUnmanagedCandidate)
{
    // The managed and unmanaged tables number separately, so both resources hold index 0.
    TestResource* managed = Get("a.tga");
    std::vector<TestResource*> onStack;
    TestResource unmanaged(0, false, &onStack);
    resources.AddUnmanagedResource(&unmanaged);
    EXPECT_EQ(unmanaged.index, 0);

    // At equal ages the unmanaged one is freed first; the managed one goes only on the next call.
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 0);
    EXPECT_EQ(unmanaged.unloads, 1);
    EXPECT_EQ(managed->unloads, 0);
    EXPECT_EQ(resources.FreeLeastRecentlyUsed(0), 0);
    EXPECT_EQ(managed->unloads, 1);

    // The first use restores it; the second finds it restored and does nothing.
    resources.UseResource(&unmanaged);
    EXPECT_EQ(unmanaged.restores, 1);
    resources.UseResource(&unmanaged);
    EXPECT_EQ(unmanaged.restores, 1);
    resources.ReleaseResource(&unmanaged);
    EXPECT_EQ(resources.Unmanaged().Count(), 0u);
}

TEST_F(ResourcesTest, UnloadingByTypeMarksEverythingForRestoring)
{
    TestResource* texture = Get("a.tga");
    resources.UseResource(texture);
    std::vector<TestResource*> onStack;
    TestResource runtime(0, false, &onStack);
    resources.AddUnmanagedResource(&runtime);
    // Unloads every resource of the type, managed and unmanaged alike. Later uses reload the
    // texture through the producer and restore the runtime one.
    resources.UnloadResourcesOfType(0);
    EXPECT_EQ(texture->unloads, 1);
    EXPECT_EQ(runtime.unloads, 1);
    // Age is not looked at: even a resource used this frame is unloaded.
    resources.UseResource(texture);
    resources.UseResource(&runtime);
    EXPECT_EQ(texture->loads, 2);
    EXPECT_EQ(runtime.restores, 1);
    resources.ReleaseResource(&runtime);
}

// A reload the producer asks for goes into the cached object without
// unloading it first: when the file no longer reads, every user keeps the
// resource as it was and the caller takes it too, told of the failure.
TEST_F(ResourcesTest, AFailedReloadOnRequestLeavesTheCachedResourceAsItWas)
{
    TestResource* first = Get("a.tga");
    producer.needsReload = true;
    producer.fail = true;
    int result = 1;
    // The failed reload still hands back the cached object with result 0, one more reference, and
    // no unload.
    EXPECT_EQ(Get("a.tga", nullptr, &result), first);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(first->count, 2);
    EXPECT_EQ(first->unloads, 0);
    EXPECT_TRUE(first->loaded);
    EXPECT_TRUE(log.Has("Unable to load a.tga : There was an error reading resource"));

    producer.fail = false;
    EXPECT_EQ(Get("a.tga", nullptr, &result), first);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(first->count, 3);
    // The successful reload goes into the same object: loads 2, still no unload.
    EXPECT_EQ(first->loads, 2);
    EXPECT_EQ(first->unloads, 0);
    first->Release();
    first->Release();
}

TEST_F(ResourcesTest, ReleaseRemovesTheEntryAndItsSlotIsReused)
{
    properties.storedLog = true;
    resources.Init(2);
    TestResource* a = Get("a.tga");
    TestResource* b = Get("b.tga");
    b->Release();
    EXPECT_TRUE(log.Has("Resources: releasing b.tga"));
    EXPECT_EQ(resources.FindResource("b.tga"), nullptr);
    EXPECT_EQ(resources.Managed().Count(), 1u);
    TestResource* c = Get("c.tga");
    // Releasing b freed slot 1, which c reuses; c also becomes the tail.
    EXPECT_EQ(c->index, 1);
    EXPECT_EQ(resources.Managed().Tail(), 1);
    a->Release();
    c->Release();
    EXPECT_EQ(resources.Managed().Count(), 0u);
}

TEST_F(ResourcesTest, StaleIndicesAfterAProjectLoadTouchNothing)
{
    TestResource* old = Get("old.tga");
    resources.Init(2);
    TestResource* fresh = Get("fresh.tga");
    // Init(2) starts a new table, so fresh takes the index old still holds.
    ASSERT_EQ(fresh->index, old->index);
    resources.FreeLeastRecentlyUsed(0);
    ASSERT_EQ(fresh->unloads, 1);

    // Neither using nor releasing old may touch fresh, which shares its number: fresh keeps one
    // load and stays findable.
    resources.UseResource(old);
    EXPECT_EQ(fresh->loads, 1);
    old->Release();
    EXPECT_EQ(resources.FindResource("fresh.tga"), fresh);
    fresh->Release();
}

TEST_F(ResourcesTest, WalksSurviveEntriesRemovedOnTheWay)
{
    TestResource* a = Get("a.tga");
    TestResource* b = Get("b.tga");
    TestResource* c = Get("c.tga");
    // Unloading a drops the last reference to b, the entry the walk goes to next.
    a->onUnload = [b] { b->Release(); };
    // Two agings make all three freeable. The walk frees a, whose unload drops b, and still goes
    // on to c; a and c stay counted.
    resources.AgeResources();
    resources.AgeResources();
    resources.FreeResourcesOfType(0);
    EXPECT_EQ(a->unloads, 1);
    EXPECT_EQ(c->unloads, 1);
    EXPECT_EQ(resources.Managed().Count(), 2u);
    a->onUnload = nullptr;
    a->Release();
    c->Release();
}

TEST_F(ResourcesTest, ImagesLoadThroughTheirReader)
{
    const TestImage image = PatternImage(5, 3, false);
    files.files["resources\\tex\\ship.bmp"] = MakeBmp(image, {});
    producer.readImage = true;
    TestResource* ship = Get("ship.BMP");
    ASSERT_NE(ship, nullptr);
    std::vector<u32> expected = image.pixels;
    // The expected pixels carry a full alpha byte, as the bmp reader yields for this image.
    for (u32& pixel : expected) pixel |= 0xFF000000;
    EXPECT_EQ(ship->pixels, expected);
    ship->Release();
}

TEST_F(ResourcesTest, AnswersOnlyTheManagerInterface)
{
    // Only IVLResourceManager is answered; any other id gives 2 and a null out.
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLResourceManager>(&resources), &resources);
    void* out = reinterpret_cast<void*>(1);
    const vlx::u64 other = vlx::VLID_IVLImageUtils;
    EXPECT_EQ(resources.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

// The element carries prev and next fields, starting at -1, alongside the value the tests read
// back.
struct Slot {
    int value = 0;
    s32 prev = -1;
    s32 next = -1;
};

TEST(SlotTableTest, FreeSlotsAreReusedFromTheHeadOfTheFreeList)
{
    vlx::VLSlotTable<Slot> table;
    for (int i = 0; i < 4; ++i) table.Add({i});
    table.Remove(2);
    table.Remove(0);
    // Removed slots come back in removal order, 2 then 0, before a new slot 4. The walk lists
    // re-added entries after the ones kept in place: 1, 3, 10, 11, 12.
    EXPECT_EQ(table.Add({10}), 2);
    EXPECT_EQ(table.Add({11}), 0);
    EXPECT_EQ(table.Add({12}), 4);
    std::vector<int> order;
    table.Walk([&](s32 index) {
        order.push_back(table.At(index).value);
        return false;
    });
    EXPECT_EQ(order, (std::vector<int>{1, 3, 10, 11, 12}));
}

TEST(SlotTableTest, RemovingDuringAWalkKeepsTheWalkOnTrack)
{
    vlx::VLSlotTable<Slot> table;
    for (int i = 0; i < 5; ++i) table.Add({i});
    std::vector<int> visited;
    table.Walk([&](s32 index) {
        visited.push_back(table.At(index).value);
        if (index == 1) {
            // Removing the current and the next entry sends the walk on to 3. Moving 4, already
            // last, to the tail neither skips it nor visits it twice.
            table.Remove(1); // the current entry
            table.Remove(2); // the next one
        }
        if (index == 3) table.MoveToTail(4);
        return false;
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(table.Count(), 3u);
}

} // namespace
