// The executable's resources off Windows: the files its resource script names, embedded under their ids by
// the build (resources/CMakeLists.txt). A program built without them finds none.
#pragma once

#include <cstddef>

namespace vorask {

struct EmbeddedResource {
    unsigned id;
    const unsigned char* begin;
    const unsigned char* end;
};

} // namespace vorask

// The table of embedded resources; defined by the executable's generated resource file, and weakly by the
// platform layer as an empty table.
extern "C" const vorask::EmbeddedResource* vorask_embedded_resources(std::size_t* count);
