// Where a compiler message points and the messages of one compilation. A location is the position a person
// reads in their file (after #line), so a message reads "FILE:LINE:COLUMN: error X3004: undeclared
// identifier 'x'" with Microsoft's error numbers; an error stops the compilation from writing anything,
// warnings do not.
#pragma once

#include <string>
#include <vector>

namespace vorask::hlsl {

struct SourceLocation {
    int file = -1; // index into the compilation's file names; -1 when nowhere
    int line = 0;  // 1-based, as #line renumbers it
    int column = 0;
    bool Known() const { return file >= 0; }
};

enum class Severity { kError, kWarning };

struct Message {
    Severity severity = Severity::kError;
    SourceLocation where;
    std::string code; // "X3004"; empty for #error
    std::string text;
};

class Diagnostics {
public:
    // The name of a file, as messages show it; returns its index.
    int AddFile(std::string name);
    const std::string& FileName(int file) const { return files_[static_cast<std::size_t>(file)]; }

    void Error(SourceLocation where, std::string code, std::string text);
    void Warning(SourceLocation where, std::string code, std::string text);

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
