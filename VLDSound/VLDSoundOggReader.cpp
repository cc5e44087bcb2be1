#include "VLDSoundOggReader.h"
#include <atomic>
#include <cstring>
#include "VLDSoundExtension.h"
#include "VLDSoundInterface.h"
#include "VLOggStream.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

// The file system the decoder's callbacks read through: the top of the chain,
// taken again by every Open (so Ogg sounds can come from pack files) while
// the workers of other sounds read through it.
std::atomic<IVLFile*> g_files{nullptr};
// The most one decoder call is asked for.
constexpr u64 kMaxPass = 1u << 30;

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    const u64 wanted = static_cast<u64>(size) * count;
    u32 done = 0;
    g_files.load()->Read(source, buffer, wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(wanted), &done);
    return done;
}

// Never -1: the decoder then treats every stream as seekable.
int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    return g_files.load()->Seek(source, static_cast<s32>(static_cast<u32>(offset)), origin) == 0 ? 0 : 1;
}

int CloseCallback(void* source) { return g_files.load()->Close(source) == 0 ? 0 : 1; }

long TellCallback(void* source)
{
    u32 position = 0;
    g_files.load()->Tell(source, &position);
    return static_cast<long>(position);
}

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

VLOggStream* Stream(VLReaderHandle handle) { return static_cast<VLOggStream*>(handle); }

} // namespace

int VLDSoundOggReader::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSoundReader>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSoundOggReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    VLDSoundInterface* module = VLDSoundInterface::Instance();
    IVLFile* files = module ? QueryInterfaceT<IVLFile>(module->Core()) : nullptr;
    g_files = files;
    if (!files) return 1;
    VLFileHandle file = nullptr;
    if (files->Open(path, VL_FILE_READ, &file) != 0) return 1;
    VLOggStream* stream = new VLOggStream();
    if (ov_open_callbacks(file, &stream->decoder, nullptr, 0, kCallbacks) < 0) {
        delete stream;
        files->Close(file);
        return 1;
    }
    const vorbis_info* info = ov_info(&stream->decoder, -1);
    stream->channels = info ? static_cast<u32>(info->channels) : 0;
    stream->sampleRate = info ? static_cast<u32>(info->rate) : 0;
    const ogg_int64_t samples = ov_pcm_total(&stream->decoder, -1) - ov_pcm_tell(&stream->decoder);
    const ogg_int64_t bytes = samples > 0 ? samples * stream->channels * 2 : 0;
    stream->totalBytes = bytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(bytes);
    *out = stream;
    return 0;
}

int VLDSoundOggReader::Close(VLReaderHandle handle)
{
    VLOggStream* stream = Stream(handle);
    ov_clear(&stream->decoder);
    delete stream;
    return 0;
}

// The bytes delivered are counted from the decoder's sample position, and a
// read that passes the end goes on from the first sample.
int VLDSoundOggReader::Read(VLReaderHandle handle, void* destination, u32 size)
{
    VLOggStream* stream = Stream(handle);
    OggVorbis_File* decoder = &stream->decoder;
    char* out = static_cast<char*>(destination);
    const ogg_int64_t total = ov_pcm_total(decoder, -1);
    ogg_int64_t last = ov_pcm_tell(decoder);
    u64 produced = 0;
    bool rewound = false;
    while (produced < size) {
        int section = 0;
        const u64 room = size - produced;
        const long got =
            ov_read(decoder, out + produced, static_cast<int>(room < kMaxPass ? room : kMaxPass), 0, 2, 1, &section);
        if (got < 0) break;
        if (got == 0) {
            // A stream that ends before its stated length wraps as well; one
            // that gives nothing just after a rewind (none at all) never will:
            // the rest is silence.
            if (rewound) {
                std::memset(out + produced, 0, size - produced);
                break;
            }
            ov_pcm_seek(decoder, 0);
            rewound = true;
            last = 0;
            continue;
        }
        rewound = false;
        const ogg_int64_t position = ov_pcm_tell(decoder);
        if (position >= total) ov_pcm_seek(decoder, 0);
        ogg_int64_t advance = position - last;
        if (advance < 0) advance += total;
        produced += static_cast<u64>(advance) * stream->channels * 2;
        last = position;
    }
    return 0;
}

bool VLDSoundOggReader::AcceptsExtension(const std::string& extension) { return IsSoundExtension(extension, "ogg"); }

int VLDSoundOggReader::GetFormat(VLReaderHandle handle, VLSoundStreamFormat* out)
{
    const VLOggStream* stream = Stream(handle);
    out->sampleRate = stream->sampleRate;
    out->channels = stream->channels;
    out->bitsPerSample = 16;
    out->totalBytes = stream->totalBytes;
    return 0;
}

int VLDSoundOggReader::Rewind(VLReaderHandle handle)
{
    ov_pcm_seek(&Stream(handle)->decoder, 0);
    return 0;
}

void VLDSoundOggReader::Register(IVLUnknown* core)
{
    if (IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core)) resources->RegisterReader(this);
}

} // namespace vlx
