// SPDX-License-Identifier: GPL-3.0-or-later
// Export targets on POSIX systems: links, descriptors, devices, pipes, sockets, permissions.
#include "core/output/ExportText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The target as the user names it: what the export writes to and what it must leave alone.
TEST(ExportText, TargetsAreFollowedRefusedOrKept) {
    namespace fs = std::filesystem;
    const std::string header = chip::ExportHeaderLine() + "\r\n";
    struct Case {
        const char* what;
        // Makes the target in the folder and names it; the old file is "old.txt" holding "keep me".
        std::function<std::string(const testsupport::TempDir&)> make;
        bool written;           // the new text arrives (in old.txt where a link leads there)
        const char* error = ""; // part of the refusal's message
        int newEntries = 0;     // folder entries the write adds
    };
    const Case cases[] = {
        {"a read-only file is refused, whoever asks",
         [](const auto& d) {
             fs::permissions(d.File("old.txt"), fs::perms::owner_read | fs::perms::group_read);
             return d.File("old.txt");
         },
         false, "cannot create file: the file is read-only"},
        {"the catalogue being read, by its own name", [](const auto& d) { return d.File("CHIP.BIN"); }, false,
         "cannot replace the device catalogue being read"},
        {"the catalogue being read, through a hard link",
         [](const auto& d) {
             fs::create_hard_link(d.File("CHIP.BIN"), d.File("other.txt"));
             return d.File("other.txt");
         },
         false, "cannot replace the device catalogue being read"},
        {"the catalogue being read, through a symbolic link",
         [](const auto& d) {
             fs::create_symlink("CHIP.BIN", d.File("link.txt"));
             return d.File("link.txt");
         },
         false, "cannot replace the device catalogue being read"},
        {"a symbolic link is followed to the file it names",
         [](const auto& d) {
             fs::create_directory(d.Path() / "sub");
             fs::create_symlink("../old.txt", d.Path() / "sub" / "link1.txt");
             fs::create_symlink(d.Path() / "sub" / "link1.txt", d.File("link2.txt"));
             return d.File("link2.txt");
         },
         true},
        {"a link that names no file yet creates that file",
         [](const auto& d) {
             fs::remove(d.File("old.txt"));
             fs::create_symlink("old.txt", d.File("dangling.txt"));
             return d.File("dangling.txt");
         },
         true, "", 1},
        {"a loop of links is refused",
         [](const auto& d) {
             fs::create_symlink("b.txt", d.File("a.txt"));
             fs::create_symlink("a.txt", d.File("b.txt"));
             return d.File("a.txt");
         },
         false, "cannot create file"},
        {"a file name of 255 bytes",
         [](const auto& d) {
             fs::rename(d.File("old.txt"), d.File(std::string(251, 'n') + ".txt"));
             fs::create_symlink(std::string(251, 'n') + ".txt", d.File("old.txt"));
             return d.File(std::string(251, 'n') + ".txt");
         },
         true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::ofstream(dir.File("old.txt")) << "keep me";
        std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
        const std::string target = c.make(dir);
        const auto entriesBefore = std::distance(fs::directory_iterator(dir.Path()), {});
        const auto result =
            chip::WriteExportFile(target, 0, [](size_t) { return chip::DeviceRow(); },
                                  {{dir.File("CHIP.BIN"), "the device catalogue being read"}});
        EXPECT_EQ(result.Ok, c.written) << c.what << ": " << result.Error;
        EXPECT_EQ(testsupport::ReadFile(dir.File("CHIP.BIN")), "catalogue") << c.what;
        if (c.written) {
            EXPECT_EQ(testsupport::ReadFile(dir.File("old.txt")), header) << c.what;
            EXPECT_EQ(testsupport::ReadFile(target), header) << c.what;
        } else {
            EXPECT_NE(result.Error.find(target + ": " + c.error), std::string::npos)
                << c.what << ": " << result.Error;
            EXPECT_EQ(testsupport::ReadFile(dir.File("old.txt")), "keep me") << c.what;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), entriesBefore + c.newEntries)
            << c.what << ": links stay links, and no temporary file is left";
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const bool link = entry.path().filename().string().starts_with("link");
            EXPECT_TRUE(!link || fs::is_symlink(fs::symlink_status(entry.path()))) << c.what;
        }
    }
}

// What everything read from fd until its end holds; fd is closed.
std::string ReadToEnd(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
        text.append(block, size_t(n));
    ::close(fd);
    return text;
}

// Where a case of the stream targets' table sends its text, made when the case asks, and what arrived
// there once the write is over. The test's own descriptors stay open across the write and are closed
// after it; readers of a fifo or socket run on a thread, as the writer waits for them.
class Sinks {
public:
    static constexpr const char* EarlierLines = "earlier line 1\nearlier line 2\n";

