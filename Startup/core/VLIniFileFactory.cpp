/*
 * Each call makes a new VLIniFile, loaded from path, whose one reference belongs to the caller.
 * The result is nullptr only when allocation fails.
 */
#include "VLIniFileFactory.h"
#include <new>
#include "VLIniFile.h"

namespace vlx {

int VLIniFileFactory::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLIniFileFactory>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

IVLIniFile* VLIniFileFactory::OpenIniFile(const std::string& path)
{
    VLIniFile* file = new (std::nothrow) VLIniFile();
    if (file) file->Load(path);
    return file;
}

} // namespace vlx
