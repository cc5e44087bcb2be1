#include "OsPath.h"

#include <sys/stat.h>
#include <dirent.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "OsProcess.h"
#include "OsText.h"

namespace vlos {

namespace {

// Where the paths of drives that do not exist lead: below /dev/null, which is
// no directory, so nothing there can be opened, created, listed or entered.
const char kNoSuchDrive[] = "/dev/null/";
// Listings kept at most; beyond that the cache starts afresh.
constexpr std::size_t kMaxListings = 512;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(const std::string& text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), FoldAscii);
    return out;
}

// An engine path taken apart.
struct EnginePath {
    bool foreign = false;  // another drive, or a network name (\\server\share)
    bool rooted = false;   // from the root of C: rather than the current directory
    bool trailingSeparator = false;
    std::vector<std::string> components; // Windows-1252, "." and ".." still in
};

EnginePath Parse(const std::string& path)
{
    EnginePath out;
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        const char drive = FoldAscii(path[0]);
        out.foreign = drive != 'c';
        rest = path.substr(2);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        out.foreign = true;
    }
    out.rooted = !rest.empty() && IsSeparator(rest[0]);
    out.trailingSeparator = !rest.empty() && IsSeparator(rest.back());
    std::string component;
    for (char c : rest) {
        if (!IsSeparator(c)) {
            component += c;
        } else if (!component.empty()) {
            out.components.push_back(component);
            component.clear();
        }
    }
    if (!component.empty()) out.components.push_back(component);
    return out;
}

// The native path of the first count components.
std::string Join(const std::vector<std::string>& components, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "/" + components[i];
    return out.empty() ? "/" : out;
}

std::string Join(const std::vector<std::string>& components) { return Join(components, components.size()); }

std::string ChildPath(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

std::vector<std::string> SplitNative(const std::string& path)
{
    std::vector<std::string> out;
    std::string component;
    for (char c : path) {
        if (c != '/') {
            component += c;
        } else if (!component.empty()) {
            out.push_back(component);
            component.clear();
        }
    }
    if (!component.empty()) out.push_back(component);
    return out;
}

bool EntryExists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A directory's names, for the case-blind lookups. A listing is reused while
// the directory's identity, times and size are unchanged, so changes made by
// other programs are seen too; changes made through the engine also drop it
// at once (InvalidatePathCache), even within one tick of the file times.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    struct timespec changed {};
    off_t size = 0;
    std::map<std::string, std::string> byFoldedName; // the first name in sorted order
};

std::mutex g_cacheLock;
std::map<std::string, Listing> g_listings;

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsCurrent(const Listing& listing, const struct stat& st)
{
    return listing.device == st.st_dev && listing.inode == st.st_ino && SameTime(listing.modified, st.st_mtim) &&
           SameTime(listing.changed, st.st_ctim) && listing.size == st.st_size;
}

bool ReadListing(const std::string& directory, const struct stat& st, Listing* out)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->modified = st.st_mtim;
    out->changed = st.st_ctim;
    out->size = st.st_size;
    out->byFoldedName.clear();
    for (const std::string& name : names) out->byFoldedName.emplace(Folded(name), name);
    return true;
}

// The entry of directory whose name equals name without regard to ASCII
// case; empty when there is none.
std::string FindCaseBlind(const std::string& directory, const std::string& name)
{
    struct stat st {};
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_listings.find(directory);
    if (it == g_listings.end() || !IsCurrent(it->second, st)) {
        Listing listing;
        if (!ReadListing(directory, st, &listing)) return std::string();
        if (it == g_listings.end() && g_listings.size() >= kMaxListings) g_listings.clear();
        it = g_listings.insert_or_assign(directory, std::move(listing)).first;
    }
    const auto found = it->second.byFoldedName.find(Folded(name));
    return found == it->second.byFoldedName.end() ? std::string() : found->second;
}

std::string ForeignPath(const std::string& enginePath)
{
    std::string out = kNoSuchDrive;
    for (char c : AnsiToUtf8(enginePath)) out += IsSeparator(c) ? '/' : c;
    return out;
}

