// The fake platform's log, formatting, failure script and the scripting calls of FakePlatform.h.
#include "platform/fake/FakeState.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vorask::fake {
namespace detail {

// The state is built on the first call, so a service can run during static initialisation. Reset
// assigns into this same object, so references to it stay usable afterwards.
State& GetState() {
    static State state;
    return state;
}

std::optional<std::uint32_t> Record(std::string service, std::vector<std::string> arguments,
                                    std::string object, std::vector<float> values) {
    State& state = GetState();
    // Counting comes before the lookup, which makes numbering 1-based: the first call of a service
    // looks for the pair (service, 1). ClearCalls leaves these counts alone, so nth keeps running
    // across it.
    const int nth = ++state.callCounts[service];
    std::optional<std::uint32_t> failure;
    // The lookup needs the service name and so must stay ahead of the push_back that moves it
    // away. The entry is not erased, but since the count only rises until Reset, it matches once.
    if (auto found = state.failures.find(std::pair(service, nth)); found != state.failures.end()) {
        failure = found->second;
    }
    // A call that is about to fail is logged like a successful one; the caller learns of the
    // failure from the returned code.
    state.calls.push_back({std::move(service), std::move(object), std::move(arguments), std::move(values)});
    return failure;
}

std::string NextLabel(std::string_view kind) {
    // Each kind has its own counter, so two windows and an icon become HWND#1, HWND#2 and HICON#1
    // in whatever order they were made.
    const int number = ++GetState().labelCounts[std::string(kind)];
    return std::string(kind) + "#" + std::to_string(number);
}

} // namespace detail

using detail::GetState;

std::string Call::Text() const {
    std::string text = service + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        text += (i == 0 ? "" : ", ") + arguments[i];
    }
    return text + ")";
}

void Reset() {
    detail::State& state = GetState();
    // The set holds raw pointers, so the buffers must be freed before the assignment below drops
    // them. That assignment also destroys the fake objects and restarts handles and labels, so
    // nothing obtained before Reset may be used after it.
    for (void* allocation : state.allocations) {
        std::free(allocation);
    }
    state = detail::State{};
}

const std::vector<Call>& Calls() {
    // This is the live log, not a copy: later service calls extend it and ClearCalls empties it.
    // CallsTo returns copies that stay as they were.
    return GetState().calls;
}

std::vector<std::string> CallTexts() {
    return CallTexts("");
}

std::vector<std::string> CallTexts(std::string_view prefix) {
    std::vector<std::string> texts;
    for (const Call& call : GetState().calls) {
        if (call.service.starts_with(prefix)) {
            texts.push_back(call.Text());
        }
    }
    return texts;
}

std::vector<Call> CallsTo(std::string_view service) {
    std::vector<Call> matching;
    for (const Call& call : GetState().calls) {
        if (call.service == service) {
            matching.push_back(call);
        }
    }
    return matching;
}

void ClearCalls() {
    GetState().calls.clear();
}

std::string Format(double value) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same double and adds no terminator,
    // hence the explicit end. A float argument is widened first, so 0.1f gives 0.10000000149011612
    // while 0.1 gives 0.1.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Format(std::nullptr_t) {
    return "null";
}

std::string Format(const void* pointer) {
    if (pointer == nullptr) {
        return "null";
    }
    const detail::State& state = GetState();
    // Handles and counted buffers are found by value here, fake COM objects by address below.
    // Released objects stay in the list, so they still print their label; a pointer known to
    // neither prints in hexadecimal.
    if (auto found = state.handleLabels.find(pointer); found != state.handleLabels.end()) {
        return found->second;
    }
    for (const auto& object : state.objects) {
        if (object->address == pointer) {
            return object->label;
        }
    }
    return Hex(reinterpret_cast<std::uintptr_t>(pointer));
}

std::string Format(const char* text) {
    return text ? Quote(text) : "null";
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            // The casts matter where char is signed: byte 0xE9 would be negative and %02x would
            // print it sign-extended. With them it becomes \xe9.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

void FailCall(std::string_view service, int nth, std::uint32_t code) {
    // Scripting the same service and number again replaces the code. A number the count has
    // already passed has no effect, because the count does not go back before Reset.
    GetState().failures[std::pair(std::string(service), nth)] = code;
}

void AnswerMessageBoxes(std::initializer_list<int> answers) {
    // Answers are appended, so a second script continues the first instead of replacing it.
    GetState().messageBoxAnswers.insert(GetState().messageBoxAnswers.end(), answers);
}

void SetKeyState(int virtualKey, SHORT state) {
    GetState().keyStates[virtualKey] = state;
}

void SetCounterFrequency(LONGLONG frequency) {
    GetState().counterFrequency = frequency;
}

void QueueCounterReadings(std::initializer_list<LONGLONG> readings) {
    GetState().counterReadings.insert(GetState().counterReadings.end(), readings);
}

void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    GetState().queue.Post(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
}

std::vector<MSG> PendingMessages() {
    const detail::State& state = GetState();
    return state.queue.Pending();
}

void SetWindowGeometry(RECT defaultWindow, LONG frameLeft, LONG frameTop, LONG frameRight, LONG frameBottom) {
    detail::State& state = GetState();
    // A window copies this rectangle when it is created, so existing windows keep theirs. The
    // frame thicknesses are read on every GetClientRect and so change the client area of existing
    // windows too.
    state.defaultWindow = defaultWindow;
    state.frameLeft = frameLeft;
    state.frameTop = frameTop;
    state.frameRight = frameRight;
    state.frameBottom = frameBottom;
}

bool WindowExists(HWND window) {
    return GetState().windows.contains(window);
}

int WindowCount() {
    return static_cast<int>(GetState().windows.size());
}

RECT WindowRect(HWND window) {
    const auto& windows = GetState().windows;
    auto found = windows.find(window);
    return found == windows.end() ? RECT{} : found->second.rect;
}

bool IsWindowShown(HWND window) {
    const auto& windows = GetState().windows;
    auto found = windows.find(window);
    return found != windows.end() && found->second.visible;
}

bool ClassRegistered(std::string_view className) {
    return GetState().classes.Contains(className);
}

void SetErrorText(DWORD code, std::string text) {
    GetState().errorTexts[code] = std::move(text);
}

int OutstandingAllocations() {
    return static_cast<int>(GetState().allocations.size());
}

void DeclareShaderConstants(std::initializer_list<std::string_view> names) {
    detail::State& state = GetState();
    // The first declaration ends the default of finding every name. Further calls add to the
    // declared names until Reset.
    state.everyConstantDeclared = false;
    for (std::string_view name : names) {
        state.constantNames.emplace(name);
    }
}

std::vector<ObjectInfo> LiveObjects() {
    std::vector<ObjectInfo> live;
    for (const auto& object : GetState().objects) {
        if (object->references > 0) {
            live.push_back({object->label, object->references});
        }
    }
    return live;
}

std::vector<std::string> Violations() {
    return GetState().violations;
}

} // namespace vorask::fake
