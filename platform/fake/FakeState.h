// Internal to the fake platform: the one state every fake service reads and writes, and the recorder each
// service begins with. Tests use FakePlatform.h instead.
#pragma once

#include "platform/fake/FakePlatform.h"
#include "platform/subset/Win32MessageQueue.h"
#include "platform/subset/WindowClassTable.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorask::fake::detail {

// Base of every fake COM object; the state owns them all until Reset.
class ObjectBase {
public:
    virtual ~ObjectBase() = default;

    std::string label;
    const void* address = nullptr; // the interface pointer handed out
    ULONG references = 1;
};

struct WindowRecord {
    std::string className;
    WNDPROC procedure = nullptr;
    RECT rect{};
    bool visible = false;
};

struct State {
    std::vector<Call> calls;
    std::map<std::string, int, std::less<>> callCounts;
    std::map<std::pair<std::string, int>, std::uint32_t, std::less<>> failures;

    DWORD lastError = ERROR_SUCCESS;

    std::deque<int> messageBoxAnswers;
    std::map<int, SHORT> keyStates;
    LONGLONG counterFrequency = 1000000;
    std::deque<LONGLONG> counterReadings;
    LONGLONG lastCounterReading = 0;

    Win32MessageQueue queue;

    RECT defaultWindow{26, 26, 666, 506};
    LONG frameLeft = 8, frameTop = 31, frameRight = 8, frameBottom = 8;
    WindowClassTable classes;
    std::map<HWND, WindowRecord> windows;

    std::uintptr_t nextHandle = 0x10000;
    std::map<const void*, std::string> handleLabels;
    std::map<std::string, int, std::less<>> labelCounts;

    std::map<DWORD, std::string> errorTexts;
    std::set<void*> allocations;

    bool everyConstantDeclared = true;
    std::set<std::string, std::less<>> constantNames;

    std::vector<std::unique_ptr<ObjectBase>> objects;
    std::vector<std::string> violations;
};

State& GetState();

// Logs a call and counts it; returns the scripted failure code when this is a call that must fail.
std::optional<std::uint32_t> Record(std::string service, std::vector<std::string> arguments,
                                    std::string object = {}, std::vector<float> values = {});

// "Kind#n": the next label of a kind, counted from Reset.
std::string NextLabel(std::string_view kind);

// A new fake handle value, labelled for the log.
template <typename Handle>
Handle NewHandle(std::string_view kind) {
    State& state = GetState();
    state.nextHandle += 0x10;
    auto handle = reinterpret_cast<Handle>(state.nextHandle);
    state.handleLabels[reinterpret_cast<const void*>(handle)] = NextLabel(kind);
    return handle;
}

// "out" for a non-null out-parameter, "null" otherwise: its address says nothing to a test.
inline std::string Out(const void* pointer) {
    return pointer ? "out" : "null";
}

// "name=value", for the members of a structure argument.
inline std::string Member(std::string_view name, const std::string& value) {
    return std::string(name) + "=" + value;
}

} // namespace vorask::fake::detail
