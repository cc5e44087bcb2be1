#pragma once
#include <array>
#include <vector>
#include "vlx/VLTypes.h"

namespace d9 {
class Device;
}

namespace vlx {

// What the vertex and pixel shaders share: three stores of 16-byte register
// values (float, integer, boolean) that are uploaded whenever the shader is bound.
class VLD3DShader {
public:
    enum Kind { FLOAT_REGISTERS = 0, INTEGER_REGISTERS = 1, BOOLEAN_REGISTERS = 2 };

    virtual int UploadConstantsF(int first, const float* data, unsigned count) = 0;
    virtual int UploadConstantsI(int first, const int* data, unsigned count) = 0;
    virtual int UploadConstantsB(int first, const int* data, unsigned count) = 0;
    virtual ~VLD3DShader() = default;

    // Stores one register value; false for a register outside the device's files.
    bool Store(Kind kind, int reg, const void* value);
    // Uploads every stored register, each kind from its first to its last.
    void UploadStored();
    int First(Kind kind) const { return stores_[kind].first; }
    int Last(Kind kind) const { return stores_[kind].last; }
    const u8* Value(Kind kind, int reg) const;

protected:
    virtual int RegisterLimit(Kind kind) const = 0;
    // The engine device's Direct3D device, for the uploads; null when there is none.
    static d9::Device* D3DDevice();

private:
    struct Store16 {
        int first = -1;
        int last = -1;
        std::vector<std::array<u8, 16>> values;
    };
    Store16 stores_[3];
};

} // namespace vlx
