// The HLSL compiler, from the preprocessor through the back end: no input crashes it, hangs it or reads
// outside memory; every program it accepts gives bytecode the validator accepts and the translator turns
// into GLSL that compiles (glslang, in-process); every refusal says what is wrong, and none is an internal
// error (X5000). The profile is the first one a "// profiles:" line names (as the corpus's sources start),
// else chosen by the first byte. An #include reads a small header of its own. fuzz/HlslCompiler.dict holds
// the language's tokens for the mutations.
//
// Every 2^14 inputs the target says on standard error how many programs were accepted.
#include "FuzzSupport.h"
#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"
#include "platform/gl/glsl/GlslTranslator.h"
#include "support/GlslCompiler.h"
#include "tools/hlsl/Compiler.h"

namespace {

using namespace vorask;

std::size_t s_inputs = 0;
std::size_t s_accepted = 0;

std::string ProfileOf(std::string_view source) {
    if (const std::size_t at = source.find("// profiles:"); at != std::string_view::npos) {
        const std::string_view rest = source.substr(at + 12, 16);
        for (const std::string_view profile : hlsl::kProfiles) {
            if (rest.find(profile) != std::string_view::npos &&
                rest.find(profile) == rest.find_first_not_of(' ')) {
                return std::string(profile);
            }
        }
    }
    const std::string_view profile =
        hlsl::kProfiles[source.empty() ? 0
                                       : static_cast<unsigned char>(source[0]) % std::size(hlsl::kProfiles)];
    return std::string(profile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (++s_inputs % (std::size_t{1} << 14) == 0) {
        std::fprintf(stderr, "hlsl: %zu inputs, %zu programs accepted, every one valid and translated\n",
                     s_inputs, s_accepted);
    }
    const std::string source(reinterpret_cast<const char*>(data), size);
    hlsl::CompileOptions options;
    options.profile = ProfileOf(source);
    const auto reader = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "fuzz.hlsl") {
            return source;
        }
        return std::string("#define INCLUDED 1\nfloat4 includedTint;\n");
    };
    const hlsl::CompileResult result = hlsl::Compile("fuzz.hlsl", options, reader);
    if (!result.succeeded) {
        bool said = false;
        for (const std::string& message : result.messages) {
            said = said || message.find("error") != std::string::npos;
        }
        for (std::size_t k = 0; k < result.codes.size(); ++k) {
            // The compiler's own fault, never the input's: no input may reach one.
            VORASK_FUZZ_CHECK(result.codes[k] != "X5000", result.messages[k]);
        }
        VORASK_FUZZ_CHECK(said, "a refusal without a reason");
        VORASK_FUZZ_CHECK(result.bytecode.empty(), "bytecode after an error");
        return 0;
    }
    ++s_accepted;
    const auto decoded = shader::Decode(result.bytecode);
    VORASK_FUZZ_CHECK(decoded, decoded ? std::string() : decoded.Error().Text());
    const Status valid = shader::Validate(*decoded);
    VORASK_FUZZ_CHECK(valid, valid ? std::string() : valid.Error().Text());
    const auto translated = gl::glsl::TranslateToGlsl(result.bytecode);
    VORASK_FUZZ_CHECK(translated, translated ? std::string() : translated.Error().Text());
    const auto problem = testing_support::CompileGlsl(translated->glsl, translated->version.IsVertex());
    VORASK_FUZZ_CHECK(!problem, problem.value_or(""));
    return 0;
}
