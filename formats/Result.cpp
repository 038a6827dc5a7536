/*
 * Turns a diagnostic into readable text: Text() picks a prefix from the location's kind, and
 * Describe() puts the source's name before that result.
 */
#include "formats/Result.h"

namespace vorask {

std::string Diagnostic::Text() const {
    switch (where.kind) {
    case Location::Kind::kByte:
        return "byte " + std::to_string(where.offset) + ": " + message;
    case Location::Kind::kWord:
        return "word " + std::to_string(where.offset) + ": " + message;
    case Location::Kind::kElement:
        return "element " + std::to_string(where.offset) + ": " + message;
    case Location::Kind::kText:
        return std::to_string(where.line) + ":" + std::to_string(where.column) + ": " + message;
    case Location::Kind::kNone:
        // Without a position the message is returned bare, so Describe() yields just the source, a
        // colon, a space and the message.
        break;
    }
    return message;
}

std::string Describe(std::string_view source, const Diagnostic& diagnostic) {
    // Text positions follow the source directly, as compilers print them; the others after a space.
    const char* separator = diagnostic.where.kind == Location::Kind::kText ? ":" : ": ";
    return std::string(source) + separator + diagnostic.Text();
}

} // namespace vorask
