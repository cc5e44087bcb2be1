// Timelines saved with a project and read back, in both forms; every older
// record version; damaged "CUTS" data.
#include <climits>
#include <cstdio>
#include <cstring>
#include "CutsceneFixture.h"
#include "MemorySerialize.h"
#include "tests/support/VlxFileFixture.h"

using namespace cutscenetest;
using vlx::VLUnit;
using vlxtest::Le32;
using vlxtest::Le64;

namespace {

// A text as stored in "CUTS" records: its byte count as a 32-bit word via Le32, then the bytes,
// without a terminator.
std::string Str(const std::string& text) { return Le32(static_cast<vlx::u32>(text.size())) + text; }
// A float as its raw bit pattern written through Le32. memcpy copies the bits without converting
// the value.
std::string F32(float value)
{
    vlx::u32 bits;
    std::memcpy(&bits, &value, 4);
    return Le32(bits);
}

} // namespace

// Tests save and reload whole projects in the binary .vlx and XML .xvlx forms, and feed hand-built
// "CUTS" bytes to LoadFrom. Results are compared through Describe's text.
class TimelineStorageTest : public CutsceneFixture {
protected:
    // Every track, event and parameter, with units by name.
    std::string Describe(vlx::VLCutscene* timeline)
    {
        std::string text;
        // Units appear by name, not index, so a project reloaded with fresh units still gives the
        // same text.
        for (int t = 0; t < timeline->GetTrackCount(); ++t) {
            vlx::VLCutsceneTrackInfo info;
            timeline->GetTrack(t, &info);
            text += "[" + info.track->name + "]\n";
            for (vlx::IVLCutsceneEvent* event : info.track->events) {
                text += std::to_string(event->GetClassIndex()) + " " + event->GetKindName() + ":";
                for (int i = 0; i < event->GetParamCount(); ++i) text += " " + Value(event, i);
                text += "\n";
            }
        }
        return text;
    }
    std::string UnitName(int index)
    {
        // -1 stands for no unit, and an index the factory no longer resolves also shows as "-".
        vlx::IVLUnit* unit = index == -1 ? nullptr : factory->GetUnit(index);
        return unit ? *unit->GetName() : "-";
    }
    std::string Value(vlx::IVLCutsceneEvent* event, int i)
    {
        vlx::VLCutsceneParamValue v;
        event->GetParam(i, &v);
        const vlx::VLCutsceneEventParam* info = event->GetParamInfo(i);
        std::string text = info->name + "=";
        char number[32];
        // Unit parameters are checked by their declared type before the value's type, so they
        // always show as a unit name.
        if (info->type == vlx::CUTSCENE_PARAM_UNIT) return text + UnitName(v.integer);
        switch (v.type) {
        case vlx::CUTSCENE_PARAM_FLOAT:
        case vlx::CUTSCENE_PARAM_TIME:
            // %g shows whole numbers without decimals, so 90 reads "90" and 1.5 reads "1.5".
            std::snprintf(number, sizeof number, "%g", v.number);
            return text + number;
        case vlx::CUTSCENE_PARAM_STRING:
        case vlx::CUTSCENE_PARAM_PATH:
            return text + "'" + v.text + "'";
        // v.integer holds the list length and v.units the indices. Each name is followed by "|",
        // the last one included.
        case vlx::CUTSCENE_PARAM_UNIT_LIST:
            for (int k = 0; k < v.integer; ++k) text += UnitName(v.units[k]) + "|";
            return text;
        default:
            return text + std::to_string(v.integer);
        }
    }

