/*
 * Resolves both paths and accepts the file when the folder's components form a prefix of the
 * file's, or match it exactly.
 */
#include "tools/asset/ModelFolder.h"

#include <algorithm>

namespace vorask::asset {

bool Within(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) {
        return false;
    }
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    // Component by component: /models/car does not hold /models/carpet.
    const auto [left, right] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    // A root that ends in a separator has an empty last component, which counts as matched.
    return left == root.end() || (std::next(left) == root.end() && left->empty());
}

} // namespace vorask::asset
