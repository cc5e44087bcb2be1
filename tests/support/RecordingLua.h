#pragma once
// An IVLLua that only records the libraries registered with it.
#include <map>
#include <string>
#include <vector>
#include "tests/support/NullLua.h"

namespace vlxtest {

class RecordingLua : public NullLua {
public:
    std::map<std::string, vlx::VLLuaLibrary*> libraries;

    int RegisterLibrary(const char* name, vlx::VLLuaLibrary* library) override
    {
        libraries[name] = library;
        return 0;
    }
    int UnregisterLibrary(const char* name) override
    {
        libraries.erase(name);
        return 0;
    }

    // The names in a library's function table, in table order.
    static std::vector<std::string> FunctionNames(vlx::VLLuaLibrary* library)
    {
        std::vector<std::string> names;
        const vlx::LuaFunctionDef* table = nullptr;
        library->GetFunctions(&table);
        for (; table && table->name; ++table) names.push_back(table->name);
        return names;
    }
    static size_t ConstantCount(vlx::VLLuaLibrary* library)
    {
        const vlx::SLuaClassConstant* table = nullptr;
        library->GetConstants(&table);
        size_t count = 0;
        for (; table && table->name; ++table) ++count;
        return count;
    }
};

} // namespace vlxtest
