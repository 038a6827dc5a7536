// The compile command's words in either spelling: our own (--profile ps_3_0, --entry, -o, -D, -I,
// --pack-matrix row|column, --skip-optimization, --prefer-flow-control, --optimization-level N, --depfile)
// and Microsoft's compiler's (/T ps_3_0, /E, /Fo, /D, /I, /Zpr, /Zpc, /Od, /O0-/O3, /Gfp, /nologo), each
// fxc option in its /X and -X forms with its value attached or apart (/Tps_3_0, /T ps_3_0), and our long
// options as --option=value too.
//
// Contract: CanonicalCompileArguments turns the words after "compile" into our own spelling, the source
// first, in the order given otherwise, so that every spelling compiles to the same bytes. A word that
// starts with / and holds another / (an absolute path) is a file, not an option. An option it does not
// know is refused with the nearest one it does ("unknown option '/Tp' (did you mean /T?)"); an fxc option
// without its value says so.
#pragma once

#include "formats/Result.h"

#include <string>
#include <vector>

namespace vorask::asset {

Result<std::vector<std::string>> CanonicalCompileArguments(const std::vector<std::string>& words);

} // namespace vorask::asset
