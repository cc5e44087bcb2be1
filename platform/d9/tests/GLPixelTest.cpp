// Exact-pixel tests of the OpenGL backend's fixed-function states: blending,
// stencil counting with wrap, depth compare, linear fog and the point light,
// each against a reference worked out on the processor; textures filled from
// another thread, uploaded at the next draw; and what the alpha test removes
// under blending.
#include <cmath>
#include <thread>
#include "GLDeviceFixture.h"

namespace {

using namespace d9;

// A 0xAARRGGBB channel (shift 16 red, 8 green, 0 blue, 24 alpha) as 0..1.
double Channel(std::uint32_t c, int shift) { return double((c >> shift) & 0xFF) / 255.0; }

// Each channel is clamped to 0..1, scaled by 255 and rounded to nearest before packing as
// 0xAARRGGBB, with rgba[0] red, [1] green, [2] blue and [3] alpha. For example, 0.5 gives 127.5,
// which rounds to 128 (0x80). The clamp saturates sums above 1, such as ONE/ONE blending, in the
// same way the 8-bit target does.
std::uint32_t Pack(const double rgba[4])
{
    auto q = [](double v) { return std::uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
    return q(rgba[3]) << 24 | q(rgba[0]) << 16 | q(rgba[1]) << 8 | q(rgba[2]);
}

// Has no members of its own: every test uses the fixture's device_, size_, the draw helpers and
// the read-back of colour and stencil.
class GLPixelTest : public vlxtest::GLDeviceFixture {};

TEST_F(GLPixelTest, BlendFactorsGiveTheWeightedSum)
{
    // Each case is a source and destination blend factor, checked against the reference sum source
    // * factor(src) + dest * factor(dest) per channel.
    struct Case {
        DWORD src, dest;
    };
    // The pairs the device uses: alpha blending, inverted alpha, colour kept, replace.
    const Case cases[] = {{BLEND_SRCALPHA, BLEND_INVSRCALPHA},
                          {BLEND_INVSRCALPHA, BLEND_SRCALPHA},
                          {BLEND_ZERO, BLEND_ONE},
                          {BLEND_ONE, BLEND_ZERO},
                          {BLEND_ONE, BLEND_ONE}};
    // Source alpha 0x40 is 64/255, about 0.251. For SRCALPHA/INVSRCALPHA, red is 0.941 * 0.251 +
    // 0.125 * 0.749 = 0.330, and 0.330 * 255 rounds to 84 (0x54).
    const std::uint32_t dest = 0xFF2060A0u, source = 0x40F08010u;
    UseDiffuseOnly();
    // Blending is switched on once for all cases: only the two factors change between draws.
    device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    for (const Case& c : cases) {
        // The target is cleared to dest before every case, so each blend starts from the same
        // destination and results never compound.
        device_->Clear(0, nullptr, CLEAR_TARGET, dest, 1.0f, 0);
        device_->SetRenderState(RS_SRCBLEND, c.src);
        device_->SetRenderState(RS_DESTBLEND, c.dest);
        DrawFullQuad(source);
        const double sa = Channel(source, 24);
        // Only the four factors in the table are mapped, and any other value is treated as
        // INVSRCALPHA by the last branch.
        auto factor = [sa](DWORD f) {
            return f == BLEND_ZERO ? 0.0 : f == BLEND_ONE ? 1.0 : f == BLEND_SRCALPHA ? sa : 1.0 - sa;
        };
        double expected[4];
        // The order is red, green, blue, alpha, which matches the rgba indices Pack expects. Alpha
        // is blended and compared too: in the ONE/ONE case it reaches 1.251 and Pack clamps it to
        // 0xFF.
        const int shifts[4] = {16, 8, 0, 24};
        for (int k = 0; k < 4; ++k)
            expected[k] = Channel(source, shifts[k]) * factor(c.src) + Channel(dest, shifts[k]) * factor(c.dest);
        // Index 3 * size_ + 5 is row 3, column 5 of the size_-wide read-back.
        EXPECT_EQ(ReadBack()[3 * size_ + 5], Pack(expected)) << "src " << c.src << " dest " << c.dest;
    }
}

TEST_F(GLPixelTest, StencilCountsWrapWithinTheShadowMasks)
{
    struct Case {
        DWORD op;
        DWORD readMask, writeMask;
        unsigned char before, after;
    };
    // The shadow-volume passes compare the top bit and count in the lower seven.
    const Case cases[] = {
        {STENCILOP_INCR, 0x80, 0x7F, 0x80, 0x81},     {STENCILOP_INCR, 0x80, 0x7F, 0xFF, 0x80},
        {STENCILOP_DECR, 0x80, 0x7F, 0x80, 0xFF},     {STENCILOP_DECR, 0x80, 0x7F, 0x85, 0x84},
        {STENCILOP_INCR, 0x80, 0x7F, 0x05, 0x05},     // top bit clear: the test fails, nothing written
        {STENCILOP_INCR, 0xFF, 0xFF, 0xFF, 0x00},     {STENCILOP_DECR, 0xFF, 0xFF, 0x00, 0xFF},
        {STENCILOP_INCRSAT, 0xFF, 0xFF, 0xFF, 0xFF},  {STENCILOP_DECRSAT, 0xFF, 0xFF, 0x00, 0x00},
    };
    UseDiffuseOnly();
    // With CMP_EQUAL the stored value and the reference are compared under the read mask. A
    // failing stencil test keeps the value, so only STENCILPASS writes.
    device_->SetRenderState(RS_STENCILENABLE, 1);
    device_->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    device_->SetRenderState(RS_STENCILFAIL, STENCILOP_KEEP);
    device_->SetRenderState(RS_STENCILZFAIL, STENCILOP_KEEP);
    for (const Case& c : cases) {
        // Only the stencil is cleared, to the case's starting value. Because the clear is not
        // masked, the outside pixel must hold exactly that value.
        device_->Clear(0, nullptr, CLEAR_STENCIL, 0, 1.0f, c.before);
        device_->SetRenderState(RS_STENCILPASS, c.op);
        device_->SetRenderState(RS_STENCILMASK, c.readMask);
        device_->SetRenderState(RS_STENCILWRITEMASK, c.writeMask);
        // Compared under the read mask, the reference matches the stored value unless the case says otherwise.
        device_->SetRenderState(RS_STENCILREF, c.readMask == 0x80 ? 0x80 : c.before);
        // The quad covers pixel (3,3) but not (0,0), so the second check shows the stencil op
        // touched only covered pixels.
        DrawQuad(2, 2, 6, 6, 0xFFFFFFFFu);
        const std::vector<unsigned char> stencil = ReadStencil();
        EXPECT_EQ(int(stencil[3 * size_ + 3]), int(c.after))
            << "op " << c.op << " masks " << c.readMask << "/" << c.writeMask << " from " << int(c.before);
        // stencil[0] is pixel (0,0), which lies outside the quad.
        EXPECT_EQ(int(stencil[0]), int(c.before)) << "outside the quad";
    }
}

TEST_F(GLPixelTest, DepthCompareFunctionsAgainstTheClearedDepth)
{
    const DWORD funcs[] = {CMP_NEVER, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL,
                           CMP_GREATEREQUAL, CMP_ALWAYS};
    UseDiffuseOnly();
    device_->SetRenderState(RS_ZENABLE, 1);
    // Depth writes are off, so every draw is compared against the cleared 0.5 and never against an
    // earlier quad.
    device_->SetRenderState(RS_ZWRITEENABLE, 0);
    for (DWORD func : funcs)
        for (float z : {0.25f, 0.5f, 0.75f}) {
            // Both colour and depth are reset for each function and z pair. A failed draw
            // therefore leaves opaque black.
            device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 0.5f, 0);
            device_->SetRenderState(RS_ZFUNC, func);
            DrawFullQuad(0xFFFFFFFFu, z);
            // CMP_NEVER takes the default branch and expects nothing drawn. The three depths cover
            // below, equal to and above the cleared 0.5.
            bool pass = false;
            switch (func) {
            case CMP_LESS: pass = z < 0.5f; break;
            case CMP_EQUAL: pass = z == 0.5f; break;
            case CMP_LESSEQUAL: pass = z <= 0.5f; break;
            case CMP_GREATER: pass = z > 0.5f; break;
            case CMP_NOTEQUAL: pass = z != 0.5f; break;
            case CMP_GREATEREQUAL: pass = z >= 0.5f; break;
            case CMP_ALWAYS: pass = true; break;
            default: break;
            }
            EXPECT_EQ(ReadBack()[4 * size_ + 4], pass ? 0xFFFFFFFFu : 0xFF000000u) << "func " << func << " z " << z;
        }
}

TEST_F(GLPixelTest, DepthWriteKeepsTheNearerOfTwoQuads)
{
    UseDiffuseOnly();
    device_->SetRenderState(RS_ZENABLE, 1);
    device_->SetRenderState(RS_ZWRITEENABLE, 1);
    device_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // The red quad at depth 0.3 writes its depth first. Where the green quad at 0.6 overlaps it,
    // LESSEQUAL fails, so (3,3) stays red. Pixel (7,7) is covered by green alone.
    DrawQuad(0, 0, 6, 6, 0xFFFF0000u, 1, 1, 0.3f);
    DrawQuad(2, 2, 8, 8, 0xFF00FF00u, 1, 1, 0.6f);
    const std::vector<std::uint32_t> p = ReadBack();
    EXPECT_EQ(p[3 * size_ + 3], 0xFFFF0000u);
    EXPECT_EQ(p[7 * size_ + 7], 0xFF00FF00u);
}

TEST_F(GLPixelTest, LinearFogBlendsByTheEyeDistance)
{
    // Every corner of the full quad at z 0.5 lies at eye distance sqrt(1 + 1 + 0.25) = 1.5.
    struct Case {
        float start, end;
    };
    // Worked cases: {0.5, 3} gives f = (3 - 1.5) / 2.5 = 0.6, so red is 192 * 0.4 + 32 * 0.6 = 96
    // (0x60). {2, 4} gives 1.25, clamped to 1, which is the plain colour. {0, 1} gives -0.5,
    // clamped to 0, which is the pure fog colour.
    const Case cases[] = {{0.5f, 3.0f}, {1.0f, 6.0f}, {0.0f, 1.5f}, {2.0f, 4.0f}, {0.0f, 1.0f}};
    const std::uint32_t fogColour = 0xFFC08040u, colour = 0xFF204060u;
    UseDiffuseOnly();
    device_->SetRenderState(RS_FOGENABLE, 1);
    device_->SetRenderState(RS_FOGCOLOR, fogColour);
    for (const Case& c : cases) {
        DWORD bits;
        // Fog start and end are float render states, passed as the float's bit pattern in a DWORD.
        // memcpy copies the four bytes without breaking aliasing rules.
        std::memcpy(&bits, &c.start, 4);
        device_->SetRenderState(RS_FOGSTART, bits);
        std::memcpy(&bits, &c.end, 4);
        device_->SetRenderState(RS_FOGEND, bits);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawFullQuad(colour, 0.5f);
        // f is the share of the quad's own colour that is kept, computed at the fixed eye distance
        // 1.5.
        const double f = std::fmin(std::fmax((c.end - 1.5) / (c.end - c.start), 0.0), 1.0);
        // Alpha is expected at 1 whatever f is: both colours are opaque, and only red, green and
        // blue are mixed.
        double expected[4] = {0, 0, 0, 1};
        const int shifts[3] = {16, 8, 0};
        for (int k = 0; k < 3; ++k)
            expected[k] = Channel(fogColour, shifts[k]) * (1.0 - f) + Channel(colour, shifts[k]) * f;
        EXPECT_EQ(ReadBack()[2 * size_ + 6], Pack(expected)) << "fog " << c.start << " to " << c.end;
    }
}

TEST_F(GLPixelTest, FogOffLeavesTheColour)
{
    UseDiffuseOnly();
    device_->SetRenderState(RS_FOGENABLE, 0);
    // The fog colour is white, so any fog that wrongly took effect would move the pixel away from
    // 0xFF204060.
    device_->SetRenderState(RS_FOGCOLOR, 0xFFFFFFFFu);
    DrawFullQuad(0xFF204060u, 0.5f);
    EXPECT_EQ(ReadBack()[0], 0xFF204060u);
}

// Position at byte 0, normal at 12 and colour at 24, which matches the declaration below. The
// stride passed to the draw is sizeof(LitVertex).
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t colour;
};

