#include "application/Scene.h"

namespace vorask {

// The scene's objects arrive with the drawing code; until then the frames are plain black.
void BuildScene() {}

} // namespace vorask
