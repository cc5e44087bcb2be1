#pragma once
#include <string>
#include "IVLUnknown.h"

namespace vlx {

typedef void* VLReaderHandle;

// Reads one kind of resource file. Refinements (IVLImageReader,
// IVLDataResourceReader, IVLPathReader) add one operation after these and are
// reached through QueryInterface.
class IVLResourceReader : public virtual IVLUnknown {
public:
    virtual int Open(const std::string& path, VLReaderHandle* out) = 0;
    virtual int Close(VLReaderHandle handle) = 0;
    virtual int Read(VLReaderHandle handle, void* buffer, u32 size) = 0;
    // extension: the text after the last '.', without it.
    virtual bool AcceptsExtension(const std::string& extension) = 0;
    virtual ~IVLResourceReader() = default;
};

} // namespace vlx
