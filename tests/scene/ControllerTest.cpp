#include "scene/Controller.h"
#include "scene/GameObject.h"
#include "scene/IKJLController.h"
#include "scene/WSADController.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr SHORT kDown = static_cast<SHORT>(0x8000);

class ControllerTest : public testing_support::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        fake::SetCounterFrequency(1000);
    }

    static std::shared_ptr<GameObject> Spawn() {
        s_gameObjects.push_back(std::make_shared<GameObject>(Vector3{1.0f, 2.0f, 3.0f}, "default"));
        return s_gameObjects.back();
    }

    template <typename ControllerType>
    static std::shared_ptr<ControllerType> Attach(const std::shared_ptr<GameObject>& object) {
        auto controller = ControllerType::Create(object);
        object->AddComponent(controller);
        return controller;
    }

    static void Hold(const std::string& keys, SHORT state = kDown) {
        for (char key : keys) {
            fake::SetKeyState(key - 'a' + 'A', state);
        }
    }
};

struct BindingCase {
    const char* name;
    bool camera; // IKJL on the camera, or WSAD on a sphere
    const char* held;
    Vector3 perSecond;
};

std::ostream& operator<<(std::ostream& out, const BindingCase& c) {
    return out << c.name;
}

class Bindings : public ControllerTest, public testing::WithParamInterface<BindingCase> {};