    lua_State* Library()
    {
        // Created on first use and kept until LoadProject releases all units, which also makes the
        // cached script state stale.
        if (!script_) script_ = ScriptOf(Make<VLUnit>(unitClass, "ScriptHolder"));
        return script_;
    }
    void RegisterShake()
    {
        // Registers script class Shake with one parameter of each type number 0 to 8, each with
        // its default. The 'At' parameter is looked up later as AtX and AtY.
        ASSERT_EQ(Run(Library(), "local c = VLCutscene.RegisterEvent('Shake', 255)"
                                 " VLCutscene.RegisterParameter(c, 'Count', 0, 4)"
                                 " VLCutscene.RegisterParameter(c, 'Power', 1, 2.5)"
                                 " VLCutscene.RegisterParameter(c, 'Word', 2, 'boom')"
                                 " VLCutscene.RegisterParameter(c, 'Who', 3)"
                                 " VLCutscene.RegisterParameter(c, 'Tint', 4, 7)"
                                 " VLCutscene.RegisterParameter(c, 'Crowd', 5)"
                                 " VLCutscene.RegisterParameter(c, 'At', 6, 5)"
                                 " VLCutscene.RegisterParameter(c, 'Aim', 7, 1.5)"
                                 " VLCutscene.RegisterParameter(c, 'File', 8, 'a.txt')"),
                  "");
    }

    // Every built-in event kind on some track, an empty track between used ones, a hand-named
    // event, and a Shake event using each registered parameter type, a unit list included.
    vlx::VLCutscene* MakeProject()
    {
        VLUnit* sprite = Make<VLUnit>(spriteClass, "S");
        VLUnit* node = Make<VLUnit>(classes.at("Unit3D"), "M");
        VLUnit* other = Make<VLUnit>(unitClass, "E");
        vlx::VLCutscene* timeline = MakeTimeline("T");
        vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.5f, 2.0f, sprite);
        SetInt(move, "TargetX", -100);
        SetInt(move, "TargetY", 50);
        vlx::IVLCutsceneEvent* move3 = Add(timeline, 0, MOVE3D, 1.0f, 1.5f, node);
        SetNumber(move3, "TargetX", 1.5f);
        SetNumber(move3, "TargetY", -2.0f);
        SetNumber(move3, "TargetZ", 3.25f);
        vlx::IVLCutsceneEvent* turn = Add(timeline, 0, ROTATION3D, 0.0f, 1.0f, node);
        SetNumber(turn, "RotationX", 90.0f);
        SetNumber(turn, "RotationZ", -45.0f);
        timeline->AddTrack(); // an empty track in the middle
        Add(timeline, 2, ENABLE, 0.25f, 1.0f, other);
        Add(timeline, 2, DISABLE, 0.5f, 1.0f, other);
        Add(timeline, 2, ENABLE_DISABLE, 0.75f, 1.0f, other)->SetName("Blink");
        SetInt(Add(timeline, 2, SET_FRAME, 1.0f, 0.0f, sprite), "Frame", 3);
        vlx::IVLCutsceneEvent* animate = Add(timeline, 2, SET_ANIMATION, 1.25f, 1.0f);
        SetText(animate, "Animation", "bend");
        SetInt(animate, "NbLoop", 2);
        vlx::IVLCutsceneEvent* lua = Add(timeline, 2, LUA_EVENT, 1.5f, 1.0f, other);
        SetText(lua, "Event", "Go(1)");
        SetText(lua, "Wait", "Busy");
        SetText(Add(timeline, 2, WAIT, 2.0f, 0.0f), "Event", "Ready");
        SetNumber(Add(timeline, 2, ROTATION2D, 2.5f, 1.0f, sprite), "Rotation", 45.0f);

