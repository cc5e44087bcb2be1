#pragma once
// Ends a triangulation whose trapezoid map came apart, as it may for an
// outline that crosses itself yet passes the outline check. Thrown
// deep in the sweep, caught once by the triangulator, which then refuses the
// outline.
#include <exception>

namespace vlx {

class VLTriangulationError : public std::exception {
public:
    const char* what() const noexcept override { return "triangulation abandoned"; }
};

} // namespace vlx
