// Model import where no input file can harm the tool or the build: the model is read (ModelImporter.h) in
// a child process with a memory limit (options.memoryMiB: the address space, and the resident size, which
// is what a sanitizer build can limit), a processor-time limit (options.seconds, and two seconds more on the
// clock) and an output limit (the program's largest asset). The library reads files the user did not write,
// and some of them make it allocate without end, spin, or read past its buffers.
//
// Contract: ImportModel returns what ImportModelInProcess would, or one line saying which limit was reached
// ("the model needs more than N MiB to read", "reading the model took more than N s") or how the reader
// ended ("the importer failed while reading the model (Segmentation fault)"); the child's own output never
// reaches the tool's, only the notes the import makes. Images a material names are decoded in the child too.
// The child ends with the tool: a tool killed while the model is read leaves no reader behind.
// POSIX only (fork).
#pragma once

#include "tools/asset/ModelImporter.h"

namespace vorask::asset {

Result<mesh::Mesh> ImportModel(const std::string& path, const ImportOptions& options,
                               std::vector<std::string>* read = nullptr,
                               std::vector<std::string>* notes = nullptr);

} // namespace vorask::asset
