// The shared math: products in the row-vector order, inverses, the Euler and
// quaternion conventions, the world, view and projection builders, transforms,
// material merging and the geometric tests of picking.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "vlx/VLMath.h"

namespace {

using namespace vlx;

// Default tolerance of the near-comparisons: a test passes 0 to demand exact equality, or 1e-4
// where a chain of products (inverses, projections) adds rounding.
constexpr float kEps = 1e-5f;

// Compares component by component, so a failure names the component that is off.
void ExpectNear(const VLVector3& actual, const VLVector3& expected, float eps = kEps)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Walks all 16 elements and names the failing index. Elements 12 to 14 hold the translation, as
// Translation below shows.
void ExpectNear(const VLMatrix4& actual, const VLMatrix4& expected, float eps = kEps)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], eps) << "element " << i;
}

// q and -q are the same rotation.
void ExpectSameRotation(const VLQuaternion& a, const VLQuaternion& b)
{
    // A negative dot product means b points the other way in quaternion space, so -b is compared
    // instead. For example, a = (0,0,0,1) and b = (0,0,0,-1) give a dot of -1, and a is then
    // checked against (0,0,0,1).
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-5f);
    EXPECT_NEAR(a.y, sign * b.y, 1e-5f);
    EXPECT_NEAR(a.z, sign * b.z, 1e-5f);
    EXPECT_NEAR(a.w, sign * b.w, 1e-5f);
}

// Works on a copy so that a matrix's effect on a point fits in one expression.
VLVector3 Apply(const VLMatrix4& m, VLVector3 p)
{
    TransformPoint(m, p);
    return p;
}

