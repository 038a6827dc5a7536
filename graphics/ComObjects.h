// Releasing a COM object a module owns: once, and only when there is one.
#pragma once

namespace vorask::Graphics {

template <typename Interface>
void ReleaseAndClear(Interface*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace vorask::Graphics
