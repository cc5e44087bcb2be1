/*
 * Wraps libjpeg's decompressor for the readers: callers use ReadHeader, then Start, then NextLine
 * once per output row. libjpeg reports errors through ErrorExit, which longjmps back to the setjmp
 * armed at the start of the running entry point. That point sets the failed flag, and every later
 * call then answers false. Input comes from a VLJpegStream through a custom source manager with a
 * fixed buffer. A progress monitor aborts decoding when scan work grows too large or the program
 * is quitting.
 */
#include "VLJpegDecoder.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>
#include "VLJpegStream.h"
#include "core/VLQuitRequest.h"

namespace vlx {

namespace {

constexpr int kInputBufferSize = 16384;

struct ErrorManager {
    // The libjpeg struct must stay the first member so the pointer libjpeg passes back can be cast
    // to the wrapper; the same holds for the two structs below.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct ProgressManager {
    jpeg_progress_mgr base;
    bool tooManyScans;
};

struct SourceManager {
    jpeg_source_mgr base;
    VLJpegStream* stream;
    bool exhausted;
    JOCTET buffer[kInputBufferSize];
};

void ErrorExit(j_common_ptr info)
{
    // Never returns to libjpeg: control resumes at the latest setjmp, which then answers 1.
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings and traces stay quiet: a damaged image is reported by the reader.
void OutputMessage(j_common_ptr) {}

// Called while the scans and rows are read in: stops an image whose scans
// would take more work than any real image needs, and any image once the
// program is quitting.
void LimitScans(j_common_ptr common)
{
    // ErrorExit does not look at the error code; ERREXIT here only serves to reach it.
    if (VLQuitRequest::IsPending()) ERREXIT(common, JERR_NOT_COMPILED);
    if (!common->is_decompressor) return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    // Example: a 1000 x 1000 image in its fifth scan counts 5,000,000 scan pixels against
    // kMaxScanPixels. The flag set below lets Begin name the problem.
    const u64 scans = static_cast<u64>(std::max(info->input_scan_number, 0));
    const u64 pixels = static_cast<u64>(info->image_width) * info->image_height;
    if (scans <= VLJpegDecoder::kMaxScans && scans * pixels <= VLJpegDecoder::kMaxScanPixels) return;
    reinterpret_cast<ProgressManager*>(common->progress)->tooManyScans = true;
    ERREXIT(common, JERR_NOT_COMPILED);
}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    bool end = false;
    int count = source->stream->Read(source->buffer, kInputBufferSize, &end);
    // A premature end feeds a fake end-of-image marker so libjpeg finishes with what it has;
    // WARNMS only records a warning, which OutputMessage keeps quiet.
    if (count <= 0) {
        // Out of data: an end-of-image marker lets the decoder finish the image.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
        source->exhausted = true;
        WARNMS(info, JWRN_JPEG_EOF);
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<size_t>(count);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    auto* own = reinterpret_cast<SourceManager*>(source);
    // Example: skipping 20,000 with 100 bytes buffered drops those 100, refills 16,384 and drops
    // them, refills again, then advances the remaining 3,516.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
        // Skipping past the end leaves the end marker for the decoder to meet.
        if (own->exhausted) return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

} // namespace

struct VLJpegDecoder::State {
    jpeg_decompress_struct info;
    ErrorManager error;
    SourceManager source;
    ProgressManager progress;
    std::vector<u8> line;
    // created, started and failed gate each entry point; failed is never cleared.
    bool created = false;
    bool started = false;
    bool failed = false;
};

VLJpegDecoder::VLJpegDecoder(VLJpegStream* stream) : state_(new State())
{
    State* s = state_.get();
    // The error manager must be in place before creation; jpeg_std_error fills the defaults, two
    // of which are replaced.
    s->info.err = jpeg_std_error(&s->error.base);
    s->error.base.error_exit = ErrorExit;
    s->error.base.output_message = OutputMessage;
    // Armed before jpeg_create_decompress, whose failure leaves created false so the destructor
    // skips destroying it.
    if (setjmp(s->error.jump)) {
        s->failed = true;
        return;
    }
    jpeg_create_decompress(&s->info);
    s->created = true;
    s->source.stream = stream;
    s->source.exhausted = false;
    s->source.base.init_source = InitSource;
    s->source.base.fill_input_buffer = FillInputBuffer;
    s->source.base.skip_input_data = SkipInputData;
    s->source.base.resync_to_restart = jpeg_resync_to_restart;
    s->source.base.term_source = TermSource;
    s->source.base.next_input_byte = nullptr;
    s->source.base.bytes_in_buffer = 0;
    s->info.src = &s->source.base;
    s->progress.base.progress_monitor = LimitScans;
    s->progress.tooManyScans = false;
    s->info.progress = &s->progress.base;
}

VLJpegDecoder::~VLJpegDecoder()
{
    if (state_->created) jpeg_destroy_decompress(&state_->info);
}

bool VLJpegDecoder::ReadHeader()
{
    State* s = state_.get();
    if (s->failed || !s->created) return false;
    if (setjmp(s->error.jump)) {
        s->failed = true;
        return false;
    }
    // Any answer other than JPEG_HEADER_OK counts as failure.
    if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK) {
        s->failed = true;
        return false;
    }
    // Colour images come straight in the engine's layout. Greyscale stays one
    // byte per pixel and four-channel images stay as stored.
    if (s->info.out_color_space == JCS_RGB) s->info.out_color_space = JCS_EXT_BGRA;
    return true;
}

bool VLJpegDecoder::Start()
{
    State* s = state_.get();
    if (s->failed || !s->created) return false;
    if (setjmp(s->error.jump)) {
        s->failed = true;
        return false;
    }
    jpeg_start_decompress(&s->info);
    s->started = true;
    // One reused row buffer: 640 pixels in BGRA need 2,560 bytes.
    s->line.resize(size_t(s->info.output_width) * size_t(s->info.output_components));
    return true;
}

bool VLJpegDecoder::TooManyScans() const { return state_->progress.tooManyScans; }

u32 VLJpegDecoder::Width() const
{
    return state_->info.image_width;
}

u32 VLJpegDecoder::Height() const
{
    return state_->info.image_height;
}

int VLJpegDecoder::BytesPerPixel() const
{
    return state_->info.output_components;
}

bool VLJpegDecoder::DeliversBGRA() const
{
    return state_->info.out_color_space == JCS_EXT_BGRA;
}

bool VLJpegDecoder::NextLine(const u8** line, u32* length)
{
    State* s = state_.get();
    // Reading past the last row answers false; that is how ReadPixels meets the end of the image.
    if (s->failed || !s->started || s->info.output_scanline >= s->info.output_height) return false;
    if (setjmp(s->error.jump)) {
        s->failed = true;
        return false;
    }
    JSAMPROW row = s->line.data();
    if (jpeg_read_scanlines(&s->info, &row, 1) != 1) {
        s->failed = true;
        return false;
    }
    *line = s->line.data();
    *length = static_cast<u32>(s->line.size());
    return true;
}

} // namespace vlx
