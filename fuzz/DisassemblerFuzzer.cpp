// The disassembler: any stream the decoder reads is listed as text that assembles to the same words.
#include "FuzzSupport.h"
#include "formats/shader/Decoder.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/asset/ShaderDisassembler.h"

// Round-trips the input's words through listing and assembly, then compares them with the stream's
// measured length; input the disassembler refuses ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto words = fuzz::Words(data, size);
    const auto listing = asset::Disassemble(words);
    if (!listing) {
        return 0;
    }
    // Decodable words may still break the model's rules, which full checks would refuse.
    const auto again = asset::Assemble(*listing, asset::AssemblyChecks::kEncodingOnly);
    VORASK_FUZZ_CHECK(again.Ok(), again ? *listing : again.Error().Text() + "\n" + *listing);
    // Words may follow the stream: if 12 of 40 are measured, 12 must come back.
    const std::size_t length = shader::MeasureTokenStream(words);
    // Sizes are compared first because std::equal gets no end for words.
    VORASK_FUZZ_CHECK(again->size() == length && std::equal(again->begin(), again->end(), words.begin()),
                      fuzz::FirstDifference(*again, std::span(words).first(length)) + "\n" + *listing);
    return 0;
}
