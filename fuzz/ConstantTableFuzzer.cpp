// The D3DX constant table: what the reader takes, written again, reads back as the same table; reading is
// bounded by the table's size, whatever its offsets and counts say. The input is a table (the words after
// its fourcc); a whole shader, as the seeds are, gives the table of its first comment.
#include "FuzzSupport.h"
#include "formats/shader/ConstantTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    std::vector<std::uint32_t> payload = fuzz::Words(data, size);
    const bool shader = payload.size() > 3 && shader::Version::FromToken(payload[0]) &&
                        (payload[1] & shader::kOpcodeMask) == shader::kCommentOpcode &&
                        payload[2] == shader::kCtabFourcc;
    if (shader) {
        const std::size_t length = (payload[1] >> shader::kCommentLengthShift) & shader::kCommentLengthMask;
        const std::size_t end = std::max<std::size_t>(3, std::min(payload.size(), 2 + length));
        payload = std::vector<std::uint32_t>(payload.begin() + 3,
                                             payload.begin() + static_cast<std::ptrdiff_t>(end));
    }
    payload.insert(payload.begin(), shader::kCtabFourcc);
    const auto table = shader::ReadConstantTable(payload);
    if (!table) {
        return 0;
    }
    const shader::Comment written = shader::WriteConstantTable(*table);
    const auto again = shader::ReadConstantTable(written.payload);
    VORASK_FUZZ_CHECK(again.Ok(), again ? "" : again.Error().Text());
    // The writer writes no default values (the table keeps only whether there was one).
    shader::ConstantTable expected = *table;
    for (shader::ConstantInfo& constant : expected.constants) {
        constant.hasDefaultValue = false;
    }
    VORASK_FUZZ_CHECK(*again == expected, "the table written again reads back differently");
    return 0;
}