        RegisterShake();
        // kBuiltInCount is the class index of the first script-registered class, here Shake.
        vlx::IVLCutsceneEvent* shake = Add(timeline, 3, vlx::VLCutsceneEventManager::kBuiltInCount, 3.0f, 1.0f, other);
        SetText(shake, "Event", "Shake");
        SetInt(shake, "Count", 9);
        SetNumber(shake, "Power", 0.75f);
        SetText(shake, "Word", "rumble");
        SetInt(shake, "Who", sprite->GetIndex());
        SetInt(shake, "AtX", 12);
        SetText(shake, "File", "sounds\\rumble.ogg");
        // A unit list is passed as a count plus a pointer to the indices.
        const vlx::s32 crowd[2] = {sprite->GetIndex(), other->GetIndex()};
        vlx::VLCutsceneParamValue list;
        list.type = vlx::CUTSCENE_PARAM_UNIT_LIST;
        list.integer = 2;
        list.units = crowd;
        shake->SetParam(ParamIndex(shake, "Crowd"), &list);
        return timeline;
    }

    int SaveProject(const std::string& name)
    {
        // Close runs even if saving failed, and the first failure code is the one returned.
        int result = serialize.BeginSave(Engine(name), 0, true);
        if (result == 0) result = factory->SaveUnits(0);
        const int closed = serialize.Close();
        return result != 0 ? result : closed;
    }
    // A fresh project load of the file; `registerScripts` stands for the project's scripts.
    vlx::VLCutscene* LoadProject(const std::string& name, bool registerScripts = true)
    {
        script_ = nullptr;
        factory->Release(2);
        factory->Init(2);
        module->Init(3);
        if (registerScripts) RegisterShake();
        if (serialize.Open(Engine(name), 0) != 0) return nullptr;
        factory->LoadUnits(false, 0);
        serialize.Close();
        vlx::IVLUnit* unit = nullptr;
        factory->FindUnit("T", nullptr, &unit);
        return unit ? Of(unit) : nullptr;
    }

    lua_State* script_ = nullptr;
};

TEST_F(TimelineStorageTest, SavedTimelinesReadBackIdenticallyInBothForms)
{
    for (const char* name : {"project.vlx", "project.xvlx"}) {
        LoadProject("none.vlx");
        const std::string before = Describe(MakeProject());
        // Guards against the Shake event's parameters being missing from the text compared after
        // reloading.
        ASSERT_NE(before.find("Shake: Start=3"), std::string::npos) << before;
        ASSERT_EQ(SaveProject(name), 0) << name;
        vlx::VLCutscene* loaded = LoadProject(name);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_EQ(Describe(loaded), before) << name;
        // No log line of the load may mention a Timeline.
        EXPECT_EQ(log.Count("Timeline"), 0) << name;
    }
}

TEST_F(TimelineStorageTest, EventsOfAClassNoScriptRegisteredAreKeptWhole)
{
    for (const char* name : {"project.vlx", "project.xvlx"}) {
        LoadProject("none.vlx");
        const std::string before = Describe(MakeProject());
        ASSERT_EQ(SaveProject(name), 0);
        log.lines.clear();
        // Loaded without Shake registered: its record must be kept as stored, for the next save.
        vlx::VLCutscene* orphan = LoadProject(name, false);
        ASSERT_NE(orphan, nullptr);
        EXPECT_EQ(log.Count("Shake is an unknown timeline custom event class."), 1) << name;
        vlx::IVLCutsceneEvent* shake = orphan->GetEvent(3, 0);
        EXPECT_STREQ(shake->GetKindName(), "Shake");
        // Seven is LuaEvent's own parameter count, the built-in list alone.
        EXPECT_EQ(shake->GetParamCount(), 7); // no class: no parameters of its own
        // Saved again without the class and read with it, nothing was lost.
        ASSERT_EQ(SaveProject(name), 0);
        // The values the classless event could not show survive the resave and come back once
        // Shake is registered again.
        EXPECT_EQ(Describe(LoadProject(name)), before) << name;
    }
}

