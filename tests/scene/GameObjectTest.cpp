#include "scene/GameObject.h"
#include "scene/Component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class NamedComponent : public Component {
public:
    NamedComponent(std::shared_ptr<GameObject> owner, std::string name) : Component(std::move(owner)) {
        SetName(std::move(name));
    }
};

class GameObjectTest : public testing::Test {
protected:
    void TearDown() override { DestroyGameObjects(); }

    static std::shared_ptr<GameObject> Spawn(Vector3 position = {}, std::string name = "default") {
        s_gameObjects.push_back(std::make_shared<GameObject>(position, std::move(name)));
        return s_gameObjects.back();
    }

    static std::vector<std::string> ComponentNames(const GameObject& object) {
        std::vector<std::string> names;
        for (const auto& [name, component] : object.Components()) {
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(GameObjectTest, StartsWithIdentityOrientationAndNoComponents) {
    const auto object = Spawn({1.0f, -2.0f, 3.5f}, "thing");

    EXPECT_EQ(object->Name(), "thing");
    EXPECT_EQ(object->Position(), Vector3(1.0f, -2.0f, 3.5f));
    EXPECT_EQ(object->Orientation(), Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(object->Components().empty());
}

TEST_F(GameObjectTest, ComponentIsKeyedByTheNameItHasWhenAdded) {
    const auto object = Spawn();
    auto component = std::make_shared<NamedComponent>(object, "WSAD_Controller");

    object->AddComponent(component);

    ASSERT_EQ(object->Components().count("WSAD_Controller"), 1u);
    EXPECT_EQ(object->Components().at("WSAD_Controller"), component);
    EXPECT_EQ(component->Owner(), object);
}

TEST_F(GameObjectTest, SecondComponentOfSameNameIsDroppedButLivesThroughItsOtherReferences) {
    const auto object = Spawn();
    auto first = std::make_shared<NamedComponent>(object, "MeshRenderer");
    auto second = std::make_shared<NamedComponent>(object, "MeshRenderer");
    std::weak_ptr<Component> secondWatch = second;

    object->AddComponent(first);
    object->AddComponent(second);

    EXPECT_EQ(object->Components().size(), 1u);
    EXPECT_EQ(object->Components().at("MeshRenderer"), first);
    EXPECT_FALSE(secondWatch.expired()) << "the caller's reference keeps the second component alive";
    second.reset();
    EXPECT_TRUE(secondWatch.expired()) << "the object must not have kept a share of the dropped component";
}

TEST_F(GameObjectTest, ComponentMapIsInByteOrderWhateverTheInsertionOrder) {
    // Upper case before lower case, and bytes above 0x7F (UTF-8 here) after all of ASCII.
    const std::vector<std::string> byteOrder = {"IKJL_Controller", "Main_Camera", "Zebra", "apple",
                                                "\xC3\xA9t\xC3\xA9"};
    for (const std::vector<int>& insertion : {std::vector{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 4, 0, 3, 2}}) {
        const auto object = Spawn();
        for (int index : insertion) {
            object->AddComponent(
                std::make_shared<NamedComponent>(object, byteOrder[static_cast<std::size_t>(index)]));
        }
        EXPECT_THAT(ComponentNames(*object), ElementsAreArray(byteOrder));
    }
}

TEST_F(GameObjectTest, ListKeepsCreationOrder) {
    const auto first = Spawn({0, 0, 10});
    const auto second = Spawn({0, 0, 0});
    EXPECT_EQ(s_gameObjects.back(), second);
    const auto third = Spawn({3, 0, 0});

    EXPECT_THAT(s_gameObjects, ElementsAre(first, second, third));
    EXPECT_EQ(s_gameObjects.back(), third);
}

TEST_F(GameObjectTest, DestroyGameObjectsBreaksTheOwnershipCycles) {
    std::weak_ptr<GameObject> objectWatch;
    std::weak_ptr<Component> componentWatch;
    {
        const auto object = Spawn();
        auto component = std::make_shared<NamedComponent>(object, "IKJL_Controller");
        object->AddComponent(component);
        objectWatch = object;
        componentWatch = component;
    }
    ASSERT_FALSE(objectWatch.expired()) << "the list and the component keep the object alive";

    DestroyGameObjects();

    EXPECT_TRUE(s_gameObjects.empty());
    EXPECT_TRUE(componentWatch.expired());
    EXPECT_TRUE(objectWatch.expired());
}

TEST_F(GameObjectTest, ComponentHeldElsewhereOutlivesTeardownWithItsOwner) {
    const auto registered = std::make_shared<NamedComponent>(Spawn(), "Main_Camera");
    registered->Owner()->AddComponent(registered);

    DestroyGameObjects();

    ASSERT_NE(registered->Owner(), nullptr);
    EXPECT_TRUE(registered->Owner()->Components().empty());
}

} // namespace
} // namespace vorask