    explicit Sinks(const testsupport::TempDir& dir) : dir_(dir) {}
    ~Sinks() { Arrived(); }
    const testsupport::TempDir& Dir() const { return dir_; }

    // The write end of a pipe whose read end is read after the write, or closed at once.
    int Pipe(bool readerGone = false) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        if (readerGone)
            ::close(ends[0]);
        else
            pipeRead_ = ends[0];
        return Keep(ends[1]);
    }
    // "log.txt" holding EarlierLines, opened with flags (O_APPEND, or not: then its position is at the end).
    int LogFile(int flags) {
        std::ofstream(File(dir_.File("log.txt")), std::ios::binary) << EarlierLines;
        const int fd = Open(file_, O_WRONLY | flags);
        ::lseek(fd, 0, SEEK_END);
        return fd;
    }
    int Open(const std::string& path, int flags) { return Keep(::open(path.c_str(), flags)); }
    // A descriptor number that is not open.
    int Closed() {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::close(fd);
        return fd;
    }
    // A file whose content is what arrived.
    std::string File(const std::string& path) { return file_ = path; }
    // Names fd as /dev/stdout: fd stands in for standard output during the write.
    std::string AsStdout(int fd) {
        stdout_ = fd;
        return "/dev/stdout";
    }
    // A fifo that a thread reads.
    std::string Fifo() {
        const std::string path = dir_.File("fifo");
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        reader_ = std::thread([this, path] {
            received_ = ReadToEnd(::open(path.c_str(), O_RDONLY));
            done_ = true;
        });
        // A reader still waiting to open the fifo (the write failed) opens with a writer that leaves.
        unblock_ = [this, path] {
            while (!done_) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    break;
                }
                std::this_thread::yield();
            }
        };
        return path;
    }
    // A UNIX socket file whose first connection a thread reads.
    std::string Socket() {
        const std::string path = dir_.File("socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const int listener = listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 2), 0);
        reader_ =
            std::thread([this, listener] { received_ = ReadToEnd(::accept(listener, nullptr, nullptr)); });
        // A connection that ends at once, for a reader still waiting for the first (the write failed).
        unblock_ = [address] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(fd);
        };
        return path;
    }

    chip::WriteResult Write(const std::string& target,
                            const std::vector<chip::ProtectedFile>& protectedFiles) {
        auto write = [&] {
            return chip::WriteExportFile(
                target, 0, [](size_t) { return chip::DeviceRow(); }, protectedFiles);
        };
        if (stdout_ < 0) return write();
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(stdout_, STDOUT_FILENO);
        const chip::WriteResult result = write();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return result;
    }

    // What arrived: the pipe's or reader's text, or the file's content. The test's descriptors must still
    // be open: the writer closes only its duplicates.
    std::string Arrived() {
        for (int fd : kept_) {
            EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed";
            ::close(fd);
        }
        kept_.clear();
        if (pipeRead_ >= 0) received_ = ReadToEnd(std::exchange(pipeRead_, -1));
        if (reader_.joinable()) {
            unblock_();
            reader_.join();
        }
        if (listener_ >= 0) ::close(std::exchange(listener_, -1));
        return file_.empty() ? received_ : testsupport::ReadFile(file_);
    }

private:
    int Keep(int fd) {
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) kept_.push_back(fd);
        return fd;
    }
    const testsupport::TempDir& dir_;
    std::vector<int> kept_;
    int pipeRead_ = -1;
    int listener_ = -1;
    int stdout_ = -1;
    std::string file_;
    std::thread reader_;
    std::function<void()> unblock_;
    std::string received_;
    std::atomic<bool> done_ = false;
};

// While it lives, a write to a pipe without a reader fails with EPIPE instead of ending the tests.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old_);
    }
    ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }

private:
    struct sigaction old_ {};
};

