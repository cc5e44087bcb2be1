#pragma once
// Fixed-width types and result codes shared by the host and every module.
#include <cstddef>
#include <cstdint>

namespace vlx {

typedef std::int8_t s8;
typedef std::uint8_t u8;
typedef std::int16_t s16;
typedef std::uint16_t u16;
typedef std::int32_t s32;
typedef std::uint32_t u32;
typedef std::int64_t s64;
typedef std::uint64_t u64;

// Result codes. 0 is success everywhere.
enum VLResult : int {
    VL_OK = 0,
    VL_FAILED = 1,
    VL_NOINTERFACE = 2,           // QueryInterface: nobody answers the id
    VL_BADARGUMENT = 3,           // null handle, bad mode, class declared with UID 0
    VL_NOTFOUND = 4,              // no such script function, module query before its device exists

    VL_E_SERIALIZE = 0x40000,     // vlx file family
    VL_E_SERIALIZE_SIZE = 0x40003, // a stored value of another byte count

    VL_E_CLASSINDEX = 0x50000,    // class index out of range when creating a unit
    VL_E_NOVALUE = 0x50001,       // attribute without a value to point at

    VL_E_LIBRARY = 0xB0000,       // module library not loaded
    VL_E_NOCREATEMODULE = 0xB0001, // no DllCreateModule export
    VL_E_NOMODULEOBJECT = 0xB0002, // DllCreateModule returned null

    VL_E_OPENREAD = 0xC0000,
    VL_E_OPENWRITE = 0xC0001,
    VL_E_READ = 0xC0002,
    VL_E_WRITE = 0xC0003,
};

// Window handle handed out by IVLCore::GetWindow: the platform window object.
typedef void* VLWindowHandle;

} // namespace vlx
