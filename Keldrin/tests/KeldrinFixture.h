/*
 * Builds the module over the 3D fixture in a fixed order. SetUp adds the warp device, pack files,
 * sound device and input to the core, registers the sound units and runs the base setup. It then
 * adds the base's factory, points the Bink live list at binks and registers that class, before
 * DllCreateModule and Init stages 0 to 3. TearDown undoes this: the base fixture first, then the
 * module's stage 3 release and DllCloseModule. Tests read the outcome from the members: files.log
 * for mounts, binks for calls, sound.last for the newest sound, warpDevice for drawn quads and
 * events for script events.
 */
#pragma once
// The game module made through its exports beside the host's 3D classes (the
// 3D units' fixture: a real unit factory, scene manager, Lua binding and
// texture cache over a recording device), with item packs held in memory and
// mounted through a pack stand-in that logs every mount, a "Bink" class of
// its own whose units record what they are told, and a sound device whose
// sounds play known PCM.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "KdWarpItem.h"
#include "KdWarpServices.h"
#include "KeldrinInterface.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptEventTypes.h"
#include "units3d/VLUnitSoundRegistration.h"
#include "units3d/tests/Units3DFixture.h"
#include "vlx/IVLBink.h"
#include "vlx/IVLInput.h"
#include "vlx/IVLInputListener.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLPakFile.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"
#include "vlx/VLModuleCreateInfo.h"

// The module's own exports, called directly by the fixture and by tests.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace keldrintest {

// Files in memory, and item packs whose entries are among them only while mounted.
// Every mount and unmount is logged as "+name" and "-name".
class PackFiles : public vlxtest::MemoryFileSystem, public vlx::IVLPakFile {
public:
    std::map<std::string, std::map<std::string, std::string>> packs; // pack file name -> entries
    std::vector<std::string> log;
    std::map<int, std::string> mounted; // handle -> pack file name

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLPakFile>(id, out, this)) return 0;
        return MemoryFileSystem::QueryInterface(id, out);
    }
    // Mounts the first pack, in name order, whose name ends the path: with packs "a.zbp" and
    // "ba.zbp", the path "x/ba.zbp" mounts "a.zbp". Its entries overwrite memory files of the same
    // name. A path that matches no pack is logged as refused and answers 0.
    int Mount(const std::string& path) override
    {
        for (const auto& pack : packs) {
            const std::string& name = pack.first;
            if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) continue;
            mounted[++next_] = name;
            log.push_back("+" + name);
            for (const auto& entry : pack.second) files[entry.first] = entry.second;
            return next_;
        }
        log.push_back("refused " + path);
        return 0;
    }
    // An unknown handle, including one already unmounted, answers 4 and logs nothing; otherwise
    // the pack's entry names are erased from the memory files.
    int Unmount(int handle) override
    {
        auto it = mounted.find(handle);
        if (it == mounted.end()) return 4;
        log.push_back("-" + it->second);
        for (const auto& entry : packs[it->second]) files.erase(entry.first);
        mounted.erase(it);
        return 0;
    }
    bool Exists(const std::string& path) override { return MemoryFileSystem::Exists(path); }
    // Every lookup beyond Exists fails with 4; the offset is set to all bits before failing.
    int GetEntryOffset(const std::string&, vlx::u32* out) override
    {
        *out = 0xFFFFFFFFu;
        return 4;
    }
    int GetPackPath(const std::string&, std::string*) override { return 4; }
    int SetScrambleKey(const char*) override { return 0; }
    int GetEntryInfo(const std::string&, vlx::VLPakEntryInfo*) override { return 4; }

    // True only when every handle was unmounted and the log holds as many "+" as "-" lines;
    // "refused" lines count as neither.
    bool Balanced() const
    {
        const auto mounts = std::count_if(log.begin(), log.end(), [](const std::string& s) { return s[0] == '+'; });
        const auto unmounts = std::count_if(log.begin(), log.end(), [](const std::string& s) { return s[0] == '-'; });
        return mounted.empty() && mounts == unmounts;
    }

private:
    // Pre-incremented in Mount, so the first handle is 1 and 0 can mean refusal.
    int next_ = 0;
};