// A default VLMatrix4 is the identity (the IdentityMatrix check compares against it), so only the
// translation row needs writing.
VLMatrix4 Translation(float x, float y, float z)
{
    VLMatrix4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Starts from the identity because MatrixFromEuler writes only the upper 3 x 3 block, as the Euler
// test checks.
VLMatrix4 Rotation(const VLVector3& euler)
{
    VLMatrix4 m;
    MatrixFromEuler(m, euler);
    return m;
}

// Unit quaternion of a turn: the vector part is axis * sin(angle/2) and w is cos(angle/2). A half
// turn about Z gives (0,0,1,0), whose w of 0 is what the 180-degree cases below rely on.
VLQuaternion AxisAngle(VLVector3 axis, float angle)
{
    axis = NormalizeVector(axis);
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

TEST(VLMath, RoundToIntTakesTheFloorOfValuePlusHalf)
{
    struct Case {
        double value;
        int expected;
    };
    // Every case is floor(v + 0.5): -1.5 gives floor(-1.0) = -1 and -2.5 gives -2, so halves
    // always go up, never away from zero. Values past the int range clamp to INT_MAX or INT_MIN,
    // and NaN gives 0.
    const Case cases[] = {{-0.7, -1}, {-0.5, 0}, {-0.2, 0}, {-1.5, -1}, {-2.5, -2}, {0.0, 0},   {0.49, 0},
                          {0.5, 1},   {2.5, 3},  {1e12, INT_MAX},       {-1e12, INT_MIN},      {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
    // The largest float below 0.5 plus 0.5 rounds to exactly 1 in float arithmetic. Expecting 0
    // requires the sum to be formed with more precision than a float.
    EXPECT_EQ(RoundToInt(0.49999997f), 0);
}

TEST(VLMath, MultiplyAppliesTheSecondFactorFirst)
{
    const VLMatrix4 translate = Translation(5, 0, 0);
    const VLMatrix4 rotate = Rotation({0, 0, VL_HALF_PI});
    VLMatrix4 out;
    // The second factor acts first: (1,0,0) is turned a quarter about Z to (0,1,0), then moved by
    // 5 to (5,1,0).
    MultiplyMatrix(translate, out, rotate);
    ExpectNear(Apply(out, {1, 0, 0}), {5, 1, 0});

    VLMatrix4 pre = translate;
    // PreMultiplyMatrix(pre, rotate) must equal translate * rotate in MultiplyMatrix's order, so
    // the rotation still acts first.
    PreMultiplyMatrix(pre, rotate);
    ExpectNear(pre, out);

    VLMatrix4 copy;
    CopyMatrix(copy, out);
    ExpectNear(copy, out, 0);
    IdentityMatrix(copy);
    ExpectNear(copy, VLMatrix4(), 0);
}

TEST(VLMath, InvertGivesTheIdentityBackForRegularMatrices)
{
    // Each matrix is regular, including the perspective one, whose large entries are why the
    // product is compared at 1e-4 rather than kEps.
    const VLMatrix4 cases[] = {
        Translation(3, -4, 5),
        BuildWorldMatrix({0.3f, -1.1f, 2.0f}, {1, 2, 3}, {2, 0.5f, 3}),
        BuildWorldMatrix({0.1f, 0.2f, 0.3f}, {-7, 0, 9}, {-1, 2, -3}),
        PerspectiveMatrix(1.0f, 4.0f / 3.0f, 0.5f, 100.0f),
        LookAtMatrix({3, 4, -5}, {0, 1, 0}, {0, 1, 0}),
    };
    for (const VLMatrix4& m : cases) {
        VLMatrix4 inverse, product;
        ASSERT_TRUE(InvertMatrix(m, inverse));
        MultiplyMatrix(inverse, product, m);
        ExpectNear(product, VLMatrix4(), 1e-4f);
        VLMatrix4 inPlace = m;
        ASSERT_TRUE(InvertMatrixInPlace(inPlace));
        // The in-place inverse must match the separate one exactly, not just nearly.
        ExpectNear(inPlace, inverse, 0);
    }
}

TEST(VLMath, InvertOfASingularMatrixFailsAndLeavesTheOutput)
{
    VLMatrix4 zeroRow = BuildWorldMatrix({0.2f, 0.4f, 0.6f}, {1, 2, 3}, {1, 1, 1});
    // Zeroing the second row (elements 4 to 7) makes the determinant 0. Out is pre-filled with a
    // translation so that any write on failure would show.
    for (int c = 0; c < 4; ++c) zeroRow.m[4 + c] = 0;
    VLMatrix4 out = Translation(9, 9, 9);
    EXPECT_FALSE(InvertMatrix(zeroRow, out));
    ExpectNear(out, Translation(9, 9, 9), 0);
    VLMatrix4 same = zeroRow;
    EXPECT_FALSE(InvertMatrixInPlace(same));
    ExpectNear(same, zeroRow, 0);
}

TEST(VLMath, PointsAndFourVectors)
{
    VLMatrix4 m = BuildWorldMatrix({0, 0, 0}, {1, 2, 3}, {2, 3, 4});
    // m[3] sits in the fourth column. For (1,1,1,2), r[3] = 1 * 0.5 + 2 * m[15] = 2.5, while the
    // point (1,1,1) maps to (2+1, 3+2, 4+3) = (3,5,7).
    m.m[3] = 0.5f; // ignored by TransformPoint, used by TransformVector4
    VLVector3 out;
    TransformPoint(m, {1, 1, 1}, out);
    ExpectNear(out, {3, 5, 7});
    const float v[4] = {1, 1, 1, 2};
    float r[4];
    TransformVector4(m, v, r);
    EXPECT_FLOAT_EQ(r[0], 4);
    EXPECT_FLOAT_EQ(r[1], 7);
    EXPECT_FLOAT_EQ(r[2], 10);
    EXPECT_FLOAT_EQ(r[3], 2.5f);
    // ScaleFromMatrix returns the lengths of the axes, so the -3 scale comes back as 3 and the
    // sign is lost.
    ExpectNear(ScaleFromMatrix(BuildWorldMatrix({0.4f, 0.1f, -0.3f}, {5, 5, 5}, {2, -3, 4})), {2, 3, 4});
}

TEST(VLMath, EulerAnglesTurnAboutXThenYThenZ)
{
    const VLVector3 a{0.3f, -0.4f, 0.5f};
    VLMatrix4 expected;
    // Ry * Rx, then Rz * (Ry * Rx): with the second factor acting first, this is x first, then y,
    // then z.
    MultiplyMatrix(Rotation({0, a.y, 0}), expected, Rotation({a.x, 0, 0}));
    VLMatrix4 xyz;
    MultiplyMatrix(Rotation({0, 0, a.z}), xyz, expected);
    ExpectNear(Rotation(a), xyz);
    // Only the upper 3 x 3 block is written.
    VLMatrix4 m = Translation(1, 2, 3);
    m.m[3] = 7;
    MatrixFromEuler(m, a);
    EXPECT_EQ(m.m[3], 7);
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[14], 3);
}

TEST(VLMath, EulerRoundTripsWithinHalfPi)
{
    const VLVector3 cases[] = {{0, 0, 0},      {0.1f, 0.2f, 0.3f}, {-1.2f, 0.7f, -1.5f}, {1.5f, -1.5f, 1.5f},
                               {-0.01f, 1.4f, 0.9f}, {0.8f, -0.2f, -1.3f}};
    // Each component lies within ±1.5, inside ±pi/2, where the decomposition is unique, so the
    // angles themselves come back.
    for (const VLVector3& a : cases) ExpectNear(MatrixToEuler(Rotation(a)), a, 1e-4f);
}

TEST(VLMath, EulerAtGimbalLockPutsTheTurnIntoZ)
{
    // At y = ±pi/2, x and z turn about the same axis and only their combination is fixed. The
    // result must put x at exactly 0, and its matrix must equal the original one.
    for (float y : {VL_HALF_PI, -VL_HALF_PI}) {
        const VLVector3 back = MatrixToEuler(Rotation({0.3f, y, 0.5f}));
        EXPECT_EQ(back.x, 0);
        EXPECT_NEAR(back.y, y, 1e-3f);
        ExpectNear(Rotation(back), Rotation({0.3f, y, 0.5f}), 1e-4f);
    }
}

TEST(VLMath, EulerBeyondHalfPiFoldsToAnEquivalentTurn)
{
    const VLVector3 cases[] = {{2.5f, 0.3f, 2.8f}, {-2.5f, -0.3f, 2.0f}, {3.0f, 1.0f, -3.0f}};
    // Angles past pi/2 have another triple with x and z inside ±pi/2. The result is checked by its
    // range and by rebuilding the same matrix.
    for (const VLVector3& a : cases) {
        const VLVector3 back = MatrixToEuler(Rotation(a));
        EXPECT_LE(std::fabs(back.x), VL_HALF_PI);
        EXPECT_LE(std::fabs(back.z), VL_HALF_PI);
        ExpectNear(Rotation(back), Rotation(a), 1e-4f);
    }
    // x and z move by pi towards zero, y becomes pi - y.
    ExpectNear(MatrixToEuler(Rotation({2.5f, 0.3f, 2.8f})), {2.5f - VL_PI, VL_PI - 0.3f, 2.8f - VL_PI}, 1e-4f);
}

TEST(VLMath, QuaternionRoundTripsThroughItsMatrix)
{
    const VLQuaternion cases[] = {
        {0, 0, 0, 1},
        AxisAngle({1, 0, 0}, 0.7f),
        AxisAngle({1, 0, 0}, VL_PI),        // trace test fails: the x branch
        AxisAngle({0, 1, 0}, VL_PI),        // the y branch
        AxisAngle({0, 0, 1}, VL_PI),        // the z branch
        AxisAngle({0, 0, 1}, 2.5f),
        AxisAngle({1, 0, 0}, -2.9f),
        AxisAngle({1, 1, 1}, 2.0943951f),
        AxisAngle({-0.3f, 0.5f, 0.8f}, 3.0f),
    };
    // Compared with ExpectSameRotation because the way back may return -q for the same rotation.
    for (const VLQuaternion& q : cases) ExpectSameRotation(QuaternionFromMatrix(MatrixFromQuaternion(q)), q);
}

TEST(VLMath, QuaternionFromEulerMatchesTheEulerMatrix)
{
    const VLVector3 a{0.4f, -0.9f, 1.3f};
    VLMatrix4 expected = Rotation(a);
    ExpectNear(MatrixFromQuaternion(QuaternionFromEuler(a)), expected);
    ExpectSameRotation(QuaternionFromEuler(a.x, a.y, a.z), QuaternionFromEuler(a));
    // The matrix of a quaternion about Z by +t turns by -t in the row-vector form.
    ExpectNear(MatrixFromQuaternion(AxisAngle({0, 0, 1}, 0.6f)), Rotation({0, 0, -0.6f}));
}

TEST(VLMath, QuaternionProductAndNormalisation)
{
    VLQuaternion out;
    // With a = i and b = j, the product is -k, as the comment says.
    MultiplyQuaternion({1, 0, 0, 0}, out, {0, 1, 0, 0}); // j (x) i = -k
    ExpectSameRotation(out, {0, 0, -1, 0});
    // ExpectSameRotation alone would also accept +k; this line pins the sign.
    EXPECT_EQ(out.z, -1);

    // b (x) a as matrices: the matrix of a first, then that of b.
    const VLQuaternion a = AxisAngle({1, 2, 3}, 0.8f), b = AxisAngle({-2, 1, 0.5f}, 1.9f);
    MultiplyQuaternion(a, out, b);
    VLMatrix4 product;
    MultiplyMatrix(MatrixFromQuaternion(a), product, MatrixFromQuaternion(b));
    ExpectNear(MatrixFromQuaternion(out), product);

    VLQuaternion q{0, 0, 0, 2};
    // (0,0,0,2) scales to (0,0,0,1). The zero quaternion must stay zero rather than divide by its
    // zero length into NaN.
    NormalizeQuaternion(q);
    EXPECT_EQ(q.w, 1);
    VLQuaternion zero{0, 0, 0, 0};
    NormalizeQuaternion(zero);
    EXPECT_EQ(zero.w, 0);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(VLMath, WorldMatrixScalesRotatesThenTranslates)
{
    struct Case {
        VLVector3 euler, position, scale, point, expected;
    };
    // Third case traced: scale 2 takes (1,0,0) to (2,0,0), a quarter turn about Z gives (0,2,0),
    // and adding (1,2,3) gives (1,4,3). A negative scale also negates the translation on that
    // axis: in the first case the origin lands on -5, and in the last case (1,1,1) gives
    // (-2,-2,-2) + (-1,-2,-3).
    const Case cases[] = {
        {{0, 0, 0}, {5, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {-5, 0, 0}},    // the mirror takes the translation along
        {{0, 0, 0}, {5, 0, 0}, {-1, 1, 1}, {1, 0, 0}, {-6, 0, 0}},
        {{0, 0, VL_HALF_PI}, {1, 2, 3}, {2, 2, 2}, {1, 0, 0}, {1, 4, 3}},
        {{0, 0, VL_HALF_PI}, {1, 2, 3}, {2, 3, 1}, {0, 1, 0}, {-2, 2, 3}},
        {{0, 0, VL_HALF_PI}, {1, 2, 3}, {1, -1, 1}, {1, 0, 0}, {1, -3, 3}},
        {{0, 0, 0}, {1, 2, 3}, {-2, -2, -2}, {1, 1, 1}, {-3, -4, -5}},
    };
    for (const Case& c : cases) ExpectNear(Apply(BuildWorldMatrix(c.euler, c.position, c.scale), c.point), c.expected);
    const VLMatrix4 m = BuildWorldMatrix({0.3f, 0.2f, 0.1f}, {5, 0, 0}, {-1, 1, 1});
    // The mirrored translation shows in element 12, while elements 3 and 15 keep the matrix
    // affine.
    EXPECT_FLOAT_EQ(m.m[12], -5);
    EXPECT_EQ(m.m[3], 0);
    EXPECT_EQ(m.m[15], 1);
}

TEST(VLMath, LookAtPutsTheTargetOnThePositiveZAxis)
{
    struct Case {
        VLVector3 eye, target, up, point, expected;
    };
    // The target lands on +Z at its distance from the eye. An eye at (10,0,0) looks along -X, so
    // the world's +Z becomes the view's +X: (0,0,1) maps to (1,0,10).
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 10}},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 10}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 10}},
        {{0, 5, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 5}},
        {{1, 2, 3}, {4, 6, 3}, {0, 0, 1}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) ExpectNear(Apply(LookAtMatrix(c.eye, c.target, c.up), c.point), c.expected);
    // An eye on its target, or an up along the view, has no axis to normalise: no NaN comes out.
    for (const VLMatrix4& m : {LookAtMatrix({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), LookAtMatrix({0, 0, 0}, {0, 5, 0}, {0, 1, 0})})
        for (float v : m.m) EXPECT_FALSE(std::isnan(v));
}

TEST(VLMath, ProjectionsMapNearAndFarToZeroAndOne)
{
    // With a field of view of pi/2, aspect 2, near 1 and far 101, x is scaled by 0.5 and y by 1,
    // and w equals the view z. For (0,-4,4), y gives -4/4 = -1 and depth gives 101/100 * (4-1)/4 =
    // 0.7575.
    const VLMatrix4 p = PerspectiveMatrix(VL_HALF_PI, 2.0f, 1.0f, 101.0f);
    struct Case {
        float x, y, z, ndcX, ndcY, ndcZ;
    };
    const Case cases[] = {{0, 0, 1, 0, 0, 0}, {0, 0, 101, 0, 0, 1}, {2, 0, 1, 1, 0, 0}, {0, -4, 4, 0, -1, 0.7575f}};
    for (const Case& c : cases) {
        const float v[4] = {c.x, c.y, c.z, 1};
        float r[4];
        TransformVector4(p, v, r);
        EXPECT_NEAR(r[3], c.z, kEps);
        EXPECT_NEAR(r[0] / r[3], c.ndcX, kEps);
        EXPECT_NEAR(r[1] / r[3], c.ndcY, kEps);
        EXPECT_NEAR(r[2] / r[3], c.ndcZ, kEps);
    }
    // Element 15 is 0 because w is taken from z alone.
    EXPECT_EQ(p.m[15], 0);

    // The view is 800 by 600 with near 2 and far 12: x/400, y/300 and (z-2)/10, so (400,-300,2)
    // maps to (1,-1,0).
    const VLMatrix4 o = OrthoMatrix(800, 600, 2, 12);
    ExpectNear(Apply(o, {400, -300, 2}), {1, -1, 0});
    ExpectNear(Apply(o, {0, 0, 12}), {0, 0, 1});
    EXPECT_EQ(o.m[15], 1);
}

TEST(VLMath, ReflectionMirrorsAboutThePlane)
{
    // Plane y = 2 (a,b,c,d = 0,1,0,-2): y = 5 reflects to 2*2 - 5 = -1. The second plane, x + y =
    // 0, swaps x and y and negates both.
    ExpectNear(Apply(ReflectionMatrix(0, 1, 0, -2), {1, 5, 3}), {1, -1, 3});
    const float s = std::sqrt(0.5f);
    ExpectNear(Apply(ReflectionMatrix(s, s, 0, 0), {1, 0, 7}), {0, -1, 7});
}

TEST(VLMath, TransformsAndMatricesConvertBothWays)
{
    const VLTransform t = MakeTransform(AxisAngle({1, -2, 0.5f}, 1.2f), {4, -5, 6}, {2, 3, 0.5f});
    const VLMatrix4 m = TransformToMatrix(t);
    // Scale, then rotation, then translation.
    VLMatrix4 scale;
    scale.m[0] = 2;
    scale.m[5] = 3;
    scale.m[10] = 0.5f;
    VLMatrix4 expected, rotation = MatrixFromQuaternion(t.rotation);
    MultiplyMatrix(rotation, expected, scale);
    expected.m[12] = 4;
    expected.m[13] = -5;
    expected.m[14] = 6;
    ExpectNear(m, expected);

    // Decomposing the matrix must give back the rotation (up to sign), the translation and the
    // scale. The overload that fills its argument is checked too.
    const VLTransform back = TransformFromMatrix(m);
    ExpectSameRotation(back.rotation, t.rotation);
    ExpectNear(back.translation, t.translation);
    ExpectNear(back.scale, t.scale);
    VLTransform filled;
    TransformFromMatrix(m, filled);
    ExpectNear(filled.scale, t.scale);

    VLTransform copy;
    CopyTransform(copy, t);
    // The copy must be exact, and the identity transform has w 1 and unit scale.
    ExpectNear(copy.translation, t.translation, 0);
    const VLTransform identity = IdentityTransform();
    EXPECT_EQ(identity.rotation.w, 1);
    ExpectNear(identity.scale, {1, 1, 1}, 0);
}

TEST(VLMath, ComposeAppliesTheChildInTheParentsSpace)
{
    const VLTransform parent = MakeTransform(AxisAngle({0, 1, 0}, 0.9f), {1, 2, 3}, {2, 2, 2});
    const VLTransform child = MakeTransform(AxisAngle({1, 0, 1}, -0.4f), {0.5f, -1, 2}, {1.5f, 1.5f, 1.5f});
    const VLTransform out = ComposeTransform(parent, child);
    VLMatrix4 expected;
    // The composed transform must act as the parent's matrix times the child's, with the child
    // acting first. Uniform scales multiply: 2 * 1.5 = 3.
    MultiplyMatrix(TransformToMatrix(parent), expected, TransformToMatrix(child));
    ExpectNear(TransformToMatrix(out), expected, 1e-4f);
    ExpectNear(out.scale, {3, 3, 3});

    VLTransform inPlace = parent;
    ComposeTransformInPlace(inPlace, child);
    ExpectNear(inPlace.translation, out.translation, 0);
}

TEST(VLMath, InvertTransformUndoesAUniformTransform)
{
    const VLTransform t = MakeTransform(AxisAngle({2, -1, 1}, 2.2f), {3, -4, 5}, {2, 2, 2});
    VLMatrix4 inverse;
    ASSERT_TRUE(InvertMatrix(TransformToMatrix(t), inverse));
    // For a uniform scale, InvertTransform must agree with the general matrix inverse, and a scale
    // of 2 inverts to 0.5.
    ExpectNear(TransformToMatrix(InvertTransform(t)), inverse, 1e-4f);
    ExpectNear(InvertTransform(t).scale, {0.5f, 0.5f, 0.5f});

    // A flattened axis stays flat instead of turning into infinities.
    const VLTransform flat = MakeTransform(AxisAngle({0, 0, 1}, VL_HALF_PI), {3, 4, 5}, {0, 2, 1});
    const VLTransform i = InvertTransform(flat);
    ExpectNear(i.scale, {0, 0.5f, 1});
    const VLTransform regular = InvertTransform(MakeTransform(flat.rotation, flat.translation, {1, 2, 1}));
    EXPECT_EQ(i.translation.x, 0);
    EXPECT_NEAR(i.translation.y, regular.translation.y, kEps);
    EXPECT_NEAR(i.translation.z, regular.translation.z, kEps);
    // Decomposing a flattened matrix keeps the zero scale and gives a finite rotation.
    const VLTransform fromFlat = TransformFromMatrix(TransformToMatrix(flat));
    EXPECT_EQ(fromFlat.scale.x, 0);
    EXPECT_FALSE(std::isnan(fromFlat.rotation.w));
}

TEST(VLMath, TransformDifferenceAddsTheInvertedTranslation)
{
    const VLTransform a = MakeTransform({0, 0, 0, 1}, {1, 2, 3}, {2, 2, 2});
    const VLTransform b = MakeTransform({0, 0, 0, 1}, {1, 0, 0}, {2, 1, 1});
    // b inverts to scale (0.5,1,1) and translation (-0.5,0,0). The scales multiply to (1,2,2), and
    // the translations add: (1,2,3) + (-0.5,0,0) = (0.5,2,3).
    const VLTransform d = TransformDifference(a, b);
    ExpectNear(d.translation, {0.5f, 2, 3});
    ExpectNear(d.scale, {1, 2, 2});

    const VLQuaternion ra = AxisAngle({0, 0, 1}, 1.0f), rb = AxisAngle({0, 0, 1}, 0.25f);
    const VLTransform turned = TransformDifference(MakeTransform(ra, {}, {1, 1, 1}), MakeTransform(rb, {}, {1, 1, 1}));
    // For rotations about one axis the difference subtracts the angles: 1.0 - 0.25 = 0.75.
    ExpectSameRotation(turned.rotation, AxisAngle({0, 0, 1}, 0.75f));
}

// One entry per flag bit: how to give the field a value other than its default.
struct MaterialField {
    u32 bit;
    // Must leave the field different from a default VLMaterial, or the merge and default tests
    // could not see it change.
    std::function<void(VLMaterial&)> change;
};

std::vector<MaterialField> MaterialFields()
{
    // Twenty-nine entries. The shader values are non-null addresses that the tests only compare,
    // never call through.
    return {
        {VL_MATERIAL_DIFFUSE, [](VLMaterial& m) { m.diffuse[2] = 0.25f; }},
        {VL_MATERIAL_AMBIENT, [](VLMaterial& m) { m.ambient[0] = 0.5f; }},
        {VL_MATERIAL_SPECULAR, [](VLMaterial& m) { m.specular[1] = 0.75f; }},
        {VL_MATERIAL_EMISSIVE, [](VLMaterial& m) { m.emissive[3] = 0.125f; }},
        {VL_MATERIAL_SHININESS, [](VLMaterial& m) { m.shininess = 8; }},
        {VL_MATERIAL_COLOUR_WRITE, [](VLMaterial& m) { m.colourWrite = 0; }},
        {VL_MATERIAL_DEPTH_TEST, [](VLMaterial& m) { m.depthTest = 0; }},
        {VL_MATERIAL_DEPTH_WRITE, [](VLMaterial& m) { m.depthWrite = 0; }},
        {VL_MATERIAL_FOG, [](VLMaterial& m) { m.fog = 0; }},
        {VL_MATERIAL_ALPHA_TEST, [](VLMaterial& m) { m.alphaTest = 1; }},
        {VL_MATERIAL_ALPHA_REF, [](VLMaterial& m) { m.alphaRef = 128; }},
        {VL_MATERIAL_ALPHA_BLEND, [](VLMaterial& m) { m.alphaBlend = 1; }},
        {VL_MATERIAL_WIREFRAME, [](VLMaterial& m) { m.wireframe = 1; }},
        {VL_MATERIAL_LIGHTING, [](VLMaterial& m) { m.lighting = 0; }},
        {VL_MATERIAL_CULL_MODE, [](VLMaterial& m) { m.cullMode = 2; }},
        {VL_MATERIAL_TRILINEAR, [](VLMaterial& m) { m.trilinear = 1; }},
        {VL_MATERIAL_TEXTURE_COUNT, [](VLMaterial& m) { m.textureCount = 0; }},
        {VL_MATERIAL_STENCIL_MODE, [](VLMaterial& m) { m.stencilMode = 2; }},
        {VL_MATERIAL_STENCIL_REF, [](VLMaterial& m) { m.stencilRef = 5; }},
        {VL_MATERIAL_PIXEL_SHADER, [](VLMaterial& m) { m.pixelShader = reinterpret_cast<IVLPixelShader*>(0x10); }},
        {VL_MATERIAL_VERTEX_SHADER, [](VLMaterial& m) { m.vertexShader = reinterpret_cast<IVLVertexShader*>(0x20); }},
        {VL_MATERIAL_MATERIAL_COLOUR, [](VLMaterial& m) { m.materialColour = 1; }},
        {VL_MATERIAL_SHADER_VARIANT, [](VLMaterial& m) { m.shaderVariant = 1; }},
        {VL_MATERIAL_DEPTH_BIAS, [](VLMaterial& m) { m.depthBias = 0.5f; }},
        {VL_MATERIAL_DEPTH_FUNC, [](VLMaterial& m) { m.depthFunc = 1; }},
        {VL_MATERIAL_INVERT_ALPHA, [](VLMaterial& m) { m.invertAlpha = 1; }},
        {VL_MATERIAL_ANTIALIAS, [](VLMaterial& m) { m.antialias = 0; }},
        {VL_MATERIAL_SHADOW_RECEIVER, [](VLMaterial& m) { m.shadowReceiver = 1; }},
        {VL_MATERIAL_RECEIVES_SHADOW_SPOTS, [](VLMaterial& m) { m.receivesShadowSpots = 1; }},
    };
}

std::string Describe(const VLMaterial& m)
{
    // Flattens every field, setFlags included, into one string, so a mismatch in a single
    // EXPECT_EQ shows all the values side by side.
    std::string s;
    for (const float* c : {m.diffuse, m.ambient, m.specular, m.emissive})
        for (int i = 0; i < 4; ++i) s += std::to_string(c[i]) + " ";
    // Widened to long long so that fields of different widths print alike.
    const long long fields[] = {m.colourWrite, m.depthTest,   m.depthWrite,    m.depthFunc,      m.fog,
                                m.alphaTest,   m.alphaRef,    m.alphaBlend,    m.invertAlpha,    m.wireframe,
                                m.lighting,    m.trilinear,   m.textureCount,  m.shaderVariant,  m.cullMode,
                                m.materialColour, m.antialias, m.shadowReceiver, m.receivesShadowSpots,
                                m.stencilMode, m.stencilRef,  m.setFlags};
    for (long long f : fields) s += std::to_string(f) + " ";
    s += std::to_string(m.shininess) + " " + std::to_string(m.depthBias) + " ";
    s += std::to_string(reinterpret_cast<std::uintptr_t>(m.pixelShader)) + " ";
    s += std::to_string(reinterpret_cast<std::uintptr_t>(m.vertexShader));
    return s;
}

TEST(VLMath, DefaultMaterialHoldsTheTableDefaults)
{
    VLMaterial m;
    // Every field is moved off its default and all marks are cleared, so DefaultMaterial has to
    // rewrite each one.
    for (const MaterialField& f : MaterialFields()) f.change(m);
    m.setFlags = 0;
    DefaultMaterial(m);
    EXPECT_EQ(Describe(m), Describe(VLMaterial()));
    // The defaults mark every bit as set, including bits past the 29 fields.
    EXPECT_EQ(m.setFlags, 0xFFFFFFFFu);
    EXPECT_EQ(m.specular[0], 0);
    EXPECT_EQ(m.emissive[3], 1);
    EXPECT_EQ(m.cullMode, 1);
    EXPECT_EQ(m.textureCount, 1);
    EXPECT_EQ(m.antialias, 1);
}

TEST(VLMath, MergeCopiesEachMarkedFieldIntoAnUnmarkedOne)
{
    u32 allBits = 0;
    for (const MaterialField& f : MaterialFields()) {
        allBits |= f.bit;
        VLMaterial src;
        // A source that marks only this field, merged into an unmarked destination, must copy that
        // field and its bit and nothing else.
        f.change(src);
        src.setFlags = f.bit;
        VLMaterial dst;
        dst.setFlags = 0;
        MergeMaterial(dst, src);
        VLMaterial expected;
        f.change(expected);
        expected.setFlags = f.bit;
        EXPECT_EQ(Describe(dst), Describe(expected)) << std::hex << f.bit;

        // A field that dst already marks is never overwritten.
        VLMaterial everything;
        VLMaterial allButThis;
        for (const MaterialField& g : MaterialFields()) {
            g.change(everything);
            if (g.bit != f.bit) g.change(allButThis);
        }
        VLMaterial marked;
        marked.setFlags = f.bit;
        // The destination marks only this field and the source marks everything (all ones by
        // default). Every other field is copied, this one keeps its default, and the marks become
        // the 29 field bits.
        MergeMaterial(marked, everything);
        allButThis.setFlags = 0x1FFFFFFFu;
        EXPECT_EQ(Describe(marked), Describe(allButThis)) << std::hex << f.bit;
    }
    // Twenty-nine entries whose bits together fill 29 bits means each entry has its own bit and
    // none is missed.
    EXPECT_EQ(allBits, 0x1FFFFFFFu);
}

TEST(VLMath, MergeTakesEachFieldFromTheFirstSourceThatSetsIt)
{
    VLMaterial first, second;
    first.alphaBlend = 1;
    first.setFlags = VL_MATERIAL_ALPHA_BLEND;
    second.alphaBlend = 0;
    second.cullMode = 0;
    second.setFlags = VL_MATERIAL_ALPHA_BLEND | VL_MATERIAL_CULL_MODE;

    VLMaterial dst;
    dst.setFlags = 0;
    dst.cullMode = 2;
    // The first merge marks alphaBlend, so the second source's alphaBlend is ignored. Its cullMode
    // still replaces the destination's unmarked 2.
    MergeMaterial(dst, first);
    MergeMaterial(dst, second);
    EXPECT_EQ(dst.alphaBlend, 1);
    EXPECT_EQ(dst.cullMode, 0);
    EXPECT_EQ(dst.setFlags, u32(VL_MATERIAL_ALPHA_BLEND | VL_MATERIAL_CULL_MODE));

    VLMaterial full;
    const std::string before = Describe(full);
    // A default material already marks every field, so merging into it changes nothing.
    MergeMaterial(full, second);
    EXPECT_EQ(Describe(full), before);
}

TEST(VLMath, ColourFromArgbWord)
{
    // The top byte is alpha and each byte is divided by 255: 0x80 gives 128/255 = 0.5019608.
    const VLColor c = ColorFromARGB(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 0.5019608f);
    const VLColor d = ColorFromARGB(0x00336699u);
    EXPECT_FLOAT_EQ(d.r, 0x33 * 0.003921569f);
    EXPECT_FLOAT_EQ(d.g, 0x66 * 0.003921569f);
    EXPECT_FLOAT_EQ(d.b, 0x99 * 0.003921569f);
    EXPECT_EQ(d.a, 0);
}

TEST(VLMath, RayPlaneHitsInBothDirections)
{
    struct Case {
        VLPlane plane;
        VLVector3 origin, direction;
        bool hit;
        VLVector3 expected;
    };
    // The plane's first value is its offset and the rest its normal, so {-5,0,1,0} is y = 5. A hit
    // behind the origin still counts. In the last case, z = 0 is reached from z = -10 along
    // (1,1,2) after 5 steps, at (5,5,0).
    const Case cases[] = {
        {{-5, 0, 1, 0}, {1, 0, 2}, {0, 1, 0}, true, {1, 5, 2}},     // y = 5 ahead
        {{5, 0, 1, 0}, {1, 0, 2}, {0, 1, 0}, true, {1, -5, 2}},     // y = -5 behind the origin
        {{-5, 0, 1, 0}, {1, 0, 2}, {1, 0, 0}, false, {}},           // parallel
        {{0, 0, 0, 1}, {0, 0, -10}, {1, 1, 2}, true, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        VLVector3 out{7, 7, 7};
        EXPECT_EQ(IntersectRayPlane(c.plane, c.origin, c.direction, out), c.hit);
        // On a miss, out must keep its (7,7,7).
        ExpectNear(out, c.hit ? c.expected : VLVector3{7, 7, 7});
    }
}

TEST(VLMath, ThreePlanesMeetInOnePoint)
{
    VLVector3 out;
    // Planes x = 1, y = 2 and z = 3 meet at (1,2,3).
    ASSERT_TRUE(IntersectThreePlanes({-1, 1, 0, 0}, {-2, 0, 1, 0}, {-3, 0, 0, 1}, out));
    ExpectNear(out, {1, 2, 3});
    const float s = std::sqrt(0.5f);
    // x + y = 0 with y = 2 forces x = -2, and z = -4, giving (-2,2,-4).
    ASSERT_TRUE(IntersectThreePlanes({0, s, s, 0}, {-2, 0, 1, 0}, {4, 0, 0, 1}, out));
    ExpectNear(out, {-2, 2, -4});
    // x = 1 and x = 3 are parallel, so no single point exists.
    EXPECT_FALSE(IntersectThreePlanes({-1, 1, 0, 0}, {-3, 1, 0, 0}, {-3, 0, 0, 1}, out));
}

TEST(VLMath, LineTriangleAndInsideTest)
{
    const VLVector3 a{0, 0, 5}, b{0, 4, 5}, c{4, 0, 5};
    // (b - a) x (c - a) = (0,4,0) x (4,0,0) = (0,0,-16), left unnormalised.
    ExpectNear(TriangleNormal(a, b, c), {0, 0, -16});
    VLVector3 out;
    ASSERT_TRUE(IntersectLineTriangle(a, b, c, {1, 1, 0}, {0, 0, 1}, out));
    ExpectNear(out, {1, 1, 5});
    // A line, not a ray: an origin past the triangle hits the same point.
    ASSERT_TRUE(IntersectLineTriangle(a, b, c, {1, 1, 10}, {0, 0, 1}, out)); // behind the origin
    ExpectNear(out, {1, 1, 5});
    EXPECT_FALSE(IntersectLineTriangle(a, b, c, {1, 1, 0}, {1, 0, 0}, out));

    struct Case {
        VLVector3 p;
        bool inside;
    };
    // Edges and corners count as inside; the lines of the edges beyond them do not.
    const Case cases[] = {{{1, 1, 5}, true},  {{3, 3, 5}, false}, {{-1, 1, 5}, false}, {{0, 2, 5}, true},
                          {{2, 2, 5}, true},  {{0, 0, 5}, true},  {{0, 5, 5}, false}, {{-1, 5, 5}, false},
                          {{5, -1, 5}, false}};
    for (const Case& k : cases) {
        const bool inside = SameSide(k.p, b, a, c) && SameSide(k.p, a, b, c) && SameSide(k.p, a, c, b);
        EXPECT_EQ(inside, k.inside) << k.p.x << "," << k.p.y;
    }
}

TEST(VLMath, SegmentAgainstBox)
{
    const VLBox box{-1, -1, -1, 1, 1, 1};
    struct Case {
        VLSegment segment;
        bool hit;
        const char* what;
    };
    // The box spans -1 to 1 on each axis. The segment from (-2,0,0) to (0,2,0) follows y = x + 2
    // and meets the box only at the edge point (-1,1,0). The one from (-3,0,0) to (0,3,0) reaches
    // y = 2 at x = -1 and misses.
    const Case cases[] = {
        {{-5, 0, 0, 5, 0, 0}, true, "through"},
        {{-5, 2, 0, 5, 2, 0}, false, "above"},
        {{-5, 1, 0, 5, 1, 0}, true, "touching a face"},
        {{2, 0, 0, 5, 0, 0}, false, "short of the box"},
        {{-0.5f, 0, 0, 0.5f, 0, 0}, true, "inside"},
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true, "a point inside"},
        {{3, 3, 3, 3, 3, 3}, false, "a point outside"},
        {{-3, 0, 2.5f, 0, 3, 2.5f}, false, "diagonal past a corner"},
        {{-3, 0, 0, 0, 3, 0}, false, "diagonal past an edge"},
        {{-2, 0, 0, 0, 2, 0}, true, "diagonal touching an edge"},
        {{-1.5f, 0, 0, 0, 1.5f, 0}, true, "diagonal cutting an edge"},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentIntersectsBox(box, c.segment), c.hit) << c.what;
}

TEST(VLMath, NoNumberMeetsNoBox)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const VLBox box{-1, -1, -1, 1, 1, 1};
    const VLBox nanBox{nan, -1, -1, nan, 1, 1};
    const VLSegment through{-5, 0, 0, 5, 0, 0};
    const VLSegment nanSegment{nan, 0, 0, 5, 0, 0};
    // Any NaN in the box or the segment must report no hit, even where the other values alone
    // would meet.
    EXPECT_FALSE(SegmentIntersectsBox(nanBox, through));
    EXPECT_FALSE(SegmentIntersectsBox(box, nanSegment));
    EXPECT_FALSE(SegmentIntersectsBox(nanBox, nanSegment));
}

TEST(VLMath, ExpandBoxAndDistance)
{
    // The box starts as the point at the origin, so minZ stays 0 although both added points have z
    // of at least 1.
    VLBox box{0, 0, 0, 0, 0, 0};
    ExpandBox(box, {1, -2, 3});
    ExpandBox(box, {-4, 5, 1});
    EXPECT_EQ(box.minX, -4);
    EXPECT_EQ(box.minY, -2);
    EXPECT_EQ(box.minZ, 0);
    EXPECT_EQ(box.maxX, 1);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(box.maxZ, 3);
    // (3,4,0) apart, so the distance is 5.
    EXPECT_FLOAT_EQ(VectorDistance({1, 2, 3}, {4, 6, 3}), 5);
}

} // namespace
