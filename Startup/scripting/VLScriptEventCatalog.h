#pragma once
// Every script event the engine and its modules raise: what a script may
// define to be called. The reference of the scripting API is written from it,
// and a test checks that every event name raised in the sources is listed.
#include <cstddef>

namespace vlx {

struct VLScriptEventInfo {
    const char* name;
    const char* raisedOn;  // which units' scripts receive it
    const char* arguments; // in order; "" for none
    const char* when;
};

class VLScriptEventCatalog {
public:
    static const VLScriptEventInfo* Events(std::size_t* count);
};

} // namespace vlx
