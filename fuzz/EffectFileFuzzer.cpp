// The effect binary file: whatever the reader takes with names the writer can hold, the writer writes back
// byte for byte (up to the trailing bytes the reader ignores).
#include "FuzzSupport.h"
#include "formats/effect/EffectFile.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto bytes = fuzz::Bytes(data, size);
    const auto view = effect::ParseEffectFile(bytes);
    if (!view || view->vertexShader.empty() || view->fragmentShader.empty()) {
        return 0;
    }
    const auto written = effect::WriteEffectFile(view->vertexShader, view->fragmentShader, view->flags);
    VORASK_FUZZ_CHECK(written.Ok(), written ? "" : written.Error().Text());
    VORASK_FUZZ_CHECK(written->size() == size - view->trailingBytes &&
                          std::equal(written->begin(), written->end(), bytes.begin()),
                      "the written file differs from the one read");
    effect::FlagNames(view->flags);
    return 0;
}
