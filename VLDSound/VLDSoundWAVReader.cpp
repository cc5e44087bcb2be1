/*
 * Adapts VLDSoundWAVFile to IVLSoundReader. Each handle is a heap VLDSoundWAVFile bound to the
 * disk file system, which is taken from the core at the bottom of its file-system chain, and every
 * call forwards to that object. Register adds the reader to the resource manager.
 */
#include "VLDSoundWAVReader.h"
#include <climits>
#include "VLDSoundExtension.h"
#include "VLDSoundInterface.h"
#include "VLDSoundWAVFile.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

// The disk file system: the host's own, below every module's.
IVLFile* DiskFiles()
{
    VLDSoundInterface* module = VLDSoundInterface::Instance();
    IVLCore* core = module ? QueryInterfaceT<IVLCore>(module->Core()) : nullptr;
    if (!core) return nullptr;
    void* out = nullptr;
    const u64 id = IVLFile::IID;
    // INT_MIN as the level bound is what reaches the host's own file system rather than one a
    // module placed above it.
    if (core->QueryInterfaceBelow(&id, &out, INT_MIN) != 0) return nullptr;
    return static_cast<IVLFile*>(out);
}

VLDSoundWAVFile* File(VLReaderHandle handle) { return static_cast<VLDSoundWAVFile*>(handle); }

} // namespace

int VLDSoundWAVReader::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSoundReader>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSoundWAVReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    // DiskFiles may return null; VLDSoundWAVFile::Open then fails and the object is deleted below.
    VLDSoundWAVFile* file = new VLDSoundWAVFile(DiskFiles());
    if (file->Open(path) != 0) {
        delete file;
        return 1;
    }
    *out = file;
    return 0;
}

int VLDSoundWAVReader::Close(VLReaderHandle handle)
{
    // The file's destructor closes its handle.
    delete File(handle);
    return 0;
}

int VLDSoundWAVReader::Read(VLReaderHandle handle, void* destination, u32 size)
{
    // A zero-size read has nothing to fill and returns at once.
    if (size > 0) File(handle)->Read(destination, size);
    return 0;
}

bool VLDSoundWAVReader::AcceptsExtension(const std::string& extension) { return IsSoundExtension(extension, "wav"); }

int VLDSoundWAVReader::GetFormat(VLReaderHandle handle, VLSoundStreamFormat* out)
{
    File(handle)->GetFormat(out);
    return 0;
}

int VLDSoundWAVReader::Rewind(VLReaderHandle handle) { return File(handle)->Rewind(); }

void VLDSoundWAVReader::Register(IVLUnknown* core)
{
    if (IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core)) resources->RegisterReader(this);
}

} // namespace vlx