TEST_F(TimelineStorageTest, AStoredParameterTheClassNoLongerHasIsLoggedOnceAndDroppedAtTheNextSave)
{
    for (const char* name : {"p.vlx", "p.xvlx"}) {
        LoadProject("none.vlx");
        MakeProject();
        ASSERT_EQ(SaveProject(name), 0);
        // The scripts now give the class one parameter of the nine it had.
        auto load = [&] {
            factory->Release(2);
            factory->Init(2);
            module->Init(3);
            script_ = nullptr;
            EXPECT_EQ(Run(Library(), "local c = VLCutscene.RegisterEvent('Shake')"
                                     " VLCutscene.RegisterParameter(c, 'Word', 2)"),
                      "");
            log.lines.clear();
            EXPECT_EQ(serialize.Open(Engine(name), 0), 0);
            factory->LoadUnits(false, 0);
            serialize.Close();
            vlx::IVLUnit* unit = nullptr;
            factory->FindUnit("T", nullptr, &unit);
            return unit ? Of(unit)->GetEvent(3, 0) : nullptr;
        };
        vlx::IVLCutsceneEvent* shake = load();
        ASSERT_NE(shake, nullptr) << name;
        EXPECT_STREQ(Get(shake, "Word").text, "rumble") << name;
        // Each unknown parameter is logged once per load, not once per read.
        EXPECT_EQ(log.Count("Count is an unknown cutscene custom event parameter."), 1) << name;
        EXPECT_EQ(log.Count("AtY is an unknown cutscene custom event parameter."), 1) << name;

        // Saving with the reduced class writes only Word, so the next load has nothing unknown to
        // report.
        ASSERT_EQ(SaveProject(name), 0);
        shake = load();
        ASSERT_NE(shake, nullptr) << name;
        EXPECT_STREQ(Get(shake, "Word").text, "rumble") << name;
        for (const auto& line : log.lines)
            EXPECT_EQ(line.first.find("unknown cutscene custom event parameter"), std::string::npos) << line.first;
    }
}

