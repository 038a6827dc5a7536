// The compiler against itself on programs no one wrote: each random program is compiled twice, optimised
// and with --skip-optimization, and both must reach the same outcome (the same error, or shaders that
// compute the same on the interpreter). The unoptimised code is the plainer translation of the source, so
// where the two differ the optimiser has changed what the program computes. No program, however odd, may
// make the compiler fail inside (X5000) or refuse without saying why.
#include "tools/hlsl/Compiler.h"
#include "tools/hlsl/RandomProgram.h"
#include "tools/hlsl/ShaderComparison.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace vorask {
namespace {

constexpr unsigned kProgramsPerBlock = 25;

struct Compiled {
    hlsl::CompileResult result;
    std::string outcome; // "ok", or the code of the first error
};

Compiled CompileProgram(const std::string& path, const std::string& profile, bool skipOptimization) {
    hlsl::CompileOptions options;
    options.profile = profile;
    options.skipOptimization = skipOptimization;
    Compiled compiled{hlsl::Compile(path, options, hlsl::ReadSourceFile), "refused without an error"};
    if (compiled.result.succeeded) {
        compiled.outcome = "ok";
    }
    for (const std::string& m : compiled.result.messages) {
        if (const std::size_t at = m.find(": error ");
            at != std::string::npos && !compiled.result.succeeded) {
            compiled.outcome = m.substr(at + 8, m.find(':', at + 8) - at - 8);
            break;
        }
    }
    return compiled;
}

// Without the optimiser's merging, code may outgrow the model's instruction slots or temporaries where the
// optimised code fits.
bool OutgrowsTheModel(const std::string& outcome) {
    return outcome == "X5608" || outcome == "X4505" || outcome == "X5609";
}

class RandomPrograms : public testing::TestWithParam<unsigned> {};

TEST_P(RandomPrograms, CompileAlikeOptimisedOrNot) {
    unsigned compiled = 0; // most fit their model: a block where none does tests nothing
    for (unsigned seed = GetParam() * kProgramsPerBlock; seed < (GetParam() + 1) * kProgramsPerBlock;
         ++seed) {
        const testing_support::RandomProgram program = testing_support::MakeRandomProgram(seed);
        // Named for this process too: another run of the tests may be writing the same seed's program.
        const std::string path = testing::TempDir() + "/random" + std::to_string(seed) + "-" +
                                 std::to_string(::getpid()) + ".hlsl";
        std::ofstream(path) << program.source;
        const Compiled optimised = CompileProgram(path, program.profile, false);
        const Compiled plain = CompileProgram(path, program.profile, true);
        const std::string context =
            "seed " + std::to_string(seed) + ", " + program.profile + ":\n" + program.source +
            (optimised.result.messages.empty() ? std::string() : "\n" + optimised.result.messages[0]);
        ASSERT_NE(optimised.outcome, "X5000") << context;
        ASSERT_NE(plain.outcome, "X5000") << context;
        ASSERT_NE(optimised.outcome, "refused without an error") << context;
        if (optimised.outcome == "ok" && OutgrowsTheModel(plain.outcome)) {
            continue;
        }
        ASSERT_EQ(optimised.outcome, plain.outcome) << context;
        if (optimised.result.succeeded) {
            ++compiled;
            const testing_support::Comparison same =
                testing_support::CompareShaders(optimised.result.shader, plain.result.shader, 8, seed);
            EXPECT_TRUE(same.same) << same.difference << "\n" << context;
        }
    }
    EXPECT_GT(compiled, 0u) << "no program of the block compiled";
}

const auto kBlockName = [](const testing::TestParamInfo<unsigned>& info) {
    return "Seeds" + std::to_string(info.param * kProgramsPerBlock);
};

INSTANTIATE_TEST_SUITE_P(Hlsl, RandomPrograms, testing::Range(0u, 40u), kBlockName);

// Blocks beyond those that once found a fault, kept: 43 (seed 1099, vs_2_0, whose temporaries did not fit
// when the copies of literal registers were shared), 83 (seed 2076, vs_2_0, whose literal not finite in a
// lane no one reads went unrefused once a doubling became a sum).
INSTANTIATE_TEST_SUITE_P(Kept, RandomPrograms, testing::Values(43u, 83u), kBlockName);

} // namespace
} // namespace vorask
