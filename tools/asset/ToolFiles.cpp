/*
 * Reads whole input files, writes outputs so that a regular file is replaced in one step, and
 * builds the dependency line for a build tool. ReadInput runs CheckInputFile for the plain cases
 * and leaves the rest to files::ReadRegularFile. WriteOutput picks one of three routes: standard
 * output, WriteThrough for anything that exists but is no regular file, or a temporary file
 * renamed over the target. Errors come back as Status or Result values with a one-line message,
 * except in RemoveStaleOutput, which ignores them.
 */
#include "tools/asset/ToolFiles.h"

#include "tools/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vorask::asset {

namespace fs = std::filesystem;

namespace {

// The largest input a command reads whole: far beyond any model, shader or description.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

} // namespace

Status CheckInputFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return Failure("cannot read the file: it does not exist");
    }
    if (status.type() == fs::file_type::directory) {
        return Failure("cannot read the file: it is a folder");
    }
    // Success here does not mean readable: a FIFO, a device or a file without read permission
    // passes and is refused by ReadRegularFile.
    return {};
}

Result<Bytes> ReadInput(const std::string& path) {
    if (Status readable = CheckInputFile(path); !readable) {
        return readable.Error();
    }
    auto text = files::ReadRegularFile(path, kMaxInputBytes);
    if (!text) {
        return text.Error();
    }
    // The text is copied into bytes, so for a moment the content is held twice.
    return Bytes(text->begin(), text->end());
}

namespace {

Status WriteThrough(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return Failure(std::string("cannot write the file: ") + std::strerror(errno));
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may set errno itself.
    const int reason = errno;
    // fclose stands first so that the file is closed even after a failed write. It also hands over
    // what is still buffered, so its failure means lost bytes though fwrite reported success.
    if (std::fclose(file) != 0 || !wrote) {
        return Failure(std::string("cannot write the file: ") + std::strerror(wrote ? errno : reason));
    }
    return {};
}

} // namespace

Status WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path == kStandardOutput) {
        // Without the flush, an error on bytes still in the buffer would go unseen.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            return Failure(std::string("cannot write to standard output: ") + std::strerror(errno));
        }
        return {};
    }
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return Failure("cannot write the file: it is a folder");
    }
    // A link is followed: the file it names is replaced, and the link stays a link.
    fs::path resolved = path;
    // symlink_status looks at the link itself, where status would follow it. Forty links are
    // followed and one more is refused, which also ends a loop such as a -> b -> a.
    for (int links = 0; fs::is_symlink(fs::symlink_status(resolved, error)); ++links) {
        const fs::path target = fs::read_symlink(resolved, error);
        if (error || links == 40) {
            return Failure("cannot write the file: its symbolic link does not resolve");
        }
        // A relative target counts from the link's own folder, not the working directory: out/a
        // pointing to b/c gives out/b/c.
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    // A target that does not exist yet is no error; it takes the temporary file route like a
    // regular one.
    const fs::file_status status = fs::status(resolved, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a FIFO (/dev/null, /dev/stdout, a pipe a build reads) is written through, never
        // replaced by a regular file.
        return WriteThrough(resolved.string(), bytes);
    }
    // Placed beside the target so that the rename stays within one folder; a rename cannot cross
    // file systems.
    const std::string temporary = resolved.string() + ".partial";
    {
        // The system's reason with it: a folder that does not exist, no permission, a full disk.
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) {
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            // Brings out write errors such as a full disk before the stream is tested. The block's
            // end then closes the file ahead of the rename.
            file.flush();
        }
        if (!file) {
            // Taken before remove, which may change errno. It is still 0 if the stream failed
            // without a system error, and the message then gives no reason.
            const int reason = errno;
            fs::remove(temporary, error);
            return Failure(reason != 0 ? std::string("cannot write the file: ") + std::strerror(reason)
                                       : std::string("cannot write the file"));
        }
    }
    // Until this succeeds, an earlier output keeps its old content.
    fs::rename(temporary, resolved, error);
    if (error) {
        fs::remove(temporary, error);
        return Failure("cannot write the file: " + error.message());
    }
    return {};
}

void RemoveStaleOutput(const std::string& path) {
    std::error_code ignored;
    // The link itself is examined, so a link to a regular file does not count as one. A missing
    // path does not either, and nothing happens.
    if (!path.empty() && path != kStandardOutput && fs::is_regular_file(fs::symlink_status(path, ignored))) {
        fs::remove(path, ignored);
    }
}

std::string DepfileText(const std::string& output, const std::string& input,
                        const std::vector<std::string>& read, const std::vector<std::string>& alsoWritten) {
    const auto escaped = [](const std::string& path) {
        std::string text;
        for (char c : path) {
            text += c == ' ' || c == '#' ? std::string("\\") + c
                    : c == '$'           ? std::string("$$")
                                         : std::string(1, c);
        }
        return text;
    };
    std::string text;
    for (const std::string& also : alsoWritten) {
        text += escaped(also) + " ";
    }
    text += escaped(output) + ":";
    if (!input.empty()) {
        text += " " + escaped(input);
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Searches only the entries before i, so the first mention is kept and the order stays
        // that of reading.
        if (std::find(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(i), read[i]) ==
            read.begin() + static_cast<std::ptrdiff_t>(i)) {
            text += " " + escaped(read[i]); // once, however often it was opened
        }
    }
    return text + "\n";
}

} // namespace vorask::asset
