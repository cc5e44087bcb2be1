#pragma once
// The container shared by mesh, animation and blendshape files: a 16-byte
// header, then either a chunk table or (mesh and animation of the newest
// version) the payload itself. Every offset and count taken from a file is
// checked against the bytes that are really there before it is used.
#include <cstddef>
#include <string>
#include "vlx/VLByteReader.h"
#include "vlx/VLMath.h"

namespace vlx {

constexpr u32 VL3D_FLAT_VERSION = 0x20000;

enum VL3DChunkType : u32 {
    VL3D_CHUNK_MESH = 0,
    VL3D_CHUNK_JOINT_TREE = 1,
    VL3D_CHUNK_ANIMATION = 2,
    VL3D_CHUNK_BLENDSHAPES = 5,
};

// A range of the file's bytes.
struct VL3DByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
};

constexpr std::size_t Align16(std::size_t v) { return (v + 15) & ~static_cast<std::size_t>(15); }

// True when [offset, offset + count x unit) lies inside size bytes, computed
// without overflow.
inline bool RangeFits(u64 offset, u64 count, u64 unit, u64 size)
{
    if (offset > size) return false;
    if (unit != 0 && count > (size - offset) / unit) return false;
    return true;
}

// A fixed 32-byte name, cut at its first zero byte or at 32 bytes.
inline std::string ReadName32(VLByteReader& in)
{
    char raw[32] = {};
    if (!in.ReadBytes(raw, sizeof raw)) return std::string();
    std::size_t length = 0;
    while (length < sizeof raw && raw[length] != 0) ++length;
    return std::string(raw, length);
}

inline VLMatrix4 ReadMatrix(VLByteReader& in)
{
    VLMatrix4 m;
    for (float& v : m.m) v = in.ReadFloat();
    return m;
}

inline VLVector3 ReadVector3(VLByteReader& in)
{
    VLVector3 v;
    v.x = in.ReadFloat();
    v.y = in.ReadFloat();
    v.z = in.ReadFloat();
    return v;
}

// "msg (path)", the form of every file message of the module.
inline std::string FileMessage(const std::string& message, const std::string& path)
{
    return message + " (" + path + ")";
}

} // namespace vlx
