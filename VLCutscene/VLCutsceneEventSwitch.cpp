/*
 * Reads and writes the version word that switch events store after the common event data, and
 * turns the target unit on or off.
 */
#include "VLCutsceneEventSwitch.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit.h"

namespace vlx {

namespace {

constexpr u32 kVersion = 0x10002;

} // namespace

int VLCutsceneEventSwitch::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) return 0;
    // Only records of version 0x10001 or older also carry the target's UID.
    if (in->U32() <= 0x10001) SetTargetUid(in->U64());
    return 0;
}

int VLCutsceneEventSwitch::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (!out->IsXml()) out->U32(kVersion);
    return 0;
}

void VLCutsceneEventSwitch::Switch(bool enabled)
{
    if (IVLUnit* target = TargetUnit()) target->SetEnabled(enabled);
}

} // namespace vlx
