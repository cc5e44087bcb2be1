// The WAV and Ogg Vorbis readers: extensions, a table of WAV files good and
// broken, reads that wrap at the end, and Ogg files encoded here.
#include <gtest/gtest.h>
#include <cmath>
#include "OggEncoder.h"
#include "SoundModuleFixture.h"
#include "VLDSoundOggReader.h"
#include "VLDSoundWAVReader.h"
#include "WavBuilder.h"
#include "platform/audio/tests/SoundSignal.h"

namespace {

using namespace vlx;
using namespace soundtest;

// Adds the WAV and Ogg reader singletons to the module fixture; both are fetched after the base
// SetUp has started the module, and every test opens its bytes through the in-memory file system
// rather than the disk.
class SoundReaderTest : public SoundModuleFixture {
protected:
    // Opens `bytes` as a file with the reader; null when the open fails.
    VLReaderHandle Open(IVLSoundReader* reader, const std::string& bytes, const char* name = "C:\\s.wav")
    {
        // Storing under the name replaces any earlier bytes there, so cases can reuse the default
        // name without leftovers from the previous case.
        files.files[name] = bytes;
        VLReaderHandle handle = nullptr;
        // A nonzero result is a failed open, and the reader must then leave the handle null; each
        // failing case checks that as well.
        if (reader->Open(name, &handle) != 0) {
            EXPECT_EQ(handle, nullptr);
            return nullptr;
        }
        return handle;
    }

    void SetUp() override
    {
        SoundModuleFixture::SetUp();
        wav = VLDSoundWAVReader::Instance();
        ogg = VLDSoundOggReader::Instance();
    }

