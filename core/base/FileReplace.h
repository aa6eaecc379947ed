// Writing a file so that a failure leaves any old file as it was: the new text goes to a temporary file
// beside the target and takes the target's place only once it is complete and on disk.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace chip {

struct WriteResult {
    bool Ok = true;
    std::string Error; // why it failed, naming the file
};

// A file that a write must never replace, e.g. the catalogue the written list was read from.
struct ProtectedFile {
    std::string Path;
    std::string What; // "the device catalogue being read"
};

// Writes through body (which returns false to report a write failure) and puts the result in place of
// path:
// - a symbolic link is followed: the file it names is replaced and the link stays;
// - an existing file that the user may not write (or that is marked read-only) is refused, as is a
//   folder or any of the protected files (the same file by device and inode, whatever the path);
// - a device or pipe (/dev/stdout, a fifo) is written directly, as there is nothing to replace;
// - a replaced file keeps its permissions and, where allowed, its owner;
// - data and folder are flushed to disk before and after the rename.
WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body,
                                const std::vector<ProtectedFile>& protectedFiles = {});

// Asks the system to start writing to disk what has been written to f so far, without waiting for it:
// a long write that calls it every few megabytes leaves little for the flush at its end. Nothing happens
// for a pipe or terminal, or where the system has no such request.
void StartWriteback(std::FILE* f);

} // namespace chip
