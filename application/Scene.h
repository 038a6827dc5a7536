// The fixed scene the program shows, built once after graphics is initialised and before the first frame.
#pragma once

namespace vorask {

void BuildScene();

} // namespace vorask
