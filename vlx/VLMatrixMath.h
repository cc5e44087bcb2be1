#pragma once
// 4 x 4 float matrices stored row after row, points as row vectors (the
// translation in elements 12-14), shared by the host and the modules.

namespace vlx {

// out = a x b; out must not alias a or b.
inline void MultiplyMatrix4(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

} // namespace vlx
