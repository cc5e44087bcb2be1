#pragma once
// The script types of an event's arguments, as the event catalog lists them
// (each argument's first word in its brackets) and as the engine passes them,
// so that a test raising an event through the real code can hold the two
// side by side.
#include <cstddef>
#include <string>
#include <vector>
#include "scripting/VLScriptEventCatalog.h"
#include "vlx/SScriptArg.h"

namespace vlxtest {

// "?" for an argument that gives no type; {"not listed"} for an unknown event.
inline std::vector<std::string> CatalogArgumentTypes(const std::string& event)
{
    std::size_t count = 0;
    const vlx::VLScriptEventInfo* events = vlx::VLScriptEventCatalog::Events(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (event != events[i].name) continue;
        const std::string text = events[i].arguments;
        std::vector<std::string> types;
        int depth = 0;
        bool typed = false;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '(' && depth++ == 0 && !typed) {
                const std::size_t end = text.find_first_of(":,) ", at + 1);
                types.push_back(text.substr(at + 1, end - at - 1));
                typed = true;
            } else if (text[at] == ')') {
                --depth;
            } else if (text[at] == ',' && depth == 0) {
                if (!typed) types.push_back("?");
                typed = false;
            }
        }
        if (!text.empty() && !typed) types.push_back("?");
        return types;
    }
    return {"not listed"};
}

inline std::vector<std::string> PassedArgumentTypes(int count, const vlx::SScriptArg* args)
{
    std::vector<std::string> types;
    for (int i = 0; i < count; ++i) {
        switch (args[i].type) {
        case vlx::SCRIPT_ARG_INTEGER:
        case vlx::SCRIPT_ARG_FLOAT: types.push_back("number"); break;
        case vlx::SCRIPT_ARG_STRING: types.push_back("text"); break;
        case vlx::SCRIPT_ARG_BOOLEAN: types.push_back("boolean"); break;
        case vlx::SCRIPT_ARG_UNIT: types.push_back("unit"); break;
        default: types.push_back("?"); break;
        }
    }
    return types;
}

} // namespace vlxtest
