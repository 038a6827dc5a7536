// An effect description: what parses and the file can hold is written and reads back as the same effect;
// what the file cannot hold (empty names, zero bytes inside one) is refused, never written.
#include "FuzzSupport.h"
#include "formats/effect/EffectFile.h"
#include "tools/asset/EffectDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto parsed = asset::ParseEffectDescription(fuzz::Text(data, size));
    if (!parsed) {
        VORASK_FUZZ_CHECK(parsed.Error().where.kind == Location::Kind::kText, "an error without its line");
        return 0;
    }
    const auto bytes = effect::WriteEffectFile(parsed->vertexShader, parsed->fragmentShader, parsed->flags);
    if (!bytes) {
        return 0;
    }
    const auto read = effect::ParseEffectFile(*bytes);
    VORASK_FUZZ_CHECK(read && read->vertexShader == parsed->vertexShader &&
                          read->fragmentShader == parsed->fragmentShader && read->flags == parsed->flags,
                      "the written effect reads back as another");
    return 0;
}
