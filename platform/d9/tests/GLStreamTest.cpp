// Draws from processor memory stream through a ring that is orphaned when
// full, quad lists draw from the static quad indices, and the backend binds
// only what changed: these tests show the pixels that would go wrong when a
// draw read overwritten stream data, a quad list's indices went unchecked, a
// cached binding outlived the object it named, or a changed shader constant
// stayed behind in the buffer the program reads.
#include <string>
#include <vector>
#include "GLDeviceFixture.h"

namespace {

using namespace d9;

class GLStreamTest : public vlxtest::GLDeviceFixture {
protected:
    // A vertex at pixel (x, y) of the 8 x 8 target.
    vlxtest::GLVertex2D At(float x, float y, std::uint32_t colour) const
    {
        const float half = float(size_) / 2.0f;
        return {(x - half) / half, (half - y) / half, 0, colour, 0, 0};
    }
    // The four corners of pixel row `row`, in quad order.
    void RowQuad(int row, std::uint32_t colour, vlxtest::GLVertex2D* out) const
    {
        const float top = float(row), bottom = float(row + 1), right = float(size_);
        out[0] = At(0, top, colour);
        out[1] = At(right, top, colour);
        out[2] = At(right, bottom, colour);
        out[3] = At(0, bottom, colour);
    }
    static std::vector<std::uint16_t> QuadIndices(unsigned quads)
    {
        std::vector<std::uint16_t> list;
        for (unsigned q = 0; q < quads; ++q) {
            const std::uint16_t b = std::uint16_t(q * 4);
            list.insert(list.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b, std::uint16_t(b + 2),
                                     std::uint16_t(b + 3)});
        }
        return list;
    }
};

// Five draws of 10,000 quads each (about 1 MB of vertices) overrun the 4 MB
// stream, and a 4.3 MB draw is larger than it: every draw still shows its
// own row, in its own colour, although only the frame's end reads pixels.
TEST_F(GLStreamTest, DrawsKeepTheirVerticesAcrossTheStreamWrappingAndGrowing)
{
    UseDiffuseOnly();
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    constexpr unsigned kQuads = 10000;
    const std::vector<std::uint16_t> indices = QuadIndices(kQuads);
    std::vector<vlxtest::GLVertex2D> vertices(kQuads * 4, At(0, 0, 0xFFFFFFFFu)); // degenerate quads draw nothing
    const std::uint32_t colours[6] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF33CC99u};
    for (int draw = 0; draw < 5; ++draw) {
        RowQuad(draw, colours[draw], &vertices[(kQuads - 1) * 4]);
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, kQuads * 4, kQuads * 2, indices.data(),
                                                  FMT_INDEX16, vertices.data(), sizeof(vlxtest::GLVertex2D)),
                  D3D_OK);
    }
    constexpr unsigned kTriangles = 60000;
    std::vector<vlxtest::GLVertex2D> large(kTriangles * 3, At(0, 0, 0xFFFFFFFFu));
    vlxtest::GLVertex2D row[4];
    RowQuad(5, colours[5], row);
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) large[(kTriangles - 2) * 3 + std::size_t(i)] = row[corners[i]];
    ASSERT_EQ(device_->DrawPrimitiveUP(PT_TRIANGLELIST, kTriangles, large.data(), sizeof(vlxtest::GLVertex2D)), D3D_OK);
    const std::vector<std::uint32_t> p = ReadBack();
    for (int r = 0; r < 6; ++r)
        for (unsigned x = 0; x < size_; ++x) EXPECT_EQ(p[r * size_ + x], colours[r]) << "row " << r << " x " << x;
    EXPECT_EQ(p[6 * size_], 0xFF000000u);
}

// Indices that only look like a quad list still have to stay inside the
// vertices given; other lists stream their own indices.
TEST_F(GLStreamTest, QuadListsAndOtherIndicesAreCheckedAgainstTheVertices)
{
    UseDiffuseOnly();
    vlxtest::GLVertex2D vertices[8];
    RowQuad(2, 0xFF00FF00u, vertices);
    RowQuad(3, 0xFFFF0000u, vertices + 4);
    const std::vector<std::uint16_t> twoQuads = QuadIndices(2);
    const std::uint16_t reversed[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    const std::uint16_t outside[6] = {0, 1, 8, 0, 2, 3};
    struct Case {
        const char* what;
        const std::uint16_t* indices;
        unsigned primitives, vertexCount;
        HRESULT result;
    };
    const Case cases[] = {
        {"two quads", twoQuads.data(), 4, 8, D3D_OK},
        {"a quad list reaching past its vertices", twoQuads.data(), 4, 7, D3DERR_INVALIDCALL},
        {"the other winding", reversed, 4, 8, D3D_OK},
        {"an index past the vertices", outside, 2, 8, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, c.vertexCount, c.primitives, c.indices,
                                                  FMT_INDEX16, vertices, sizeof(vlxtest::GLVertex2D)),
                  c.result)
            << c.what;
        const std::vector<std::uint32_t> p = ReadBack();
        const bool drawn = c.result == D3D_OK;
        EXPECT_EQ(p[2 * size_ + 1], drawn ? 0xFF00FF00u : 0xFF000000u) << c.what;
        EXPECT_EQ(p[3 * size_ + 6], drawn ? 0xFFFF0000u : 0xFF000000u) << c.what;
    }
}

