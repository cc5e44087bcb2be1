/*
 * Reads and writes vlx project files in two forms: a binary stream of size-prefixed chunks and,
 * for the ".xvlx" extension, an XML tree held by TinyXML. A read loads the whole file into memory,
 * checks its header and records the file in files_, where entry 0 is the main file; it then walks
 * chunks or elements, and each chunk's reads stop at its declared size. A save goes to the
 * target's ".tmp" file, with binary bytes gathered in pending_ and chunk sizes patched afterwards.
 * Close replaces the target only after the temporary file is flushed, measured and renamed, while
 * AbortSave discards it. Position and handles live in state_, which PushState and PopState save
 * and restore; Init's stages 0, 1 and 2 clear that state, build the file list and take the file
 * interface anew.
 */
#include "VLSerialize.h"

#include <tinyxml.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "core/HostCore.h"
#include "VLFileManagerLibrary.h"
#include "VLByteOrderMark.h"
#include "VLReadWholeFile.h"
#include "VLUnitFileLink.h"
#include "vlx/VLXmlLimits.h"
#include "platform/os/OsFileRename.h"
#include "platform/os/OsPath.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLOwnership.h"
#include "vlx/VLXHeader.h"

namespace vlx {

namespace {

// Stands in for an element name that AddElement cleans down to nothing; GetElementName gives such
// an element back as an empty name.
const char kVoidName[] = "_vOiD_";
const char kXmlHeaderName[] = "XVLXHeader";
// Written as the XML header's Version; CheckXmlHeader refuses a file whose Version reads as
// larger.
const s32 kXmlVersion = 65543; // 0x00010007
// "C:\p\a.vlx" is saved first as "C:\p\a.vlx.tmp", which CommitTempFile then renames over the
// target.
const char kTempSuffix[] = ".tmp";
// The log's "LUA " level, which the read-only refusal has always used.
const int kLogReadOnly = 4;
// How much of a binary file being written is held in memory before it goes to
// the file: large enough that nearly every chunk's size is patched in memory,
// small enough to be kept from one save to the next (fresh pages are dear).
const std::size_t kPendingLimit = 256u << 10;

// XML elements and the document are TinyXML nodes behind the opaque type.
TiXmlNode* NodeOf(VLXmlElement* element) { return reinterpret_cast<TiXmlNode*>(element); }

// Null for a null handle and for a node that is not an element, such as the document itself, so
// the attribute readers then fall back to their defaults.
TiXmlElement* ElementOf(VLXmlElement* element)
{
    TiXmlNode* node = NodeOf(element);
    return node ? node->ToElement() : nullptr;
}

VLXmlElement* Wrap(TiXmlNode* node) { return reinterpret_cast<VLXmlElement*>(node); }

// Only a to z change; every other byte, including those above 127, compares as it stands.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Any second character ':' counts, so "C:\x" and "C:x" both keep their drive and are taken as they
// stand.
bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// The text after the last '.', empty without one.
std::string ExtensionOf(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The comparison is case-sensitive: "a.xvlx" is XML, while "a.XVLX" and "a.xvlx.bak" are read as
// binary.
bool IsXmlPath(const std::string& path)
{
    return path.rfind('.') != std::string::npos && ExtensionOf(path) == "xvlx";
}

// Sixteen upper-case digits, zero-padded: 255 gives "00000000000000FF"; the buffer holds those and
// the terminator.
std::string HexId(u64 id)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

// Ids are written with 0-9 and A-F; A-Z count 10 and up, any other character
// its distance from '0', so lower-case letters are not read as digits.
u64 IdFromText(const char* text)
{
    u64 value = 0;
    for (const char* c = text; *c; ++c) {
        const int d = (*c >= 'A' && *c <= 'Z') ? *c - 'A' + 10 : *c - '0';
        // "1F" gives 1 * 16 + 15 = 31, while "1f" gives 1 * 16 + 54 = 70. A character below '0'
        // makes d negative, and the cast through s64 wraps it into the unsigned value; beyond
        // sixteen digits the multiplication wraps too, so only the last sixteen count.
        value = value * 16 + static_cast<u64>(static_cast<s64>(d));
    }
    return value;
}

// As the C function atoi reads: blanks, a sign, digits; out of range clamps.
s32 IntFromText(const char* text)
{
    const char* c = text;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    bool negative = false;
    // Only one sign is taken: "--5" and "+-5" stop at the second sign and give 0.
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    s64 value = 0;
    for (; IsDigit(*c); ++c) {
        value = value * 10 + (*c - '0');
        // Holding the magnitude at 2^31 keeps the sum from overflowing and still lets
        // "-2147483648" come out exactly; "99999999999" ends as 2147483647 and "-99999999999" as
        // -2147483648.
        if (value > 0x80000000ll) value = 0x80000000ll;
    }
    if (negative) return static_cast<s32>(-value);
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(value);
}

// Element names that begin with a digit do not parse back as XML, so such a
// name is stored behind one '_'; this gives the name as the writer meant it.
std::string WrittenName(const TiXmlElement* element)
{
    const std::string stored = element->Value();
    // "_5x" gives "5x", undoing AddElement's prefix; "_x" and a lone "_" stay as stored.
    if (stored.size() >= 2 && stored[0] == '_' && IsDigit(stored[1])) return stored.substr(1);
    return stored;
}

int AttributeCount(const TiXmlElement* element)
{
    int count = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++count;
    return count;
}

std::string ChunkIdText(u32 id)
{
    char text[9];
    // Lower-case hex without padding, e.g. 0x1A2B gives "1a2b"; eight digits and the terminator
    // fit any u32.
    std::snprintf(text, sizeof text, "%x", id);
    return text;
}

// An id from a long binary header is accepted only when PassesOwnershipCheck accepts it;
// CheckBinaryHeader refuses the file otherwise.
bool IsFileKindId(u64 id) { return PassesOwnershipCheck(id); }

} // namespace

// Orders names without regard to ASCII case, comparing upper-cased bytes as unsigned; on a common
// prefix the shorter name comes first, so "abc" and "ABC" are equivalent and both sort before
// "abcd".
bool VLSerialize::CaseBlindLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char ca = AsciiUpper(a[i]);
        const char cb = AsciiUpper(b[i]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    return a.size() < b.size();
}

VLSerialize::VLSerialize() = default;

// An unfinished binary save has its handle closed here without a commit, so the target keeps its
// old content; the ".tmp" file stays until RemoveStaleTempFile meets it on the next open or save
// of that target.
VLSerialize::~VLSerialize()
{
    if (state_.writeHandle && file_) file_->Close(state_.writeHandle);
}

std::string VLSerialize::FileKindText() { return HexId(kOwnershipValue); }

std::string VLSerialize::TempPathFor(const std::string& target) { return target + kTempSuffix; }

// Only IVLSerialize is answered; for any other id *out is cleared and VL_NOINTERFACE returned.
int VLSerialize::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSerialize>(id, out, static_cast<IVLSerialize*>(this))) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLSerialize::Init(int stage)
{
    // Stage 0 forgets any read or save in progress and the file interface; stage 1 builds the file
    // list with only the main entry and offers the script library; stage 2 restarts at the main
    // entry, forgets the times HasFileChanged recorded and takes the file interface again.
    switch (stage) {
    case 0:
        state_ = ReadingState();
        stateStack_.clear();
        writeDocument_.reset();
        file_ = nullptr;
        break;
    case 1:
        ResetFileList();
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLFileManager", this);
        break;
    case 2:
        state_.currentFileIndex = 0;
        // With the times forgotten, the first HasFileChanged for each path afterwards reports a
        // change.
        fileTimes_.clear();
        // Taken anew after the modules loaded, so that vlx files inside packs are found.
        if (IVLFile* file = HostQuery<IVLFile>()) file_ = file;
        break;
    default:
        break;
    }
    return 0;
}

int VLSerialize::Release(int stage)
{
    // Leaves a single main entry for the current directory, as stage 1 built it.
    if (stage == 2) ResetFileList();
    return 0;
}

int VLSerialize::GetFunctions(const LuaFunctionDef** out)
{
    *out = VLFileManagerLibrary::Functions();
    return 0;
}

int VLSerialize::GetConstants(const SLuaClassConstant** out)
{
    *out = VLFileManagerLibrary::Constants();
    return 0;
}

IVLFile* VLSerialize::File()
{
    // Taken from the host on first need and kept; it can still be null when the host has no file
    // interface, and Init stage 2 replaces the kept one.
    if (!file_) file_ = HostQuery<IVLFile>();
    return file_;
}

void VLSerialize::Log(const std::string& text, int level)
{
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(text.c_str(), level, 0);
}

void VLSerialize::ReportDamage(const std::string& what)
{
    // Only the first damage of a file is logged; OpenXml and OpenBinary clear the flag for each
    // file they open.
    if (corruptReported_) return;
    corruptReported_ = true;
    Log("Damaged vlx file " + state_.currentPath + ": " + what, VL_LOG_ERROR);
}

bool VLSerialize::FirstReport(const std::string& path, const std::string& key)
{
    // The newline joins path and key so the same key counts separately in each file. The set is
    // emptied when Open begins a main file (index 0); once it holds kMaxUnknownNames entries every
    // new key returns false, and the first of them logs the cap once.
    const std::string entry = path + '\n' + key;
    if (unknownNamesReported_.count(entry) != 0) return false;
    if (unknownNamesReported_.size() < kMaxUnknownNames) return unknownNamesReported_.insert(entry).second;
    // A file of endless made-up names does not flood the log, but the reader
    // learns that the reports stop here.
    if (!slipCapReported_) {
        slipCapReported_ = true;
        const std::string what = "Further slips of this load are not reported (" + std::to_string(kMaxUnknownNames) +
                                 " were)";
        Log(what + " (" + path + ")", VL_LOG_WARN);
        std::fprintf(stderr, "%s (%s)\n", what.c_str(), vlos::ResolvePath(path).c_str());
        std::fflush(stderr);
    }
    return false;
}

void VLSerialize::EchoSlip(const std::string& what, const std::string& path, const std::string& place)
{
    // The path goes through vlos::ResolvePath before it is printed to stderr, unlike the one
    // written to the log.
    std::fprintf(stderr, "%s (%s, %s)\n", what.c_str(), vlos::ResolvePath(path).c_str(), place.c_str());
    std::fflush(stderr);
}

void VLSerialize::ReportSlip(VLXmlElement* element, const std::string& key, const std::string& what)
{
    // Log and stderr both carry the slip only the first time its key is met in the current file;
    // place is the element's line in the parsed text.
    if (!FirstReport(state_.currentPath, key)) return;
    const std::string place = "line " + std::to_string(LineOf(element));
    Log(what + " (" + state_.currentPath + ", " + place + ")", VL_LOG_WARN);
    EchoSlip(what, state_.currentPath, place);
}

void VLSerialize::ReportSlipAt(const std::string& path, const std::string& place, const std::string& key,
                               const std::string& what)
{
    // Unlike ReportSlip, the log gets every call, as an error; only the stderr echo is limited to
    // the first time per path and key.
    Log(what + " (" + path + ", " + place + ")", VL_LOG_ERROR);
    EchoSlipAt(path, place, key, what);
}

void VLSerialize::EchoSlipAt(const std::string& path, const std::string& place, const std::string& key,
                             const std::string& what)
{
    if (FirstReport(path, key)) EchoSlip(what, path, place);
}

// 0 for a null element; otherwise the row TinyXML recorded for the node.
int VLSerialize::LineOf(VLXmlElement* element) const { return element ? NodeOf(element)->Row() : 0; }

std::string VLSerialize::ElementName(VLXmlElement* element)
{
    std::string name;
    GetElementName(&name, element);
    return name;
}

// ---------------------------------------------------------------- paths

int VLSerialize::DirectoryIndexOf(int unitIndex)
{
    // Picks the file list entry whose directory a unit's paths are relative to: -1, a missing unit
    // link or an index outside the list all give 0, the main entry.
    int index = 0;
    if (unitIndex != -1 && unitLink_) index = unitLink_->GetUnitVlxIndex(unitIndex);
    return (index < 0 || index >= GetVLXCount()) ? 0 : index;
}

int VLSerialize::GetAbsolutePath(int unitIndex, const std::string& path, std::string* out)
{
    const int index = DirectoryIndexOf(unitIndex);
    const std::string directory = files_.empty() ? std::string() : files_[index].directory;
    // A drive path is kept as it is; a path starting with '\' takes the directory's drive, so
    // "\x\a.vlx" under "C:\proj\" becomes "C:\x\a.vlx"; anything else is joined to the directory
    // and cleaned, so "a\..\b.vlx" becomes "C:\proj\b.vlx". Only this last case goes through
    // NormalisePath.
    if (HasDrive(path)) {
        *out = path;
    } else if (!path.empty() && path[0] == '\\') {
        *out = directory.substr(0, 2) + path;
    } else {
        std::string result = directory + path;
        NormalisePath(&result);
        *out = result;
    }
    return 0;
}

int VLSerialize::GetRelativePath(int unitIndex, const std::string& path, std::string* out)
{
    const int index = DirectoryIndexOf(unitIndex);
    const std::string directory = files_.empty() ? std::string() : files_[index].directory;
    // A relative path is first joined to the directory, so both sides of the comparison below are
    // absolute.
    std::string p = HasDrive(path) ? path : directory + path;
    NormalisePath(&p);
    if (p.empty()) {
        *out = p;
        return 0;
    }
    std::size_t matched = 0;
    long lastSlash = -1;
    // Matching ignores case, and lastSlash remembers the last backslash inside the common prefix,
    // so the result breaks only at whole directory names.
    while (matched < p.size() && matched < directory.size() &&
           AsciiUpper(p[matched]) == AsciiUpper(directory[matched])) {
        if (p[matched] == '\\') lastSlash = static_cast<long>(matched);
        ++matched;
    }
    // With directory "C:\proj\sub\": "C:\proj\sub\x.vlx" matches the whole directory and gives
    // "x.vlx"; "C:\proj\other\a.vlx" parts at index 8, after the backslash at 7, so the one
    // backslash in "sub\" gives "..\" and the result is "..\other\a.vlx"; "D:\a.vlx" matches
    // nothing and stays absolute.
    if (matched == 0) {
        *out = p;
    } else if (matched == directory.size()) {
        *out = p.substr(matched);
    } else {
        std::string result;
        for (std::size_t i = static_cast<std::size_t>(lastSlash + 1); i < directory.size(); ++i) {
            if (directory[i] == '\\') result += "..\\";
        }
        *out = result + p.substr(static_cast<std::size_t>(lastSlash + 1));
    }
    return 0;
}

namespace {

// Appends c to a path being cleaned, where "\.\" becomes "\" as it forms;
// slashes holds the positions of the cleaned path's backslashes.
void PushCleaned(std::string* cleaned, std::vector<std::size_t>* slashes, char c)
{
    // Pushing "a\.\" leaves "a\" at the second backslash, with only the first backslash recorded;
    // a leading ".\" stays, since the collapse needs a backslash before the dot.
    cleaned->push_back(c);
    if (c != '\\') return;
    const std::size_t n = cleaned->size();
    // What is left is the first backslash, already counted.
    if (n >= 3 && (*cleaned)[n - 2] == '.' && (*cleaned)[n - 3] == '\\') {
        cleaned->resize(n - 2);
        return;
    }
    slashes->push_back(n - 1);
}

} // namespace

// The clean-up of a path: the first ".." takes away the directory before it
// (from the backslash before that directory's own), and "\.\" becomes "\";
// a ".." with no directory before it ends the cuts, as does the last one; "/"
// becomes "\" at the end. Cut by cut, each pass over the whole path would take
// time with the square of its length, so the path is cleaned in one walk that
// keeps the cleaned part behind it.
int VLSerialize::NormalisePath(std::string* path)
{
    std::string& s = *path;
    // The first cut is taken on the path as given, before any "\.\" goes.
    const std::size_t first = s.find("..");
    // A ".." at the very start, or with no backslash before it, leaves the path uncut here.
    const std::size_t last = first == std::string::npos || first == 0 ? std::string::npos : s.rfind('\\', first - 1);
    const std::size_t beforeLast = last == std::string::npos || last == 0 ? std::string::npos : s.rfind('\\', last - 1);
    // Take "C:\a\b\c\..\..\d": the first ".." sits at 9, its backslash at 8 and the one before
    // that directory at 6; a later ".." exists, so cutting stays on, and the erase removes "\c\.."
    // to leave "C:\a\b\..\d".
    bool cutting = beforeLast != std::string::npos && s.find("..", first + 2) != std::string::npos;
    if (beforeLast != std::string::npos) s.erase(beforeLast, first + 2 - beforeLast);
    // A cut can join a dot to a dot, but cuts never take a ".." after the one
    // they cut: only a later one in the path keeps them going.
    const std::size_t lastPair = s.rfind("..");
    std::string cleaned;
    std::vector<std::size_t> slashes;
    cleaned.reserve(s.size());
    // Continuing the example, lastPair is 7; when the walk pushes the second dot (i = 8) the kept
    // backslashes are at 2, 4 and 6, so the text goes back to the one at 4, giving "C:\a", and
    // cutting stops since no ".." starts after 8; the rest gives "C:\a\d".
    for (std::size_t i = 0; i < s.size(); ++i) {
        PushCleaned(&cleaned, &slashes, s[i]);
        const std::size_t n = cleaned.size();
        if (!cutting || n < 2 || cleaned[n - 1] != '.' || cleaned[n - 2] != '.') continue;
        // With fewer than two backslashes kept there is no directory to take away, and the cuts
        // end for the rest of the path.
        if (slashes.size() < 2) {
            cutting = false;
            continue;
        }
        // Cutting back to the second-last backslash removes the directory and the ".." together,
        // and both their backslashes leave the list.
        cleaned.resize(slashes[slashes.size() - 2]);
        slashes.resize(slashes.size() - 2);
        cutting = lastPair != std::string::npos && lastPair > i;
    }
    // Forward slashes become backslashes only after the cuts, so "C:\a/../b" is not cut and comes
    // out as "C:\a\..\b".
    for (char& c : cleaned) {
        if (c == '/') c = '\\';
    }
    s.swap(cleaned);
    return 0;
}

int VLSerialize::GetDirectoryOf(const std::string& path, std::string* out)
{
    // The directory keeps its trailing backslash: "C:\proj\a.vlx" gives "C:\proj\", and a name
    // without a backslash gives an empty directory part.
    const std::string::size_type slash = path.rfind('\\');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (HasDrive(path)) {
        *out = directory;
        return 0;
    }
    std::string current;
    if (IVLFile* file = File()) file->GetCurrentDirectory(&current);
    // Without a drive, the directory part goes after the file interface's current directory; a
    // rooted "\x\a.vlx" keeps only that directory's first two characters, e.g. "C:", giving
    // "C:\x\".
    if (!path.empty() && path[0] == '\\') {
        *out = current.substr(0, 2) + directory;
    } else {
        *out = current + directory;
    }
    return 0;
}

int VLSerialize::SplitList(const std::string& text, std::vector<std::string>* out)
{
    out->clear();
    // "a|b" gives two items, "a||b" three with an empty middle one, "a|" two with an empty last
    // one, and an empty text none.
    if (text.empty()) return 0;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type bar = text.find('|', start);
        if (bar == std::string::npos) {
            out->push_back(text.substr(start));
            return 0;
        }
        out->push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

int VLSerialize::ExtractFileTitle(std::string* out, const std::string& path)
{
    // The title is the name between the last backslash and the last dot after it: "C:\p\name.vlx"
    // gives "name", "C:\p.d\name" gives "name", and "a.b.c" gives "a.b".
    const std::string::size_type found = path.find_last_of(".\\");
    if (found == std::string::npos) {
        *out = path;
    } else if (path[found] == '\\') {
        *out = path.substr(found + 1);
    } else {
        const std::string::size_type slash = found == 0 ? std::string::npos : path.rfind('\\', found - 1);
        const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
        *out = path.substr(start, found - start);
    }
    return 0;
}

int VLSerialize::GetMainDirectory(std::string* out)
{
    *out = files_.empty() ? std::string() : files_[0].directory;
    return 0;
}

int VLSerialize::GetCurrentFile(std::string* out)
{
    // currentPath stays set after Close, so it is given only while a buffer, a document or a write
    // handle is open.
    const bool open = state_.data || state_.readDocument || state_.writeHandle || writeDocument_;
    *out = open ? state_.currentPath : std::string();
    return 0;
}

bool VLSerialize::HasFileChanged(const std::string& path)
{
    // The first ask for a path records its time and reports a change, as does any failure to read
    // the time; later asks report a change only when the time differs, and remember the new one.
    // Two asks on an untouched file give true, then false.
    VLFileTime time;
    IVLFile* file = File();
    if (!file || file->GetFileTime(path, &time) != 0) return true;
    auto found = fileTimes_.find(path);
    if (found == fileTimes_.end()) {
        fileTimes_.emplace(path, time);
        return true;
    }
    if (found->second == time) return false;
    found->second = time;
    return true;
}

// ---------------------------------------------------------------- the file list

int VLSerialize::ResetFileList()
{
    // Entry 0, the main file, starts with the current directory and no path.
    files_.clear();
    VLXFileEntry main;
    if (IVLFile* file = File()) file->GetCurrentDirectory(&main.directory);
    files_.push_back(main);
    return 0;
}

VLXFileEntry* VLSerialize::GetVLXEntry(int index)
{
    return (index < 0 || index >= GetVLXCount()) ? nullptr : &files_[index];
}

int VLSerialize::RemoveVLX(int index)
{
    // Entry 0 cannot be removed, so the main entry always stays.
    if (index <= 0 || index >= GetVLXCount()) return VL_FAILED;
    files_.erase(files_.begin() + index);
    return 0;
}

int VLSerialize::FindVLXIndex(const std::string& name)
{
    // A name without a dot is compared with each entry's title ("level2" matches
    // "C:\p\level2.vlx"); a name with a dot is made absolute against the main directory and
    // compared case-sensitively with whole paths. The first match wins, and -1 means none.
    const bool byTitle = name.find('.') == std::string::npos;
    std::string wanted = name;
    if (!byTitle) GetAbsolutePath(-1, name, &wanted);
    for (int i = 0; i < GetVLXCount(); ++i) {
        std::string candidate = files_[i].path;
        if (byTitle) ExtractFileTitle(&candidate, files_[i].path);
        if (candidate == wanted) return i;
    }
    return -1;
}

int VLSerialize::GetVLXDirectory(const std::string** out, int unitIndex)
{
    static const std::string kNone;
    // Unlike DirectoryIndexOf, -1 here means the file being read or saved now rather than the main
    // file. The static empty string keeps the returned pointer valid when the list is empty.
    int index = unitIndex == -1 ? state_.currentFileIndex : DirectoryIndexOf(unitIndex);
    if (index < 0 || index >= GetVLXCount()) index = 0;
    *out = files_.empty() ? &kNone : &files_[index].directory;
    return 0;
}

void VLSerialize::RecordEntry(int index, VLXFileEntry entry)
{
    // Index 0 replaces the main entry; any other index appends, whatever its value, and the new
    // entry becomes the current file.
    if (index == 0 && !files_.empty()) {
        files_[0] = std::move(entry);
        state_.currentFileIndex = 0;
        return;
    }
    files_.push_back(std::move(entry));
    state_.currentFileIndex = GetVLXCount() - 1;
}

// ---------------------------------------------------------------- reading


int VLSerialize::Open(const std::string& path, int index)
{
    // Only a main file (index 0) decides XML or binary from its extension; a file added later is
    // read in the form last chosen, and slip reports start afresh only for a main file.
    if (index == 0) {
        state_.isXML = IsXmlPath(path);
        unknownNamesReported_.clear();
        slipCapReported_ = false;
    }
    std::string abs;
    GetAbsolutePath(-1, path, &abs);
    // A ".tmp" left beside this path by an interrupted save is removed before the read.
    RemoveStaleTempFile(abs);
    return state_.isXML ? OpenXml(abs, index) : OpenBinary(abs, index);
}

int VLSerialize::OpenXml(const std::string& abs, int index)
{
    std::vector<u8> bytes;
    if (ReadWholeFile(File(), abs, &bytes) != 0) return VL_FAILED;
    std::string text(bytes.begin(), bytes.end());
    SkipByteOrderMark(&text);
    // The limits are checked on the raw text before TinyXML parses it; a non-empty answer
    // describes what lies beyond them.
    const std::string beyond = VLXmlLimits::Check(text);
    if (!beyond.empty()) {
        Log("Unable to read " + abs + ": " + beyond, VL_LOG_ERROR);
        return VL_FAILED;
    }
    auto document = std::make_shared<TiXmlDocument>();
    // With the legacy encoding, TinyXML takes the bytes as they are rather than as UTF-8.
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (document->Error()) {
        Log("Damaged vlx file " + abs + ": " + document->ErrorDesc() + " at line " +
                std::to_string(document->ErrorRow()) + ", column " + std::to_string(document->ErrorCol()),
            VL_LOG_ERROR);
        return VL_FAILED;
    }

    VLXFileEntry entry;
    const std::string::size_type dot = abs.rfind('.');
    // The entry records the binary name beside the XML source: "C:\p\a.xvlx" gives path
    // "C:\p\a.vlx" and source "C:\p\a.xvlx".
    entry.path = dot == std::string::npos ? abs : abs.substr(0, dot + 1) + "vlx";
    entry.source = abs;
    GetDirectoryOf(abs, &entry.directory);
    RecordEntry(index, std::move(entry));
    // Any binary buffer and reader from an earlier read are dropped, so nothing of that read
    // remains with this document.
    state_.data.reset();
    state_.reader = VLByteReader();
    state_.readDocument = document;
    state_.readSize = static_cast<u32>(bytes.size());
    state_.currentPath = abs;
    state_.chunkCount = 0;
    corruptReported_ = false;
    return CheckXmlHeader(index);
}

int VLSerialize::CheckXmlHeader(int index)
{
    // The first element must carry an ID equal to FileKindText and a Version no larger than
    // kXmlVersion; the checks run in that order, and the first refusal is logged as damage.
    TiXmlElement* header = state_.readDocument->FirstChildElement();
    const char* id = header ? header->Attribute("ID") : nullptr;
    const char* version = header ? header->Attribute("Version") : nullptr;
    const char* refused = nullptr;
    if (!header)
        refused = "it holds no element";
    else if (!id || FileKindText() != id)
        refused = "its first element does not name this kind of file";
    else if (!version)
        refused = "its first element gives no version";
    else if (IntFromText(version) > kXmlVersion)
        refused = "it was written by a newer version";
    if (refused) {
        Log("Damaged vlx file " + state_.currentPath + ": " + refused, VL_LOG_ERROR);
        // On a refusal the parsed document and current element are dropped, so later element reads
        // start from nothing.
        state_.readDocument.reset();
        state_.currentElement = nullptr;
        return VL_FAILED;
    }
    state_.fileVersion = static_cast<u32>(IntFromText(version));
    TiXmlElement* next = header->NextSiblingElement();
    // An added file's properties and module list are never read, so its units
    // reader must find its own block first.
    while (index != 0 && next &&
           (std::string(next->Value()) == "Properties" || std::string(next->Value()) == "Modules")) {
        next = next->NextSiblingElement();
    }
    state_.currentElement = Wrap(next);
    return 0;
}

int VLSerialize::OpenBinary(const std::string& abs, int index)
{
    auto bytes = std::make_shared<std::vector<u8>>();
    const int result = ReadWholeFile(File(), abs, bytes.get());
    if (result != 0) return result;

    VLXFileEntry entry;
    entry.path = abs;
    entry.source = abs;
    u32 attributes = 0;
    // A file whose attributes cannot be read is recorded as writable.
    entry.readOnly = File()->GetFileAttributes(abs, &attributes) == 0 && (attributes & VL_FILE_READONLY);
    GetDirectoryOf(abs, &entry.directory);
    RecordEntry(index, std::move(entry));
    state_.data = bytes;
    state_.reader = VLByteReader(bytes->data(), bytes->size());
    state_.readSize = static_cast<u32>(bytes->size());
    state_.currentPath = abs;
    state_.chunkCount = 0;
    state_.chunkStart = 0;
    state_.chunkHeader = VLChunkHeader();
    corruptReported_ = false;
    return CheckBinaryHeader();
}

int VLSerialize::CheckBinaryHeader()
{
    VLXHeader header;
    int result = 0;
    // The short header must carry the magic and a version from kOldestVersion to kVersion; a
    // header with a long form must decode fully and carry an accepted file kind id. A wrong kind
    // gives VL_FAILED, any other refusal VL_E_NOTVLX, and either way the buffer is dropped.
    if (!header.DecodeShort(&state_.reader) || header.magic != VLXHeader::kMagic ||
        header.version < VLXHeader::kOldestVersion || header.version > VLXHeader::kVersion) {
        result = VL_E_NOTVLX;
    } else if (header.HasLongForm() && !header.DecodeLong(&state_.reader)) {
        result = VL_E_NOTVLX;
    } else if (header.HasLongForm() && !IsFileKindId(header.fileKindId)) {
        result = VL_FAILED;
    }
    if (result != 0) {
        state_.data.reset();
        state_.reader = VLByteReader();
        return result;
    }
    state_.fileVersion = header.version;
    return 0;
}

int VLSerialize::Read(void* buffer, u32 size)
{
    // While reading, bytes come from memory and stop at the current chunk's end. During a save the
    // same call reads back from the temporary file, after the pending bytes have gone to it so the
    // file holds them and its position is real; a short read gives VL_E_READ.
    if (IsReading()) {
        if (state_.reader.ReadBytes(buffer, size)) return 0;
        ReportDamage("data runs past the end of its chunk");
        return VL_E_READ;
    }
    if (!state_.writeHandle) return VL_E_SERIALIZE;
    if (size == 0) return 0;
    SyncWriteHandle();
    u32 count = 0;
    const int result = File()->Read(state_.writeHandle, buffer, size, &count);
    return (result == 0 && count != size) ? VL_E_READ : result;
}

u32 VLSerialize::GetReadRemaining()
{
    // While reading, this is the reader's remaining count; during a save, the bytes between the
    // file position and its size, or 0 when either cannot be read.
    if (IsReading()) return static_cast<u32>(state_.reader.Remaining());
    if (!state_.writeHandle) return 0;
    SyncWriteHandle();
    u32 position = 0;
    u32 size = 0;
    if (File()->Tell(state_.writeHandle, &position) != 0 || File()->GetSize(state_.writeHandle, &size) != 0) return 0;
    return position < size ? size - position : 0;
}

int VLSerialize::StreamTell(u32* position)
{
    if (IsReading()) {
        *position = static_cast<u32>(state_.reader.Position());
        return 0;
    }
    // During a save the position includes the bytes still waiting in pending_.
    return WritePosition(position);
}

int VLSerialize::StreamSeek(u32 position)
{
    if (IsReading()) return state_.reader.Seek(position) ? 0 : VL_E_READ;
    // The pending bytes go to the file first, since the seek is made on the file itself.
    SyncWriteHandle();
    return File()->Seek(state_.writeHandle, static_cast<s32>(position), 0);
}

bool VLSerialize::ValidChunk(const VLChunkHeader& header) const
{
    if (!IsReading()) return true;
    // A chunk must be at least its header and end within the data: with chunkStart 100, size 40
    // and 130 bytes of data, 140 > 130 is refused. The u64 sum keeps a huge size from wrapping
    // round.
    return header.size >= VLChunkHeader::kSize &&
           static_cast<u64>(state_.chunkStart) + header.size <= state_.data->size();
}

int VLSerialize::LeaveChunk(u32* position)
{
    if (!IsReading() && !state_.writeHandle) return VL_E_SERIALIZE;
    if (IsReading()) {
        // Lifting the chunk limit and any earlier failure lets the next header be read anywhere in
        // the file.
        state_.reader.ClearLimit();
        state_.reader.ClearFailure();
    }
    return StreamTell(position);
}

int VLSerialize::RefuseChunk(u32 position)
{
    ReportDamage("chunk " + ChunkIdText(state_.chunkHeader.id) + " has an impossible size");
    // The chunk is made to end at the file's end and the reader moved there, so the next NextChunk
    // finds the position it expects, raises no size complaint and gets VL_E_READ as for a file
    // that ends.
    state_.chunkHeader.size = static_cast<u32>(state_.data->size()) - position;
    state_.reader.Seek(state_.data->size());
    return VL_E_CHUNK;
}

// Between chunks the whole file may be read; a chunk's own reads stop at its end.
int VLSerialize::NextChunk(bool quiet, int unitIndex)
{
    u32 position = 0;
    int result = LeaveChunk(&position);
    if (result != 0) return result;
    // From the second chunk on, the previous chunk's declared end is checked: with chunkStart 16
    // and size 40, a reader left at 50 logs the size error (unless quiet) and the stream is moved
    // to 56, whether too little or too much was read.
    if (state_.chunkCount > 0) {
        const u32 end = state_.chunkStart + state_.chunkHeader.size;
        if (position != end) {
            if (!quiet) {
                if (unitIndex != -1) {
                    const std::string name = unitLink_ ? unitLink_->GetUnitName(unitIndex) : std::string();
                    const std::string className = unitLink_ ? unitLink_->GetUnitClassName(unitIndex) : std::string();
                    Log("Unit " + name + " (class " + className + ") : chunk invalid size", VL_LOG_ERROR);
                } else {
                    Log("Chunk invalid size. Chunk ID : " + ChunkIdText(state_.chunkHeader.id), VL_LOG_ERROR);
                }
            }
            position = end;
            result = StreamSeek(position);
            if (result != 0) return result;
        }
    }
    state_.chunkCount += 1;
    state_.chunkStart = position;
    result = ReadChunkHeaderBytes(&state_.chunkHeader);
    if (result != 0) return result;
    // The stream goes back to the chunk's start because the size counts the header: the chunk's
    // own reader reads the header again, e.g. through ReadChunkHeader.
    result = StreamSeek(position);
    if (result != 0) return result;
    if (!ValidChunk(state_.chunkHeader)) return RefuseChunk(position);
    // Up to this limit the chunk's reads succeed; any read past it fails and reports damage.
    if (IsReading()) state_.reader.SetLimit(position + state_.chunkHeader.size);
    return 0;
}

// A file that simply ends where a chunk could start is not damaged: readers
// of optional blocks ask for the next chunk and take the failure as "none".
int VLSerialize::ReadChunkHeaderBytes(VLChunkHeader* header)
{
    if (IsReading() && state_.reader.Remaining() == 0) return VL_E_READ;
    u8 bytes[VLChunkHeader::kSize];
    const int result = Read(bytes, sizeof bytes);
    if (result != 0) return result;
    VLByteReader in(bytes, sizeof bytes);
    header->Decode(&in);
    return 0;
}

int VLSerialize::ReadChunkHeader(u32 expectedId, u32 highestVersion, u32* version)
{
    if (version) *version = 0;
    VLChunkHeader header;
    const int result = ReadChunkHeaderBytes(&header);
    if (result != 0) return result;
    // The header is consumed; a wrong id or a version above highestVersion gives VL_E_CHUNK with
    // *version left at 0.
    if (header.id != expectedId || header.version > highestVersion) return VL_E_CHUNK;
    if (version) *version = header.version;
    return 0;
}

int VLSerialize::SkipChunk()
{
    u32 position = 0;
    int result = LeaveChunk(&position);
    if (result != 0) return result;
    // Unlike NextChunk, the chunk is not counted and no limit is set: the stream ends up just past
    // the chunk.
    state_.chunkStart = position;
    result = ReadChunkHeaderBytes(&state_.chunkHeader);
    if (result != 0) return result;
    if (!ValidChunk(state_.chunkHeader)) return RefuseChunk(position);
    return StreamSeek(position + state_.chunkHeader.size);
}

int VLSerialize::SkipBytes(u32 count)
{
    if (IsReading()) {
        if (state_.reader.Skip(count)) return 0;
        ReportDamage("a block runs past the end of its chunk");
        return VL_E_READ;
    }
    if (!state_.writeHandle) return VL_E_SERIALIZE;
    // During a save the skip may not go beyond the file's end.
    if (count > GetReadRemaining()) return VL_E_READ;
    SyncWriteHandle();
    return File()->Seek(state_.writeHandle, static_cast<s32>(count), 1);
}

int VLSerialize::PeekRemaining(std::vector<u8>* out)
{
    // The remaining bytes are copied without moving the stream: during a save they are read and
    // the file is moved back by as many.
    out->assign(GetReadRemaining(), 0);
    if (out->empty()) return IsReading() || state_.writeHandle ? 0 : VL_E_SERIALIZE;
    const u32 size = static_cast<u32>(out->size());
    if (IsReading()) {
        std::copy_n(state_.data->data() + state_.reader.Position(), size, out->data());
        return 0;
    }
    int result = Read(out->data(), size);
    const int back = File()->Seek(state_.writeHandle, -static_cast<s32>(size), 1);
    return result != 0 ? result : back;
}

VLByteReader VLSerialize::PeekReader()
{
    // A separate reader over the rest of the data, so reading through it leaves the main reader
    // where it is; outside a read it is empty.
    if (!IsReading()) return VLByteReader();
    return VLByteReader(state_.data->data() + state_.reader.Position(), state_.reader.Remaining());
}

u32 VLSerialize::CountChunksAhead(u32 id, u32* firstStart)
{
    if (!IsReading()) return 0;
    const std::vector<u8>& data = *state_.data;
    // Counting starts at the end of the current chunk, or at the reader's position before any
    // chunk, and steps from header to header by their sizes. It stops when fewer bytes than a
    // header remain or a header fails to decode or is smaller than a header. Chunks at 100 (id 7,
    // size 20), 120 (id 9, size 30) and 150 (id 7) give 2 for id 7 with *firstStart 100;
    // *firstStart is untouched when none match.
    u64 at = state_.chunkCount > 0 ? u64{state_.chunkStart} + state_.chunkHeader.size : state_.reader.Position();
    u32 count = 0;
    VLChunkHeader header;
    while (at + VLChunkHeader::kSize <= data.size()) {
        VLByteReader in(data.data() + at, VLChunkHeader::kSize);
        if (!header.Decode(&in) || header.size < VLChunkHeader::kSize) break;
        if (header.id == id && count++ == 0) *firstStart = static_cast<u32>(at);
        at += header.size;
    }
    return count;
}

int VLSerialize::ReadU32(u32* value)
{
    u8 bytes[4];
    const int result = Read(bytes, sizeof bytes);
    if (result != 0) return result;
    VLByteReader in(bytes, sizeof bytes);
    *value = in.ReadU32();
    return 0;
}

int VLSerialize::SkipBlock()
{
    u32 count = 0;
    const int result = ReadU32(&count);
    // A block is a u32 byte count followed by that many bytes.
    return result != 0 ? result : SkipBytes(count);
}

int VLSerialize::SkipClassTable()
{
    // The table skipped is a u32 that is not used, a u32 class count, then per class a
    // 16-bit-length name and a u32 count of further 16-bit-length names. The first failure stops
    // the walk and is returned.
    u32 ignored = 0;
    u32 classes = 0;
    int result = ReadU32(&ignored);
    if (result == 0) result = ReadU32(&classes);
    for (u32 c = 0; result == 0 && c < classes; ++c) {
        result = SkipString16();
        u32 names = 0;
        if (result == 0) result = ReadU32(&names);
        for (u32 n = 0; result == 0 && n < names; ++n) result = SkipString16();
    }
    return result;
}

int VLSerialize::SkipString16()
{
    u8 bytes[2];
    const int result = Read(bytes, sizeof bytes);
    if (result != 0) return result;
    // Two bytes, low one first: {0x05, 0x01} gives 261 bytes to skip.
    return SkipBytes(static_cast<u32>(bytes[0] | (bytes[1] << 8)));
}

int VLSerialize::ReadString(std::string* text)
{
    u32 length = 0;
    int result = ReadU32(&length);
    // A length of 0 leaves *text as it was and succeeds.
    if (result != 0 || length == 0) return result;
    if (length > GetReadRemaining()) {
        if (IsReading()) {
            ReportDamage("a text runs past the end of its chunk");
            state_.reader.Skip(length);
        }
        return VL_E_READ;
    }
    std::string bytes(length, '\0');
    result = Read(&bytes[0], length);
    // The text ends at its first NUL: stored bytes "ab\0cd" give "ab".
    if (result == 0) *text = bytes.substr(0, bytes.find('\0'));
    return result;
}

int VLSerialize::PushState()
{
    // pending_ and pendingStart_ are kept outside state_, so they go to the file before a state is
    // saved or restored, and the next position is then asked of the file again.
    if (state_.writeHandle) SyncWriteHandle();
    stateStack_.push_back(state_);
    return 0;
}

int VLSerialize::PopState()
{
    // Without a saved state the call fails and the current state stays.
    if (stateStack_.empty()) return VL_FAILED;
    if (state_.writeHandle) SyncWriteHandle();
    state_ = std::move(stateStack_.back());
    stateStack_.pop_back();
    return 0;
}

// ---------------------------------------------------------------- writing

int VLSerialize::BeginSave(const std::string& path, int index, bool updateEntry)
{
    state_.isXML = IsXmlPath(path);
    IVLFile* file = File();
    if (!file) return VL_E_OPENWRITE;
    RemoveStaleTempFile(path);
    u32 attributes = 0;
    // A read-only target is refused before anything is made, with its message at the log level
    // kLogReadOnly.
    if (file->Exists(path) && file->GetFileAttributes(path, &attributes) == 0 && (attributes & VL_FILE_READONLY)) {
        Log(path + ": can't save because it is a read-only file", kLogReadOnly);
        return VL_FAILED;
    }
    targetPath_ = path;
    tempPath_ = TempPathFor(path);
    writeFailed_ = false;
    saveFailure_.clear();
    saveReported_ = false;
    // An XML save builds the whole document in memory and touches the disk only in Close; a binary
    // save opens the temporary file now.
    if (state_.isXML) {
        writeDocument_ = std::make_unique<TiXmlDocument>();
    } else {
        VLFileHandle handle = nullptr;
        const int result = file->Open(tempPath_, VL_FILE_WRITE, &handle);
        if (result != 0) {
            ReportSaveFailure("the file " + tempPath_ + " could not be made");
            return result;
        }
        state_.writeHandle = handle;
        pending_.clear();
        pending_.reserve(kPendingLimit);
        pendingStartKnown_ = false;
    }
    state_.currentFileIndex = index;

    VLXFileEntry* entry = GetVLXEntry(index);
    if (updateEntry && entry) {
        std::string directory;
        GetDirectoryOf(path, &directory);
        // When the file moves to another directory, the unit link is given the old directory to
        // rebase unit paths against; the entry's path and source follow only at the end.
        if (directory != entry->directory) {
            const std::string oldDirectory = entry->directory;
            entry->directory = directory;
            if (unitLink_) unitLink_->RebaseUnitPaths(oldDirectory, index);
        }
    }

    if (state_.isXML) {
        // The header becomes the document's first element, where CheckXmlHeader looks for it when
        // reading.
        VLXmlElement* header = AddElement(GetXMLDocument(), kXmlHeaderName);
        SetAttributeString(header, "ID", FileKindText());
        SetAttributeInt(header, "Version", kXmlVersion);
    } else {
        VLXHeader header;
        header.fileKindId = kOwnershipValue;
        VLByteWriter out;
        header.Encode(&out);
        // Written into pending_, so its bytes reach the file with the first flush.
        Write(out.Data(), out.Size());
    }
    state_.currentPath = path;
    state_.chunkCount = 0;
    if (updateEntry && entry) entry->path = entry->source = path;
    return 0;
}

// A failure of the file shows when the memory is handed to it, at the latest
// in Close, which then keeps the target as it was.
int VLSerialize::Write(const void* data, u32 size)
{
    // Bytes only gather in pending_; once it reaches kPendingLimit (262144 bytes) all of it goes
    // to the file. With 1000-byte writes, the 263rd brings 263000 bytes and flushes them together.
    if (!state_.writeHandle) return VL_E_SERIALIZE;
    if (size == 0) return 0;
    const u8* bytes = static_cast<const u8*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
    return pending_.size() >= kPendingLimit ? FlushPending() : 0;
}

int VLSerialize::HandToFile(const void* data, u32 size)
{
    u32 count = 0;
    int result = File()->Write(state_.writeHandle, data, size, &count);
    // A short write counts as VL_E_WRITE, and either failure is noted so that the commit refuses
    // the file.
    if (result == 0 && count != size) result = VL_E_WRITE;
    if (result != 0) NoteWriteFailure("the disk took " + std::to_string(count) + " of " + std::to_string(size) + " bytes");
    return result;
}

void VLSerialize::NoteWriteFailure(const std::string& cause)
{
    writeFailed_ = true;
    // Only the first cause is kept; it is the one ReportSaveFailure and AbortSave give.
    if (saveFailure_.empty()) saveFailure_ = cause;
}

void VLSerialize::ReportSaveFailure(const std::string& cause)
{
    // One message per save, since BeginSave clears saveReported_.
    if (saveReported_) return;
    saveReported_ = true;
    Log("Unable to save " + targetPath_ + " : " + cause, VL_LOG_ERROR);
}

int VLSerialize::FlushPending()
{
    if (pending_.empty()) return 0;
    const u32 size = static_cast<u32>(pending_.size());
    const int result = HandToFile(pending_.data(), size);
    // pendingStart_ moves on even after a failure, so later positions still count every byte
    // given.
    pendingStart_ += size;
    pending_.clear();
    return result;
}

int VLSerialize::WritePosition(u32* position)
{
    // The file's position is asked once after each sync; until the next sync the position is
    // pendingStart_ plus the bytes in pending_.
    if (!pendingStartKnown_) {
        const int result = File()->Tell(state_.writeHandle, &pendingStart_);
        if (result != 0) {
            NoteWriteFailure("the position in the file could not be read");
            return result;
        }
        pendingStartKnown_ = true;
    }
    *position = pendingStart_ + static_cast<u32>(pending_.size());
    return 0;
}

int VLSerialize::SyncWriteHandle()
{
    // The position is asked anew afterwards, since callers seek the file between syncs.
    pendingStartKnown_ = false;
    return FlushPending();
}

int VLSerialize::WriteString(const std::string& text)
{
    VLByteWriter length;
    // A u32 length then the bytes without a terminator, as ReadString reads them; the second
    // write's error is returned before the first's.
    length.WriteU32(static_cast<u32>(text.size()));
    const int first = Write(length.Data(), length.Size());
    const int second = Write(text.data(), static_cast<u32>(text.size()));
    return second != 0 ? second : first;
}

int VLSerialize::BeginChunk()
{
    if (!state_.writeHandle) return VL_E_SERIALIZE;
    // Records where the chunk starts, before its header is written; EndChunk later fills in the
    // size field.
    return WritePosition(&state_.writeChunkStart);
}

int VLSerialize::EndChunk()
{
    if (!state_.writeHandle) return VL_E_SERIALIZE;
    u32 end = 0;
    int result = WritePosition(&end);
    if (result != 0) return result;
    // The size field, little-endian, without a writer of its own for each chunk.
    const u32 chunkSize = end - state_.writeChunkStart;
    const u8 size[4] = {static_cast<u8>(chunkSize), static_cast<u8>(chunkSize >> 8), static_cast<u8>(chunkSize >> 16),
                        static_cast<u8>(chunkSize >> 24)};
    // A chunk from 1000 to 1064 gets 64 written at 1008. While those four bytes are still in
    // pending_ they are patched there; otherwise the stream is synced, moved to 1008, written and
    // moved back to 1064.
    const u32 at = state_.writeChunkStart + 8;
    if (at >= pendingStart_ && at + sizeof size <= end) {
        std::copy_n(size, sizeof size, pending_.begin() + (at - pendingStart_));
        return 0;
    }
    // The chunk's start has already gone to the file: patch it there.
    IVLFile* file = File();
    result = SyncWriteHandle();
    if (result == 0) result = file->Seek(state_.writeHandle, static_cast<s32>(at), 0);
    if (result == 0) result = HandToFile(size, sizeof size);
    if (result == 0) result = file->Seek(state_.writeHandle, static_cast<s32>(end), 0);
    if (result != 0) NoteWriteFailure("a chunk's size could not be written in place");
    return result;
}

int VLSerialize::Close()
{
    int result = 0;
    if (state_.writeHandle) {
        // The size is taken before the handle closes so CommitTempFile can compare it with what
        // the disk holds.
        SyncWriteHandle();
        u32 size = 0;
        if (File()->GetSize(state_.writeHandle, &size) != 0) NoteWriteFailure("the size of the file could not be read");
        if (File()->Close(state_.writeHandle) != 0) NoteWriteFailure("the file could not be closed");
        state_.writeHandle = nullptr;
        result = CommitTempFile(size);
    }
    if (IsReading()) {
        state_.data.reset();
        state_.reader = VLByteReader();
    }
    if (writeDocument_) {
        // An XML save writes its file only now; a binary commit's failure is returned in its
        // place.
        const int written = WriteXmlDocument();
        if (result == 0) result = written;
        writeDocument_.reset();
        state_.currentElement = nullptr;
    }
    if (state_.readDocument) {
        state_.readDocument.reset();
        state_.currentElement = nullptr;
    }
    // After Close, GetVLXDirectory(-1) again gives the main entry's directory.
    state_.currentFileIndex = 0;
    return result;
}

int VLSerialize::AbortSave(int result)
{
    // The message gives the first noted cause, else the code the caller passes; AbortSave itself
    // always returns 0.
    if (state_.writeHandle || writeDocument_) {
        ReportSaveFailure(!saveFailure_.empty() ? saveFailure_
                                                : "a block was refused with code " + std::to_string(result));
    }
    if (state_.writeHandle) {
        // Pending bytes are dropped and the temporary file deleted, so the target is left
        // untouched.
        pending_.clear();
        File()->Close(state_.writeHandle);
        state_.writeHandle = nullptr;
        File()->DeleteFile(tempPath_);
    }
    if (writeDocument_) {
        writeDocument_.reset();
        state_.currentElement = nullptr;
    }
    state_.currentFileIndex = 0;
    return 0;
}

int VLSerialize::WriteXmlDocument()
{
    // The printed text goes to the temporary file through the write handle so HandToFile notes any
    // short write; the text's size is what the disk must then hold.
    TiXmlPrinter printer;
    writeDocument_->Accept(&printer);
    const std::string& text = printer.Str();
    VLFileHandle handle = nullptr;
    const int opened = File()->Open(tempPath_, VL_FILE_WRITE, &handle);
    if (opened != 0) {
        ReportSaveFailure("the file " + tempPath_ + " could not be made");
        return opened;
    }
    state_.writeHandle = handle;
    if (!text.empty()) HandToFile(text.data(), static_cast<u32>(text.size()));
    if (File()->Close(handle) != 0) NoteWriteFailure("the file could not be closed");
    state_.writeHandle = nullptr;
    return CommitTempFile(static_cast<u32>(text.size()));
}

// The target is replaced only by a complete file that reached the disk with
// every byte the writer wrote (`size`); otherwise it stays as it was and the
// temporary file goes.
int VLSerialize::CommitTempFile(u32 size)
{
    // Each step runs only when every step before it passed: no earlier write failure, the flush,
    // the size on disk, the rename. Any failure deletes the temporary file, is logged once and
    // gives VL_E_WRITE.
    std::string failure = writeFailed_ ? saveFailure_ : std::string();
    const std::string nativeTemp = vlos::ResolvePath(tempPath_);
    u32 stored = 0;
    if (failure.empty() && !vlos::FlushFile(nativeTemp)) failure = "the file could not be flushed to the disk";
    if (failure.empty() && (File()->GetFileSize(tempPath_, &stored) != 0 || stored != size))
        failure = "the disk holds " + std::to_string(stored) + " of " + std::to_string(size) + " bytes";
    if (failure.empty() && !vlos::RenameFile(nativeTemp, vlos::ResolvePath(targetPath_)))
        failure = "the file could not take the place of the old one";
    if (failure.empty()) return 0;
    File()->DeleteFile(tempPath_);
    ReportSaveFailure(failure);
    return VL_E_WRITE;
}

// A save killed before its rename leaves its temporary file beside the
// target; nothing else would ever remove it.
void VLSerialize::RemoveStaleTempFile(const std::string& target)
{
    IVLFile* file = File();
    const std::string temp = TempPathFor(target);
    if (file && file->Exists(temp)) file->DeleteFile(temp);
}

// ---------------------------------------------------------------- XML

VLXmlElement* VLSerialize::GetXMLDocument()
{
    // During a save the document being written comes first; after a read, the parsed one;
    // otherwise null.
    if (writeDocument_) return Wrap(writeDocument_.get());
    if (state_.readDocument) return Wrap(state_.readDocument.get());
    return nullptr;
}

int VLSerialize::SetCurrentElement(VLXmlElement* element)
{
    state_.currentElement = element;
    return 0;
}

// No element is written with more attributes than a read of the file takes
// (a long list, say): the save fails and keeps the old file, where it would
// have written a project that no load reads again.
int VLSerialize::SetAttributeString(VLXmlElement* element, const char* name, const std::string& value)
{
    TiXmlElement* e = ElementOf(element);
    if (!e || !name) return VL_BADARGUMENT;
    // Replacing an existing attribute is always allowed; only a new one beyond kMaxAttributes is
    // refused, and the noted failure makes Close keep the old file.
    if (!e->Attribute(name) && AttributeCount(e) >= VLXmlLimits::kMaxAttributes) {
        const std::string parent = e->Parent() && e->Parent()->ToElement() ? e->Parent()->Value() : "";
        NoteWriteFailure("the element " + ElementName(element) + (parent.empty() ? "" : " of " + parent) +
                         " would hold more than " + std::to_string(VLXmlLimits::kMaxAttributes) +
                         " attributes, which a load refuses; the binary form holds it");
        return VL_E_WRITE;
    }
    e->SetAttribute(name, value.c_str());
    return 0;
}

int VLSerialize::SetAttributeId(VLXmlElement* element, const char* name, const u64* id)
{
    return SetAttributeString(element, name, HexId(*id));
}

int VLSerialize::SetAttributeBool(VLXmlElement* element, const char* name, bool value)
{
    return SetAttributeString(element, name, value ? "1" : "0");
}

// The stream's six significant digits where they read back as the same float,
// else the fewest up to nine that do, so that values survive any number of saves.
int VLSerialize::SetAttributeFloat(VLXmlElement* element, const char* name, float value)
{
    char text[32];
    // 1.0000001f, one step above 1, prints as "1" with six and seven digits, which read back as 1,
    // and as "1.0000001" with eight, which reads back exact.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return SetAttributeString(element, name, text);
}

int VLSerialize::SetAttributeUInt(VLXmlElement* element, const char* name, u32 value)
{
    // The bits are written as signed: 4294967295 is stored as "-1", which GetAttributeInt reads
    // back as -1 and a cast to u32 turns into the same value.
    return SetAttributeInt(element, name, static_cast<s32>(value));
}

int VLSerialize::SetAttributeInt(VLXmlElement* element, const char* name, s32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetAttributeString(element, name, text);
}

VLXmlElement* VLSerialize::AddElementById(VLXmlElement* parent, const u64* id)
{
    // An id whose first hex digit is 0 to 9 gets AddElement's '_' prefix, e.g. 255 becomes
    // "_00000000000000FF"; GetElementId removes it again.
    return AddElement(parent, HexId(*id).c_str());
}

VLXmlElement* VLSerialize::AddElementString(VLXmlElement* parent, const std::string& name)
{
    return AddElement(parent, name.c_str());
}

// Every character other than an ASCII letter or digit becomes '_', so "my name.x" gives
// "my_name_x" and "a b" meets "a_b"; an empty name becomes kVoidName, and a leading digit gets a
// '_' in front ("3D" gives "_3D"), which WrittenName removes on reading. A null parent gives null;
// the parent takes the new element.
VLXmlElement* VLSerialize::AddElement(VLXmlElement* parent, const char* name)
{
    TiXmlNode* node = NodeOf(parent);
    if (!node) return nullptr;
    std::string clean = name ? name : "";
    for (char& c : clean) {
        if (!IsAsciiAlnum(c)) c = '_';
    }
    if (clean.empty()) clean = kVoidName;
    if (IsDigit(clean[0])) clean.insert(0, 1, '_');
    return Wrap(node->LinkEndChild(new TiXmlElement(clean.c_str())));
}

s32 VLSerialize::GetAttributeInt(VLXmlElement* element, const char* name)
{
    TiXmlElement* e = ElementOf(element);
    const char* text = (e && name) ? e->Attribute(name) : nullptr;
    // A missing element, name or attribute reads as 0.
    return text ? IntFromText(text) : 0;
}

// Rounded once, to the nearest float: through a double first, a few texts
// (7.038531e-26, which the writer gives for a float) land on its neighbour.
float VLSerialize::GetAttributeFloat(VLXmlElement* element, const char* name)
{
    TiXmlElement* e = ElementOf(element);
    const char* text = (e && name) ? e->Attribute(name) : nullptr;
    // A missing element, name or attribute reads as 0.0f.
    return text ? std::strtof(text, nullptr) : 0.0f;
}

int VLSerialize::GetAttributeString(std::string* out, VLXmlElement* element, const char* name)
{
    TiXmlElement* e = ElementOf(element);
    const char* text = (e && name) ? e->Attribute(name) : nullptr;
    *out = text ? text : "";
    return 0;
}

bool VLSerialize::GetAttributeBool(VLXmlElement* element, const char* name)
{
    // Any non-zero integer reads as true, e.g. "1" or "-3"; a missing attribute or text without
    // digits reads as false.
    return GetAttributeInt(element, name) != 0;
}

u64 VLSerialize::GetAttributeId(VLXmlElement* element, const char* name)
{
    TiXmlElement* e = ElementOf(element);
    const char* text = (e && name) ? e->Attribute(name) : nullptr;
    // A missing element, name or attribute reads as 0.
    return text ? IdFromText(text) : 0;
}

int VLSerialize::GetElementName(std::string* out, VLXmlElement* element)
{
    TiXmlElement* e = ElementOf(element);
    const std::string name = e ? WrittenName(e) : std::string();
    *out = name == kVoidName ? std::string() : name;
    return 0;
}

u64 VLSerialize::GetElementId(VLXmlElement* element)
{
    TiXmlElement* e = ElementOf(element);
    // Read from the name as written, so "_00000000000000FF" gives 255.
    return e ? IdFromText(WrittenName(e).c_str()) : 0;
}

VLXmlElement* VLSerialize::FirstChildElement(VLXmlElement* node)
{
    TiXmlNode* n = NodeOf(node);
    // A null handle gives null; on the document the first child element is the header.
    return n ? Wrap(n->FirstChildElement()) : nullptr;
}

VLXmlElement* VLSerialize::NextSiblingElement(VLXmlElement* element)
{
    TiXmlNode* n = NodeOf(element);
    return n ? Wrap(n->NextSiblingElement()) : nullptr;
}

int VLSerialize::GetAttributeNames(VLXmlElement* element, std::vector<std::string>* out)
{
    out->clear();
    TiXmlElement* e = ElementOf(element);
    // Names come in their order on the element; a null or non-element handle leaves the list
    // empty.
    for (TiXmlAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next()) out->push_back(a->Name());
    return 0;
}

} // namespace vlx
