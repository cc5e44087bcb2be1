// What the binding holds for each class: read by the reference writer.
#include "VLLua.h"

namespace vlx {

namespace {

template <class T>
std::vector<T> RowOf(const std::vector<std::vector<T>>& table, int classIndex)
{
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= table.size()) return {};
    return table[classIndex];
}

} // namespace

std::vector<VLLua::ClassFunctionEntry> VLLua::GetClassMethods(int classIndex) const
{
    return RowOf(classMethods_, classIndex);
}

std::vector<VLLua::ClassFunctionEntry> VLLua::GetClassProperties(int classIndex) const
{
    return RowOf(classProperties_, classIndex);
}

std::vector<SLuaClassConstant> VLLua::GetClassConstants(int classIndex) const
{
    return RowOf(classConstants_, classIndex);
}

} // namespace vlx