// Binary event records of every version a file may hold, read at the
// position of a Timeline's data.
TEST_F(TimelineStorageTest, OlderRecordVersionsReadTheirFields)
{
    const vlx::u64 uid = 0x0011223344556677ull;
    // Base part of every record: version, start, start expression, delay, delay expression, a
    // 32-bit word, name. Base version 0x10001 omits both expressions. In this version the target
    // uid is stored in the kind part, not here.
    auto base = [](vlx::u32 version, const std::string& name) {
        std::string b = Le32(version) + F32(1.5f);
        if (version != 0x10001) b += Str("1+0.5");
        b += F32(2.0f);
        if (version != 0x10001) b += Str("2");
        b += Le32(0xABCDEF) + Str(name);
        return b;
    };
    struct Case {
        const char* what;
        int kind;
        std::string record; // base part and kind part
        const char* param;
        const char* expected; // as Value() shows it
        vlx::u64 targetUid;
    };
    const std::string base1 = base(0x10001, "old");
    // Base version 0x10003 carries the target uid after the name, so kind parts after it omit it.
    const std::string base3 = base(0x10003, "new") + Le64(uid);
    const std::string anim = Le32(1) + Str("x") + Le32(3) + Str(""); // skipped u32 and text, loops
    // Where an old version has no field for the checked parameter, it keeps the new event's
    // default: 320, 240 and 0 for the old moves, '' for a LuaEvent without a Wait. Fields of
    // theirs it has no parameter for are read past. SetAnimation 0x10002 stores no uid at all, so
    // 0 is expected.
    const Case cases[] = {
        {"Move2D 0x10001", MOVE2D, base1 + Le32(0x10001) + Le64(uid) + Le64(9) + Le32(9), "TargetX", "320", uid},
        {"Move2D 0x10002", MOVE2D, base1 + Le32(0x10002) + Le64(uid) + Le64(9), "TargetY", "240", uid},
        {"Move2D 0x10003", MOVE2D, base1 + Le32(0x10003) + Le64(uid) + Le32(7) + Le32(8), "TargetY", "8", uid},
        {"Move2D 0x10004", MOVE2D, base3 + Le32(0x10004) + Le32(7) + Le32(-8), "TargetY", "-8", uid},
        {"Move3D 0x10001", MOVE3D, base1 + Le32(0x10001) + Le64(uid) + Le64(9), "TargetZ", "0", uid},
        {"Move3D 0x10002", MOVE3D, base1 + Le32(0x10002) + Le64(uid) + F32(1) + F32(2) + F32(3), "TargetZ", "3",
         uid},
        {"Enable 0x10001", ENABLE, base1 + Le32(0x10001) + Le64(uid), "Name", "'old'", uid},
        {"Disable 0x10002", DISABLE, base3 + Le32(0x10002), "Name", "'new'", uid},
        {"SetFrame 0x10001", SET_FRAME, base1 + Le32(0x10001) + Le64(uid) + Le32(4) + Str("4"), "Frame", "4", uid},
        {"SetAnimation 0x10001", SET_ANIMATION, base1 + Le32(0x10001) + Le64(uid) + anim, "Animation", "''", uid},
        {"SetAnimation 0x10002", SET_ANIMATION, base1 + Le32(0x10002) + anim, "NbLoop", "3", 0},
        {"SetAnimation 0x10003", SET_ANIMATION, base3 + Le32(0x10003) + Str("walk") + Le32(3) + Str(""), "Animation",
         "'walk'", uid},
        {"LuaEvent 0x10002", LUA_EVENT, base1 + Le32(0x10002) + Le64(uid) + Str("Go") + Str("a") + Str("b") + Str("c"),
         "Event", "'Go'", uid},
        {"LuaEvent 0x10003", LUA_EVENT, base1 + Le32(0x10003) + Le64(uid) + Str("Go"), "Wait", "''", uid},
        {"LuaEvent 0x10004", LUA_EVENT, base1 + Le32(0x10004) + Le64(uid) + Str("Go") + Str("Hold"), "Wait",
         "'Hold'", uid},
        {"Wait 0x10005", WAIT, base3 + Le32(0x10005) + Str("Ready") + Str(""), "Event", "'Ready'", uid},
        {"Rotation2D 0x10001", ROTATION2D, base1 + Le32(0x10001) + Le64(uid) + F32(1.5707964f), "Rotation", "90",
         uid},
        {"Rotation3D 0x10002", ROTATION3D, base3 + Le32(0x10002) + F32(0) + F32(3.1415927f) + F32(0), "RotationY",
         "180", uid},
    };
    for (const Case& c : cases) {
        // Stream header "CUTS" and its version, then one track (a 32-bit word and its name),
        // holding one event of the case's class index.
        const std::string data =
            "CUTS" + Le32(0x10001) + Le32(1) + Le32(0) + Str("Track") + Le32(1) + Le32(c.kind) + c.record;
        MemorySerialize in(data);
        vlx::VLCutscene* timeline = MakeTimeline();
        ASSERT_EQ(timeline->LoadFrom(&in), 0) << c.what;
        vlx::IVLCutsceneEvent* event = timeline->GetEvent(0, 0);
        EXPECT_EQ(Value(event, ParamIndex(event, c.param)), std::string(c.param) + "=" + c.expected) << c.what;
        EXPECT_FLOAT_EQ(Get(event, "Start").number, 1.5f) << c.what;
        EXPECT_FLOAT_EQ(Get(event, "Delay").number, 2.0f) << c.what;
        // True when the record's base part is version 0x10001, the one storing no start
        // expression.
        const bool oldest = c.record.compare(0, 4, Le32(0x10001)) == 0;
        EXPECT_STREQ(Get(event, "Start").expression, oldest ? "" : "1+0.5") << c.what;
        EXPECT_EQ(static_cast<vlx::VLCutsceneEvent*>(event)->TargetUid(), c.targetUid) << c.what;
    }
}

