// KeyBindings: the keyboard rule the controllers share. Each binding adds a velocity along one axis while
// its key is held; a key is held when its asynchronous state has any bit set other than the lowest (the
// lowest only says it was pressed since the previous query).
#pragma once

#include "math/Vector3.h"

#include <span>

namespace vorask {

struct KeyBinding {
    char key;   // the lower-case character naming the key
    int axis;   // 0 x, 1 y, 2 z
    float rate; // world units per second added along the axis while held
};

// The velocity of the bindings whose keys are held, querying the keys in the order listed.
Vector3 VelocityFromKeys(std::span<const KeyBinding> bindings);

} // namespace vorask
