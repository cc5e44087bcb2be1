#pragma once
// The script library "VLFileManager" that the serialiser offers: paths
// relative to the project's vlx files, the loaded vlx files, directories,
// file listings, attributes, drives, deletion and reading ahead.
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class VLFileManagerLibrary {
public:
    static const LuaFunctionDef* Functions();
    static const SLuaClassConstant* Constants();

    // FindFiles' orders: 0 as delivered, 1 name, 2 date, 3 size, 4 extension.
    enum SortKind : int { SORT_NONE = 0, SORT_NAME = 1, SORT_DATE = 2, SORT_SIZE = 3, SORT_EXT = 4 };
};

} // namespace vlx
