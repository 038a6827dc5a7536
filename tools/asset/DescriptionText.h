// The lines and words of the readable descriptions (meshes, effects): "#" starts a comment, words are
// separated by spaces or tabs, a word in double quotes may hold spaces and '#' ("dir with spaces/my
// bunny.obj"), a UTF-8 byte order mark before the first line is skipped, and each word keeps its 1-based
// line and column (a quoted word's at its opening quote) so a mistake is reported where it stands.
//
// Contract: SplitDescription never fails; a NUL byte or other control character inside a word stays in
// it for the caller to refuse, and a quote that does not close stays at the front of its word
// (UnclosedQuote says so). ParseNumber accepts what from_chars reads as a whole word (no trailing
// letters) and refuses infinities and NaNs.
#pragma once

#include "formats/Result.h"

#include <optional>
#include <string_view>
#include <vector>

namespace vorask::asset {

struct DescriptionWord {
    std::string_view text;
    int line = 0;   // 1-based
    int column = 0; // 1-based, in bytes of the line

    Location Where() const { return Location::AtText(line, column); }
};

// The non-empty lines of a description, each a list of its words.
std::vector<std::vector<DescriptionWord>> SplitDescription(std::string_view text);

// Whether a word opened a quote that its line does not close.
inline bool UnclosedQuote(const DescriptionWord& word) {
    return word.text.starts_with('"');
}

// The line after the description's last, for mistakes that belong nowhere in particular (line 1 of an
// empty text).
int LineAfter(std::string_view text);

std::optional<float> ParseNumber(std::string_view word);

} // namespace vorask::asset
