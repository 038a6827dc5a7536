// The fake platform is the yardstick of every system test, so these cases pin down its scripting and
// recording, whose absence would let a system fault pass unnoticed. The Win32 behaviour it shares with the
// Linux layer is the contract of Win32ContractTest.cpp.
#include "platform/fake/FakePlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> s_delivered; // messages the test window procedure received, in order

// An entry is the message number in hexadecimal, a colon and wParam in decimal, so WM_CLOSE
// appears as 0x10:0. It is added before the default procedure runs, which keeps nested messages
// behind the one that caused them.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_delivered.push_back(fake::Hex(message) + ":" + std::to_string(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

HINSTANCE TestInstance() {
    return reinterpret_cast<HINSTANCE>(0x400000);
}

// Unlike a test on a real layer, these cases keep no list of windows or classes to clean up. They
// rely on fake::Reset before and after each test to clear what is left, including scripted answers
// and failures.
class FakePlatformTest : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        s_delivered.clear();
    }
    void TearDown() override { fake::Reset(); }

    // The name is a parameter because the failure test registers several classes, and the same
    // name twice would fail for a reason of its own.
    static ATOM Register(const char* name) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = TestInstance();
        windowClass.lpszClassName = name;
        return RegisterClassExA(&windowClass);
    }

    static HWND Create(const char* className) {
        return CreateWindowExA(0, className, "title", WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, TestInstance(), nullptr);
    }
};

TEST_F(FakePlatformTest, ScriptedFailureHitsOnlyTheNthCallOfThatService) {
    // The number counts calls of the named service, starting at 1. The first registration passes,
    // the second fails with the given code, and the third passes again, so the script is used up
    // by a single failure.
    fake::FailCall("RegisterClassExA", 2, ERROR_NOT_ENOUGH_MEMORY);

    EXPECT_EQ(GetAsyncKeyState('W'), 0); // other services do not advance the count
    EXPECT_NE(Register("first"), 0);
    EXPECT_EQ(Register("second"), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(fake::ClassRegistered("second")) << "a failed call must do nothing";
    EXPECT_NE(Register("third"), 0);
}

TEST_F(FakePlatformTest, WindowLifeSendsCreationAndDestructionMessagesInsideTheCalls) {
    ASSERT_NE(Register("class"), 0);
    HWND window = Create("class");
    EXPECT_THAT(s_delivered, ElementsAre("0x81:0", "0x1:0"));

    s_delivered.clear();
    // This failure is used up by the call below. The later WM_CLOSE destroys the window through
    // the default procedure, which would not work if the script still applied.
    fake::FailCall("DestroyWindow", 1, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_TRUE(fake::WindowExists(window));
    EXPECT_THAT(s_delivered, IsEmpty()) << "a failed destruction sends nothing";

    // Queued messages come out in order, through the default procedure; WM_CLOSE destroys the window.
    fake::QueueMessage(window, WM_CLOSE);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&message);
    EXPECT_THAT(s_delivered, ElementsAre("0x10:0", "0x2:0", "0x82:0"));
    EXPECT_FALSE(fake::WindowExists(window));
}

TEST_F(FakePlatformTest, MessageBoxesAnswerFromTheScriptThenWithTheirFirstButton) {
    // One answer is scripted for three boxes. The first box takes IDNO; the others fall back to
    // their first button, which is Yes for MB_YESNO and OK for a box that names no button set.
    fake::AnswerMessageBoxes({IDNO});
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Exit", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Exit", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Failed: Oops.\r\n", nullptr, MB_ICONERROR), IDOK);
    // The recorded text writes the line break as escapes, a null caption as a bare null and the
    // style in hexadecimal, so expected calls can be compared as plain strings.
    EXPECT_THAT(fake::CallTexts("MessageBoxA").back(),
                "MessageBoxA(null, \"Failed: Oops.\\r\\n\", null, 0x10)");
}

TEST_F(FakePlatformTest, ErrorTextsAreAllocatedUntilLocalFree) {
    char* text = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    ASSERT_NE(FormatMessageA(flags, nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, reinterpret_cast<LPSTR>(&text), 1,
                             nullptr),
              0u);
    EXPECT_STREQ(text, "Class already exists.\r\n");
    EXPECT_EQ(fake::OutstandingAllocations(), 1);
    // LocalFree returns null on success, and the count of open allocations must drop with it. That
    // count is how a system test can notice an error text that was not freed.
    EXPECT_EQ(LocalFree(text), nullptr);
    EXPECT_EQ(fake::OutstandingAllocations(), 0);

    char* missing = nullptr;
    EXPECT_EQ(FormatMessageA(flags, nullptr, 4242, 0, reinterpret_cast<LPSTR>(&missing), 1, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(FakePlatformTest, CounterReadingsRunOutToTheLastOne) {
    fake::QueueCounterReadings({100, 250});
    LARGE_INTEGER count{};
    std::vector<LONGLONG> readings;
    // Three reads of two queued values: the third gets 250 again, so code that reads the counter
    // more often than scripted sees time stand still and not jump back.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QueryPerformanceCounter(&count));
        readings.push_back(count.QuadPart);
    }
    EXPECT_THAT(readings, ElementsAre(100, 250, 250));
}

TEST_F(FakePlatformTest, DeviceTakesBackBufferSizeFromTheClientAreaAndChecksDraws) {
    // The window is 826 - 10 = 816 wide and 659 - 20 = 639 high. Taking off the frame, 8 + 8
    // across and 31 + 8 down, leaves the 800 by 600 that the device must report.
    fake::SetWindowGeometry(RECT{10, 20, 826, 659}, 8, 31, 8, 8);
    ASSERT_NE(Register("class"), 0);
    HWND window = Create("class");
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    D3DPRESENT_PARAMETERS presentation{};
    presentation.Windowed = TRUE;
    presentation.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device),
              S_OK);
    EXPECT_EQ(presentation.BackBufferWidth, 800u);
    EXPECT_EQ(presentation.BackBufferHeight, 600u);

    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // Three vertices of 16 bytes and three 32-bit indices are just enough for one triangle, so one
    // more of either is out of range in the draws below.
    ASSERT_EQ(device->CreateVertexBuffer(3 * 16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices, nullptr),
              S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(3 * 4, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &indices,
                                        nullptr),
              S_OK);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. The pointer is valid only until Unlock, so the
    // copy has to happen in between.
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
    const DWORD triangle[3] = {0, 2, 1};
    std::memcpy(data, triangle, sizeof triangle);
    indices->Unlock();
    // The bytes are the three indices in little-endian order, so index 2 reads 2, 0, 0, 0.
    EXPECT_EQ(fake::BufferContents("IDirect3DIndexBuffer9#1"),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));

    device->SetStreamSource(0, vertices, 0, 16);
    device->SetIndices(indices);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "outside a scene";
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK);
    // Two triangles need 6 indices and the buffer holds 3.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL)
        << "past the index buffer";
    // Four vertices of 16 bytes need 64 bytes and the buffer holds 48.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL)
        << "past the vertex buffer";
    device->EndScene();

    vertices->Release();
    indices->Release();
    device->Release();
    direct3D->Release();
    EXPECT_THAT(fake::LiveObjects(), IsEmpty());
    // The refused draws above show only in their return codes. Violations lists a different kind
    // of mistake and must stay empty here.
    EXPECT_THAT(fake::Violations(), IsEmpty());
}