// A texture or vertex buffer released and made again usually gets the same
// GL name: the draw must bind the new object, not trust the binding it
// remembers for the old one.
TEST_F(GLStreamTest, ObjectsMadeAgainUnderAReusedNameAreBoundAgain)
{
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    for (std::uint32_t colour : {0xFFCC2211u, 0xFF1122CCu}) {
        Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), D3D_OK);
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.bits, &colour, 4);
        texture->UnlockRect(0);
        device_->SetTexture(0, texture);
        DrawFullQuad(0xFFFFFFFFu);
        EXPECT_EQ(ReadBack()[0], colour);
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
    UseDiffuseOnly();
    for (std::uint32_t colour : {0xFF44AA22u, 0xFFAA2244u}) {
        vlxtest::GLVertex2D quad[4];
        RowQuad(0, colour, quad);
        VertexBuffer* vb = nullptr;
        IndexBuffer* ib = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, 0, POOL_MANAGED, &vb), D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(12, 0, FMT_INDEX16, POOL_MANAGED, &ib), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        const std::vector<std::uint16_t> indices = QuadIndices(1);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, indices.data(), 12);
        ib->Unlock();
        device_->SetStreamSource(0, vb, 0, sizeof(vlxtest::GLVertex2D));
        device_->SetIndices(ib);
        ASSERT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(ReadBack()[3], colour);
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }
}

// A texture bound to another stage and filled since the last draw is
// uploaded through whatever unit is active: stage 0 must still hold its own.
TEST_F(GLStreamTest, AnUploadForAnotherStageLeavesStageZeroItsTexture)
{
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    Texture* textures[2] = {};
    const std::uint32_t colours[2] = {0xFFCC2211u, 0xFF1122CCu};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &textures[i]), D3D_OK);
    auto fill = [](Texture* texture, std::uint32_t colour) {
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.bits, &colour, 4);
        texture->UnlockRect(0);
    };
    fill(textures[0], colours[0]);
    device_->SetTexture(0, textures[0]);
    DrawFullQuad(0xFFFFFFFFu);
    fill(textures[1], colours[1]);
    device_->SetTexture(1, textures[1]);
    DrawFullQuad(0xFFFFFFFFu);
    EXPECT_EQ(ReadBack()[0], colours[0]);
    for (int i = 0; i < 2; ++i) {
        device_->SetTexture(DWORD(i), nullptr);
        textures[i]->Release();
    }
}

// Shader constants are sent only when a value changed: every row shows the
// constants set before its draw, whether they changed, came again unchanged,
// or were all zero as the registers start.
TEST_F(GLStreamTest, EachDrawReadsTheShaderConstantsSetBeforeIt)
{
    const std::string source = "//!vlshader 1 ps\nvoid vl_main() { vl_OutColor = B(0) ? C(1) : C(0); }\n";
    PixelShader* shader = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(source.data(), source.size(), &shader), D3D_OK);
    device_->SetPixelShader(shader);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    const float zero[4] = {0, 0, 0, 0}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    const int off = 0, on = 1;
    struct Step {
        const float* c0;
        const float* c1;
        const int* b0;
        std::uint32_t expected;
    };
    const Step steps[] = {
        {zero, zero, &off, 0x00000000u}, {red, blue, &off, 0xFFFF0000u}, {red, blue, &off, 0xFFFF0000u},
        {green, blue, &off, 0xFF00FF00u}, {green, blue, &on, 0xFF0000FFu}, {green, blue, &on, 0xFF0000FFu},
        {green, blue, &off, 0xFF00FF00u},
    };
    for (int row = 0; row < int(sizeof steps / sizeof steps[0]); ++row) {
        ASSERT_EQ(device_->SetPixelShaderConstantF(0, steps[row].c0, 1), D3D_OK);
        ASSERT_EQ(device_->SetPixelShaderConstantF(1, steps[row].c1, 1), D3D_OK);
        ASSERT_EQ(device_->SetPixelShaderConstantB(0, steps[row].b0, 1), D3D_OK);
        DrawQuad(0, float(row), float(size_), float(row + 1), 0xFFFFFFFFu);
    }
    const std::vector<std::uint32_t> p = ReadBack();
    for (int row = 0; row < int(sizeof steps / sizeof steps[0]); ++row)
        EXPECT_EQ(p[std::size_t(row) * size_ + 3], steps[row].expected) << "row " << row;
    EXPECT_EQ(p[7 * size_ + 3], 0xFFFFFFFFu);
    device_->SetPixelShader(nullptr);
    shader->Release();
}

} // namespace
