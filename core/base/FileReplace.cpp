#include "core/base/FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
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

// The file that writing to path would change: path itself, or the end of its chain of symbolic links
// (which need not exist yet). False with errno set when the chain cannot be followed.
bool FollowLinks(std::string path, std::string& target) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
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
    // "<path>: cannot <what>: <reason>"
    auto failed = [&path](const char* what, const std::string& reason) {
        return WriteResult{false, path + ": cannot " + what + ": " + reason};
    };
    std::string target;
    if (!FollowLinks(path, target)) return failed("create file", ErrnoText(errno));

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return {false, path + ": is a folder"};
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe has no content to keep: it takes the text as it comes.
        std::FILE* f = std::fopen(target.c_str(), "wb");
        if (!f) return failed("create file", ErrnoText(errno));
        int err = 0;
        const bool ok = Close(f, WriteAll(f, body, err), err);
        return ok ? WriteResult{} : failed("write file", ErrnoText(err));
    }
    if (exists) {
        for (const ProtectedFile& p : protectedFiles) {
            struct stat st {};
            if (::stat(p.Path.c_str(), &st) == 0 && st.st_dev == old.st_dev && st.st_ino == old.st_ino)
                return {false, path + ": cannot replace " + p.What};
        }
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
