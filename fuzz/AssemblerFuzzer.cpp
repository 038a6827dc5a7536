// The assembler: any text either fails with a position or gives words the decoder reads, whose listing
// assembles to the same words again; with the model's rules checked, what assembles also validates.
#include "FuzzSupport.h"
#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/asset/ShaderDisassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const std::string_view text = fuzz::Text(data, size);
    const auto words = asset::Assemble(text, asset::AssemblyChecks::kEncodingOnly);
    if (!words) {
        VORASK_FUZZ_CHECK(words.Error().where.kind == Location::Kind::kText, "an error without its line");
        return 0;
    }
    const auto decoded = shader::Decode(*words);
    VORASK_FUZZ_CHECK(decoded.Ok(), decoded ? "" : decoded.Error().Text());
    const auto listing = asset::Disassemble(*words);
    VORASK_FUZZ_CHECK(listing.Ok(), listing ? "" : listing.Error().Text());
    const auto again = asset::Assemble(*listing, asset::AssemblyChecks::kEncodingOnly);
    VORASK_FUZZ_CHECK(again.Ok(), again ? *listing : again.Error().Text() + "\n" + *listing);
    VORASK_FUZZ_CHECK(*again == *words, fuzz::FirstDifference(*again, *words) + "\n" + *listing);
    const auto checked = asset::Assemble(text);
    VORASK_FUZZ_CHECK(!checked || shader::Validate(*decoded).Ok(),
                      "assembled with checks but does not validate");
    return 0;
}
