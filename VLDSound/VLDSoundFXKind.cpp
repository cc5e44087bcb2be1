/*
 * Holds the constant table of the seven effect classes, which registration and each unit read.
 * Each class gives its name, class id, effect type and parameter records. Each parameter gives its
 * name, type, default, minimum, maximum, whether it is clamped and its attribute id. A row's
 * position equals its type index, 0 for Echo to 6 for Gargle, and the factory table is indexed the
 * same way.
 */
#include "VLDSoundFXKind.h"

namespace vlx {

namespace {

// Short aliases so each parameter row fits on one line.
constexpr AttributeType F32 = ATTRIBUTE_F32;
constexpr AttributeType ENUM = ATTRIBUTE_ENUM;
constexpr AttributeType BOOL = ATTRIBUTE_BOOLEAN;
constexpr AttributeType U32 = ATTRIBUTE_U32;

} // namespace

// A row lists parameterCount records, at most seven; Chorus and Flanger use all seven. With
// clamping on, Echo's LeftDelay of 2500 becomes 2000 when parameters change, while PanDelay is not
// clamped. An enumeration's name carries one tilde-separated label per value: Phase has five
// labels and a range of 0 to 4.
const VLDSoundFXKind kSoundFXKinds[7] = {
    {"SoundEffectEcho", 0x004CF273A0C1A8E0ull, 0, 5,
     {{"WetDryMix", F32, 50, 0, 100, true, 0x001F044C30B1D71Aull},
      {"Feedback", F32, 50, 0, 100, true, 0x003D423306B4A630ull},
      {"LeftDelay", F32, 500, 1, 2000, true, 0x00611EC6180D51D4ull},
      {"RightDelay", F32, 500, 1, 2000, true, 0x00107672E9558C86ull},
      {"PanDelay", BOOL, 0, 0, 1, false, 0x00225C2BD9CA2F6Cull}}},
    {"SoundEffectReverb", 0x001515F91CB573EDull, 1, 4,
     {{"Gain", F32, 0, -96, 0, true, 0x000C1FD35E2BCE32ull},
      {"Mix", F32, 0, -96, 0, true, 0x0025E4D83A7CC10Cull},
      {"Time", F32, 1000, 0.001f, 3000, true, 0x00068654E5DEB8EEull},
      {"HFRatio", F32, 0.001f, 0.001f, 0.999f, true, 0x00335775D589E4A0ull}}},
    {"SoundEffectChorus", 0x00597244B0D31F24ull, 2, 7,
     {{"WetDryMix", F32, 50, 0, 100, true, 0x0009E5F93DCC5EB9ull},
      {"Depth", F32, 10, 0, 100, true, 0x0052B928D2726704ull},
      {"Feedback", F32, 25, -99, 99, true, 0x0025E83AFF7CE6B0ull},
      {"Frequency", F32, 1.1f, 0, 10, true, 0x00216CC21CB65052ull},
      {"Waveform~Triangle~Sinus", ENUM, 1, 0, 1, true, 0x0028313852A0AC4Cull},
      {"Delay", F32, 16, 0, 20, true, 0x004D2A6BE506D310ull},
      {"Phase~Neg180~Neg90~Zero~Pos90~Pos180", ENUM, 3, 0, 4, true, 0x00271299F83DE3ECull}}},
    {"SoundEffectCompressor", 0x002EE12ABB604E30ull, 3, 6,
     {{"Gain", F32, 0, -60, 60, true, 0x003E909F366174C0ull},
      {"Attack", F32, 10, 0.01f, 500, true, 0x0053D9C545DC07F4ull},
      {"Release", F32, 200, 50, 3000, true, 0x0013FD214BD3B883ull},
      {"Threshold", F32, -20, -60, 0, true, 0x00228D5E9646A638ull},
      {"Ratio", F32, 3, 1, 100, true, 0x000F94C78FDBDA51ull},
      {"Predelay", F32, 4, 0, 4, true, 0x00585ECD9FC947E0ull}}},
    {"SoundEffectDistortion", 0x0012E119CEC195B3ull, 4, 5,
     {{"Gain", F32, -18, -60, 0, true, 0x004AE603567B8EF4ull},
      {"Edge", F32, 15, 0, 100, true, 0x00229F18A89C5F84ull},
      {"Frequency", F32, 2400, 100, 8000, true, 0x005BB4167E052828ull},
      {"Bandwidth", F32, 2400, 100, 8000, true, 0x00175C2CA29024AAull},
      {"Cutoff", F32, 8000, 100, 8000, true, 0x003FB16E9F6A0A7Cull}}},
    {"SoundEffectFlanger", 0x0018838EB1DBB03Cull, 5, 7,
     {{"WetDryMix", F32, 50, 0, 100, true, 0x0049CF5C84031C50ull},
      {"Depth", F32, 100, 0, 100, true, 0x003D7C5C3549CF3Cull},
      {"Feedback", F32, -50, -99, 99, true, 0x00336699084E31CCull},
      {"Frequency", F32, 0.25f, 0, 10, true, 0x00283237635C6232ull},
      {"Waveform~Triangle~Sinus", ENUM, 1, 0, 1, true, 0x005087AC4CDB4338ull},
      {"Delay", F32, 2, 0, 4, true, 0x003D7B905A710C08ull},
      {"Phase~Neg180~Neg90~Zero~Pos90~Pos180", ENUM, 2, 0, 4, true, 0x0023B68B8446CE26ull}}},
    {"SoundEffectGargle", 0x001522EB87D1334Cull, 6, 2,
     {{"Rate", U32, 20, 1, 1000, true, 0x00282F078A6EC12Aull},
      {"WaveShape~Triangle~Square", ENUM, 0, 0, 1, true, 0x0064AF9CE69F3110ull}}},
};

} // namespace vlx
