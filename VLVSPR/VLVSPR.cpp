/*
 * Plays a video sprite file into its unit's sprite texture. Load opens the file through the
 * module's file service, then reads the header, the palette and the frame table, and sizes the
 * sprite's external texture. PostUpdate turns elapsed time into a frame number. ShowFrame and
 * DecodeTowardsWanted then decode along that frame's key-frame chain within a per-update pixel
 * budget, and WriteTexture copies palette colours into the locked texture. indices_ always holds
 * the frame in lastDecoded_, and chainAt_ marks how far along the chain decoding has gone;
 * CloseFile resets both. Script events go through Raise, which keeps the object alive while a
 * script may detach it.
 */
#include "VLVSPR.h"
#include <algorithm>
#include <cstring>
#include "VLVSPRInterface.h"
#include "VLVsprReader.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitSprite.h"

namespace vlx {

namespace {

// Reads exactly `size` bytes at the current position.
bool ReadExact(IVLFile* files, VLFileHandle handle, void* buffer, u32 size)
{
    // A zero size succeeds without calling Read; a short read counts as a failure just like an
    // error code.
    u32 got = 0;
    return size == 0 || (files->Read(handle, buffer, size, &got) == VL_OK && got == size);
}

} // namespace

// Only the two external interfaces are answered; any other id gets null and VL_NOINTERFACE.
int VLVSPR::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return VL_OK;
    if (AnswerInterface<IVLUnitSpriteExternal>(id, out, static_cast<IVLUnitSpriteExternal*>(this))) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

// refs_ starts at 1, so the creator's single Release deletes the object; once the count reaches 0
// the caller must not touch it again.
int VLVSPR::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Resets the three switches and the file name, then looks up the unit and sprite interfaces;
// either may be null, and later code checks both before use.
int VLVSPR::Attach(IVLUnknown* unit)
{
    loop_ = autoplay_ = autoOffset_ = true;
    fileName_.clear();
    unit_ = QueryInterfaceT<IVLUnit>(unit);
    sprite_ = QueryInterfaceT<IVLUnitSprite>(unit);
    VLVSPRInterface* module = VLVSPRInterface::Instance();
    files_ = module ? module->Files() : nullptr;
    IVLUnitFactory* factory = module ? module->Factory() : nullptr;
    if (factory && unit_) {
        const u64 uid = VLVSPRInterface::kUnitNotifyUid;
        // Raise later asks this reference for its target index to pick which unit receives the
        // script events.
        unitNotify_ = factory->CreateUnitRef(unit_->GetIndex(), &uid);
    }
    return OnReset();
}

// The file is closed before anything is cleared, while files_ is still set; Raise takes unit_
// being null to mean the unit was closed during an event.
int VLVSPR::Detach()
{
    CloseFile();
    if (unitNotify_) unitNotify_->Release();
    unitNotify_ = nullptr;
    unit_ = nullptr;
    sprite_ = nullptr;
    return 0;
}

// Neither the file nor the decoded picture is touched, so the texture keeps its last frame; with
// Autoplay set, the next PostUpdate starts playing again from kStopped.
int VLVSPR::OnReset()
{
    state_ = kStopped;
    elapsed_ = 0;
    frame_ = 0;
    return 0;
}

// The decoding position is reset so a reopened or different file starts its chains from scratch.
void VLVSPR::CloseFile()
{
    if (file_ && files_) files_->Close(file_);
    file_ = nullptr;
    elapsed_ = 0;
    frame_ = 0;
    lastDecoded_ = -1;
    chainAt_ = -1;
}

void VLVSPR::Load()
{
    CloseFile();
    // This early return raises no error: a missing unit, a disabled parent or a name under 3
    // characters simply leaves no file open.
    if (!unit_ || !unit_->IsParentEnabled() || fileName_.size() < 3 || !files_) return;
    std::string path = fileName_;
    // With a serialize service the name is resolved relative to the unit; without one the name is
    // used as it stands.
    if (IVLSerialize* serialize = VLVSPRInterface::Instance()->Serialize())
        serialize->GetAbsolutePath(unit_->GetIndex(), fileName_, &path);
    decodedCount_ = 0;
    if (files_->Open(path, VL_FILE_READ, &file_) != VL_OK) file_ = nullptr;
    if (file_) {
        fileSize_ = 0;
        // If GetSize fails, fileSize_ stays 0, and the header check then fails because the frame
        // table offset (header plus palette) is larger than 0.
        files_->GetSize(file_, &fileSize_);
        u8 head[VLVsprHeader::kSize];
        std::vector<u8> table;
        // The file is read in order: the header, then the 1024-byte palette, then 4 bytes per
        // frame of table. For 100 frames the table is 400 bytes, and ReadHeader has already
        // checked it against the file size.
        bool ok = ReadExact(files_, file_, head, sizeof head) &&
                  VLVsprReader::ReadHeader(head, sizeof head, fileSize_, VLVSPRInterface::Instance()->MaxTextureSide(),
                                           &header_);
        if (ok) {
            u8 palette[VLVsprHeader::kPaletteSize];
            table.resize(4 * static_cast<std::size_t>(header_.frameCount));
            ok = ReadExact(files_, file_, palette, sizeof palette) &&
                 ReadExact(files_, file_, table.data(), static_cast<u32>(table.size())) &&
                 VLVsprReader::ReadFrameTable(table.data(), table.size(), header_.frameCount, &frameTable_);
            // Each palette entry is 4 little-endian bytes, the first byte lowest; 256 entries fill
            // the 1024 bytes.
            for (u32 i = 0; ok && i < 256; ++i)
                palette_[i] = u32(palette[4 * i]) | u32(palette[4 * i + 1]) << 8 | u32(palette[4 * i + 2]) << 16 |
                              u32(palette[4 * i + 3]) << 24;
        }
        if (ok) {
            lastDecoded_ = -1;
            chainAt_ = -1;
            frame_ = 0;
            // One byte of palette index per pixel, all zero to start; for example 320x240 gives
            // 76800 bytes in each buffer.
            indices_.assign(static_cast<std::size_t>(header_.width) * header_.height, 0);
            decoded_.assign(indices_.size(), 0);
            const s32 size[2] = {static_cast<s32>(header_.width), static_cast<s32>(header_.height)};
            // Without a sprite interface the file still plays, so GetPixel keeps working; with
            // one, a texture the sprite refuses fails the load.
            ok = !sprite_ || sprite_->SetExternalTexture(size, true) == VL_OK;
        }
        // Any failed step closes the file, so a non-null file_ means every step above succeeded.
        if (!ok) CloseFile();
    }
    if (file_) {
        if (autoOffset_ && sprite_) {
            const s32 position[2] = {header_.xOffset, header_.yOffset};
            sprite_->SetPosition(position);
        }
        // A full budget lets frame 0, always a key frame, decode at once.
        budget_ = kPixelsPerUpdate;
        ShowFrame(0);
    }
    // Reached only after the open or the parsing failed, since the early return above skips it.
    if (!file_) unit_->RaiseError(0);
}

// A frame record is a head whose first word must be 0 and whose second word is the length of the
// code, followed by the code.
bool VLVSPR::ReadFrame(u32 frame)
{
    if (frame >= frameTable_.size()) return false;
    const u32 offset = frameTable_[frame];
    // The sum is taken in 64 bits so an offset near the 32-bit limit cannot wrap past the check.
    if (u64(offset) + VLVsprReader::kFrameHeadSize > fileSize_) return false;
    files_->Seek(file_, static_cast<s32>(offset), 0);
    u8 head[VLVsprReader::kFrameHeadSize];
    if (!ReadExact(files_, file_, head, sizeof head)) return false;
    const u32 first = u32(head[0]) | u32(head[1]) << 8 | u32(head[2]) << 16 | u32(head[3]) << 24;
    u32 size = u32(head[4]) | u32(head[5]) << 8 | u32(head[6]) << 16 | u32(head[7]) << 24;
    if (first != 0) return false;
    // The code cannot be longer than what follows it in the file.
    const u64 left = fileSize_ - (u64(offset) + VLVsprReader::kFrameHeadSize);
    // A length that runs past the end of the file is cut down to what the file still holds after
    // the head.
    if (size > left) size = static_cast<u32>(left);
    code_.resize(size);
    u32 got = 0;
    // A failed read leaves got at 0, so nothing is decoded and the frame comes out as all zeros.
    if (size > 0 && files_->Read(file_, code_.data(), size, &got) != VL_OK) got = 0;
    // Decode writes only the pixels its runs cover; the rest stay 0, which for a difference frame
    // means the index is left unchanged.
    std::fill(decoded_.begin(), decoded_.end(), 0);
    VLVsprReader::Decode(code_.data(), got, &decoded_);
    if (!header_.IsKeyFrame(frame))
        for (std::size_t i = 0; i < decoded_.size(); ++i) decoded_[i] = static_cast<u8>(decoded_[i] + indices_[i]);
    // After the swap, indices_ holds the new frame and decoded_ holds the old buffer, which is
    // cleared before the next decode.
    indices_.swap(decoded_);
    ++decodedCount_;
    return true;
}

void VLVSPR::ShowFrame(u32 frame)
{
    wanted_ = frame;
    DecodeTowardsWanted();
}

// Decodes from the nearest usable point on wanted_'s chain toward wanted_, stopping when the
// budget runs out; later calls pick up from chainAt_.
void VLVSPR::DecodeTowardsWanted()
{
    if (!file_ || static_cast<long>(wanted_) == chainAt_) return;
    // The wanted frame is already in indices_ even though chainAt_ has moved past it, so only the
    // chain position is moved back.
    if (static_cast<long>(wanted_) == lastDecoded_) {
        // Frames after it failed and left its indices as they were.
        chainAt_ = lastDecoded_;
        return;
    }
    // A difference frame goes on from its key frame, or from a frame already
    // decoded on its chain.
    u32 next = header_.KeyFrameOf(wanted_);
    // Example: with keyInterval 10 and wanted_ 17, a chainAt_ of 14 resumes at 15, while a
    // chainAt_ of 18 or of 5 restarts at key frame 10.
    if (chainAt_ >= static_cast<long>(next) && chainAt_ < static_cast<long>(wanted_))
        next = static_cast<u32>(chainAt_) + 1;
    // Each step also seeks and reads its record, whatever the picture's size.
    const u64 stepCost = indices_.size() + kStepCost;
    const long shownBefore = lastDecoded_;
    // budget_ is refilled only by Load and PostUpdate, so a ShowFrame from Stop or from the Frame
    // callback spends what is left of this update's budget.
    while (budget_ > 0) {
        // A frame that fails still moves chainAt_ on, while lastDecoded_ and indices_ stay at the
        // last good frame.
        if (ReadFrame(next)) lastDecoded_ = next;
        chainAt_ = next;
        // The subtraction stops at zero instead of wrapping around the unsigned value.
        budget_ = budget_ > stepCost ? budget_ - stepCost : 0;
        if (next == wanted_) break;
        ++next;
    }
    // When nothing new was decoded, the texture and frame_ are left as they were.
    if (lastDecoded_ == shownBefore) return;
    WriteTexture();
    // frame_ can trail wanted_ when the budget ran out; the remaining steps are taken in later
    // updates.
    frame_ = static_cast<u32>(lastDecoded_);
}

// A frame image shown in the sprite's place can be smaller than the frames:
// it takes their top-left part.
void VLVSPR::WriteTexture()
{
    void* bits = nullptr;
    s32 pitch = 0;
    s32 locked[2] = {0, 0};
    if (!sprite_ || sprite_->LockTexture(nullptr, &bits, &pitch, locked) != VL_OK || !bits) return;
    const u32 width = header_.width;
    const u32 columns = std::min(width, static_cast<u32>(locked[0]));
    const u32 rows = std::min(header_.height, static_cast<u32>(locked[1]));
    for (u32 y = 0; y < rows; ++y) {
        // pitch is a row's length in bytes; each texel is the 32-bit palette colour of its index.
        u32* row = reinterpret_cast<u32*>(static_cast<u8*>(bits) + static_cast<std::size_t>(y) * pitch);
        const u8* source = indices_.data() + static_cast<std::size_t>(y) * width;
        for (u32 x = 0; x < columns; ++x) row[x] = palette_[source[x]];
    }
    sprite_->UnlockTexture();
}

// Only a null colour pointer is an error; no decoded frame, a null point or a point outside the
// frame all give colour 0 and return 0.
int VLVSPR::GetPixel(u32* colour, const s32* point)
{
    if (!colour) return VL_BADARGUMENT;
    *colour = 0;
    if (lastDecoded_ < 0 || !point) return 0;
    if (point[0] < 0 || point[1] < 0 || u32(point[0]) >= header_.width || u32(point[1]) >= header_.height) return 0;
    *colour = palette_[indices_[static_cast<std::size_t>(point[1]) * header_.width + static_cast<std::size_t>(point[0])]];
    return 0;
}

// A script may close the unit during the event, which detaches this object
// and lets go of it: it is held until the event is over, and may be gone
// once it has been let go.
bool VLVSPR::Raise(const char* event)
{
    // Events go to the unit named by UnitNotify when the factory finds it, and otherwise to this
    // object's own unit.
    IVLUnit* target = unit_;
    const int index = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
    if (index >= 0) {
        if (IVLUnitFactory* factory = VLVSPRInterface::Instance()->Factory())
            if (IVLUnit* other = factory->GetUnit(index)) target = other;
    }
    if (!target) return true;
    // The extra reference keeps this object alive through the script. attached is read before
    // Release, because that Release may delete the object when Detach has already dropped the
    // other reference.
    AddRef();
    target->CallScript(event, 0, nullptr, nullptr);
    const bool attached = unit_ != nullptr;
    Release();
    return attached;
}

// ending_ makes a Stop called from the end event's own script return at once. When Raise reports
// the unit closed, ending_ is left set, because the object may already be gone.
bool VLVSPR::RaiseEnd()
{
    if (ending_) return true;
    ending_ = true;
    if (!Raise("OnVideoSpriteEnd")) return false;
    ending_ = false;
    return true;
}

int VLVSPR::PostUpdate(float dt)
{
    if (!file_) return 0;
    // Each update gets a fresh decoding budget, whatever the state.
    budget_ = kPixelsPerUpdate;
    // Autoplay starts only from kStopped, so an ended or paused sprite waits for Play. The state
    // is set before the start event, so a Pause or Stop in that event's script holds.
    if (state_ == kStopped && autoplay_) {
        state_ = kPlaying;
        if (!Raise("OnVideoSpriteStart")) return 0;
    }
    if (state_ != kPlaying) {
        // A frame asked for earlier and not reached yet.
        DecodeTowardsWanted();
        return 0;
    }
    elapsed_ += dt;
    const u32 count = header_.frameCount;
    // The frame is the rate times the clock, truncated: at 25 fps and 1.3 s this gives frame 32.
    u64 f = static_cast<u64>(static_cast<double>(header_.framesPerSecond) * elapsed_);
    if (f >= count) {
        if (!loop_) {
            // A non-looping sprite that runs past its last frame raises the end event and keeps
            // showing the last frame it decoded.
            if (!RaiseEnd()) return 0;
            // The end's script may have stopped or paused the sprite: that holds.
            if (state_ != kPlaying) return 0;
            state_ = kEnded;
            elapsed_ = 0;
            return 0;
        }
        // Whole passes come off the clock, so the next frame follows on.
        const u64 passes = f / count;
        elapsed_ -= static_cast<float>(static_cast<double>(passes * count) / header_.framesPerSecond);
        // Clamped so that float rounding cannot leave the clock negative.
        if (elapsed_ < 0) elapsed_ = 0;
        f %= count;
    }
    ShowFrame(static_cast<u32>(f));
    return 0;
}

void VLVSPR::Play()
{
    if (state_ == kPlaying) return;
    // The start event is raised only from kStopped or kEnded; resuming from kPaused raises
    // nothing. A false result means the object may be gone, so nothing more is touched.
    if ((state_ == kStopped || state_ == kEnded) && !Raise("OnVideoSpriteStart")) return;
    state_ = kPlaying;
}

// Pause works from any state; a paused sprite is not restarted by Autoplay, which acts only from
// kStopped.
void VLVSPR::Pause() { state_ = kPaused; }

// Only a playing sprite raises the end event; a paused or ended one goes straight to kStopped. In
// every case the clock goes back to 0 and frame 0 is asked for.
void VLVSPR::Stop()
{
    if (state_ != kStopped) {
        if (state_ == kPlaying && !RaiseEnd()) return;
        state_ = kStopped;
    }
    elapsed_ = 0;
    if (file_) ShowFrame(0);
}

void VLVSPR::OnFileChanged(IVLUnknown* target)
{
    // A non-VLVSPR target is ignored; any new file name reopens the file and shows frame 0.
    if (VLVSPR* self = dynamic_cast<VLVSPR*>(target)) self->Load();
}

void VLVSPR::OnFrameChanged(IVLUnknown* target)
{
    VLVSPR* self = dynamic_cast<VLVSPR*>(target);
    if (!self || !self->file_) return;
    // A Frame value past the end is clamped to the last frame: with 100 frames, 250 becomes 99.
    // While playing, the next PostUpdate replaces it with the clock's frame.
    if (self->frame_ >= self->header_.frameCount) self->frame_ = self->header_.frameCount - 1;
    self->ShowFrame(self->frame_);
}

} // namespace vlx
