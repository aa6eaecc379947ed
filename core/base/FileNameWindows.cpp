// SPDX-License-Identifier: GPL-3.0-or-later
// File names on Windows: UTF-8 in the core, UTF-16 at every call into the system.
#include "core/base/FileName.h"
#include "core/base/WideNameWindows.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

namespace chip {

// Converts in two passes: the first call only measures the UTF-16 length, and the second fills a
// string of that size. A result of zero or less gives an empty string.
std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

// This is the same two-pass scheme in the other direction, measuring UTF-8 bytes first.
std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::filesystem::path PathFromName(const std::string& name) {
    return std::filesystem::path(Wide(name));
}

std::string NameFromPath(const std::filesystem::path& path) {
    return Utf8(path.native());
}

// The mode is widened too, because _wfopen takes both of its arguments as wide strings.
std::FILE* OpenFile(const std::string& name, const char* mode) {
    return ::_wfopen(Wide(name).c_str(), Wide(mode).c_str());
}

// The 64-bit stat variant keeps sizes above 4 GiB. Folder and Regular are read from the file-type
// bits of st_mode.
FileStatus StatusOf(const std::string& name) {
    FileStatus status;
    struct _stat64 st {};
    if (::_wstat64(Wide(name).c_str(), &st) != 0) {
        status.Error = errno;
        return status;
    }
    status.Folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
    status.Regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    status.Size = uint64_t(st.st_size);
    return status;
}

// Reads the wide command line, which keeps names that the narrow argv could have lost. argc and
// argv serve only as a fallback when parsing fails. The count comes from the parsed line, not from
// argc.
std::vector<std::string> ArgumentTexts(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

// Flushing first writes out anything already buffered before the streams switch to binary mode.
void BinaryStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

} // namespace chip
