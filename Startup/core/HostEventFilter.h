#pragma once
// Which host events the installed core passes on. A notice nobody hears is
// not sent: a change written by a script asks here before it calls the core.
// Every event counts as heard unless the installed core said otherwise, so
// a core installed in its place (a test's) hears them all until it says.
#include "vlx/VLTypes.h"

namespace vlx {

class HostEventFilter {
public:
    static bool Hears(int event) { return InEvents(~s_ignored, event); }
    // Whether events (bit 1 << event) hold the event; one outside the 32 bits always counts as held.
    static bool InEvents(u32 events, int event) { return event < 0 || event >= 32 || (events >> event & 1u); }
    // Events by bit (1 << event); only the installed core sets them.
    static void SetIgnored(u32 events) { s_ignored = events; }

private:
    static inline u32 s_ignored = 0;
};

} // namespace vlx
