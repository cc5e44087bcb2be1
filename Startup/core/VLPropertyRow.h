#pragma once
// The managers' own project properties, written as a table of rows.
#include <cstddef>
#include "vlx/VLPropertyDesc.h"

namespace vlx {

// One property a manager registers: its variable and how config.ini and the
// editor name and show it.
struct VLPropertyRow {
    void* value;
    int type;
    const char* label;
    const char* key;
    u64 id;
    int editorHint = 0; // as VLPropertyDesc::editorHint
    const char* fileFilter = "";
};

// Registers every row under category with the host's property manager; does
// nothing when the host has none.
void RegisterPropertyRows(const char* category, const VLPropertyRow* rows, std::size_t count);

template <std::size_t N>
void RegisterPropertyRows(const char* category, const VLPropertyRow (&rows)[N])
{
    RegisterPropertyRows(category, rows, N);
}

} // namespace vlx
