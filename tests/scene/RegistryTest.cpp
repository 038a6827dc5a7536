#include "scene/Registry.h"

#include "scene/GameObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorask {
namespace {

class NamedComponent : public Component {
public:
    NamedComponent(std::string name) : Component(nullptr) { SetName(std::move(name)); }
};

// (name, component) pairs in iteration order.
std::vector<std::pair<std::string, Component*>> Entries(const Registry<>& registry) {
    std::vector<std::pair<std::string, Component*>> entries;
    for (const auto& [name, component] : registry) {
        entries.emplace_back(name, component.get());
    }
    return entries;
}

TEST(Registry, EqualNamesKeepInsertionOrderAndNamesRunInByteOrder) {
    Registry<> registry;
    auto renderer1 = std::make_shared<NamedComponent>("MeshRenderer");
    auto wsad = std::make_shared<NamedComponent>("WSAD_Controller");
    auto renderer2 = std::make_shared<NamedComponent>("MeshRenderer");
    auto ikjl = std::make_shared<NamedComponent>("IKJL_Controller");
    auto renderer3 = std::make_shared<NamedComponent>("MeshRenderer");
    auto accented = std::make_shared<NamedComponent>("\xC3\x89lan");

    for (const auto& component : {renderer1, wsad, accented, renderer2, ikjl, renderer3}) {
        registry.emplace(component->Name(), component);
    }

    using Entry = std::pair<std::string, Component*>;
    EXPECT_THAT(
        Entries(registry),
        testing::ElementsAre(Entry{"IKJL_Controller", ikjl.get()}, Entry{"MeshRenderer", renderer1.get()},
                             Entry{"MeshRenderer", renderer2.get()}, Entry{"MeshRenderer", renderer3.get()},
                             Entry{"WSAD_Controller", wsad.get()}, Entry{"\xC3\x89lan", accented.get()}));
}

} // namespace
} // namespace vorask
