// The files a vorask-asset command reads and writes.
//
// Contract: ReadInput reads a regular file whole, or says in one line why it cannot (missing, a folder, a
// FIFO or device, larger than 1 GiB, unreadable). WriteOutput writes "-" to standard output, and a device or
// FIFO (/dev/null, a pipe) through, leaving it what it is; a regular file (new or not) through
// "OUTPUT.partial" renamed onto it, so a failed or interrupted run never leaves a partial output behind; a
// symbolic link is followed, and the file it names replaced so; it refuses a folder as the output.
// RemoveStaleOutput deletes an earlier regular-file output of a failed command, so nothing stale is loaded by
// the program; it never deletes a folder, a device or a link. DepfileText lists what an output was made from.
#pragma once

#include "formats/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::asset {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kStandardOutput = "-";

// Why a path cannot be read as an input (missing, a folder), or success; ReadInput checks it first.
Status CheckInputFile(const std::string& path);

Result<Bytes> ReadInput(const std::string& path);

Status WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes);

void RemoveStaleOutput(const std::string& path);

// "OUTPUT: INPUT FILE..." as make and Ninja read a depfile, so a build remakes the output when any of the
// files it was made from changes: the input and each file read besides it, once each. alsoWritten: other
// files the same run wrote, named before OUTPUT as targets too (Ninja keys a rule's depfile by its first
// output).
std::string DepfileText(const std::string& output, const std::string& input,
                        const std::vector<std::string>& read,
                        const std::vector<std::string>& alsoWritten = {});

inline std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace vorask::asset
