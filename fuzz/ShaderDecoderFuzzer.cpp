// Shader bytecode: what the decoder reads, the encoder writes back word for word; the stream's measured
// length agrees with the decoder's; validating a decoded shader never fails to finish.
#include "FuzzSupport.h"
#include "formats/shader/Decoder.h"
#include "formats/shader/Encoder.h"
#include "formats/shader/Validator.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto words = fuzz::Words(data, size);
    const auto decoded = shader::Decode(words);
    if (!decoded) {
        return 0;
    }
    const std::size_t length = shader::MeasureTokenStream(words);
    const auto encoded = shader::Encode(*decoded);
    VORASK_FUZZ_CHECK(encoded.Ok(), encoded ? "" : encoded.Error().Text());
    VORASK_FUZZ_CHECK(
        encoded->size() == length && std::equal(encoded->begin(), encoded->end(), words.begin()),
        fuzz::FirstDifference(*encoded, std::span(words).first(std::min(length, words.size()))));
    (void)shader::Validate(*decoded);
    return 0;
}
