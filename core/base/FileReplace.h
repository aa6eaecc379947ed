// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file so that a failure leaves any old file as it was: the new text goes to a temporary file
// beside the target and takes the target's place only once it is complete and on disk. What is not a
// file to replace (a device, pipe or socket, an open descriptor) is written where it stands.
// FileReplacePosix.cpp and FileReplaceWindows.cpp hold the two systems' ways; on Windows names are UTF-8
// turned into wide names at every call, long names work, links and junctions are followed to the file
// they name, the protected files are told by volume serial number and file index, and the new file takes
// the old one's place with ReplaceFileW (or MoveFileExW, writing through) after FlushFileBuffers.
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

// Writes through body (which returns false to report a write failure) to what path names:
// - a regular file, existing or not, is replaced: the text goes to a temporary file beside it that takes
//   its place once complete, data and folder flushed to disk before and after the rename, so a failure
//   leaves the old file as it was; the replacement keeps the old file's permissions and, where allowed,
//   its owner;
// - a symbolic link is followed: what it names is written as if named itself, and the link stays;
// - an existing file that the user may not write (or that is marked read-only) is refused, as is a
//   folder, a loop of links or any of the protected files (the same file by device and inode, whatever
//   the path);
// - one of this process's open descriptors, named through the folder of its descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, the same by our process's or a
//   thread's id, or a link to one of these), is written through a duplicate of it, never opened anew: a
//   device, pipe or socket behind it takes the text as it comes, and a file the shell opened
//   (`>> log.txt`, `> list.txt`) takes it at the descriptor's position, its end when opened for
//   appending: nothing is truncated or replaced, and the descriptor stays open. A folder or protected
//   file behind it is refused, and a descriptor that is not open, or open only for reading, is an error;
// - a device or fifo named by its path is opened for writing and written directly, a UNIX socket file
//   is connected to as a stream socket and written;
// - a write that fails, to a full disk or a pipe whose reader has gone (EPIPE where SIGPIPE is ignored;
//   otherwise SIGPIPE ends the process, as a write to standard output would), is a failure.
WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body,
                                const std::vector<ProtectedFile>& protectedFiles = {});

// Asks the system to start writing to disk what has been written to f so far, without waiting for it:
// a long write that calls it every few megabytes leaves little for the flush at its end. Nothing happens
// for a pipe or terminal, or where the system has no such request.
void StartWriteback(std::FILE* f);

} // namespace chip