// The module object of the stand-in "Bink" class: its attributes and the calls it received.
class FakeBink final : public vlx::IVLExternal, public vlx::VLUnitExternalDefaults, public vlx::IVLBink {
public:
    // While set, each FakeBink built joins this list and its last Release removes it, so tests see
    // only the objects alive now.
    static inline std::vector<FakeBink*>* s_live = nullptr;
    bool alpha = true;
    bool autoplay = true;
    bool loop = true;
    std::string file;
    std::vector<std::string> calls;

    FakeBink()
    {
        if (s_live) s_live->push_back(this);
    }
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnitExternal>(id, out, static_cast<vlx::IVLUnitExternal*>(this))) return 0;
        if (vlx::AnswerInterface<vlx::IVLBink>(id, out, static_cast<vlx::IVLBink*>(this))) return 0;
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++refs_; }
    // The count starts at 1 for the creator; the destructor is private, so deletion goes through
    // Release.
    int Release() override
    {
        if (--refs_ > 0) return refs_;
        if (s_live) s_live->erase(std::remove(s_live->begin(), s_live->end(), this), s_live->end());
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown*) override { return 0; }
    int Detach() override { return 0; }
    int Play() override { return Note("Play"); }
    int Stop() override { return Note("Stop"); }
    int Pause() override { return Note("Pause"); }
    int SetNotifyUnit(int index) override { return Note("Notify " + std::to_string(index)); }

    // Registers a "Bink" class under "Embeddable" whose units create FakeBinks, then its four
    // attributes. Each row names a field of a throwaway probe, and base is that same probe's
    // whole-object start from dynamic_cast<void*>, so both come from one object.
    static void Register(vlx::IVLUnitFactory* factory)
    {
        vlx::SUnitClassInfos infos;
        infos.name = "Bink";
        infos.createExternal = [] { return static_cast<vlx::IVLExternal*>(new FakeBink()); };
        infos.parentIndex = factory->FindClassByName("Embeddable");
        infos.uid = 0x0071A0C0FFEE0001ull;
        int classIndex = -1;
        factory->RegisterClass(&infos, &classIndex);
        // The live list is set aside while the probe exists, so the probe is never listed as a
        // unit's object.
        std::vector<FakeBink*>* live = s_live;
        s_live = nullptr;
        FakeBink* probe = new FakeBink();
        const vlx::u8* base = static_cast<const vlx::u8*>(dynamic_cast<void*>(static_cast<vlx::IVLExternal*>(probe)));
        const vlx::VLExternalAttributeRow rows[] = {
            {"Alpha", vlx::ATTRIBUTE_BOOLEAN, &probe->alpha, nullptr, 0x0071A0C0FFEE0002ull},
            {"File", vlx::ATTRIBUTE_PATH, &probe->file, nullptr, 0x0071A0C0FFEE0003ull},
            {"Autoplay", vlx::ATTRIBUTE_BOOLEAN, &probe->autoplay, nullptr, 0x0071A0C0FFEE0004ull},
            {"Loop", vlx::ATTRIBUTE_BOOLEAN, &probe->loop, nullptr, 0x0071A0C0FFEE0005ull},
        };
        for (const auto& row : rows) {
            const vlx::SAttributeInfos attribute = vlx::ExternalAttributeInfos(classIndex, base, row);
            factory->RegisterAttribute(&attribute);
        }
        // Its one reference goes and it is deleted; only then does the live list come back.
        probe->Release();
        s_live = live;
    }

private:
    ~FakeBink() = default;
    int Note(const std::string& call)
    {
        calls.push_back(call);
        return 0;
    }
    int refs_ = 1;
};

