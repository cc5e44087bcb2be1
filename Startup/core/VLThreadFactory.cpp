#include "VLThreadFactory.h"

#include "VLCriticalSection.h"
#include "VLThread.h"
#include "VLThreadEvent.h"
#include "platform/os/OsClock.h"

namespace vlx {

// Creates worker threads, events and critical sections, and frees released threads later. A
// thread's last Release queues it through AddReleasedThread. ReapThreads, run from Update and from
// Release, deletes the queued threads whose OS threads have exited and keeps the rest for a later
// pass.
int VLThreadFactory::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLThreadFactory>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLThreadFactory::Init(int)
{
    return 0;
}

int VLThreadFactory::Release(int)
{
    ReapThreads();
    return 0;
}

int VLThreadFactory::Update(float)
{
    ReapThreads();
    return 0;
}

IVLThread* VLThreadFactory::CreateThread()
{
    VLThreadEvent* events[4] = {};
    // Each thread gets four new events, in the order its constructor takes them: quit, job, done,
    // end.
    for (VLThreadEvent*& event : events) event = static_cast<VLThreadEvent*>(CreateEvent());
    auto* thread = new VLThread(this, events[0], events[1], events[2], events[3]);
    // A thread without its events or its OS thread would block its first Run
    // for ever: the caller gets no thread instead.
    bool eventsMade = true;
    for (VLThreadEvent* event : events) eventsMade = eventsMade && event->Handle();
    // Start is skipped when an event is missing, so in that case the destructor finds no OS thread
    // to close, while still releasing all four events.
    if (!eventsMade || !thread->Start()) {
        delete thread;
        return nullptr;
    }
    return thread;
}

IVLThreadEvent* VLThreadFactory::CreateEvent()
{
    return new VLThreadEvent();
}

IVLCriticalSection* VLThreadFactory::CreateCriticalSection()
{
    auto* section = new VLCriticalSection();
    if (!section->IsValid()) {
        section->Release();
        return nullptr;
    }
    return section;
}

int VLThreadFactory::Sleep(float seconds)
{
    vlos::Sleep(VLThread::ToMilliseconds(seconds));
    return 0;
}

void VLThreadFactory::AddReleasedThread(VLThread* thread)
{
    released_.push_back(thread);
}

void VLThreadFactory::ReapThreads()
{
    for (std::size_t i = 0; i < released_.size();) {
        if (released_[i]->HasEnded()) {
            delete released_[i];
            // The index is not advanced after an erase, because the next thread has moved into
            // slot i.
            released_.erase(released_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

} // namespace vlx