// Targets that are not files to replace, named directly or through a descriptor of ours, beside the files
// that are: each named as given and through a symbolic link to that name.
TEST(ExportText, StreamsAndDescriptorsAreWrittenWhereTheyStand) {
    const IgnoredSigpipe ignored;
    const std::string header = chip::ExportHeaderLine() + "\r\n";
    const std::string earlier = Sinks::EarlierLines;
    auto fd = [](const char* folder, int n) { return folder + std::to_string(n); };
    struct Case {
        const char* what;
        std::function<std::string(Sinks&)> make; // makes the target and names it
        const char* error;                       // "" when written, else the message after the name
        std::string arrives;                     // at the sink, once the write is over
    };
    const Case cases[] = {
        {"a pipe by /proc/self/fd/N", [&](Sinks& s) { return fd("/proc/self/fd/", s.Pipe()); }, "", header},
        {"a pipe by /dev/fd/N", [&](Sinks& s) { return fd("/dev/fd/", s.Pipe()); }, "", header},
        {"a pipe by /proc/thread-self/fd/N", [&](Sinks& s) { return fd("/proc/thread-self/fd/", s.Pipe()); },
         "", header},
        {"a pipe by our process id",
         [&](Sinks& s) { return fd(("/proc/" + std::to_string(::getpid()) + "/fd/").c_str(), s.Pipe()); }, "",
         header},
        {"a pipe behind /dev/stdout", [](Sinks& s) { return s.AsStdout(s.Pipe()); }, "", header},
        {"a file opened for appending behind /dev/stdout keeps its lines",
         [](Sinks& s) { return s.AsStdout(s.LogFile(O_APPEND)); }, "", earlier + header},
        {"a file opened for appending by /dev/fd/N",
         [&](Sinks& s) { return fd("/dev/fd/", s.LogFile(O_APPEND)); }, "", earlier + header},
        {"a file opened for writing takes the text at the descriptor's position",
         [&](Sinks& s) { return fd("/proc/self/fd/", s.LogFile(0)); }, "", earlier + header},
        {"/dev/null", [](Sinks&) { return "/dev/null"; }, "", ""},
        {"a fifo", [](Sinks& s) { return s.Fifo(); }, "", header},
        {"a UNIX socket file", [](Sinks& s) { return s.Socket(); }, "", header},
        {"a regular file is replaced", [](Sinks& s) { return s.File(s.Dir().File("old.txt")); }, "", header},
        {"a read-only file is refused",
         [](Sinks& s) {
             std::filesystem::permissions(s.Dir().File("old.txt"), std::filesystem::perms::owner_read);
             return s.File(s.Dir().File("old.txt"));
         },
         "cannot create file: the file is read-only", "keep me"},
        {"the catalogue", [](Sinks& s) { return s.Dir().File("CHIP.BIN"); },
         "cannot replace the device catalogue being read", ""},
        {"the catalogue behind a descriptor",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.Dir().File("CHIP.BIN"), O_WRONLY | O_APPEND)); },
         "cannot replace the device catalogue being read", ""},
        {"a folder behind a descriptor",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.Dir().Path(), O_RDONLY | O_DIRECTORY)); },
         "is a folder", ""},
        {"a descriptor open only for reading",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.File(s.Dir().File("old.txt")), O_RDONLY)); },
         "cannot write file: open for reading only", "keep me"},
        {"a descriptor that is not open", [&](Sinks& s) { return fd("/proc/self/fd/", s.Closed()); },
         "cannot create file: Bad file descriptor", ""},
        {"a pipe whose reader has gone", [&](Sinks& s) { return fd("/dev/fd/", s.Pipe(true)); },
         "cannot write file: Broken pipe", ""},
    };
    for (const Case& c : cases) {
        for (const bool viaLink : {false, true}) {
            testsupport::TempDir dir;
            std::ofstream(dir.File("old.txt")) << "keep me";
            std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
            const std::string what = c.what + std::string(viaLink ? ", through a link" : "");
            Sinks sinks(dir);
            std::string target = c.make(sinks);
            if (viaLink) {
                std::filesystem::create_symlink(target, dir.File("link"));
                target = dir.File("link");
            }
            const auto entriesBefore = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
            const auto result =
                sinks.Write(target, {{dir.File("CHIP.BIN"), "the device catalogue being read"}});
            if (*c.error == '\0')
                EXPECT_TRUE(result.Ok) << what << ": " << result.Error;
            else
                EXPECT_EQ(result.Error, target + ": " + c.error) << what;
            EXPECT_EQ(sinks.Arrived(), c.arrives) << what;
            EXPECT_EQ(testsupport::ReadFile(dir.File("CHIP.BIN")), "catalogue") << what;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), entriesBefore)
                << what << ": no temporary file is left";
            EXPECT_TRUE(!viaLink || std::filesystem::is_symlink(std::filesystem::symlink_status(target)))
                << what;
        }
    }
}

TEST(ExportText, ReplacedFileKeepsItsPermissionsAndDevicesAreWrittenDirectly) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const std::string path = dir.File("List.txt");
    std::ofstream(path) << "old";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    ASSERT_TRUE(chip::WriteExportFile(path, 0, [](size_t) { return chip::DeviceRow(); }).Ok);
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(testsupport::ReadFile(path), chip::ExportHeaderLine() + "\r\n");
    // /dev/null has no text to keep and must stay the device it is.
    const auto result = chip::WriteExportFile("/dev/null", 0, [](size_t) { return chip::DeviceRow(); });
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ExportText, AFileTheUserMayNotWriteIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every file that has a write permission";
    testsupport::TempDir dir;
    const std::string path = dir.File("List.txt");
    std::ofstream(path) << "keep me";
    // Writable by the group and others, but not by its owner, who is this user.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write);
    const auto result = chip::WriteExportFile(path, 0, [](size_t) { return chip::DeviceRow(); });
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, path + ": cannot create file: Permission denied");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(testsupport::ReadFile(path), "keep me");
}

} // namespace