// The fixed-function point light, checked against the same formula worked out
// here: the quad's corners are all at one distance from a light on its axis,
// so every pixel carries the one value of the reference.
TEST_F(GLPixelTest, PointLightMatchesTheProcessorReference)
{
    struct Case {
        float lightZ;               // light position in the world, on the quad's axis
        float att0, att1, att2, range;
        float lightDiffuse[3], lightAmbient[3];
        float matDiffuse[4], matAmbient[3], matEmissive[3];
        bool vertexColour;
        float worldScale;           // the normal shrinks with it: normals are not re-normalised
    };
    // Case 4 puts the light out of range: d = sqrt(2 + 9) ≈ 3.32 > 3, so only emissive shows. Case
    // 6 puts the light at camera z 2.5, so d = 1.5 and N·L = 0.5 / 1.5 ≈ 0.33. Case 5 has the
    // first case's geometry at scale 2, which halves N·L.
    const Case cases[] = {
        {-1.0f, 1, 0, 0, 100, {1, 1, 1}, {0, 0, 0}, {0.8f, 0.6f, 0.4f, 1}, {0, 0, 0}, {0, 0, 0}, false, 1},
        {-1.0f, 0.5f, 0.2f, 0.05f, 100, {1, 0.5f, 0.25f}, {0.2f, 0.1f, 0.3f}, {1, 1, 1, 0.5f}, {0.5f, 0.5f, 0.5f},
         {0.1f, 0, 0.05f}, false, 1},
        {-3.0f, 1, 0.1f, 0, 100, {0.9f, 0.9f, 0.9f}, {0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 0}, true, 1},
        {-1.0f, 1, 0, 0, 3.0f, {1, 1, 1}, {1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1}, {0.25f, 0.5f, 0.75f}, false, 1},
        {-1.0f, 1, 0, 0, 100, {1, 1, 1}, {0, 0, 0}, {0.8f, 0.6f, 0.4f, 1}, {0, 0, 0}, {0, 0, 0}, false, 2},
        {1.5f, 1, 0, 0, 100, {1, 1, 1}, {0.3f, 0.3f, 0.3f}, {1, 1, 1, 1}, {1, 1, 1}, {0, 0, 0}, false, 1},
    };
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
                                      {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                      DECL_END};
    VertexDeclaration* lit = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &lit), D3D_OK);
    device_->SetVertexDeclaration(lit);
    UseDiffuseOnly();
    device_->SetRenderState(RS_LIGHTING, 1);
    // The camera looks along +z from 1 behind the origin; x and y pass straight to clip space.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
    // Z is scaled by 0.25 and w stays 1. Camera-space corners at (±1, ±1, 3) therefore fill the
    // viewport at depth 0.75 without a perspective divide.
    const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1};
    device_->SetTransform(TS_VIEW, view);
    device_->SetTransform(TS_PROJECTION, proj);
    const std::uint32_t vertexColour = 0xFF80C0FFu;
    for (const Case& c : cases) {
        const float s = c.worldScale;
        // The world matrix scales by s and moves the quad 2 along z. The view's translation of 1
        // then places it at camera z 3.
        const float world[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 2, 1};
        device_->SetTransform(TS_WORLD, world);
        // Corners at ±1/s scale back to ±1, so the quad covers the same pixels in every case.
        const float h = 1.0f / s;
        const LitVertex v[4] = {{-h, h, 0, 0, 0, -1, vertexColour},
                                {h, h, 0, 0, 0, -1, vertexColour},
                                {h, -h, 0, 0, 0, -1, vertexColour},
                                {-h, -h, 0, 0, 0, -1, vertexColour}};
        Material m;
        m.diffuse = {c.matDiffuse[0], c.matDiffuse[1], c.matDiffuse[2], c.matDiffuse[3]};
        m.ambient = {c.matAmbient[0], c.matAmbient[1], c.matAmbient[2], 1};
        m.emissive = {c.matEmissive[0], c.matEmissive[1], c.matEmissive[2], 1};
        device_->SetMaterial(&m);
        Light l;
        l.diffuse = {c.lightDiffuse[0], c.lightDiffuse[1], c.lightDiffuse[2], 1};
        l.ambient = {c.lightAmbient[0], c.lightAmbient[1], c.lightAmbient[2], 1};
        // Only z is set. The reference puts the light on the quad's axis, at x = y = 0.
        l.position[2] = c.lightZ;
        l.range = c.range;
        l.attenuation0 = c.att0;
        l.attenuation1 = c.att1;
        l.attenuation2 = c.att2;
        device_->SetLight(0, &l);
        device_->LightEnable(0, true);
        // With MCS_COLOR1 the diffuse term takes the vertex colour 0xFF80C0FF instead of the
        // material's diffuse.
        device_->SetRenderState(RS_DIFFUSEMATERIALSOURCE, c.vertexColour ? MCS_COLOR1 : MCS_MATERIAL);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, indices, FMT_INDEX16, v, sizeof(LitVertex)),
                  D3D_OK);

        // Reference, in camera space: corners at (+-1, +-1, 3), the light at (0, 0, lightZ + 1), the normal
        // (0, 0, -1/s) after the inverse transpose of the world-view matrix.
        const double dz = (c.lightZ + 1.0) - 3.0;
        // Every corner is the same distance d from the light, and the normal is constant. Lighting
        // worked out at the vertices therefore gives one colour over the whole quad. Case 1: d =
        // sqrt(11) ≈ 3.317 and N·L = 3 / 3.317 ≈ 0.905.
        const double d = std::sqrt(2.0 + dz * dz);
        double diffuse[4];
        for (int k = 0; k < 4; ++k)
            diffuse[k] = c.vertexColour ? Channel(vertexColour, k == 0 ? 16 : k == 1 ? 8 : k == 2 ? 0 : 24)
                                        : c.matDiffuse[k];
        // Alpha comes from the diffuse source's alpha, for example 0.5 in case 2. Lighting never
        // adds to alpha.
        double expected[4] = {c.matEmissive[0], c.matEmissive[1], c.matEmissive[2], diffuse[3]};
        // Out of range, the light adds nothing, neither ambient nor diffuse, and only emissive
        // remains.
        if (d <= c.range) {
            // In this reference the attenuation scales the light's ambient term as well as its
            // diffuse term.
            const double att = 1.0 / (c.att0 + c.att1 * d + c.att2 * d * d);
            // Negative values are clamped to 0, for a light behind the surface. Dividing by s
            // applies the normal's length of 1/s.
            const double ndotl = std::fmax(-dz / d / s, 0.0);
            for (int k = 0; k < 3; ++k)
                expected[k] += att * (c.matAmbient[k] * c.lightAmbient[k] + diffuse[k] * c.lightDiffuse[k] * ndotl);
        }
        const std::vector<std::uint32_t> p = ReadBack();
        // Two pixels from different parts of the quad must both match, which shows the value is
        // uniform.
        EXPECT_EQ(p[1 * size_ + 2], Pack(expected)) << "light at " << c.lightZ << " scale " << s;
        EXPECT_EQ(p[6 * size_ + 5], Pack(expected)) << "light at " << c.lightZ << " scale " << s;
    }
    lit->Release();
}

