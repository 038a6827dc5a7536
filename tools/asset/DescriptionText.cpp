#include "tools/asset/DescriptionText.h"

#include <charconv>
#include <cmath>

namespace vorask::asset {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::vector<std::vector<DescriptionWord>> SplitDescription(std::string_view text) {
    std::vector<std::vector<DescriptionWord>> lines;
    // Columns on the first line count from the first character after the mark, as an editor shows them.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    int number = 1;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        line = line.substr(0, line.find('#'));
        std::vector<DescriptionWord> words;
        for (std::size_t at = 0; at < line.size();) {
            while (at < line.size() && Blank(line[at])) {
                ++at;
            }
            const std::size_t first = at;
            while (at < line.size() && !Blank(line[at])) {
                ++at;
            }
            if (at > first) {
                words.push_back({line.substr(first, at - first), number, static_cast<int>(first) + 1});
            }
        }
        if (!words.empty()) {
            lines.push_back(std::move(words));
        }
        start = end + 1;
    }
    return lines;
}

int LineAfter(std::string_view text) {
    int lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    return text.ends_with('\n') ? lines : lines + 1;
}

std::optional<float> ParseNumber(std::string_view word) {
    float value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace vorask::asset
