// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace chip {

namespace {

std::string ErrnoText(int err) {
    return err ? std::strerror(err) : "write failed";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "<path>: cannot <what>: <reason>"
WriteResult Failed(const std::string& path, const char* what, const std::string& reason) {
    return {false, path + ": cannot " + what + ": " + reason};
}

// The descriptor an entry of a descriptor folder stands for: decimal digits without a leading zero, as
// the system names them; -1 for any other name.
int DescriptorNumber(std::string_view name) {
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name.front() == '0')) return -1;
    long long number = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number <= INT_MAX ? int(number) : -1;
}

// Whether folder is, under whatever name (/dev/fd, /proc/self/fd, /proc/thread-self/fd), the folder of
// this process's open descriptors or that of one of its threads. /proc/self rather than our process id
// names us also where /proc counts processes in another namespace; a task folder under it holds only our
// own threads.
bool IsOwnDescriptorFolder(const std::string& folder) {
    char real[PATH_MAX], self[PATH_MAX];
    if (!::realpath(folder.c_str(), real) || !::realpath("/proc/self", self)) return false;
    std::string_view rest(real);
    if (!rest.starts_with(self)) return false;
    rest.remove_prefix(std::strlen(self));
    if (rest == "/fd") return true;
    if (!rest.starts_with("/task/") || !rest.ends_with("/fd")) return false;
    rest = rest.substr(6, rest.size() - 9);
    return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
}

// What writing to a name changes: a path (the name itself or the end of its chain of symbolic links,
// which need not exist yet), or one of our open descriptors when the chain reaches it.
struct Target {
    std::string Path;
    int Descriptor = -1;
};

// False with errno set when the chain cannot be followed.
bool FollowLinks(std::string path, Target& target) {
    for (int hops = 0; hops < 40; ++hops) {
        // A descriptor's entry is a link only in name: its text is "pipe:[N]" or the name its file was
        // opened by (which may since have gone or changed), and opening it anew would lose the
        // descriptor's position and append mode. It is written through the descriptor itself.
        const size_t slash = path.rfind('/');
        const int descriptor = DescriptorNumber(slash == std::string::npos ? path : path.substr(slash + 1));
        if (descriptor >= 0 && IsOwnDescriptorFolder(FolderOf(path))) {
            target = {path, descriptor};
            return true;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = {path};
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return false;
        link.resize(size_t(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// The protected file that st is, by device and inode; nullptr when none.
const ProtectedFile* ProtectedMatch(const struct stat& st, const std::vector<ProtectedFile>& protectedFiles) {
    for (const ProtectedFile& p : protectedFiles) {
        struct stat ps {};
        if (::stat(p.Path.c_str(), &ps) == 0 && ps.st_dev == st.st_dev && ps.st_ino == st.st_ino) return &p;
    }
    return nullptr;
}

// A stream socket connected to the UNIX socket file at path; -1 with errno set when there is none.
int ConnectSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A fixed-length random name in folder, created exclusively; -1 with errno set when none can be made.
int CreateTemporary(const std::string& folder, std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::mt19937 rng(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string file = ".";
        for (int i = 0; i < 10; ++i)
            file += letters[rng() % (sizeof letters - 1)];
        name = folder + "/" + file + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes through body into an open file; the first failure's errno (0 when body gave none).
bool WriteAll(std::FILE* f, const std::function<bool(std::FILE*)>& body, int& err) {
    errno = 0;
    bool ok = body(f);
    err = errno;
    if (ok && std::fflush(f) != 0) {
        ok = false;
        err = errno;
    }
    return ok;
}

// Closes f; false when the write so far failed (ok false) or the close does, err then holding why.
bool Close(std::FILE* f, bool ok, int& err) {
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // some file systems cannot flush a folder; the rename has happened either way
    ::close(fd);
}

// Writes through body to what the open descriptor fd holds, where it stands: a device, pipe or socket as
// the text comes, a file at the descriptor's position (its end when opened for appending), so nothing is
// truncated or replaced. Takes fd over and closes it.
WriteResult WriteStream(int fd, const std::string& path, const std::function<bool(std::FILE*)>& body,
                        const std::vector<ProtectedFile>& protectedFiles) {
    struct stat st {};
    WriteResult refused{true, {}};
    if (::fstat(fd, &st) != 0) {
        refused = Failed(path, "create file", ErrnoText(errno));
    } else if (S_ISDIR(st.st_mode)) {
        refused = {false, path + ": is a folder"};
    } else if (const ProtectedFile* p = S_ISREG(st.st_mode) ? ProtectedMatch(st, protectedFiles) : nullptr) {
        refused = {false, path + ": cannot replace " + p->What};
    } else if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        refused = Failed(path, "write file", "open for reading only");
    }
    std::FILE* f = refused.Ok ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (refused.Ok) refused = Failed(path, "create file", ErrnoText(errno));
        ::close(fd);
        return refused;
    }
    int err = 0;
    const bool ok = Close(f, WriteAll(f, body, err), err);
    return ok ? WriteResult{} : Failed(path, "write file", ErrnoText(err));
}

} // namespace

void StartWriteback(std::FILE* f) {
#if defined(__linux__)
    if (std::fflush(f) != 0) return; // the error stays with f for its writer to see
    ::sync_file_range(::fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)f;
#endif
}

WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body,
                                const std::vector<ProtectedFile>& protectedFiles) {
    auto failed = [&path](const char* what, const std::string& reason) { return Failed(path, what, reason); };
    Target named;
    if (!FollowLinks(path, named)) return failed("create file", ErrnoText(errno));
    if (named.Descriptor >= 0) {
        // A duplicate shares the descriptor's position and append mode, and closing it leaves ours open.
        const int fd = ::fcntl(named.Descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return failed("create file", ErrnoText(errno));
        return WriteStream(fd, path, body, protectedFiles);
    }
    const std::string& target = named.Path;

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return {false, path + ": is a folder"};
    if (exists && !S_ISREG(old.st_mode)) {
        // A device, fifo or socket has no content to keep: it takes the text as it comes.
        const int fd = S_ISSOCK(old.st_mode) ? ConnectSocket(target)
                                             : ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failed("create file", ErrnoText(errno));
        return WriteStream(fd, path, body, protectedFiles);
    }
    if (exists) {
        if (const ProtectedFile* p = ProtectedMatch(old, protectedFiles))
            return {false, path + ": cannot replace " + p->What};
        // Renaming needs only the folder's permission; the file's own say whether it may change. A file
        // without any write permission is read-only for everybody, root too.
        if ((old.st_mode & 0222) == 0) return failed("create file", "the file is read-only");
        const int probe = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return failed("create file", ErrnoText(errno));
        ::close(probe);
    }

    const std::string folder = FolderOf(target);
    std::string temp;
    const int fd = CreateTemporary(folder, temp);
    if (fd < 0) return failed("create file", ErrnoText(errno));
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failed("create file", ErrnoText(err));
    }
    int err = 0;
    bool ok = WriteAll(f, body, err);
    if (ok && exists) {
        // The replacement keeps the old file's owner where allowed, and its permissions.
        // (Another user's file that we may not give back becomes ours: no reason to fail.)
        const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        const int moded = ::fchmod(fd, old.st_mode & 07777);
        (void)owned;
        (void)moded;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (!Close(f, ok, err)) {
        ::unlink(temp.c_str());
        return failed("write file", ErrnoText(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return failed("replace file", ErrnoText(err));
    }
    SyncFolder(folder);
    return {};
}

} // namespace chip
