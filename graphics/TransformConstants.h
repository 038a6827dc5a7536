// The names of the three matrix constants every vertex shader of the program takes, as its constant table
// lists them: the object's local-to-world transform, the camera's world-to-view and the projection's
// view-to-screen. The graphics module sets them each draw; the benchmarks that draw as it does set the same.
#pragma once

namespace vorask::Graphics {

inline constexpr const char* kLocalToWorldConstant = "g_transform_localToWorld";
inline constexpr const char* kWorldToViewConstant = "g_transformation_worldToView";
inline constexpr const char* kViewToScreenConstant = "g_transform_viewToScreen";

} // namespace vorask::Graphics
