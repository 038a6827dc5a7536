// GLSL compiled in-process by glslang, Khronos' reference front end: what a driver's compiler would say of
// a translated shader, without a GPU or a display. Used by the translator's tests and its fuzz target.
#pragma once

#include <optional>
#include <string>

namespace vorask::testing_support {

// Empty when the GLSL text (330 core or 300 es, as its #version says) compiles for its stage, else
// glslang's log.
std::optional<std::string> CompileGlsl(const std::string& text, bool vertex);

} // namespace vorask::testing_support
