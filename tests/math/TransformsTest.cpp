/*
 * Checks the matrix builders MakeLocalToWorld, MakeWorldToView and MakeViewToScreen in two ways. A
 * parameterised table compares all 16 elements with values worked out beforehand, which pins down
 * layout and signs. The separate tests check what the matrices do: they send points through the
 * projection and divide by w, or multiply a view matrix by its local-to-world counterpart and
 * expect the identity. ExpectElementsNear serves the table and the product test, while Apply
 * serves the projection tests.
 */
#include "math/Transforms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

namespace vorask {
namespace {

constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kPi = 3.1415927f;

using Elements = std::array<float, 16>;

void ExpectElementsNear(const Matrix4& actual, const Elements& expected, float tolerance) {
    // EXPECT_NEAR does not stop at a mismatch, so one run reports all wrong elements, which shows
    // a transposed block or a flipped sign at once.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[static_cast<std::size_t>(i)], tolerance) << "element " << i;
    }
}

// M * (x, y, z, w) for a column vector.
std::array<float, 4> Apply(const Matrix4& m, std::array<float, 4> v) {
    // The braces zero the sums, which the += below relies on. The result is not divided by w;
    // callers do that themselves so that they can also check w.
    std::array<float, 4> result{};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            result[static_cast<std::size_t>(row)] += m.At(row, k) * v[static_cast<std::size_t>(k)];
        }
    }
    return result;
}

struct TransformCase {
    std::string name;
    Matrix4 actual;
    Elements expected;
    // Zero demands exact equality, which suits the cases whose inputs need no rounding. The
    // quarter turns and the projection use 1e-6 because their inputs are rounded floats.
    float tolerance;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TransformCase& c) {
    return out << c.name;
}

class TransformCases : public testing::TestWithParam<TransformCase> {};

TEST_P(TransformCases, ElementsMatchTheTable) {
    ExpectElementsNear(GetParam().actual, GetParam().expected, GetParam().tolerance);
}

// The vertical scale is 1 / tan(fieldOfView / 2), and for 60 degrees 1 / tan 30 = sqrt(3) = 1.732.
// It has to be defined before kXScale, since these two are initialised in the order they are
// written.
const float kYScale = std::sqrt(3.0f);
// Dividing by the aspect ratio 800 / 600 is multiplying by 3 / 4, which gives about 1.299.
const float kXScale = kYScale * 3.0f / 4.0f;

