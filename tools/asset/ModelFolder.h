// What a model file may read besides itself: the files in its own folder and below. A model names its
// buffers, material libraries and textures by path, and a path may lead anywhere ("../../../etc/passwd",
// "/home/user/.ssh/id_rsa", a link out of the folder); a model from elsewhere reads none of those.
//
// Contract: Within says whether file, with every link and ".." resolved, lies in folder (itself resolved)
// or below it; a path that cannot be resolved is not within.
#pragma once

#include <filesystem>

namespace vorask::asset {

bool Within(const std::filesystem::path& file, const std::filesystem::path& folder);

} // namespace vorask::asset