TEST_F(FakePlatformTest, CallsThroughReleasedObjectsAreViolationsAndLeaksAreListed) {
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(Register("class"), 0);
    HWND window = Create("class");
    D3DPRESENT_PARAMETERS presentation{};
    presentation.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    // Only the first CreateDevice fails. It leaves the pointer null and uses up no label, since
    // the device made by the second call is still number 1.
    fake::FailCall("IDirect3D9::CreateDevice", 1, static_cast<std::uint32_t>(D3DERR_NOTAVAILABLE));
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, &presentation, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, &presentation, &device), S_OK);

    EXPECT_EQ(device->Release(), 0u);
    // The call through the released pointer is deliberate. The fake answers it and notes a
    // violation, so a test can report the mistake where a real driver might crash.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

    EXPECT_THAT(fake::Violations(),
                ElementsAre("IDirect3DDevice9#1->SetRenderState after its final Release"));
    // The IDirect3D9 object is deliberately not released, so it must be the one left in the list.
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(fake::LiveObjects().size(), 1u);
    EXPECT_EQ(fake::LiveObjects()[0].label, "IDirect3D9#1");
    // The interface name selects the calls made on the device. CreateDevice is missing because it
    // belongs to IDirect3D9, while the call after the final Release is recorded like any other.
    EXPECT_THAT(fake::CallTexts("IDirect3DDevice9"),
                ElementsAre("IDirect3DDevice9::Release()",
                            "IDirect3DDevice9::SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)"));
}

} // namespace
} // namespace vorask
