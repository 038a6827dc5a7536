// Registry: the component registries' shared type, an ordered multimap from component name to component.
//
// Contract: insertion never fails; entries of equal name keep their insertion order; iteration runs in
// byte-wise name order (std::string compares its chars as unsigned), then insertion order. Registries
// share ownership of their components with the components' game objects. The entry type names the kind of
// component a registry holds (Registry<Controller>), so walking it needs no cast.
#pragma once

#include "scene/Component.h"

#include <map>
#include <memory>
#include <string>

namespace vorask {

template <typename Entry = Component>
using Registry = std::multimap<std::string, std::shared_ptr<Entry>>;

} // namespace vorask