// The number of leading components of path that exist, at least `known`
// (taken to exist). Existence only shrinks as components are added, so a
// search over the lengths costs a few lookups, however deep the path: a
// lookup per component would take time in the square of the depth.
std::size_t ExistingLength(const std::vector<std::string>& path, std::size_t known)
{
    if (EntryExists(Join(path))) return path.size();
    // A name to create mostly lies in a folder that exists.
    if (path.size() - 1 <= known || EntryExists(Join(path, path.size() - 1))) return std::max(path.size() - 1, known);
    std::size_t low = known;
    std::size_t high = path.size() - 2;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (EntryExists(Join(path, middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::string Resolve(const std::string& enginePath)
{
    // The empty path names nothing: taken as the current directory, a
    // removal or a change of directory would reach that directory. Nor does
    // a path holding a zero byte, which the system would read only up to it.
    if (enginePath.empty() || enginePath.find('\0') != std::string::npos) return kNoSuchDrive;
    const EnginePath parsed = Parse(enginePath);
    if (parsed.foreign) return ForeignPath(enginePath);
    std::vector<std::string> exact;
    if (!parsed.rooted) {
        const std::string current = GetCurrentDirectoryNative();
        // Without a current directory a relative path names nothing.
        if (current.empty() || current[0] != '/') return ForeignPath(enginePath);
        exact = SplitNative(current);
    }
    // The components of the current directory that no ".." climbs above are
    // taken as they are; the others are looked up.
    std::size_t trusted = exact.size();
    for (const std::string& c : parsed.components) {
        if (c == ".") continue;
        if (c == "..") {
            if (!exact.empty()) exact.pop_back();
            trusted = std::min(trusted, exact.size());
        } else {
            exact.push_back(AnsiToUtf8(c));
        }
    }
    // The exact spelling first: as far as it exists, every component matched
    // exactly and no listing is needed.
    const std::size_t existing = ExistingLength(exact, trusted);
    std::vector<std::string> resolved(exact.begin(), exact.begin() + static_cast<std::ptrdiff_t>(existing));
    std::string directory = Join(resolved);
    bool found = true;
    for (std::size_t i = existing; i < exact.size(); ++i) {
        const std::string& name = exact[i];
        if (found) {
            const std::string actual =
                i > existing && EntryExists(ChildPath(directory, name)) ? name : FindCaseBlind(directory, name);
            found = !actual.empty();
            if (found) {
                resolved.push_back(actual);
                directory = ChildPath(directory, actual);
                continue;
            }
        }
        resolved.push_back(name);
    }
    std::string out = Join(resolved);
    if (parsed.trailingSeparator && out != "/") out += '/';
    return out;
}

} // namespace

std::string ResolvePath(const std::string& enginePath)
{
    try {
        return Resolve(enginePath);
    } catch (...) {
        return kNoSuchDrive;
    }
}

std::string ToEnginePath(const std::string& nativePath)
{
    try {
        const bool absolute = !nativePath.empty() && nativePath[0] == '/';
        std::string out = absolute ? "C:\\" : "";
        const std::vector<std::string> components = SplitNative(nativePath);
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (i > 0) out += '\\';
            out += Utf8ToAnsi(components[i]);
        }
        if (!components.empty() && nativePath.back() == '/') out += '\\';
        return out;
    } catch (...) {
        return std::string();
    }
}

bool IsForeignDrive(const std::string& enginePath)
{
    try {
        return Parse(enginePath).foreign;
    } catch (...) {
        return true;
    }
}

void InvalidatePathCache(const std::string& nativeDirectory)
{
    try {
        std::string directory = nativeDirectory;
        while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
        if (directory.empty()) return;
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (directory == "/") {
            g_listings.clear();
            return;
        }
        g_listings.erase(directory);
        // The names below the directory sort between "dir/" and "dir0".
        g_listings.erase(g_listings.lower_bound(directory + '/'), g_listings.lower_bound(directory + '0'));
    } catch (...) {
        // Nothing cached outlives a change for long: listings are checked
        // against their directory's times before every use.
    }
}

} // namespace vlos
