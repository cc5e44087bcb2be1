#pragma once
// Results of the media layer: 0 for success, otherwise a negative code whose
// text DescribeMediaError gives (the decoder library's own codes pass through).
#include <string>

namespace vlmedia {

std::string DescribeMediaError(int code);

} // namespace vlmedia
