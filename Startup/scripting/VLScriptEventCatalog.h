#pragma once
// Every script event the engine and its modules raise: what a script may
// define to be called. The reference of the scripting API is written from it,
// and a test checks that every event name raised in the sources is listed.
#include <cstddef>

namespace vlx {

struct VLScriptEventInfo {
    const char* name;
    const char* raisedOn;  // which units' scripts receive it
    // In order, separated by commas; each gives its script type first in its
    // brackets ("number", "text" or "unit"), so tests can hold it against
    // what the engine passes. "" for none.
    const char* arguments;
    const char* when;
};

class VLScriptEventCatalog {
public:
    static const VLScriptEventInfo* Events(std::size_t* count);
};

} // namespace vlx