TEST_F(TimelineStorageTest, DamagedDataIsRefusedWithItsReason)
{
    const std::string header = "CUTS" + Le32(0x10001);
    // A whole Move2D record: base 0x10003 with empty expressions, name "m" and uid 0. Then kind
    // part 0x10004 with TargetX 1 and TargetY 2.
    const std::string move = Le32(0x10003) + F32(0) + Str("") + F32(1) + Str("") + Le32(0) + Str("m") + Le64(0) +
                             Le32(0x10004) + Le32(1) + Le32(2);
    struct Case {
        const char* what;
        std::string data;
        const char* reason;
        int tracks;
    };
    // tracks counts those created before the failure. A track exists once its name is read, so the
    // billion-event and cut-record cases keep one. Huge counts fail when the data runs out, as
    // truncation, not when the count is read. Class index 77 names no class, so its record is read
    // as a script event's, which the Move2D bytes cannot fill.
    const Case cases[] = {
        {"empty", "", "does not begin with CUTS", 0},
        {"other magic", "CUTZ" + Le32(0x10001) + Le32(0) + Le32(0), "does not begin with CUTS", 0},
        {"header cut short", header + Le32(1), "ends inside a record", 0},
        {"a billion tracks", header + Le32(1000000000) + Le32(0) + Str("A") + Le32(0), "ends inside a record", 1},
        {"a name longer than the data", header + Le32(1) + Le32(0) + Le32(0x7FFFFFFF) + "abc", "ends inside a record",
         0},
        {"a billion events", header + Le32(1) + Le32(0) + Str("A") + Le32(1000000000) + Le32(0) + Le32(0),
         "ends inside a record", 1},
        {"a record cut short", header + Le32(1) + Le32(0) + Str("A") + Le32(1) + Le32(0) + move.substr(0, 30),
         "ends inside a record", 1},
        {"class index of no class", header + Le32(1) + Le32(0) + Str("A") + Le32(1) + Le32(77) + move,
         "ends inside a record", 1},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        MemorySerialize in(c.data);
        vlx::VLCutscene* timeline = MakeTimeline("Broken");
        EXPECT_EQ(timeline->LoadFrom(&in), 1) << c.what;
        EXPECT_EQ(log.Count(std::string("Timeline Broken : cutscene data ") + c.reason), 1) << c.what;
        EXPECT_EQ(timeline->GetTrackCount(), c.tracks) << c.what;
        // A refused load must still leave the loading state.
        EXPECT_FALSE(timeline->IsLoading()) << c.what;
    }
    // The whole record reads.
    MemorySerialize whole(header + Le32(1) + Le32(0) + Str("A") + Le32(1) + Le32(0) + move);
    vlx::VLCutscene* timeline = MakeTimeline("Whole");
    EXPECT_EQ(timeline->LoadFrom(&whole), 0);
    EXPECT_EQ(Get(timeline->GetEvent(0, 0), "TargetY").integer, 2);
}