TEST_F(GLPixelTest, TextureFilledOnAnotherThreadIsUploadedAtTheNextDraw)
{
    // Covers a dynamic default-pool texture and a managed one. Each is drawn before it is filled,
    // so a kept stale copy would show.
    for (Pool pool : {POOL_DEFAULT, POOL_MANAGED}) {
        Texture* texture = nullptr;
        const DWORD usage = pool == POOL_DEFAULT ? DWORD(USAGE_DYNAMIC) : 0u;
        ASSERT_EQ(device_->CreateTexture(size_, size_, 1, usage, FMT_A8R8G8B8, pool, &texture), D3D_OK);
        device_->SetTexture(0, texture);
        device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
        device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
        device_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        // Drawn once, so a stale upload would show the old content.
        DrawQuad(0, 0, float(size_), float(size_), 0xFFFFFFFFu, float(size_), float(size_));
        // Lock, write and unlock happen on a second thread. join() returns only after the unlock,
        // so the next draw, on this thread, is the first to see the new texels.
        auto fill = [&](const Rect* rect, std::uint32_t colour) {
            std::thread filler([&] {
                LockedRect locked;
                ASSERT_EQ(texture->LockRect(0, &locked, rect, 0), D3D_OK);
                // A null rect locks the whole level, size_ by size_.
                const long w = rect ? rect->right - rect->left : long(size_);
                const long h = rect ? rect->bottom - rect->top : long(size_);
                for (long y = 0; y < h; ++y)
                    for (long x = 0; x < w; ++x)
                        std::memcpy(static_cast<char*>(locked.bits) + y * locked.pitch + x * 4, &colour, 4);
                ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
            });
            filler.join();
        };
        fill(nullptr, 0xFF3366CCu);
        Rect corner;
        // Right and bottom are exclusive, so the rect covers columns 4 to 7 and rows 5 to 7.
        corner.left = 4;
        corner.top = 5;
        corner.right = 8;
        corner.bottom = 8;
        fill(&corner, 0x80102030u);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawQuad(0, 0, float(size_), float(size_), 0xFFFFFFFFu, float(size_), float(size_));
        const std::vector<std::uint32_t> p = ReadBack();
        // (0,0), (7,4) and (3,7) lie outside the corner rect and keep the first fill. (4,5) and
        // (7,7) lie inside it and carry the second colour, including its alpha of 0x80.
        EXPECT_EQ(p[0], 0xFF3366CCu) << "pool " << pool;
        EXPECT_EQ(p[4 * size_ + 7], 0xFF3366CCu) << "pool " << pool;
        EXPECT_EQ(p[5 * size_ + 4], 0x80102030u) << "pool " << pool;
        EXPECT_EQ(p[7 * size_ + 7], 0x80102030u) << "pool " << pool;
        EXPECT_EQ(p[7 * size_ + 3], 0xFF3366CCu) << "pool " << pool;
        // The stage is unbound before the texture is released, so the device never keeps a
        // released texture bound.
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

// The 2D drawing's alpha test (every alpha but zero passes) under blending by
// source alpha: the fragments it removes leave no trace in colour, depth or stencil.
TEST_F(GLPixelTest, ZeroAlphaRemovedByTheAlphaTestLeavesNoTrace)
{
    // Every block pairs an alpha test with SRCALPHA/INVSRCALPHA blending. Only the compare
    // function and reference change between blocks.
    auto useAlphaTest = [this](DWORD func, DWORD ref) {
        device_->SetRenderState(RS_ALPHATESTENABLE, 1);
        device_->SetRenderState(RS_ALPHAFUNC, func);
        device_->SetRenderState(RS_ALPHAREF, ref);
        device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    };
    const std::uint32_t background = 0xFF2060A0u;
    UseDiffuseOnly();
    {
        SCOPED_TRACE("depth written by what passes only");
        useAlphaTest(CMP_GREATER, 0);
        device_->SetRenderState(RS_ZENABLE, 1);
        device_->SetRenderState(RS_ZWRITEENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, background, 1.0f, 0);
        // The alpha-0 quad is nearer, at 0.3, but the test removes it. If it still wrote depth,
        // the green quad at 0.6 would fail LESSEQUAL and the background would show.
        DrawFullQuad(0x00FFFFFFu, 0.3f);
        DrawFullQuad(0xFF00FF00u, 0.6f);
        EXPECT_EQ(ReadBack()[3 * size_ + 3], 0xFF00FF00u);
        // Depth is switched off again, so the blocks after this one do not depend on the depth
        // left here.
        device_->SetRenderState(RS_ZENABLE, 0);
    }
    {
        SCOPED_TRACE("stencil written by what passes only");
        useAlphaTest(CMP_NOTEQUAL, 0);
        device_->SetRenderState(RS_STENCILENABLE, 1);
        device_->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
        device_->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
        device_->SetRenderState(RS_STENCILREF, 5);
        device_->Clear(0, nullptr, CLEAR_STENCIL, 0, 1.0f, 0);
        // The left half has alpha 0 and is removed. The right half has alpha 1/255, passes
        // NOTEQUAL 0 and replaces the stencil with 5.
        DrawQuad(0, 0, 4, 8, 0x00FFFFFFu);
        DrawQuad(4, 0, 8, 8, 0x01FFFFFFu);
        const std::vector<unsigned char> stencil = ReadStencil();
        EXPECT_EQ(int(stencil[3 * size_ + 1]), 0);
        EXPECT_EQ(int(stencil[3 * size_ + 6]), 5);
        device_->SetRenderState(RS_STENCILENABLE, 0);
    }
    {
        // A texture alpha of 1/255 under a vertex alpha of 64/255 is below
        // half a step: the test removes it, and a blend of it changes nothing.
        SCOPED_TRACE("colour of what the test removes");
        // With GREATEREQUAL 1, the modulated alpha 1/255 * 64/255 ≈ 0.001 is about a quarter of a
        // step, so it rounds to 0 and fails.
        useAlphaTest(CMP_GREATEREQUAL, 1);
        Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), D3D_OK);
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const std::uint32_t texel = 0x01FFFFFFu;
        std::memcpy(locked.bits, &texel, 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device_->Clear(0, nullptr, CLEAR_TARGET, background, 1.0f, 0);
        DrawFullQuad(0x40FFFFFFu);
        // The background must come back exactly: no blended trace of the white texel is allowed.
        EXPECT_EQ(ReadBack()[3 * size_ + 3], background);
        // The stage is unbound before release, as in the texture upload test.
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

} // namespace