// Two updates with the counter at 0, 500 and 1000 counts of 1 ms: the second moves by half a second.
TEST_P(Bindings, HeldKeysMoveTwoUnitsPerSecondPerAxis) {
    const BindingCase& c = GetParam();
    const auto object = Spawn();
    if (c.camera) {
        Attach<IKJLController>(object);
    } else {
        Attach<WSADController>(object);
    }
    Hold(c.held);
    fake::QueueCounterReadings({0, 500, 1000});

    UpdateControllers();
    UpdateControllers();

    const Vector3 expected{1.0f + c.perSecond.x * 0.5f, 2.0f + c.perSecond.y * 0.5f,
                           3.0f + c.perSecond.z * 0.5f};
    EXPECT_FLOAT_EQ(object->Position().x, expected.x);
    EXPECT_FLOAT_EQ(object->Position().y, expected.y);
    EXPECT_FLOAT_EQ(object->Position().z, expected.z);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Bindings,
    testing::Values(BindingCase{"J", true, "j", {-2, 0, 0}}, BindingCase{"L", true, "l", {2, 0, 0}},
                    BindingCase{"K", true, "k", {0, 0, 2}}, BindingCase{"I", true, "i", {0, 0, -2}},
                    BindingCase{"JAndLCancel", true, "jl", {0, 0, 0}},
                    BindingCase{"JAndKCombine", true, "jk", {-2, 0, 2}},
                    BindingCase{"CameraIgnoresSphereKeys", true, "wasdrf", {0, 0, 0}},
                    BindingCase{"A", false, "a", {-2, 0, 0}}, BindingCase{"D", false, "d", {2, 0, 0}},
                    BindingCase{"W", false, "w", {0, 2, 0}}, BindingCase{"S", false, "s", {0, -2, 0}},
                    BindingCase{"F", false, "f", {0, 0, 2}}, BindingCase{"R", false, "r", {0, 0, -2}},
                    BindingCase{"WAndSCancel", false, "ws", {0, 0, 0}},
                    BindingCase{"AllThreeAxes", false, "dwr", {2, 2, -2}},
                    BindingCase{"SphereIgnoresCameraKeys", false, "ijkl", {0, 0, 0}}),
    [](const testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

struct KeyStateCase {
    SHORT state;
    bool held;
};

TEST_F(ControllerTest, OnlyBitsAboveTheLowestCountAsHeld) {
    for (const KeyStateCase& c :
         {KeyStateCase{0x0001, false}, KeyStateCase{0x0000, false}, KeyStateCase{kDown, true},
          KeyStateCase{static_cast<SHORT>(0x8001), true}, KeyStateCase{0x0002, true}}) {
        fake::Reset();
        fake::SetCounterFrequency(1000);
        const auto object = Spawn();
        Attach<WSADController>(object);
        Hold("w", c.state);
        fake::QueueCounterReadings({0, 1000, 2000});
        UpdateControllers();
        UpdateControllers();
        EXPECT_FLOAT_EQ(object->Position().y, c.held ? 4.0f : 2.0f)
            << "state " << fake::Hex(static_cast<unsigned short>(c.state));
        ClearControllers();
    }
}

TEST_F(ControllerTest, UpdateQueriesKeysInOrderThenSamplesTheCounter) {
    Attach<IKJLController>(Spawn());
    UpdateControllers();
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("VkKeyScanA(\"j\")", "GetAsyncKeyState(74)", "VkKeyScanA(\"l\")",
                            "GetAsyncKeyState(76)", "VkKeyScanA(\"k\")", "GetAsyncKeyState(75)",
                            "VkKeyScanA(\"i\")", "GetAsyncKeyState(73)", "QueryPerformanceFrequency(out)",
                            "QueryPerformanceCounter(out)", "QueryPerformanceCounter(out)"));
}

TEST_F(ControllerTest, FirstUpdateDoesNotMoveEvenWithKeysHeld) {
    const auto object = Spawn();
    Attach<WSADController>(object);
    Hold("d");
    fake::QueueCounterReadings({0, 5000});
    UpdateControllers();
    EXPECT_EQ(object->Position(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(ControllerTest, LongPauseIsAppliedOneUpdateLateAndInFull) {
    const auto object = Spawn();
    Attach<WSADController>(object);
    Hold("d");
    // Samples at 0 (start), then 10 ms, 20 ms, a pause to 5020 ms, and 5030 ms.
    fake::QueueCounterReadings({0, 10, 20, 5020, 5030});

    std::vector<float> steps;
    float previous = object->Position().x;
    for (int update = 0; update < 4; ++update) {
        UpdateControllers();
        steps.push_back(object->Position().x - previous);
        previous = object->Position().x;
    }
    // The update right after the pause (the fourth sample) still moves by the short interval.
    EXPECT_FLOAT_EQ(steps[0], 0.0f);
    EXPECT_NEAR(steps[1], 0.02f, 1e-6f);
    EXPECT_NEAR(steps[2], 0.02f, 1e-6f);
    EXPECT_NEAR(steps[3], 10.0f, 1e-4f);
}

TEST_F(ControllerTest, UnusableCounterIsRetriedAndNeverMoves) {
    const auto object = Spawn();
    Attach<IKJLController>(object);
    Hold("l");
    fake::SetCounterFrequency(0);
    fake::QueueCounterReadings({0, 1000, 2000, 3000});
    for (int update = 0; update < 3; ++update) {
        UpdateControllers();
    }
    EXPECT_EQ(object->Position(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(fake::CallsTo("QueryPerformanceFrequency").size(), 6u) << "delta and advance each retry";
}

TEST_F(ControllerTest, RegistryUpdatesInNameOrderUntilCleared) {
    UpdateControllers();
    EXPECT_THAT(fake::Calls(), IsEmpty()) << "an empty registry updates nothing";

    const auto sphere = Spawn();
    const auto camera = Spawn();
    auto wsad = Attach<WSADController>(sphere);
    auto ikjl = Attach<IKJLController>(camera);
    UpdateControllers();
    const auto keys = fake::CallsTo("VkKeyScanA");
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys.front().arguments[0], "\"j\"") << "IKJL_Controller sorts before WSAD_Controller";
    EXPECT_EQ(keys[4].arguments[0], "\"a\"");

    ClearControllers();
    fake::ClearCalls();
    UpdateControllers();
    EXPECT_THAT(fake::Calls(), IsEmpty());
    EXPECT_EQ(camera->Components().at("IKJL_Controller"), ikjl) << "still a component of its object";
}

} // namespace
} // namespace vorask
