/*
 * Collects a compilation's messages and spells them out. Report looks up the row of a Diag, fills
 * its format with the arguments and stores the finished text, while Format later adds the place,
 * severity and code.
 */
#include "tools/hlsl/Diagnostics.h"

namespace vorask::hlsl {

namespace {

// The rows come from the same list as the enumerators of Diag, in the same order, which is what
// lets InfoOf index the table by the enumerator's value.
constexpr DiagnosticInfo kDiagnostics[] = {
#define VORASK_HLSL_DIAGNOSTIC(name, code, severity, format) {code, Severity::severity, format},
#include "tools/hlsl/Diagnostics.def"
#undef VORASK_HLSL_DIAGNOSTIC
};

// The format with %0, %1, ... replaced by the arguments (%% is a percent sign).
std::string Substitute(std::string_view format, std::initializer_list<DiagnosticArgument> arguments) {
    std::string text;
    for (std::size_t k = 0; k < format.size(); ++k) {
        if (format[k] != '%' || k + 1 == format.size()) {
            text += format[k];
            continue;
        }
        // One digit is read, so %10 means argument 1 followed by a 0. A digit without an argument
        // vanishes from the text, as does a percent sign before any other character.
        const char next = format[++k];
        const auto n = static_cast<std::size_t>(next - '0');
        if (next >= '0' && next <= '9' && n < arguments.size()) {
            text += arguments.begin()[n].Text();
        } else if (next == '%') {
            text += '%';
        }
    }
    return text;
}

} // namespace

const DiagnosticInfo& InfoOf(Diag id) {
    return kDiagnostics[static_cast<std::size_t>(id)];
}

int Diagnostics::AddFile(std::string name) {
    files_.push_back(std::move(name));
    return static_cast<int>(files_.size()) - 1;
}

void Diagnostics::Report(SourceLocation where, Diag id, std::initializer_list<DiagnosticArgument> arguments) {
    const DiagnosticInfo& info = InfoOf(id);
    messages_.push_back(
        {id, info.severity, where, std::string(info.code), Substitute(info.format, arguments)});
    errors_ += info.severity == Severity::kError ? 1 : 0;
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
