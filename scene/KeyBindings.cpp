#include "scene/KeyBindings.h"

#include "platform/Win32.h"

namespace vorask {

namespace {

bool IsHeld(char key) {
    // The whole 16-bit scan result, key code and shift state, is what names the key.
    const SHORT state = GetAsyncKeyState(VkKeyScanA(key));
    return (static_cast<unsigned>(static_cast<unsigned short>(state)) & 0xFFFEu) != 0;
}

} // namespace

Vector3 VelocityFromKeys(std::span<const KeyBinding> bindings) {
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    for (const KeyBinding& binding : bindings) {
        if (IsHeld(binding.key)) {
            velocity[binding.axis] += binding.rate;
        }
    }
    return {velocity[0], velocity[1], velocity[2]};
}

} // namespace vorask
