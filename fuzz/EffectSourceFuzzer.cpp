// An effect file (.fx) made into the game's effect: no input crashes the effect command's builder, hangs it
// or reads outside memory; the first technique's first pass is built, and what it refuses it says in a line
// (an effect that builds has both shaders). An #include reads a small header of its own.
#include "FuzzSupport.h"
#include "tools/asset/EffectSource.h"
#include "tools/hlsl/EffectReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const std::string source(reinterpret_cast<const char*>(data), size);
    const auto reader = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "fuzz.fx") {
            return source;
        }
        return std::string("#define INCLUDED 1\nfloat4 includedTint;\n");
    };
    hlsl::CompileOptions options;
    const hlsl::EffectParts parts = hlsl::ReadEffect("fuzz.fx", options, reader);
    if (!parts.succeeded || parts.techniques.empty()) {
        return 0;
    }
    std::vector<std::string> messages;
    const auto built =
        asset::BuildEffectSource("fuzz.fx", parts.techniques[0].name, 0, options, messages, reader);
    if (built) {
        VORASK_FUZZ_CHECK(!built->vertexShader.empty() && !built->pixelShader.empty(),
                          "an effect without its shaders");
    } else {
        VORASK_FUZZ_CHECK(!built.Error().message.empty() || !messages.empty(), "a refusal that says nothing");
    }
    return 0;
}
