/*
 * Records the engine's blocks in one of three layouts chosen per session: a short header holding
 * owner, session and size; a full header that also links every counted block into a newest-first
 * list with its allocation number and heap; and the full header with guard bytes on both sides of
 * the payload. Start ends any earlier session, picks the form and returns an allocator record
 * whose three functions are built for that form, so each block is later resized and released by
 * code that knows its layout. Every record function works under one re-entrant lock on the
 * process-wide state g. Counters change only for blocks stamped with the current session number,
 * and each counted block is charged to the owner on top of the owner stack. Stop and Shutdown drop
 * the session's tables, and WriteLeakReport walks the blocks still linked to write leaks.txt.
 */
#include "VLMemoryTracker.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "VLAllocatorSetup.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsPath.h"

namespace vlx {

namespace {

// Stamped into every full header at allocation; CheckLinks takes a header as whole only when it
// and both of its neighbours carry it.
constexpr u32 kLiveTag = 0xC54A8F63u;
// Each guard is 16 bytes of this value, one before and one after the payload, and GuardWhole
// requires all 16 to match.
constexpr unsigned char kGuardByte = 0xAB;
constexpr std::size_t kGuardSize = 16;
// reportDirectory holds at most this many characters plus the terminator; SetReportDirectory
// refuses longer paths.
constexpr std::size_t kReportDirectoryMax = 255;
// The owner stack's first storage holds this many entries and doubles each time it fills: 16, 32,
// 64 and so on.
constexpr std::size_t kFirstStackCapacity = 16;

// The block forms; each has its own record functions, so a block is always
// released by the functions that know its layout, even after the session
// that made it has ended.
enum class Form { Short, Full, Guarded };

// Headers keep the payload on a 16-byte boundary. session is the tracking
// session that counted the block; 0 marks a block that no session counts.
struct alignas(16) ShortHeader {
    // The owner index the block is charged to, or -1 when it is charged to nobody.
    s32 owner;
    u32 session;
    std::size_t size;
};

struct alignas(16) FullHeader {
    s32 owner;
    u32 session;
    std::size_t size;
    u32 tag;
    // newer and older link the session's counted blocks, starting from g.newest. number is
    // allocationCount at the block's creation. heap is the heap the block goes back to; resizes
    // and releases of full forms read it instead of the family heap.
    FullHeader* newer;
    FullHeader* older;
    std::size_t number;
    vlos::OsHeapHandle heap;
};

// The live block count and bytes charged to one owner index; g.owners is indexed by owner and
// grows to the largest owner charged.
struct OwnerEntry {
    std::size_t blocks;
    std::size_t bytes;
};

struct TrackerState {
    u32 session; // 0 while the plain allocator is chosen
    // EndSession never resets this, so each Start takes a number no earlier session used, and an
    // old session's blocks are never counted by a new one.
    u32 lastSession;
    Form form;
    bool tracking;
    bool guards;
    FullHeader* newest;
    std::size_t allocated;
    // allocated and reallocated are the live bytes of the fixed-size and resizable families. The
    // max fields hold their peaks, softReallocationCount the resizes that kept their address, and
    // hardReallocationSize the old bytes of those that moved.
    std::size_t reallocated;
    std::size_t maxAllocated;
    std::size_t maxReallocated;
    std::size_t allocationCount;
    std::size_t reallocationCount;
    std::size_t softReallocationCount;
    std::size_t hardReallocationSize;
    // In the runtime heap, so that growing it never re-enters the engine heaps.
    OwnerEntry* owners;
    std::size_t ownerCount;
    s32* ownerStack;
    std::size_t stackSize;
    std::size_t stackCapacity;
    char reportDirectory[kReportDirectoryMax + 1];
};

// Zero-initialised before any constructor runs: blocks are made from the
// first static initialiser on.
static_assert(std::is_trivially_default_constructible<TrackerState>::value, "no constructor may run for the state");
TrackerState g;

// Set while this thread does the tracker's own work, whose blocks no session counts.
thread_local bool t_untracked = false;

typedef std::lock_guard<std::recursive_mutex> LockGuard;

std::recursive_mutex& TrackerLock()
{
    // Never destroyed: releases keep arriving until the process ends, also
    // from static destructors that run after this one would have.
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    // The function-local static is built once, on first use; because of the placement new no
    // destructor is ever registered for the mutex.
    static std::recursive_mutex* lock = new (storage) std::recursive_mutex;
    return *lock;
}

// Short uses the short header. Full and Guarded share the full header and differ only in guard
// size.
template <Form F>
using HeaderOf = std::conditional_t<F == Form::Short, ShortHeader, FullHeader>;

template <Form F>
constexpr std::size_t kGuard = F == Form::Guarded ? kGuardSize : 0;

// Bytes added to each request. A guarded 100-byte request takes sizeof(FullHeader) + 132 bytes
// from the heap: the payload plus two 16-byte guards.
template <Form F>
constexpr std::size_t kOverhead = sizeof(HeaderOf<F>) + 2 * kGuard<F>;

template <Form F>
void* PayloadOf(HeaderOf<F>* header)
{
    // PayloadOf and HeaderAt are inverses: the payload starts after the header and the front
    // guard.
    return reinterpret_cast<unsigned char*>(header) + sizeof(HeaderOf<F>) + kGuard<F>;
}

template <Form F>
HeaderOf<F>* HeaderAt(void* payload)
{
    return reinterpret_cast<HeaderOf<F>*>(static_cast<unsigned char*>(payload) - kGuard<F> - sizeof(HeaderOf<F>));
}

unsigned char* FrontGuard(FullHeader* header)
{
    // The front guard starts right after the header and the rear guard after size payload bytes,
    // so size must be current before guards are written or checked.
    return reinterpret_cast<unsigned char*>(header + 1);
}

unsigned char* RearGuard(FullHeader* header)
{
    return FrontGuard(header) + kGuardSize + header->size;
}

void WriteGuards(FullHeader* header)
{
    std::memset(FrontGuard(header), kGuardByte, kGuardSize);
    std::memset(RearGuard(header), kGuardByte, kGuardSize);
}

bool GuardWhole(const unsigned char* guard)
{
    for (std::size_t i = 0; i < kGuardSize; ++i) {
        if (guard[i] != kGuardByte) return false;
    }
    return true;
}

// Reports only the first damaged guard, front before rear, and returns false so that CheckAll can
// stop.
bool CheckGuards(FullHeader* header)
{
    if (!GuardWhole(FrontGuard(header))) {
        VLMemoryTracker::ReportCorruption("before", header->size, header->owner);
        return false;
    }
    if (!GuardWhole(RearGuard(header))) {
        VLMemoryTracker::ReportCorruption("after", header->size, header->owner);
        return false;
    }
    return true;
}

bool CheckLinks(FullHeader* header)
{
    // A missing tag on the block or on either neighbour means the header or the list was
    // overwritten; the report does not say which of them.
    const bool whole = header->tag == kLiveTag && (!header->older || header->older->tag == kLiveTag) &&
                       (!header->newer || header->newer->tag == kLiveTag);
    if (!whole) VLMemoryTracker::ReportCorruption("before", header->size, header->owner);
    return whole;
}

// Removing the newest block moves g.newest to the next older one; the removed block's own links
// are left as they are.
void Unlink(FullHeader* header)
{
    if (header->newer) header->newer->older = header->older;
    else g.newest = header->older;
    if (header->older) header->older->newer = header->newer;
}

s32 TopOwner()
{
    // -1 when nothing is pushed, which leaves a new block uncharged.
    return g.stackSize ? g.ownerStack[g.stackSize - 1] : -1;
}

OwnerEntry* OwnerOf(s32 owner)
{
    // Null for -1 and for owners the table never grew to, so uncharged blocks change no entry when
    // they are released or resized.
    if (owner < 0 || static_cast<std::size_t>(owner) >= g.ownerCount) return nullptr;
    return &g.owners[owner];
}

// False when the table could not grow: the block is then charged to nobody.
bool ChargeOwner(s32 owner, std::size_t size)
{
    // Grows the table to exactly index+1 entries and zeroes the new ones: charging owner 5 to an
    // empty table makes entries 0 to 5, all zero, and then counts the block on entry 5.
    const std::size_t index = static_cast<std::size_t>(owner);
    if (index >= g.ownerCount) {
        auto* grown = static_cast<OwnerEntry*>(std::realloc(g.owners, (index + 1) * sizeof(OwnerEntry)));
        if (!grown) return false;
        std::memset(grown + g.ownerCount, 0, (index + 1 - g.ownerCount) * sizeof(OwnerEntry));
        g.owners = grown;
        g.ownerCount = index + 1;
    }
    ++g.owners[index].blocks;
    g.owners[index].bytes += size;
    return true;
}

void DischargeOwner(s32 owner, std::size_t size)
{
    if (OwnerEntry* entry = OwnerOf(owner)) {
        --entry->blocks;
        entry->bytes -= size;
    }
}

void RaiseMaxima()
{
    // maxAllocated is the peak of both families together; maxReallocated is the peak of the
    // resizable family alone.
    if (g.allocated + g.reallocated > g.maxAllocated) g.maxAllocated = g.allocated + g.reallocated;
    if (g.reallocated > g.maxReallocated) g.maxReallocated = g.reallocated;
}

template <Form F>
bool SessionCounts()
{
    // Counts only while a session runs, when the block's form matches the session's form (a record
    // kept from an earlier session makes uncounted blocks), and when this thread is not doing the
    // tracker's own work.
    return g.session != 0 && g.form == F && !t_untracked;
}

template <Form F>
bool Counted(const HeaderOf<F>* header)
{
    // Compares the block's stamp with the current session, so blocks of an ended session and
    // blocks stamped 0 are only freed.
    return g.session != 0 && header->session == g.session;
}

template <Form F>
void* Allocate(vlos::OsHeapHandle heap, std::size_t size, bool resizable)
{
    LockGuard lock(TrackerLock());
    // Returns null when size plus overhead would overflow or the heap refuses. A counted block in
    // a full form becomes the newest, and its number is allocationCount after the increment, so
    // the third counted allocation gets number 3.
    if (size > SIZE_MAX - kOverhead<F>) return nullptr;
    auto* header = static_cast<HeaderOf<F>*>(vlos::HeapAlloc(heap, size + kOverhead<F>));
    if (!header) return nullptr;
    header->owner = -1;
    header->session = 0;
    header->size = size;
    const bool counted = SessionCounts<F>();
    if (counted) {
        header->session = g.session;
        const s32 owner = TopOwner();
        if (owner >= 0 && ChargeOwner(owner, size)) header->owner = owner;
        (resizable ? g.reallocated : g.allocated) += size;
        RaiseMaxima();
        ++g.allocationCount;
    }
    if constexpr (F != Form::Short) {
        header->tag = kLiveTag;
        header->newer = nullptr;
        header->older = nullptr;
        header->number = 0;
        header->heap = heap;
        if (counted) {
            header->older = g.newest;
            header->number = g.allocationCount;
            if (g.newest) g.newest->newer = header;
            g.newest = header;
            CheckLinks(header);
        }
    }
    // Guards are written for every guarded block, counted or not, once size is set.
    if constexpr (F == Form::Guarded) WriteGuards(header);
    return PayloadOf<F>(header);
}

template <Form F>
void Release(vlos::OsHeapHandle familyHeap, void* p, bool resizable)
{
    // Null is ignored. Full forms take the heap from the header, while the short form relies on
    // the family heap its caller names. Only counted blocks are checked, unlinked and subtracted,
    // but every block is freed.
    if (!p) return;
    LockGuard lock(TrackerLock());
    HeaderOf<F>* header = HeaderAt<F>(p);
    vlos::OsHeapHandle heap = familyHeap;
    if constexpr (F != Form::Short) heap = header->heap;
    if (Counted<F>(header)) {
        if constexpr (F != Form::Short) {
            CheckLinks(header);
            if constexpr (F == Form::Guarded) CheckGuards(header);
            Unlink(header);
        }
        DischargeOwner(header->owner, header->size);
        (resizable ? g.reallocated : g.allocated) -= header->size;
    }
    vlos::HeapFree(heap, header);
}

template <Form F>
void* Resize(void* p, std::size_t size)
{
    LockGuard lock(TrackerLock());
    // Called only by TrackerRealloc, so p is not null and size is not zero here.
    if (size > SIZE_MAX - kOverhead<F>) return nullptr;
    HeaderOf<F>* header = HeaderAt<F>(p);
    const bool counted = Counted<F>(header);
    if constexpr (F == Form::Guarded) {
        if (counted) CheckGuards(header);
    }
    // Read after the check: the message box allocates, which makes a newer block.
    vlos::OsHeapHandle heap = AllocatorResizableHeap();
    bool wasNewest = false;
    if constexpr (F != Form::Short) {
        heap = header->heap;
        // Taken before the move: afterwards g.newest would still hold the old header's address.
        wasNewest = g.newest == header;
    }
    const std::size_t oldSize = header->size;
    const auto oldAddress = reinterpret_cast<std::uintptr_t>(header);
    // On a refusal the old block stays valid and nothing is counted.
    auto* moved = static_cast<HeaderOf<F>*>(vlos::HeapReAlloc(heap, header, size + kOverhead<F>));
    if (!moved) return nullptr;
    // size is set for every block, so for a guarded block WriteGuards below places the rear guard
    // at the new end.
    moved->size = size;
    if (counted) {
        // The owner keeps its block count and only its bytes change: a counted 100-byte block
        // resized to 250 adds 150 to the owner and to reallocated.
        if (OwnerEntry* entry = OwnerOf(moved->owner)) entry->bytes = entry->bytes - oldSize + size;
        g.reallocated = g.reallocated - oldSize + size;
        RaiseMaxima();
        ++g.reallocationCount;
        // Keeping the address counts as a soft reallocation; a move adds the old size instead, so
        // moving that 100-byte block adds 100 to hardReallocationSize.
        if (reinterpret_cast<std::uintptr_t>(moved) == oldAddress) ++g.softReallocationCount;
        else g.hardReallocationSize += oldSize;
        if constexpr (F != Form::Short) {
            CheckLinks(moved);
            // The neighbours still point at the old address, so both are pointed at the moved
            // header.
            if (moved->older) moved->older->newer = moved;
            if (moved->newer) moved->newer->older = moved;
            if (wasNewest) g.newest = moved;
        }
    }
    if constexpr (F == Form::Guarded) WriteGuards(moved);
    return PayloadOf<F>(moved);
}

template <Form F>
void* TrackerAlloc(std::size_t size)
{
    return Allocate<F>(AllocatorBlockHeap(), size, false);
}

template <Form F>
void TrackerFree(void* p)
{
    Release<F>(AllocatorBlockHeap(), p, false);
}

template <Form F>
void* TrackerRealloc(void* p, std::size_t size)
{
    // Follows realloc's rules: null with zero returns null, zero frees, null allocates, and
    // anything else resizes.
    if (!p && size == 0) return nullptr;
    if (size == 0) {
        Release<F>(AllocatorResizableHeap(), p, true);
        return nullptr;
    }
    if (!p) return Allocate<F>(AllocatorResizableHeap(), size, true);
    return Resize<F>(p, size);
}

template <Form F>
VLAllocator RecordOf()
{
    // One record per form. These functions stay in place after their session ends, so old blocks
    // keep being released by their own layout.
    return VLAllocator{&TrackerAlloc<F>, &TrackerFree<F>, &TrackerRealloc<F>};
}

void DropOwnerStack()
{
    s32* stack = g.ownerStack;
    g.ownerStack = nullptr;
    g.stackSize = 0;
    g.stackCapacity = 0;
    ::operator delete(stack);
}

void DropOwnerTable()
{
    // std::free matches the std::realloc in ChargeOwner.
    std::free(g.owners);
    g.owners = nullptr;
    g.ownerCount = 0;
}

// Blocks of the ended session stay valid; their record functions see that no
// session counts them any more and only return them to their heap.
void EndSession()
{
    DropOwnerStack();
    DropOwnerTable();
    // Session 0 makes both SessionCounts and Counted false for every block.
    g.session = 0;
    g.tracking = false;
    g.guards = false;
    g.newest = nullptr;
    g.allocated = 0;
    g.reallocated = 0;
    g.maxAllocated = 0;
    g.maxReallocated = 0;
    g.allocationCount = 0;
    g.reallocationCount = 0;
    g.softReallocationCount = 0;
    g.hardReallocationSize = 0;
    // With the directory empty, WriteLeakReport writes nothing until SetReportDirectory is called
    // again.
    g.reportDirectory[0] = '\0';
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void WriteText(std::FILE* file, const char* format, ...)
{
    // Each piece is cut at 191 characters, and every \n goes out as CR LF.
    char text[192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') std::fputc('\r', file);
        std::fputc(*c, file);
    }
}

// Opened outside the lock: the resolver takes locks of its own and allocates.
std::FILE* OpenReport(const char* directory)
{
    // The path strings and whatever the resolver caches are the report's own
    // memory, not the engine's: they stay out of the figures and the list.
    t_untracked = true;
    std::FILE* file = std::fopen(vlos::ResolvePath(std::string(directory) + "leaks.txt").c_str(), "wb");
    t_untracked = false;
    return file;
}

std::size_t Megabytes(std::size_t bytes)
{
    // Whole mebibytes, rounded down: 3,500,000 bytes give 3.
    return bytes >> 20;
}

} // namespace

VLAllocator VLMemoryTracker::Start(bool tracking, bool guards)
{
    LockGuard lock(TrackerLock());
    // The previous session's stack and table go before a new number is taken. The number skips 0
    // when it wraps, since 0 marks uncounted blocks. Guards need tracking, so Start(false, true)
    // gives the short form.
    EndSession();
    g.session = ++g.lastSession;
    if (g.session == 0) g.session = ++g.lastSession;
    g.tracking = tracking;
    g.guards = tracking && guards;
    // Accounting goes on before the record is returned, so pushes made right after Start are kept.
    SetAccounting(true);
    g.form = !tracking ? Form::Short : g.guards ? Form::Guarded : Form::Full;
    if (g.form == Form::Short) return RecordOf<Form::Short>();
    if (g.form == Form::Full) return RecordOf<Form::Full>();
    return RecordOf<Form::Guarded>();
}

void VLMemoryTracker::Stop()
{
    LockGuard lock(TrackerLock());
    EndSession();
    SetAccounting(false);
}

void VLMemoryTracker::Shutdown()
{
    // Accounting goes off, but the session, list and counters stay, so blocks released afterwards
    // are still unlinked and subtracted. The report is written after the lock is left, because
    // opening the file takes other locks.
    bool tracking = false;
    {
        LockGuard lock(TrackerLock());
        DropOwnerStack();
        DropOwnerTable();
        SetAccounting(false);
        tracking = g.tracking;
    }
    if (tracking) WriteLeakReport();
}

void VLMemoryTracker::PushOwnerLocked(s32 ownerIndex)
{
    LockGuard lock(TrackerLock());
    // Accounting is read again under the lock, since it may have gone off after the unlocked read
    // in PushOwner. If the larger stack cannot be had, the push is dropped.
    if (!s_accounting) return;
    if (g.stackSize == g.stackCapacity) {
        // The new storage is charged to the owner on top before the push.
        const std::size_t capacity = g.stackCapacity ? g.stackCapacity * 2 : kFirstStackCapacity;
        auto* grown = static_cast<s32*>(::operator new(capacity * sizeof(s32), std::nothrow));
        if (!grown) return;
        if (g.stackSize) std::memcpy(grown, g.ownerStack, g.stackSize * sizeof(s32));
        s32* old = g.ownerStack;
        g.ownerStack = grown;
        g.stackCapacity = capacity;
        ::operator delete(old);
    }
    g.ownerStack[g.stackSize++] = ownerIndex;
}

void VLMemoryTracker::PopOwnerLocked()
{
    LockGuard lock(TrackerLock());
    // An empty stack stays empty.
    if (s_accounting && g.stackSize) --g.stackSize;
}

std::size_t VLMemoryTracker::GetOwnerBytes(s32 ownerIndex)
{
    LockGuard lock(TrackerLock());
    const OwnerEntry* entry = OwnerOf(ownerIndex);
    // 0 for owners never charged.
    return entry ? entry->bytes : 0;
}

void VLMemoryTracker::SetReportDirectory(const char* dir)
{
    LockGuard lock(TrackerLock());
    // A cut directory would put the report somewhere else: no report instead.
    if (!dir || std::strlen(dir) > kReportDirectoryMax) {
        g.reportDirectory[0] = '\0';
        return;
    }
    std::strcpy(g.reportDirectory, dir);
}

void VLMemoryTracker::CheckAll()
{
    LockGuard lock(TrackerLock());
    // Only blocks whose header names the resizable heap are checked, newest first.
    if (!g.guards || g.session == 0) return;
    const vlos::OsHeapHandle resizable = AllocatorResizableHeap();
    for (FullHeader* header = g.newest; header; header = header->older) {
        if (header->heap == resizable && !CheckGuards(header)) return;
    }
}

void VLMemoryTracker::ReportCorruption(const char* where, std::size_t size, s32 owner)
{
    char text[160];
    // Shows a message box. The owner is printed in hex, so an uncharged block shows ffffffff.
    std::snprintf(text, sizeof text, "Memory %s block is corrupted.\nBlock size:%zu Unit owner:%x\nBlock creation stack:\n",
                  where, size, static_cast<unsigned>(owner));
    vlos::MessageBox(nullptr, text, "Memory corruption", vlos::OS_MB_OK);
}

void VLMemoryTracker::WriteLeakReport()
{
    char directory[kReportDirectoryMax + 1];
    {
        LockGuard lock(TrackerLock());
        // The directory is copied under the lock and the file is opened without it. The lock is
        // then taken again for the walk, so the figures match the list.
        std::memcpy(directory, g.reportDirectory, sizeof directory);
    }
    if (directory[0] == '\0') return;
    std::FILE* file = OpenReport(directory);
    if (!file) return;
    LockGuard lock(TrackerLock());
    std::size_t leaks = 0;
    // Total leaks sums the sizes of the blocks still linked, that is, the session's counted
    // full-form blocks; each is then listed newest first with its address, number, size and owner.
    for (const FullHeader* header = g.newest; header; header = header->older) leaks += header->size;
    WriteText(file, "Total leaks            : %zu bytes\n", leaks);
    WriteText(file, "Remaining allocated    : %zu bytes\n", g.allocated);
    WriteText(file, "Remaining reallocated  : %zu bytes\n", g.reallocated);
    WriteText(file, "Max allocated          : %zu bytes (%zu MB)\n", g.maxAllocated, Megabytes(g.maxAllocated));
    WriteText(file, "Max reallocated        : %zu bytes (%zu MB)\n", g.maxReallocated, Megabytes(g.maxReallocated));
    WriteText(file, "Nb allocation          : %zu\n", g.allocationCount);
    WriteText(file, "Nb reallocation        : %zu\n", g.reallocationCount);
    WriteText(file, "Nb soft reallocation   : %zu\n", g.softReallocationCount);
    WriteText(file, "Size hard reallocation : %zu bytes (%zu MB)\n", g.hardReallocationSize,
              Megabytes(g.hardReallocationSize));
    WriteText(file, "\n");
    for (FullHeader* header = g.newest; header; header = header->older) {
        const auto address = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(FrontGuard(header)));
        WriteText(file, "%08zX: NAlloc = %08zu : Size = %08zu : Unit = %d\n", address, header->number, header->size,
                  header->owner);
        WriteText(file, "\n");
    }
    std::fclose(file);
}

} // namespace vlx