// A sound that plays the PCM it was made with, from its start.
class FakeSound final : public vlx::IVLSound {
public:
    vlx::VLSoundBufferFormat format;
    std::string pcm;
    bool keepsCopy = false;
    bool failReads = false;
    vlx::u32 asked = 0;             // the length of the last read
    std::optional<float> duration; // what GetDuration says, when not the length of the PCM

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSound>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++refs_; }
    int Release() override
    {
        if (--refs_ > 0) return refs_;
        delete this;
        return 0;
    }
    int Play(bool) override { return 0; }
    int Pause() override { return 0; }
    int Stop() override { return 0; }
    int SetVolume(float) override { return 0; }
    float GetVolume() override { return 0; }
    int SetPan(float) override { return 0; }
    float GetPan() override { return 0; }
    bool IsPlaying() override { return true; }
    // Records the asked length, then fails with 1 and count 0 unless KeepDataCopy(true) was called
    // and failReads is clear. Otherwise it copies from the start of the PCM each time: asked for
    // 100 bytes with 40 held, it gives 40.
    int ReadPlayingData(void* destination, vlx::u32 length, vlx::u32* count) override
    {
        asked = length;
        *count = 0;
        if (failReads || !keepsCopy) return 1;
        *count = static_cast<vlx::u32>(std::min<std::size_t>(length, pcm.size()));
        std::copy(pcm.begin(), pcm.begin() + *count, static_cast<char*>(destination));
        return 0;
    }
    const vlx::VLSoundBufferFormat* GetFormat() override { return &format; }
    int SetEffects(const vlx::VLUnitRefArray&) override { return 0; }
    // Seconds are bytes over bits per second: 44100 bytes of mono 16-bit PCM at 22050 Hz give
    // 44100 × 8 / (1 × 22050 × 16) = 1 s.
    float GetDuration() override
    {
        if (duration) return *duration;
        return static_cast<float>(pcm.size() * 8.0 / (double(format.channels) * format.sampleRate * format.bitsPerSample));
    }
    int KeepDataCopy(bool keep) override
    {
        keepsCopy = keep;
        return 0;
    }
    int SetFrequency(float) override { return 0; }

private:
    ~FakeSound() override = default;
    int refs_ = 1;
};

// Hands out a FakeSound of the format and PCM set last.
class FakeSoundDevice : public vlx::IVLSoundDevice {
public:
    vlx::VLSoundBufferFormat format;
    std::string pcm;
    std::optional<float> duration;
    FakeSound* last = nullptr;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSoundDevice>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    // Ignores the path and flag; each call makes a new sound from the current format, PCM and
    // duration, so later changes reach only later sounds. last keeps no reference of its own.
    int GetSound(const std::string&, vlx::IVLSound** out, bool) override
    {
        last = new FakeSound();
        last->format = format;
        last->pcm = pcm;
        last->duration = duration;
        *out = last;
        return 0;
    }
    int SetMasterVolume(float) override { return 0; }
};

// Keeps every listener with its mask; RemoveListener answers 4 and removes nothing.
class FakeInput : public vlx::IVLInput {
public:
    std::vector<std::pair<unsigned, vlx::IVLInputListener*>> listeners;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLInput>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddListener(unsigned mask, vlx::IVLInputListener* listener) override
    {
        listeners.push_back({mask, listener});
        return 0;
    }
    int RemoveListener(vlx::IVLInputListener*) override { return 4; }
};

// Script events with their string arguments, "unit:event(a,b)", and the
// argument types each event had when last raised; the events named in
// `consuming` answer true.
class ArgumentScripts : public vlxtest::RecordingScripts {
public:
    std::vector<std::string> events;
    std::map<std::string, std::vector<std::string>> types;
    std::set<std::string> consuming;
    // Types are kept per event name, so a later raise of the same event replaces them; a null text
    // argument is written as empty. When a result slot is given, events in consuming get a true
    // boolean before the call goes on to RecordingScripts.
    int CallUnitFunction(vlx::VLUnit* unit, const char* name, int count, const vlx::SScriptArg* args,
                         vlx::SScriptArg* result) override
    {
        types[name] = vlxtest::PassedArgumentTypes(count, args);
        std::string text = *unit->GetName() + ":" + name + "(";
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(args[i].text ? args[i].text : "");
        events.push_back(text + ")");
        if (result && consuming.count(name)) {
            result->type = vlx::SCRIPT_ARG_BOOLEAN;
            result->boolean = true;
        }
        return vlxtest::RecordingScripts::CallUnitFunction(unit, name, count, args, result);
    }
};

// The recording device with the warp quads it drew and the states they were drawn with.
class WarpDevice : public vlxtest::Recording3DDevice {
public:
    struct Quad {
        std::vector<vlx::VLVertex> vertices;
        vlx::VLMatrix4 world;
    };
    std::vector<Quad> quads;
    std::vector<vlx::VLRenderStates> states;

