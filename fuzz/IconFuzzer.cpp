// The .ico reader: any bytes, every image the directory lists decoded, nothing read outside the file.
#include "FuzzSupport.h"
#include "formats/icon/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto bytes = fuzz::Bytes(data, size);
    const auto directory = icon::ReadIconDirectory(bytes);
    if (!directory) {
        return 0;
    }
    for (const icon::IconEntry& entry : directory->entries) {
        if (!entry.png) {
            const auto image = icon::DecodeDibImage(bytes, entry);
            VORASK_FUZZ_CHECK(!image ||
                                  image->size() == static_cast<std::size_t>(entry.width * entry.height) * 4,
                              "an image of another size than its entry's");
        }
    }
    return 0;
}
