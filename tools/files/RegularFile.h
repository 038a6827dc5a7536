// Reading a file the tools were named, safely: only a regular file is read, whole, up to a limit.
//
// Contract: ReadRegularFile opens without blocking, so a FIFO (which would wait for a writer for ever), a
// device, a socket or a folder is refused at once, each in one line that says what it is; a file larger
// than limit bytes is refused before it is read, and one that grows past it while read (a /proc file) is
// refused too; a read the system fails (/proc/self/mem) says so. Nothing else is assumed of the path.
#pragma once

#include "formats/Result.h"

#include <cstddef>
#include <string>

namespace vorask::files {

Result<std::string> ReadRegularFile(const std::string& path, std::size_t limit);

} // namespace vorask::files
