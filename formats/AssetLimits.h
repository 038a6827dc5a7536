// The largest asset file the program loads (a mesh, an effect, a shader): no asset of this program comes
// near it, so a larger size is a fault, not data. The program refuses to read a larger file, and the tool
// refuses to make one.
#pragma once

#include <cstddef>

namespace vorask {

inline constexpr std::size_t kMaxAssetFileBytes = std::size_t{256} << 20; // 256 MiB

} // namespace vorask
