// A fixture for tests of system code against the fake platform: every test starts from a fresh fake and
// leaves no scene state behind (so the leak checker sees no ownership cycles at exit). Fixtures of modules
// with state of their own reset it in their TearDown before calling this one's.
#pragma once

#include "platform/fake/FakePlatform.h"
#include "scene/Controller.h"
#include "scene/GameObject.h"

#include <gtest/gtest.h>

namespace vorask::testing_support {

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    void TearDown() override {
        ClearControllers();
        DestroyGameObjects();
        fake::Reset();
    }

    static HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(0x400000); }

    // A window of a class of its own, 816 by 639 outside: 800 by 600 inside the fake's default frame.
    static HWND CreateTestWindow() {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = TestInstance();
        windowClass.lpszClassName = "test";
        RegisterClassExA(&windowClass);
        return CreateWindowExA(0, "test", "test", 0, 0, 0, 816, 639, nullptr, nullptr, TestInstance(),
                               nullptr);
    }
};

} // namespace vorask::testing_support
