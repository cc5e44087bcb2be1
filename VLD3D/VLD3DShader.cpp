/*
 * Keeps each shader's register values in three growing windows, one per kind, each running from
 * the lowest to the highest register ever stored at 16 bytes a register, with zeros filling the
 * gaps. UploadStored sends each window in one call through the derived class's upload methods.
 */
#include "VLD3DShader.h"
#include <cstring>
#include "VLD3D.h"

namespace vlx {

bool VLD3DShader::Store(Kind kind, int reg, const void* value)
{
    // The limit comes from the derived class. A null value or an out-of-range register stores
    // nothing.
    if (!value || reg < 0 || reg >= RegisterLimit(kind)) return false;
    Store16& s = stores_[kind];
    std::array<u8, 16> zero{};
    if (s.first < 0) {
        s.first = s.last = reg;
        s.values.assign(1, zero);
    } else if (reg < s.first) {
        // Storing below the window prepends zeros: with window 5..7, storing register 2 inserts
        // three entries, and the window then starts at 2.
        s.values.insert(s.values.begin(), std::size_t(s.first - reg), zero);
        s.first = reg;
    } else if (reg > s.last) {
        // Storing above the window extends it: with window 2..7, storing register 10 resizes it to
        // nine entries.
        s.values.resize(std::size_t(reg - s.first + 1), zero);
        s.last = reg;
    }
    std::memcpy(s.values[std::size_t(reg - s.first)].data(), value, 16);
    return true;
}

const u8* VLD3DShader::Value(Kind kind, int reg) const
{
    const Store16& s = stores_[kind];
    if (s.first < 0 || reg < s.first || reg > s.last) return nullptr;
    return s.values[std::size_t(reg - s.first)].data();
}

void VLD3DShader::UploadStored()
{
    const Store16& f = stores_[FLOAT_REGISTERS];
    if (f.first >= 0)
        UploadConstantsF(f.first, reinterpret_cast<const float*>(f.values.data()), unsigned(f.values.size()));
    const Store16& i = stores_[INTEGER_REGISTERS];
    if (i.first >= 0)
        UploadConstantsI(i.first, reinterpret_cast<const int*>(i.values.data()), unsigned(i.values.size()));
    // Boolean registers are uploaded one int each: the first int of the stored 16 bytes.
    const Store16& b = stores_[BOOLEAN_REGISTERS];
    if (b.first >= 0) {
        std::vector<int> flags(b.values.size());
        for (std::size_t k = 0; k < flags.size(); ++k) std::memcpy(&flags[k], b.values[k].data(), sizeof(int));
        UploadConstantsB(b.first, flags.data(), unsigned(flags.size()));
    }
}

d9::Device* VLD3DShader::D3DDevice()
{
    VLD3D* device = VLD3D::Instance();
    return device ? device->D3DDevice() : nullptr;
}

} // namespace vlx
