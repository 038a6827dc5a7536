/*
 * Builds a constant table from the message list at compile time and prints refusals from it to
 * standard error. Refuse finds a row by its message number and keeps one flag per number for the
 * rows that speak only once.
 */
#include "platform/gl/GlLog.h"

#include <array>
#include <cstdio>

namespace vorask::gl {

namespace {

struct MessageRow {
    int number;
    const char* call;
    Repeat repeat;
    const char* reason;
};

constexpr MessageRow kMessages[] = {
#define VORASK_GL_MESSAGE_ROW(number, name, call, repeat, reason) {number, call, Repeat::repeat, reason},
    VORASK_GL_MESSAGES(VORASK_GL_MESSAGE_ROW)
#undef VORASK_GL_MESSAGE_ROW
};

constexpr std::size_t kMessageCount = std::size(kMessages);

constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < kMessageCount; ++i) {
        if (kMessages[i].number != static_cast<int>(i) + 1) {
            return false;
        }
    }
    return true;
}
static_assert(NumberedInOrder(), "messages are numbered 1, 2, 3... so a number finds its row");

// Which once-only reasons were said already, by number.
std::array<bool, kMessageCount + 1> s_said{};

} // namespace

void Refuse(GlMessage message, std::string_view detail) {
    const auto number = static_cast<std::size_t>(message);
    // Numbers start at 1 and rows at 0, so message 12 reads kMessages[11]; the static_assert above
    // keeps this true.
    const MessageRow& row = kMessages[number - 1];
    if (row.repeat == Repeat::kOnce) {
        if (s_said[number]) {
            return;
        }
        s_said[number] = true;
    }
    // A string_view need not end in a null character, so the detail's length is passed through
    // %.*s.
    std::fprintf(stderr, "Direct3D 9 on OpenGL [%d]: %s refused: %s%s%.*s\n", row.number, row.call,
                 row.reason, detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
}

} // namespace vorask::gl
