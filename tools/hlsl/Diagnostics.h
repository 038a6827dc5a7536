// Where a compiler message points and the messages of one compilation. A location is the position a person
// reads in their file (after #line), so a message reads "FILE:LINE:COLUMN: error X3004: undeclared
// identifier 'x'" with Microsoft's error numbers; an error stops the compilation from writing anything,
// warnings do not. Every message is a row of Diagnostics.def: a call site names its row (Diag) and gives
// the texts its %0, %1, ... stand for.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::hlsl {

struct SourceLocation {
    int file = -1; // index into the compilation's file names; -1 when nowhere
    int line = 0;  // 1-based, as #line renumbers it
    int column = 0;
    bool Known() const { return file >= 0; }
};

enum class Severity { kError, kWarning };

enum class Diag : unsigned short {
#define VORASK_HLSL_DIAGNOSTIC(name, code, severity, format) k##name,
#include "tools/hlsl/Diagnostics.def"
#undef VORASK_HLSL_DIAGNOSTIC
};

// A row of the table.
struct DiagnosticInfo {
    std::string_view code; // Microsoft's number; empty for #error
    Severity severity;
    std::string_view format;
};
const DiagnosticInfo& InfoOf(Diag id);

// What a %N of a message stands for: a text, a character, or a whole number.
class DiagnosticArgument {
public:
    DiagnosticArgument(std::string_view text) : text_(text) {}
    DiagnosticArgument(const std::string& text) : text_(text) {}
    DiagnosticArgument(const char* text) : text_(text) {}
    DiagnosticArgument(char character) : text_(1, character) {}
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) DiagnosticArgument(Number number)
        : text_(std::to_string(number)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

struct Message {
    Diag id = Diag::kInternalError;
    Severity severity = Severity::kError;
    SourceLocation where;
    std::string code; // Microsoft's number; empty for #error
    std::string text;
};

class Diagnostics {
public:
    // The name of a file, as messages show it; returns its index.
    int AddFile(std::string name);
    const std::string& FileName(int file) const { return files_[static_cast<std::size_t>(file)]; }
    const std::vector<std::string>& FileNames() const { return files_; }

    // The row's message at where, its %N replaced by the arguments.
    void Report(SourceLocation where, Diag id, std::initializer_list<DiagnosticArgument> arguments = {});

    bool HasErrors() const { return errors_ > 0; }
    const std::vector<Message>& Messages() const { return messages_; }
    // "FILE:LINE:COLUMN: error X3004: text" (or "FILE: ..." without a position).
    std::string Format(const Message& message) const;

private:
    std::vector<std::string> files_;
    std::vector<Message> messages_;
    int errors_ = 0;
};

} // namespace vorask::hlsl
