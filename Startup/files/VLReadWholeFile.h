#pragma once
// Reads a whole file through an IVLFile into a byte container.
#include <string>
#include "vlx/IVLFile.h"

namespace vlx {

// 0 with every byte in out; the open (or size) error; or VL_E_READ when the
// bytes stopped before the file's size, out then holding those that came.
// Short reads are continued, since a provider may hand out less than asked.
template <class Bytes>
int ReadWholeFile(IVLFile* file, const std::string& path, Bytes* out)
{
    if (!file) return VL_E_OPENREAD;
    VLFileHandle handle = nullptr;
    int result = file->Open(path, VL_FILE_READ, &handle);
    if (result != 0) return result;
    if (!handle) return VL_E_OPENREAD;
    u32 size = 0;
    result = file->GetSize(handle, &size);
    if (result == 0) {
        out->assign(size, 0);
        u32 filled = 0;
        while (filled < size) {
            u32 count = 0;
            const u32 want = size - filled;
            if (file->Read(handle, &(*out)[filled], want, &count) != 0 || count == 0) break;
            filled += count < want ? count : want;
        }
        if (filled != size) {
            out->resize(filled);
            result = VL_E_READ;
        }
    }
    file->Close(handle);
    return result;
}

} // namespace vlx
