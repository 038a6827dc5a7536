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
        const std::string_view line = text.substr(start, end - start);
        std::vector<DescriptionWord> words;
        for (std::size_t at = 0; at < line.size();) {
            while (at < line.size() && Blank(line[at])) {
                ++at;
            }
            if (at >= line.size() || line[at] == '#') {
                break; // the rest is a comment
            }
            const std::size_t first = at;
            if (line[at] == '"') {
                // A quoted word, for names with spaces or a '#': its text is what the quotes hold.
                const std::size_t close = line.find('"', first + 1);
                if (close != std::string_view::npos) {
                    words.push_back(
                        {line.substr(first + 1, close - first - 1), number, static_cast<int>(first) + 1});
                    at = close + 1;
                    continue;
                }
            }
            while (at < line.size() && !Blank(line[at]) && (at == first || line[at] != '#')) {
                ++at;
            }
            words.push_back({line.substr(first, at - first), number, static_cast<int>(first) + 1});
        }
        if (!words.empty()) {
            lines.push_back(std::move(words));
        }
        start = end + 1;
    }
    return lines;
}

int LineAfter(std::string_view text) {
    if (text.empty()) {
        return 1; // an empty file still has its first line
    }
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
