// The stored form of a Timeline: "CUTS" data after the unit's attributes in
// binary files, a "Cutscene" element below the unit's element in XML files.
#include "VLCutscene.h"
#include "VLCutsceneEvent.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneInterface.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLUnit.h"

namespace vlx {

namespace {

constexpr u32 kMagic = 0x53545543u; // "CUTS"
// Written by both savers; an XML Version above it is refused, while binary loading ignores the
// stored version.
constexpr u32 kTimelineVersion = 0x10001;
// The class index stored for the events of script-defined classes, whose
// indices change from run to run: their records name their class.
constexpr u32 kScriptClass = 0xFFFFFFFFu;

// The "Cutscene" element among the current element, its following siblings and its children.
VLXmlElement* FindCutsceneElement(IVLSerialize* s)
{
    VLXmlElement* current = s->GetCurrentElement();
    std::string name;
    for (VLXmlElement* e = current; e; e = s->NextSiblingElement(e)) {
        s->GetElementName(&name, e);
        if (name == "Cutscene") return e;
    }
    // Children are searched only when no sibling matched; a null current element gives null.
    for (VLXmlElement* e = current ? s->FirstChildElement(current) : nullptr; e; e = s->NextSiblingElement(e)) {
        s->GetElementName(&name, e);
        if (name == "Cutscene") return e;
    }
    return nullptr;
}

} // namespace

void VLCutscene::Refuse(IVLSerialize* s, const std::string& why)
{
    // The log line names the unit and, when known, the current file, e.g. "Timeline Intro : why
    // (scene.vlx)".
    const std::string unitName = unit_ ? *unit_->GetName() : std::string();
    std::string file;
    s->GetCurrentFile(&file);
    const std::string where = file.empty() ? std::string() : " (" + file + ")";
    if (IVLLog* log = CutsceneLog()) log->Write(("Timeline " + unitName + " : " + why + where).c_str(), 2, 0);
}

int VLCutscene::Load() { return LoadFrom(CutsceneSerialize()); }

int VLCutscene::Save() { return SaveTo(CutsceneSerialize()); }

int VLCutscene::LoadFrom(IVLSerialize* s)
{
    if (!s) return 1;
    // Old events go before reading, so a refused load leaves only the tracks read so far.
    DeleteEvents();
    // Cleared on every path, since both loaders return normally.
    loading_ = true;
    VLCutsceneReader in(s);
    const int result = in.IsXml() ? LoadXml(&in) : LoadBinary(&in);
    loading_ = false;
    return result;
}

int VLCutscene::LoadBinary(VLCutsceneReader* in)
{
    const u32 magic = in->U32();
    // A failed read zero-fills, so an empty stream also ends here.
    if (in->Failed() || magic != kMagic) {
        Refuse(in->Serialize(), "cutscene data does not begin with CUTS");
        return 1;
    }
    in->U32(); // the version: every one is read alike
    const u32 trackCount = in->U32();
    // A fourth word follows the count; it is read and dropped, and SaveBinary writes 0 there.
    in->U32();
    for (u32 i = 0; i < trackCount && !in->Failed(); ++i) {
        std::string name;
        if (!in->String(&name)) break;
        AddTrack();
        // AddTrack appends, so the new track is the last one.
        const int track = static_cast<int>(tracks_.size()) - 1;
        tracks_[track].name = name;
        const u32 eventCount = in->U32();
        std::vector<u32> classes;
        // A track stores all its class words before its event records, so they are collected
        // first; a failed read stops collecting.
        for (u32 k = 0; k < eventCount && !in->Failed(); ++k) classes.push_back(in->U32());
        for (u32 classIndex : classes) {
            if (in->Failed()) break;
            // kScriptClass is passed to AddEvent as -1; when AddEvent gives a negative index, no
            // record is loaded.
            const int index = AddEvent(track, classIndex == kScriptClass ? -1 : static_cast<int>(classIndex));
            if (index >= 0) tracks_[track].events[index]->Load(in);
        }
    }
    // A failure anywhere, even in the last record, refuses the load, but the tracks already built
    // stay.
    if (in->Failed()) {
        Refuse(in->Serialize(), "cutscene data ends inside a record, the rest is not read");
        return 1;
    }
    return 0;
}

int VLCutscene::LoadXml(VLCutsceneReader* in)
{
    IVLSerialize* s = in->Serialize();
    VLXmlElement* cutscene = FindCutsceneElement(s);
    // No Cutscene element means an empty Timeline and success.
    if (!cutscene) return 0;
    const s32 version = s->GetAttributeInt(cutscene, "Version");
    // Compared as unsigned, so a negative Version such as -1 becomes 0xFFFFFFFF and is refused as
    // newer.
    if (static_cast<u32>(version) > kTimelineVersion) {
        Refuse(s, "cutscene data of version " + std::to_string(version) + " is newer than this module reads");
        return 1;
    }
    const s32 trackCount = s->GetAttributeInt(cutscene, "NbTracks");
    VLXmlElement* t = s->FirstChildElement(cutscene);
    // Stops at NbTracks or when the children run out, whichever comes first; extra child elements
    // are ignored.
    for (s32 i = 0; i < trackCount && t; ++i, t = s->NextSiblingElement(t)) {
        AddTrack();
        VLCutsceneTrack& track = tracks_.back();
        s->GetAttributeString(&track.name, t, "Name");
        const s32 eventCount = s->GetAttributeInt(t, "NbEvents");
        VLXmlElement* e = s->FirstChildElement(t);
        for (s32 k = 0; k < eventCount && e; ++k, e = s->NextSiblingElement(e)) {
            // Unlike the binary path, the Type attribute goes to AddEvent unchanged.
            const int index = AddEvent(static_cast<int>(tracks_.size()) - 1, s->GetAttributeInt(e, "Type"));
            if (index < 0) continue;
            // Each event takes its attributes from its own element, set just before its Load.
            in->SetElement(e);
            track.events[index]->Load(in);
        }
    }
    return 0;
}

int VLCutscene::SaveTo(IVLSerialize* s)
{
    // Without a serialiser nothing is written and 0 is returned, where LoadFrom returns 1.
    if (!s) return 0;
    return s->IsXML() ? SaveXml(s) : SaveBinary(s);
}

int VLCutscene::SaveBinary(IVLSerialize* s)
{
    VLCutsceneWriter out(s);
    out.U32(kMagic);
    out.U32(kTimelineVersion);
    // Track count, then the zero word that LoadBinary reads and drops.
    out.U32(static_cast<u32>(tracks_.size()));
    out.U32(0);
    for (VLCutsceneTrack& track : tracks_) {
        out.String(track.name);
        out.U32(static_cast<u32>(track.events.size()));
        // All class words of a track come before its records, as LoadBinary expects; only built-in
        // indices are stored, others as kScriptClass.
        for (IVLCutsceneEvent* event : track.events)
            out.U32(VLCutsceneEventManager::IsBuiltIn(event->GetClassIndex()) ? static_cast<u32>(event->GetClassIndex())
                                                                               : kScriptClass);
        for (IVLCutsceneEvent* event : track.events) event->Save(&out);
    }
    // Flushed after the last record, before the writer goes out of scope.
    out.Flush();
    return 0;
}

int VLCutscene::SaveXml(IVLSerialize* s)
{
    VLCutsceneWriter out(s);
    // Added under the current element; on load, FindCutsceneElement looks among siblings and
    // children.
    VLXmlElement* cutscene = s->AddElement(s->GetCurrentElement(), "Cutscene");
    s->SetAttributeInt(cutscene, "Version", static_cast<s32>(kTimelineVersion));
    s->SetAttributeInt(cutscene, "NbTracks", static_cast<s32>(tracks_.size()));
    for (VLCutsceneTrack& track : tracks_) {
        VLXmlElement* t = s->AddElement(cutscene, "t");
        s->SetAttributeString(t, "Name", track.name);
        s->SetAttributeInt(t, "NbEvents", static_cast<s32>(track.events.size()));
        for (IVLCutsceneEvent* event : track.events) {
            // Each event saves into its own "e" element under its track's "t".
            out.SetElement(s->AddElement(t, "e"));
            event->Save(&out);
        }
    }
    return 0;
}

} // namespace vlx
