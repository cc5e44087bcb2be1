#include "VLThread.h"

#include "VLThreadEvent.h"
#include "VLThreadFactory.h"

namespace vlx {

namespace {

// The Win32 thread priorities of the levels 0 (idle) to 6 (time critical).
constexpr int kOsPriorities[] = {-15, -2, -1, 0, 1, 2, 15};

} // namespace

VLThread::VLThread(VLThreadFactory* factory, VLThreadEvent* quit, VLThreadEvent* job, VLThreadEvent* done,
                   VLThreadEvent* end)
    : quit_(quit)
    , job_(job)
    , done_(done)
    , end_(end)
    , factory_(factory)
{
}

VLThread::~VLThread()
{
    quit_->Release();
    job_->Release();
    done_->Release();
    end_->Release();
    if (handle_) vlos::CloseThread(handle_);
}

bool VLThread::Start()
{
    handle_ = vlos::CreateThread(&VLThread::Body, this);
    return handle_ != nullptr;
}

bool VLThread::HasEnded() const
{
    return vlos::GetExitCodeThread(handle_) != vlos::OS_STILL_ACTIVE;
}

unsigned VLThread::Body(void* argument)
{
    auto* self = static_cast<VLThread*>(argument);
    const vlos::OsEventHandle events[] = {self->quit_->Handle(), self->job_->Handle()};
    for (;;) {
        const unsigned fired = vlos::WaitForMultipleEvents(2, events, vlos::OS_INFINITE);
        if (fired == 0) break;
        if (fired == 1) {
            self->posted_(self, self->data_);
            vlos::SetEvent(self->done_->Handle());
        }
    }
    vlos::SetEvent(self->end_->Handle());
    return 0;
}

void VLThread::WaitFor(VLThreadEvent* event)
{
    const vlos::OsEventHandle handle = event->Handle();
    vlos::WaitForMultipleEvents(1, &handle, vlos::OS_INFINITE);
}

int VLThread::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLThread::AddRef()
{
    return ++refCount_;
}

int VLThread::Release()
{
    // One release too many would hand the thread to the factory again, to be
    // deleted twice.
    if (refCount_ <= 0) return 0;
    if (--refCount_ > 0) return refCount_;
    // The body sees the quit event only between jobs: a running job must
    // have been told to end by its owner.
    vlos::SetEvent(quit_->Handle());
    factory_->AddReleasedThread(this);
    WaitFor(end_);
    return 0;
}

int VLThread::Run(VLThreadJob job, void* data, bool wait)
{
    // A job posted without waiting must have finished before the next one.
    if (!lastWait_) WaitFor(done_);
    posted_ = job;
    data_ = data;
    lastWait_ = wait;
    vlos::SetEvent(job_->Handle());
    if (wait) WaitFor(done_);
    return 0;
}

int VLThread::SetPriority(int level)
{
    int osPriority = 0;
    if (OsPriorityOf(level, &osPriority)) vlos::SetThreadPriority(handle_, osPriority);
    return 0;
}

int VLThread::Wait(float seconds)
{
    const vlos::OsEventHandle events[] = {quit_->Handle(), job_->Handle()};
    const unsigned fired = vlos::WaitForMultipleEvents(2, events, ToMilliseconds(seconds));
    // Signalled again so that the thread body still sees it when the job returns.
    if (fired == 0 || fired == 1) vlos::SetEvent(events[fired]);
    return 0;
}

unsigned VLThread::ToMilliseconds(float seconds)
{
    const float milliseconds = seconds * 1000.0f;
    if (!(milliseconds > 0.0f)) return 0;
    // OS_INFINITE is no duration.
    if (milliseconds >= static_cast<float>(vlos::OS_INFINITE - 1)) return vlos::OS_INFINITE - 1;
    return static_cast<unsigned>(milliseconds);
}

bool VLThread::OsPriorityOf(int level, int* osPriority)
{
    if (level < 0 || level > 6) return false;
    *osPriority = kOsPriorities[level];
    return true;
}

} // namespace vlx
