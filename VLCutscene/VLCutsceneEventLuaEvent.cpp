/*
 * Calls functions in the target unit's script from call texts such as "Play(a,2)", whose first
 * token names the function and whose other tokens become float or string arguments. On entry the
 * event call runs once; on leaving, a non-empty wait call is polled through Hold on that update
 * and on each later one while it answers true. Hold lets one event at a time own the timeline's
 * pending wait. Around each script call, Call marks this event and its timeline as current and
 * clears both afterwards. Load and Save use XML attributes or a versioned binary record.
 */
#include "VLCutsceneEventLuaEvent.h"
#include <cstdlib>
#include <vector>
#include "VLCutscene.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit.h"
#include "vlx/SScriptArg.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {
    {"Event", CUTSCENE_PARAM_STRING},
    {"Wait", CUTSCENE_PARAM_STRING},
};

constexpr u32 kVersion = 0x10005;

// Bytes below 33 cover space and control characters; the cast keeps bytes above 127 from turning
// negative and counting as delimiters.
bool IsDelimiter(char c) { return static_cast<unsigned char>(c) < 33 || c == ',' || c == '(' || c == ')'; }

// A token ends at the next delimiter, which is skipped: two delimiters in a
// row make an empty token.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t position = 0;
    // Example: "Play(a,2)" gives "Play" at 0..3, skips '(', gives "a", skips ',', gives "2", and
    // the final ')' ends the loop with no further token.
    while (position < text.size()) {
        std::size_t end = position;
        while (end < text.size() && !IsDelimiter(text[end])) ++end;
        tokens.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    return tokens;
}

// Only digits and dots pass, so "-1" or "1e3" go to the script as text.
bool IsNumber(const std::string& token)
{
    for (char c : token)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

} // namespace

VLCutsceneEventLuaEvent::VLCutsceneEventLuaEvent() : VLCutsceneEventLuaEvent(0xFFC890) {}

VLCutsceneEventLuaEvent::VLCutsceneEventLuaEvent(u32 colour) : VLCutsceneEvent(colour, "Unit")
{
    // The count must match kParams; GetParam and SetParam put Event at kBaseParamCount and Wait
    // right after it.
    SetOwnParams(kParams, 2);
}

int VLCutsceneEventLuaEvent::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    // Returns 1 past Wait; the text handed out points into the member string and is good until
    // that string changes.
    if (index >= kBaseParamCount + 2) return 1;
    out->type = CUTSCENE_PARAM_STRING;
    out->text = index == kBaseParamCount ? eventCall_.c_str() : waitCall_.c_str();
    return 0;
}

int VLCutsceneEventLuaEvent::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    // A null text sets the call to empty; indices past Wait are ignored and still report 0.
    const std::string text = value->text ? value->text : "";
    if (index == kBaseParamCount) eventCall_ = text;
    if (index == kBaseParamCount + 1) waitCall_ = text;
    return 0;
}

int VLCutsceneEventLuaEvent::Reset()
{
    // Cleared so a reset timeline stops polling a wait left from before.
    waiting_ = false;
    return VLCutsceneEvent::Reset();
}

int VLCutsceneEventLuaEvent::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (Entering() && !eventCall_.empty()) Call(eventCall_);
    // Polling starts on the leaving update and, through waiting_, continues on each update after
    // it until Hold answers false.
    if (!waiting_ && !(Leaving() && !waitCall_.empty())) return 0;
    waiting_ = Hold(waitCall_);
    return 0;
}

bool VLCutsceneEventLuaEvent::Hold(const std::string& text)
{
    if (!timeline_) return false;
    // When another event owns the wait, this one gets false without calling, which also ends its
    // own polling in Update.
    if (timeline_->PendingWait() && timeline_->PendingWait() != this) return false;
    const bool holding = Call(text);
    timeline_->SetPendingWait(holding ? this : nullptr);
    return holding;
}

bool VLCutsceneEventLuaEvent::Call(const std::string& text)
{
    IVLUnit* target = TargetUnit();
    const std::vector<std::string> tokens = Tokens(text);
    if (!target || tokens.empty()) return false;
    // Tokens after the first become arguments; the arg texts point into `tokens`, which lives
    // until Call returns, past CallScript.
    std::vector<SScriptArg> args(tokens.size() - 1);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        SScriptArg& arg = args[i - 1];
        if (IsNumber(tokens[i])) {
            arg.type = SCRIPT_ARG_FLOAT;
            arg.number = static_cast<float>(std::strtod(tokens[i].c_str(), nullptr));
        } else {
            arg.type = SCRIPT_ARG_STRING;
            arg.text = tokens[i].c_str();
        }
    }
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    // Set only for the duration of CallScript and cleared right after, so nothing stays current
    // between updates.
    if (timeline_) timeline_->SetCurrentLuaEvent(this);
    if (manager) manager->SetCurrentTimeline(timeline_);
    SScriptArg result;
    target->CallScript(tokens[0].c_str(), static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), &result);
    if (timeline_) timeline_->SetCurrentLuaEvent(nullptr);
    if (manager) manager->SetCurrentTimeline(nullptr);
    // Any answer but the boolean true, such as the number 1, counts as false.
    return result.type == SCRIPT_ARG_BOOLEAN && result.boolean;
}

int VLCutsceneEventLuaEvent::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        IVLSerialize* s = in->Serialize();
        VLXmlElement* e = in->Element();
        s->GetAttributeString(&eventCall_, e, "EventName");
        s->GetAttributeString(&waitCall_, e, "WaitName");
        // Advances the reader to the next sibling element so the following read starts after this
        // event's element.
        in->SetElement(e ? s->NextSiblingElement(e) : nullptr);
        return 0;
    }
    // Version trace: 0x10002 reads a UID, the event call and three skipped strings; 0x10003 reads
    // UID and event call; 0x10004 adds the wait call; 0x10005 reads just the two calls.
    const u32 version = in->U32();
    if (version < 0x10005) SetTargetUid(in->U64());
    in->String(&eventCall_);
    if (version == 0x10002)
        for (int i = 0; i < 3; ++i) in->SkipString();
    if (version > 0x10003) in->String(&waitCall_);
    return 0;
}

int VLCutsceneEventLuaEvent::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->AddKindElement("EventLua", kVersion);
        s->SetAttributeString(e, "EventName", eventCall_);
        s->SetAttributeString(e, "WaitName", waitCall_);
        return 0;
    }
    // The binary record is always written in the newest layout: version, event call, wait call.
    out->U32(kVersion);
    out->String(eventCall_);
    out->String(waitCall_);
    return 0;
}

int VLCutsceneEventLuaEvent::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    // The source must be a LuaEvent or derived from it; the cast is not checked.
    const auto& other = static_cast<VLCutsceneEventLuaEvent&>(source);
    eventCall_ = other.eventCall_;
    waitCall_ = other.waitCall_;
    return 0;
}

} // namespace vlx