INSTANTIATE_TEST_SUITE_P(
    Examples, TransformCases,
    testing::Values(TransformCase{"IdentityOrientationKeepsPositionAsTranslation",
                                  MakeLocalToWorld(Quaternion::Identity(), {1.5f, -2.0f, 3.0f}),
                                  {1, 0, 0, 1.5f, 0, 1, 0, -2.0f, 0, 0, 1, 3.0f, 0, 0, 0, 1},
                                  0.0f},
                    TransformCase{"ZeroQuaternionGivesIdentityBlock",
                                  MakeLocalToWorld({0, 0, 0, 0}, {4.0f, 5.0f, 6.0f}),
                                  {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1},
                                  0.0f},
                    // Element 1 is 2xy + 2wz and element 4 is 2xy - 2wz: local x goes to world -y.
                    TransformCase{"QuarterTurnAboutZ",
                                  MakeLocalToWorld({kHalfSqrt2, 0, 0, kHalfSqrt2}, {0, 0, 0}),
                                  {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                  1e-6f},
                    TransformCase{"QuarterTurnAboutX",
                                  MakeLocalToWorld({kHalfSqrt2, kHalfSqrt2, 0, 0}, {0, 0, 0}),
                                  {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1},
                                  1e-6f},
                    TransformCase{"QuarterTurnAboutY",
                                  MakeLocalToWorld({kHalfSqrt2, 0, kHalfSqrt2, 0}, {0, 0, 0}),
                                  {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
                                  1e-6f},
                    TransformCase{"WorldToViewOfIdentityIsNegatedTranslation",
                                  MakeWorldToView(Quaternion::Identity(), {1.5f, -2.0f, 10.0f}),
                                  {1, 0, 0, -1.5f, 0, 1, 0, 2.0f, 0, 0, 1, -10.0f, 0, 0, 0, 1},
                                  0.0f},
                    TransformCase{"WorldToViewTransposesTheBlock",
                                  MakeWorldToView({kHalfSqrt2, 0, 0, kHalfSqrt2}, {0, 0, 0}),
                                  {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                  1e-6f},
                    TransformCase{"SixtyDegreeProjection",
                                  MakeViewToScreen(60.0f * kPi / 180.0f, 800.0f / 600.0f, 0.1f, 100.0f),
                                  {kXScale, 0, 0, 0, 0, kYScale, 0, 0, 0, 0, 100.0f / (0.1f - 100.0f),
                                   10.0f / (0.1f - 100.0f), 0, 0, -1, 0},
                                  1e-6f}),
    [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST(ViewToScreen, NearAndFarPlanesLandAtDepthZeroAndOne) {
    const Matrix4 projection = MakeViewToScreen(60.0f * kPi / 180.0f, 800.0f / 600.0f, 0.1f, 100.0f);

    // The camera looks along negative z, so a point on the near plane has z = -0.1. The last row
    // of the matrix is (0, 0, -1, 0), which turns that into w = 0.1.
    const auto nearPoint = Apply(projection, {0, 0, -0.1f, 1});
    EXPECT_NEAR(nearPoint[2], 0.0f, 1e-6f);
    EXPECT_NEAR(nearPoint[3], 0.1f, 1e-6f);
    // Dividing by w = 0.1 makes an error in z ten times larger, hence 1e-5 here against 1e-6 for z
    // itself.
    EXPECT_NEAR(nearPoint[2] / nearPoint[3], 0.0f, 1e-5f);

    const auto farPoint = Apply(projection, {0, 0, -100.0f, 1});
    // Row 2 gives -100 * (100 / -99.9) + 10 / -99.9 = 100.1001 - 0.1001 = 100, equal to w, so the
    // depth comes out as 1.
    EXPECT_NEAR(farPoint[2], 100.0f, 1e-3f);
    EXPECT_NEAR(farPoint[3], 100.0f, 1e-5f);
    EXPECT_NEAR(farPoint[2] / farPoint[3], 1.0f, 1e-6f);
}

TEST(ViewToScreen, HalfTheFieldOfViewAboveTheAxisLandsOnTheTopEdge) {
    const float fieldOfView = 60.0f * kPi / 180.0f;
    const Matrix4 projection = MakeViewToScreen(fieldOfView, 2.0f, 0.1f, 100.0f);
    const float depth = 7.0f;
    // With depth 7 the height is 7 * tan 30 = 4.041. The projection scales it by 1.732 to 7, and w
    // is 7 as well, so the quotient is 1.
    const float height = depth * std::tan(fieldOfView * 0.5f);

    const auto top = Apply(projection, {0, height, -depth, 1});
    EXPECT_NEAR(top[1] / top[3], 1.0f, 1e-6f);
    // The horizontal range is aspectRatio times as wide.
    const auto right = Apply(projection, {2.0f * height, 0, -depth, 1});
    EXPECT_NEAR(right[0] / right[3], 1.0f, 1e-6f);
}

TEST(WorldToView, InvertsLocalToWorldForUnitQuaternions) {
    std::mt19937 random(20261222);
    std::normal_distribution<double> component;
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);

    for (int sample = 0; sample < 300; ++sample) {
        // Four normal deviates scaled to length 1 give orientations spread evenly over all
        // rotations. The unit length matters: transposing the rotation block inverts it only for a
        // unit quaternion.
        double w = component(random), x = component(random), y = component(random), z = component(random);
        const double length = std::sqrt(w * w + x * x + y * y + z * z);
        const Quaternion orientation(static_cast<float>(w / length), static_cast<float>(x / length),
                                     static_cast<float>(y / length), static_cast<float>(z / length));
        const Vector3 position(coordinate(random), coordinate(random), coordinate(random));

        // With column vectors the right factor acts first, so the product takes local coordinates
        // to world and back again. Swapping the factors would test a different round trip.
        const Matrix4 product =
            MakeWorldToView(orientation, position) * MakeLocalToWorld(orientation, position);

        SCOPED_TRACE("sample " + std::to_string(sample));
        // Coordinates of up to 10 leave float rounding of around 1e-6 in the translation column,
        // so the tolerance is wider than in the table.
        ExpectElementsNear(product, Matrix4::Identity().elements, 1e-5f);
    }
}

} // namespace
} // namespace vorask
