// std::bit_cast for every standard library the project is built with: the libc++ of Debian's emscripten
// predates it, while its clang, like GCC, has the builtin the standard's is made of.
#pragma once

#include <type_traits>

namespace vorask {

template <typename To, typename From>
constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

} // namespace vorask