    IVLSoundReader* wav = nullptr;
    IVLSoundReader* ogg = nullptr;
};

TEST_F(SoundReaderTest, ExtensionsAreComparedWithoutCase)
{
    struct Case {
        const char* extension;
        bool wav, ogg;
    };
    // Extensions come without the dot; near misses such as "wave", "og" and the empty string must
    // be refused by both readers.
    const Case cases[] = {{"wav", true, false}, {"Wav", true, false}, {"WAV", true, false}, {"ogg", false, true},
                          {"OGG", false, true}, {"wave", false, false}, {"og", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(wav->AcceptsExtension(c.extension), c.wav) << c.extension;
        EXPECT_EQ(ogg->AcceptsExtension(c.extension), c.ogg) << c.extension;
    }
    void* out = nullptr;
    const u64 other = 0x77;
    // An interface id other than the reader's own gets 2 and no pointer, while asking for
    // IVLSoundReader gives back the same object.
    EXPECT_EQ(wav->QueryInterface(&other, &out), 2);
    EXPECT_EQ(QueryInterfaceT<IVLSoundReader>(wav), wav);
}

TEST_F(SoundReaderTest, WavVariants)
{
    // 500 stereo 16-bit frames make 2000 bytes, the totalBytes every 16-bit case expects, mono
    // cases included, since the bytes are the same.
    const std::string pcm16 = Ramp16(500, 2);
    struct Case {
        const char* what;
        WavFields fields;
        bool opens;
        VLSoundStreamFormat format;
        std::string data; // the PCM a read from the start gives
    };
    // Every case is built at 22050 Hz, so each one that opens expects that rate back.
    auto fields = [](uint16_t tag, uint16_t channels, uint16_t bits, std::string data) {
        WavFields s;
        s.tag = tag;
        s.channels = channels;
        s.bits = bits;
        s.rate = 22050;
        s.data = std::move(data);
        return s;
    };
    std::vector<Case> cases;
    cases.push_back({"16-bit stereo", fields(1, 2, 16, pcm16), true, {22050, 2, 16, 2000}, pcm16});
    cases.push_back({"8-bit mono", fields(1, 1, 8, std::string(301, '\x90')), true, {22050, 1, 8, 301},
                     std::string(301, '\x90')});
    // Format tag 3 with a 22-byte fmt chunk and 2 extra bytes: the reader still opens it and reads
    // the data as plain PCM.
    WavFields tagged = fields(3, 1, 16, pcm16);
    tagged.fmtSize = 22;
    tagged.extra = "ab";
    cases.push_back({"non-PCM tag plays as PCM", tagged, true, {22050, 1, 16, 2000}, pcm16});
    WavFields odd = fields(1, 1, 16, pcm16);
    // Chunks of 3 and 7 bytes are each followed by a pad byte, so data is only found if the reader
    // skips chunks to even sizes.
    odd.before = Chunk("LIST", "odd") + Chunk("junk", std::string(7, 'j'));
    cases.push_back({"odd chunks with pad bytes before data", odd, true, {22050, 1, 16, 2000}, pcm16});
    WavFields shortFmt = fields(1, 1, 16, pcm16);
    shortFmt.fmtSize = 14;
    cases.push_back({"fmt shorter than 16", shortFmt, false, {}, ""});
    WavFields noData = fields(1, 1, 16, pcm16);
    noData.hasData = false;
    cases.push_back({"no data chunk", noData, false, {}, ""});
    WavFields lying = fields(1, 1, 16, pcm16);
    // The data chunk claims far more than the file holds; totalBytes must come out as the 2000
    // bytes really present.
    lying.dataSizeOverride = 0x7FFFFFF0;
    cases.push_back({"data size beyond the file", lying, true, {22050, 1, 16, 2000}, pcm16});
    WavFields truncated = fields(1, 1, 16, pcm16);
    // 44 header bytes plus 1000 data bytes, so both totalBytes and the readable data shrink to
    // 1000.
    truncated.truncateTo = 44 + 1000;
    cases.push_back({"truncated data", truncated, true, {22050, 1, 16, 1000}, pcm16.substr(0, 1000)});
    WavFields bigRiff = fields(1, 1, 16, pcm16);
    bigRiff.riffSizeOverride = 0xFFFFFFFF;
    cases.push_back({"RIFF size beyond the file", bigRiff, true, {22050, 1, 16, 2000}, pcm16});
    WavFields smallRiff = fields(1, 1, 16, pcm16);
    // A RIFF size of 20 ends the file before the data chunk, so the open fails, while the
    // oversized one at 0xFFFFFFFF is tolerated.
    smallRiff.riffSizeOverride = 20;
    cases.push_back({"RIFF size hiding data", smallRiff, false, {}, ""});
    WavFields hugeCb = fields(2, 1, 16, pcm16);
    hugeCb.fmtSize = 18;
    hugeCb.extra = "";
    cases.push_back({"extra size beyond its chunk", hugeCb, true, {22050, 1, 16, 2000}, pcm16});
    cases.push_back({"not RIFF", WavFields{}, false, {}, ""});

    for (const Case& c : cases) {
        std::string bytes = BuildWav(c.fields);
        // Cases are told apart by their text, so the two byte patches below depend on these exact
        // names.
        if (std::string(c.what) == "not RIFF") bytes.replace(0, 4, "RIFX");
        if (std::string(c.what) == "extra size beyond its chunk") bytes[36] = '\xFF', bytes[37] = '\xFF';
        VLReaderHandle handle = Open(wav, bytes);
        ASSERT_EQ(handle != nullptr, c.opens) << c.what;
        if (!handle) continue;
        VLSoundStreamFormat format;
        wav->GetFormat(handle, &format);
        EXPECT_EQ(format.sampleRate, c.format.sampleRate) << c.what;
        EXPECT_EQ(format.channels, c.format.channels) << c.what;
        EXPECT_EQ(format.bitsPerSample, c.format.bitsPerSample) << c.what;
        EXPECT_EQ(format.totalBytes, c.format.totalBytes) << c.what;
        std::string read(c.data.size(), '\0');
        // A read returns 0 and fills exactly the requested bytes, which for each case is its whole
        // data from the start.
        EXPECT_EQ(wav->Read(handle, &read[0], static_cast<u32>(read.size())), 0);
        EXPECT_EQ(read, c.data) << c.what;
        EXPECT_EQ(wav->Close(handle), 0);
    }
    // Every handle opened here was closed and every failed open released its file.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(SoundReaderTest, WavReadPastTheEndGoesOnFromTheStart)
{
    const std::string pcm = Ramp16(5000, 1); // 10000 bytes
    WavFields fields;
    fields.data = pcm;
    VLReaderHandle handle = Open(wav, BuildWav(fields));
    ASSERT_NE(handle, nullptr);
    std::string skip(6000, '\0');
    // After 6000 of the 10000 bytes, a 10000-byte read gets the last 4000 and then wraps to give
    // the first 6000.
    wav->Read(handle, &skip[0], 6000);
    std::string read(10000, '\0');
    wav->Read(handle, &read[0], 10000);
    EXPECT_EQ(read, pcm.substr(6000) + pcm.substr(0, 6000));
    // Rewind goes back to the first byte.
    EXPECT_EQ(wav->Rewind(handle), 0);
    std::string head(10, '\0');
    wav->Read(handle, &head[0], 10);
    EXPECT_EQ(head, pcm.substr(0, 10));
    wav->Close(handle);
}

TEST_F(SoundReaderTest, EmptyWavDataReadsSilenceAndReturns)
{
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        WavFields fields;
        fields.bits = bits;
        VLReaderHandle handle = Open(wav, BuildWav(fields));
        ASSERT_NE(handle, nullptr);
        std::string read(100, 'x');
        wav->Read(handle, &read[0], 100);
        // With no data at all the read is filled with the format's silence: 0x80 for 8-bit, 0 for
        // 16-bit.
        EXPECT_EQ(read, std::string(100, bits == 8 ? '\x80' : '\0'));
        wav->Close(handle);
    }
}

// An empty data chunk is less than the device takes for a buffer: the sound
// still loads and plays silence, once or looping, whole or streamed.
TEST_F(SoundReaderTest, AnEmptyWavLoadsAndPlaysSilence)
{
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        for (bool stream : {false, true}) {
            for (bool loop : {false, true}) {
                // Eight combinations of bits, streaming and looping; each gets its own file name
                // built from them.
                const std::string what = std::to_string(bits) + (stream ? " bits streamed" : " bits whole") +
                                         (loop ? ", looping" : ", once");
                WavFields fields;
                fields.bits = bits;
                fields.channels = 2;
                IVLSound* sound = Load("C:\\empty" + what + ".wav", BuildWav(fields), stream);
                ASSERT_NE(sound, nullptr) << what;
                EXPECT_EQ(sound->GetDuration(), 0.0f) << what;
                EXPECT_EQ(sound->Play(loop), 0) << what;
                const std::vector<int16_t> out = Mix(kRate / 10);
                ASSERT_FALSE(out.empty()) << what;
                // Silence: the mixer gives 8-bit silence back within 1 of 0.
                EXPECT_LE(Peak(out, 0, 0, out.size() / 2), 1) << what;
                EXPECT_LE(Peak(out, 1, 0, out.size() / 2), 1) << what;
                // Only the looping sound must still be playing; a sound played once may already
                // have ended.
                if (loop) {
                    EXPECT_TRUE(sound->IsPlaying()) << what;
                }
            }
        }
    }
}

TEST_F(SoundReaderTest, OggDecodesWhatWasEncoded)
{
    // One second of stereo at 22050 Hz, so totalBytes is 22050 × 4 = 88200.
    const unsigned frames = 22050;
    const std::string pcm = Sine16(frames, 2, 440.0, 22050, 12000.0);
    const std::string file = EncodeOgg(pcm, 2, 22050);
    ASSERT_FALSE(file.empty());
    VLReaderHandle handle = Open(ogg, file, "C:\\tone.ogg");
    ASSERT_NE(handle, nullptr);
    VLSoundStreamFormat format;
    ogg->GetFormat(handle, &format);
    EXPECT_EQ(format.sampleRate, 22050u);
    EXPECT_EQ(format.channels, 2u);
    EXPECT_EQ(format.bitsPerSample, 16u);
    EXPECT_EQ(format.totalBytes, frames * 4);
    std::string decoded(frames * 4, '\0');
    EXPECT_EQ(ogg->Read(handle, &decoded[0], frames * 4), 0);
    // Lossy, but close: the error is small against the signal.
    double error = 0.0;
    double signal = 0.0;
    // The first and last 1000 interleaved samples are left out; the rest must keep error energy
    // under 1% of signal energy, about 20 dB of signal to noise.
    for (unsigned i = 1000; i < frames * 2 - 1000; ++i) {
        const double d = SampleAt(decoded, i) - SampleAt(pcm, i);
        error += d * d;
        signal += static_cast<double>(SampleAt(pcm, i)) * SampleAt(pcm, i);
    }
    EXPECT_LT(error, signal * 0.01);
    ogg->Close(handle);
    EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(SoundReaderTest, OggReadPastTheEndGoesOnFromTheStartInOneCall)
{
    const unsigned frames = 11025;
    // 11025 mono 16-bit frames make 22050 bytes at 44100 Hz.
    const std::string file = EncodeOgg(Ramp16(frames, 1), 1, 44100);
    VLReaderHandle handle = Open(ogg, file, "C:\\r.ogg");
    ASSERT_NE(handle, nullptr);
    std::string first(4000, '\0');
    ogg->Read(handle, &first[0], 4000);
    ogg->Rewind(handle);
    // After the rewind, 21050 bytes are skipped, leaving 1000 before the end; the 5000-byte read
    // must give those 1000 and then the first 4000 again in the same call.
    std::string skip(frames * 2 - 1000, '\0');
    ogg->Read(handle, &skip[0], static_cast<u32>(skip.size()));
    std::string across(5000, '\0');
    ogg->Read(handle, &across[0], 5000);
    EXPECT_EQ(across.substr(1000), first);
    ogg->Close(handle);
}

TEST_F(SoundReaderTest, BrokenOggFilesFailOrEndTheirReads)
{
    // Four seconds of mono make 352800 bytes of PCM; the 400000-byte reads below ask for more than
    // the whole stream.
    const std::string good = EncodeOgg(Sine16(44100 * 4, 1, 300.0, 44100, 9000.0), 1, 44100);
    // WAV header bytes and a 30-byte prefix of a good file both fail to open and must not leave
    // the file open.
    EXPECT_EQ(Open(ogg, "RIFF....WAVEfmt ", "C:\\x.ogg"), nullptr);
    EXPECT_EQ(Open(ogg, good.substr(0, 30), "C:\\x.ogg"), nullptr);
    EXPECT_EQ(files.OpenHandles(), 0u);
    VLReaderHandle none = nullptr;
    // A file missing from the file system gives 1 and leaves the handle null.
    EXPECT_EQ(ogg->Open("C:\\missing.ogg", &none), 1);
    // Cut short, or with a page in the middle broken: reads still return.
    std::string broken = good;
    // One byte in the middle has its bits flipped, breaking the page it falls in.
    broken[broken.size() / 2] ^= 0x55;
    for (const std::string& bytes : {good.substr(0, good.size() * 2 / 3), broken}) {
        VLReaderHandle handle = Open(ogg, bytes, "C:\\cut.ogg");
        ASSERT_NE(handle, nullptr) << bytes.size() << " of " << good.size();
        std::string read(400000, '\0');
        EXPECT_EQ(ogg->Read(handle, &read[0], static_cast<u32>(read.size())), 0);
        ogg->Close(handle);
    }
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// A stream that holds no sample at all would never fill a read: the rest of
// the read is silence and the read returns.
TEST_F(SoundReaderTest, AnOggStreamWithoutSamplesReadsSilenceAndReturns)
{
    // Encoding no PCM gives a valid stream with no samples, so totalBytes is 0 and the 'x' bytes
    // must all turn to 16-bit silence.
    const std::string file = EncodeOgg(std::string(), 1, 44100);
    VLReaderHandle handle = Open(ogg, file, "C:\\empty.ogg");
    ASSERT_NE(handle, nullptr);
    VLSoundStreamFormat format;
    ogg->GetFormat(handle, &format);
    EXPECT_EQ(format.totalBytes, 0u);
    std::string read(100, 'x');
    EXPECT_EQ(ogg->Read(handle, &read[0], 100), 0);
    EXPECT_EQ(read, std::string(100, '\0'));
    ogg->Close(handle);
}

TEST_F(SoundReaderTest, StreamedOggPlaysThroughTheModule)
{
    const unsigned frames = kRate * 2;
    // Two seconds of 330 Hz at the device rate; the right channel's second second should cross
    // zero 2 × 330 = 660 times.
    const std::string file = EncodeOgg(Sine16(frames, 2, 330.0, kRate, 9000.0), 2, kRate);
    IVLSound* sound = Load("C:\\music.ogg", file, true);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(HasWorker(sound));
    sound->Play(true);
    const std::vector<int16_t> out = Mix(frames + kRate / 2);
    const double expected = 9000.0 / std::sqrt(2.0);
    // RMS of a sine is its amplitude over √2; the first tenth of a second is skipped so the
    // mixer's start does not count.
    EXPECT_NEAR(Rms(out, 0, kRate / 10, out.size() / 2), expected, expected * 0.05);
    EXPECT_NEAR(ZeroCrossings(out, 1, kRate, kRate * 2), 660, 4);
    // Played looping, the sound is still playing after 2.5 seconds of a 2-second file.
    EXPECT_TRUE(sound->IsPlaying());
}

} // namespace
