// The sample's particle emitter: a fountain of soft sparks rising from the
// floor of the 3D scene between its two cubes, in front of the camera, fading
// from warm white to a transparent orange.
#include <cmath>
#include "tools/sample/SampleKit.h"
#include "tools/sample/SampleParts.h"

namespace vlsample {

namespace {

// A round spark: white, its alpha falling off from the centre.
Pixels Spark(int size)
{
    Pixels pixels(std::size_t(size) * size);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - centre, y - centre) / (size / 2.0);
            pixels[std::size_t(y) * size + x] = Argb(d >= 1 ? 0 : (1 - d) * (1 - d), 1, 1, 1);
        }
    return pixels;
}

} // namespace

bool AddSampleParticles(const std::filesystem::path& project)
{
    if (!WriteImage(project / "images" / "spark.tga", 16, 16, Spark(16))) return false;
    vlx::VLUnit* fountain = MakeStoredUnit("ParticleEmitter", "Fountain", 0x0031A9E1D0C70001ull);
    if (!fountain) return false;
    Apply(fountain, {{"Position~X~Y~Z", {"0", "0", "1"}},
                     {"PositionDelta~X~Y~Z", {"0.3", "0", "0.3"}},
                     {"PartDirection~X~Y~Z", {"0", "3", "0"}},
                     {"PartDirectionDelta~X~Y~Z", {"1.2", "0.8", "1.2"}},
                     {"Gravity~X~Y~Z", {"0", "-2.5", "0"}},
                     {"PartSize~X~Y", {"0.35", "0.35"}},
                     {"PartSizeDelta~X~Y", {"0.15", "0.15"}},
                     {"PartSizeChange~X~Y", {"-0.2", "-0.2"}},
                     {"PartsPerSec", {"40"}},
                     {"PartLifetime", {"2"}},
                     {"FadeInTime", {"0.2"}},
                     {"FadeOutTime", {"0.6"}},
                     {"PartColor", {"FFFFF0D0"}},
                     {"PartColorFinal", {"80FF6010"}},
                     {"AlphaBlend", {"true"}},
                     {"StartTime", {"2"}},
                     {"Image", {"images\\spark.tga"}}});
    return true;
}

} // namespace vlsample
