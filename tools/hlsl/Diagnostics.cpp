/*
 * Collects the errors and warnings of one compilation in the order they are reported and turns
 * each into a line of text. Locations refer to files by index, so a file must be added before a
 * message that points into it is formatted.
 */
#include "tools/hlsl/Diagnostics.h"

namespace vorask::hlsl {

int Diagnostics::AddFile(std::string name) {
    // The first file added gets index 0, the name Format falls back on.
    files_.push_back(std::move(name));
    return static_cast<int>(files_.size()) - 1;
}

void Diagnostics::Error(SourceLocation where, std::string code, std::string text) {
    messages_.push_back({Severity::kError, where, std::move(code), std::move(text)});
    // Counted apart from the messages so that warnings do not make HasErrors true.
    ++errors_;
}

void Diagnostics::Warning(SourceLocation where, std::string code, std::string text) {
    messages_.push_back({Severity::kWarning, where, std::move(code), std::move(text)});
}

std::string Diagnostics::Format(const Message& message) const {
    std::string text;
    if (message.where.Known()) {
        text = FileName(message.where.file) + ":" + std::to_string(message.where.line) + ":" +
               std::to_string(message.where.column) + ": ";
    } else if (!files_.empty()) {
        text = files_[0] + ": ";
    }
    text += message.severity == Severity::kError ? "error" : "warning";
    if (!message.code.empty()) {
        text += " " + message.code;
    }
    return text + ": " + message.text;
}

} // namespace vorask::hlsl
