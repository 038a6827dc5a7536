// The one way our formats, tools and translator report a failure: a Result holds either a value or a
// Diagnostic, and a Diagnostic says what is wrong and where (a byte or word offset of a binary input, or a
// line and column of a text). System code keeps its booleans and empty references; everything that reads
// or writes outside data returns a Result.
//
// Contract: a Result is a value or an error, never both and never neither; asking a failed Result for its
// value, or a good one for its error, is a programming error (asserted in debug builds). Describe() gives
// the one text every tool prints: "SOURCE:LINE:COLUMN: message" for text, "SOURCE: word 12: message" and
// "SOURCE: byte 8: message" for binaries, "SOURCE: element 5: message" for a decoded shader's element,
// "SOURCE: message" when there is no position.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vorask {

struct Location {
    enum class Kind : unsigned char { kNone, kByte, kWord, kText, kElement };
    Kind kind = Kind::kNone;
    std::size_t offset = 0;  // bytes or words from the start of the input, or the index of a shader's element
    int line = 0;            // 1-based, for text
    int column = 0;          // 1-based, for text
    std::size_t operand = 0; // for an element: the part of the instruction at fault (shader/Validator.h)

    static Location AtByte(std::size_t offset) { return {Kind::kByte, offset, 0, 0, 0}; }
    static Location AtWord(std::size_t offset) { return {Kind::kWord, offset, 0, 0, 0}; }
    static Location AtText(int line, int column) { return {Kind::kText, 0, line, column, 0}; }
    // An element of a decoded shader (an instruction or a comment), counted from 0 after the version.
    static Location AtElement(std::size_t index, std::size_t operand = 0) {
        return {Kind::kElement, index, 0, 0, operand};
    }
    friend bool operator==(const Location&, const Location&) = default;
};

struct Diagnostic {
    Location where;
    std::string message;

    // The position and the message without a source: "3:14: message", "word 12: message", "message".
    std::string Text() const;
};

// "SOURCE:3:14: message", "SOURCE: word 12: message", "SOURCE: message".
std::string Describe(std::string_view source, const Diagnostic& diagnostic);

inline Diagnostic Failure(std::string message, Location where = {}) {
    return Diagnostic{where, std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Diagnostic error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T&& operator*() && { return std::move(Value()); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    const Diagnostic& Error() const {
        assert(!Ok());
        return std::get<1>(state_);
    }

private:
    T& Value() {
        assert(Ok());
        return std::get<0>(state_);
    }
    const T& Value() const {
        assert(Ok());
        return std::get<0>(state_);
    }

    std::variant<T, Diagnostic> state_;
};

// A Result without a value: success, or what went wrong.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Diagnostic error) : error_(std::move(error)), failed_(true) {}

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const Diagnostic& Error() const {
        assert(failed_);
        return error_;
    }

private:
    Diagnostic error_;
    bool failed_ = false;
};

using Status = Result<void>;

} // namespace vorask
