// What an instruction computes from its operands, as the compiler folds literals with it: a folded literal's
// bits must not depend on how the C++ compiler orders a commutative operation, so where both operands of
// add, mul, mad or lrp are NaN the result carries the first one's bits, as x86 gives them.
#include "formats/shader/Operations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace vorask::shader {
namespace {

float FromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

struct NaNCase {
    const char* name;
    Opcode opcode;
    float a, b, c;
    std::uint32_t expected; // the result's bits
};

std::ostream& operator<<(std::ostream& out, const NaNCase& c) {
    return out << c.name;
}

// Two quiet NaNs told apart by their sign and payload.
const float kFirst = FromBits(0x7FC00001);
const float kSecond = FromBits(0xFFC00002);

class TwoNaNs : public testing::TestWithParam<NaNCase> {};

TEST_P(TwoNaNs, GiveTheFirstOnesBits) {
    const NaNCase& c = GetParam();
    const auto result = LaneResult(c.opcode, c.a, c.b, c.c);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folding, TwoNaNs,
    testing::Values(NaNCase{"AddFirstNaN", kAdd, kFirst, kSecond, 0, 0x7FC00001},
                    NaNCase{"AddSecondNaN", kAdd, kSecond, kFirst, 0, 0xFFC00002},
                    NaNCase{"MulFirstNaN", kMul, kFirst, kSecond, 0, 0x7FC00001},
                    NaNCase{"MulSecondNaN", kMul, kSecond, kFirst, 0, 0xFFC00002},
                    // a * b is the first operand of the addition: its NaN wins over c's.
                    NaNCase{"MadProductOverAddend", kMad, kFirst, 2, kSecond, 0x7FC00001},
                    // lrp computes (b - c) * a + c: b's NaN through the difference wins over c's.
                    NaNCase{"LrpDifferenceOverEnd", kLrp, 0.5f, kFirst, kSecond, 0x7FC00001},
                    NaNCase{"LrpFactorAfterDifference", kLrp, kSecond, kFirst, 1, 0x7FC00001}),
    [](const testing::TestParamInfo<NaNCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorask::shader
