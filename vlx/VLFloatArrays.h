#pragma once

namespace vlx {

// Fixed float arrays passed by pointer across the device interfaces:
// a point or angles (x, y, z), two points, a 4 x 4 matrix in rows.
typedef float VLFloat3[3];
typedef float VLFloat6[6];
typedef float VLFloat16[16];

} // namespace vlx