    // Each draw must be one quad, two triangles over vertices 0, 1, 2 and 0, 2, 3 in VLVertex
    // layout; it keeps the vertices with the world transform in force at that moment.
    int DrawIndexedUser(const vlx::u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                        unsigned stride) override
    {
        EXPECT_EQ(indexCount, 6u);
        EXPECT_EQ(stride, sizeof(vlx::VLVertex));
        EXPECT_EQ(std::vector<vlx::u16>(indices, indices + indexCount), (std::vector<vlx::u16>{0, 1, 2, 0, 2, 3}));
        const vlx::VLVertex* v = static_cast<const vlx::VLVertex*>(vertices);
        quads.push_back({std::vector<vlx::VLVertex>(v, v + vertexCount), transforms[vlx::VL_TRANSFORM_WORLD]});
        return 0;
    }
    // Every state block is kept in call order, in a list of its own apart from the quads.
    int SetRenderStates(const vlx::VLRenderStates* s) override
    {
        states.push_back(*s);
        return 0;
    }
};

class KeldrinFixture : public vlxtest::Units3DFixture {
protected:
    void SetUp() override
    {
        // Asked before the fixture's own: the device that keeps the quads, and
        // files that lie in memory or in an item pack.
        core.Add(&warpDevice);
        core.Add(static_cast<vlx::IVLFile*>(&files));
        core.Add(&sound);
        core.Add(&input);
        vlx::RegisterSoundUnits();
        Units3DFixture::SetUp();
        // The factory exists only after the base setup, so it joins the core here, after the
        // devices.
        core.Add(factory);
        factory->SetScriptEvents(&events);
        // Set before Register so every FakeBink made for a unit is listed; Register hides its own
        // probe.
        FakeBink::s_live = &binks;
        FakeBink::Register(factory);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        // Each of stages 0 to 3 must succeed, in order, before any class is looked up.
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        for (const char* name : {"WarpBackground", "WarpSprite", "WarpBink", "WarpArea"}) {
            classes[name] = ClassIndex(name);
            ASSERT_GE(classes[name], 0) << name;
        }
    }
    void TearDown() override
    {
        // The base fixture goes before the module's stage 3 release; the module is closed and the
        // live list dropped last.
        Units3DFixture::TearDown();
        if (module) module->Release(3);
        DllCloseModule();
        FakeBink::s_live = nullptr;
    }

    // An active warp unit of the class with its script state; Pak set last.
    vlx::VLUnit3D* MakeWarp(const std::string& className, const std::string& name, const std::string& pak = "")
    {
        // Gives null when Make3D does; otherwise the unit joins events.states before its Pak is
        // set, and an empty pak sets none.
        vlx::VLUnit3D* unit = Make3D(className, name);
        if (!unit) return nullptr;
        events.states.insert(unit);
        if (!pak.empty()) Set(unit, PakAttribute(className), pak);
        return unit;
    }
    static std::string PakAttribute(const std::string& className)
    {
        // Any class other than the first three, WarpArea among them, gets the ZWA attribute.
        if (className == "WarpBackground") return "Pak@ZBP files|*.zbp";
        if (className == "WarpSprite") return "Pak@ZSQ files|*.zsq";
        if (className == "WarpBink") return "Pak@ZVP files|*.zvp";
        return "Pak@ZWA files|*.zwa";
    }
    static vlx::KdWarpItem* Warp(vlx::VLUnit* unit)
    {
        return unit ? dynamic_cast<vlx::KdWarpItem*>(unit->GetExternal()) : nullptr;
    }
    // A small TGA of one colour.
    static std::string Picture(vlx::u32 pixel, int size = 4)
    {
        // A size-by-size square, 4 by 4 by default, stored 32-bit and top-down.
        vlxtest::TgaOptions options;
        options.depth = 32;
        options.topDown = true;
        return vlxtest::MakeTga(vlxtest::Filled(size, size, pixel), options);
    }

    WarpDevice warpDevice;
    PackFiles files;
    FakeSoundDevice sound;
    FakeInput input;
    ArgumentScripts events;
    std::vector<FakeBink*> binks;
    vlx::IVLModuleExt* module = nullptr;
};

} // namespace keldrintest