// A stored class index that names no class, the lowest int among them, reads
// the record as a script-defined event's, which finds its class by name.
TEST_F(TimelineStorageTest, ClassIndicesOfNoClassReadAsScriptEvents)
{
    LoadProject("none.vlx");
    RegisterShake();
    vlx::VLCutscene* timeline = MakeTimeline("T");
    SetText(Add(timeline, 0, vlx::VLCutsceneEventManager::kBuiltInCount, 1.0f, 2.0f), "Word", "kept");
    const std::string saved = Describe(timeline);
    ASSERT_EQ(SaveProject("p.vlx"), 0);
    ASSERT_EQ(SaveProject("p.xvlx"), 0);
    const std::string binary = dir.Read("p.vlx");
    const std::string xml = dir.Read("p.xvlx");
    // In the binary file, the event count 1 is followed by the stored class index, here
    // 0xFFFFFFFF. classAt + 4 is where that index starts.
    const std::size_t classAt = binary.find(Le32(1) + Le32(0xFFFFFFFF), binary.find("CUTS"));
    // The XML form stores the class as a Type attribute. The replace below takes out exactly its 9
    // characters.
    const std::size_t typeAt = xml.find("Type=\"11\"");
    ASSERT_NE(classAt, std::string::npos);
    ASSERT_NE(typeAt, std::string::npos) << xml;
    // A large index, -1, another negative and the lowest int all name no class, and each must read
    // as the Shake event, found by name.
    for (const vlx::s32 classIndex : {1000, -1, -2, INT_MIN}) {
        std::string patched = binary;
        patched.replace(classAt + 4, 4, Le32(static_cast<vlx::u32>(classIndex)));
        dir.Write("c.vlx", patched);
        patched = xml;
        patched.replace(typeAt, 9, "Type=\"" + std::to_string(classIndex) + "\"");
        dir.Write("c.xvlx", patched);
        for (const char* name : {"c.vlx", "c.xvlx"}) {
            log.lines.clear();
            vlx::VLCutscene* loaded = LoadProject(name);
            ASSERT_NE(loaded, nullptr) << name << " " << classIndex;
            EXPECT_EQ(Describe(loaded), saved) << name << " " << classIndex;
            // A clean read logs nothing at all.
            EXPECT_TRUE(log.lines.empty()) << name << " " << classIndex << ": " << log.lines.front().first;
        }
    }
}

// A Timeline's record is the last of its unit's data but for the unit's
// eight-byte block of array attributes: a record cut by up to eight bytes
// would read that block as its own end.
TEST_F(TimelineStorageTest, ARecordCutShortInAProjectIsReportedWithItsFile)
{
    LoadProject("none.vlx");
    vlx::VLCutscene* timeline = MakeTimeline("T");
    SetInt(Add(timeline, 0, MOVE2D, 0.0f, 1.0f, Make<VLUnit>(spriteClass, "S")), "TargetY", 7);
    ASSERT_EQ(SaveProject("whole.vlx"), 0);
    const std::string whole = dir.Read("whole.vlx");
    const std::size_t cuts = whole.find("CUTS");
    ASSERT_NE(cuts, std::string::npos);
    // The unit chunk (id 2) holding the record.
    std::size_t chunk = std::string::npos;
    // Chunk headers are read at 4-byte steps: id at +0, size at +8. The last id-2 chunk whose span
    // covers "CUTS" and fits in the file is kept.
    for (std::size_t at = 0; at + 16 <= cuts; at += 4) {
        vlx::u32 id, size;
        std::memcpy(&id, whole.data() + at, 4);
        std::memcpy(&size, whole.data() + at + 8, 4);
        if (id == 2 && at + size > cuts && at + size <= whole.size()) chunk = at;
    }
    ASSERT_NE(chunk, std::string::npos);
    vlx::u32 size;
    std::memcpy(&size, whole.data() + chunk + 8, 4);
    const std::size_t end = chunk + size;
    // The bytes are cut just before the final eight, the unit's array-attribute block. The chunk's
    // size is cut to match, so only the record itself is short.
    for (vlx::u32 cut = 1; cut <= 12; ++cut) {
        std::string data = whole;
        data.erase(end - 8 - cut, cut);
        const std::string shorter = Le32(size - cut);
        data.replace(chunk + 8, 4, shorter);
        dir.Write("cut.vlx", data);
        log.lines.clear();
        LoadProject("cut.vlx");
        const std::string path = Engine("cut.vlx");
        // The file's damage, as the unit's data reader finds it; a record
        // cut into itself is refused by the Timeline too.
        std::string all;
        for (const auto& line : log.lines) all += line.first + "\n";
        EXPECT_EQ(log.Count("Damaged vlx file " + path + ": "), 1) << "cut by " << cut << ":\n" << all;
        const std::string refusal =
            "Timeline T : cutscene data ends inside a record, the rest is not read (" + path + ")";
        // Up to eight bytes cut, the Timeline reads the attribute block as its own end and does
        // not refuse. Only the file damage is logged, one line. Beyond eight, the Timeline's
        // refusal is a second line.
        EXPECT_EQ(log.Count(refusal), cut > 8 ? 1 : 0) << "cut by " << cut << ":\n" << all;
        EXPECT_EQ(log.lines.size(), cut > 8 ? 2u : 1u) << "cut by " << cut << ":\n" << all;
    }
    log.lines.clear();
    LoadProject("whole.vlx");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TimelineStorageTest, XmlDataOfANewerVersionIsRefused)
{
    LoadProject("none.vlx");
    MakeTimeline("T");
    ASSERT_EQ(SaveProject("p.xvlx"), 0);
    std::string xml = dir.Read("p.xvlx");
    // The saved Timeline is at the version read today, 65537; one higher must be refused with the
    // version named.
    const std::size_t at = xml.find("Version=\"65537\" NbTracks");
    ASSERT_NE(at, std::string::npos) << xml;
    xml.replace(at, 17, "Version=\"65538\"");
    dir.Write("p.xvlx", xml);
    log.lines.clear();
    LoadProject("p.xvlx");
    EXPECT_EQ(log.Count("Timeline T : cutscene data of version 65538 is newer than this module reads (" +
                        Engine("p.xvlx") + ")"),
              1);
}

// Kind elements nested without end inside an event: the reader would recurse
// once per level, so such a file is refused before it is parsed.
TEST_F(TimelineStorageTest, XmlNestedBeyondTheLimitIsRefusedBeforeParsing)
{
    LoadProject("none.vlx");
    Add(MakeTimeline("T"), 0, ENABLE, 0.0f, 1.0f);
    ASSERT_EQ(SaveProject("p.xvlx"), 0);
    const std::string xml = dir.Read("p.xvlx");
    const std::size_t event = xml.find("<e ");
    ASSERT_NE(event, std::string::npos) << xml;
    // Right after the first event element's start tag, where the nested kind elements are
    // inserted.
    const std::size_t inside = xml.find('>', event) + 1;
    auto nested = [&](int levels) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "<k>";
        for (int i = 0; i < levels; ++i) deep += "</k>";
        std::string text = xml;
        return text.insert(inside, deep);
    };
    struct Case {
        int levels;
        bool loads;
    };
    // 300 and 100000 levels exceed the 256 limit in the message and refuse the file; 200 stays
    // within it and loads.
    for (const Case c : {Case{100000, false}, Case{300, false}, Case{200, true}}) {
        dir.Write("deep.xvlx", nested(c.levels));
        log.lines.clear();
        vlx::VLCutscene* loaded = LoadProject("deep.xvlx");
        EXPECT_EQ(loaded != nullptr, c.loads) << c.levels;
        EXPECT_EQ(log.Count("Unable to read " + Engine("deep.xvlx") + ": elements nest deeper than 256 levels"),
                  c.loads ? 0 : 1)
            << c.levels;
    }
}

TEST_F(TimelineStorageTest, ADuplicatedTimelineHasTheSameTracksAndEvents)
{
    LoadProject("none.vlx");
    vlx::VLCutscene* original = MakeProject();
    vlx::IVLUnit* copy = factory->DuplicateUnit(original->Unit());
    ASSERT_NE(copy, nullptr);
    // Same tracks, events and parameters, units named alike, unit list included.
    EXPECT_EQ(Describe(Of(copy)), Describe(original));
}

TEST_F(TimelineStorageTest, TheTimeAttributeHoldsTheClocksBits)
{
    vlx::VLCutscene* timeline = MakeTimeline();
    Add(timeline, 0, ENABLE, 0.0f, 5.0f);
    Start(timeline);
    // Four frames of 0.25 bring the clock to exactly 1.0.
    Frames(timeline, 4, 0.25f);
    EXPECT_EQ(Text(dynamic_cast<VLUnit*>(timeline->Unit()), "Time"), "1065353216"); // 1.0f
}
