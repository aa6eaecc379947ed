// SPDX-License-Identifier: GPL-3.0-or-later
// WriteFileAtomically and StartWriteback on Windows. Names are UTF-8 here and wide at the system: every
// call is a wide one, so no name is lost to the ANSI code page; absolute names take the "\\?\" prefix, so
// that names longer than MAX_PATH work.
#include "core/base/FileReplace.h"
#include "core/base/WideNameWindows.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include <random>
#include <string_view>
#include <utility>

namespace chip {

namespace {

// The text for an error code: the C library's for the errors it knows, as the POSIX build says them (so
// that a message reads the same on both systems), else the system's, without its line end.
std::string ErrorText(DWORD code) {
    if (code == 0) return "write failed";
    static const struct {
        DWORD Code;
        int Errno;
    } known[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_DRIVE, ENOENT},    {ERROR_BAD_NETPATH, ENOENT},
        {ERROR_BAD_PATHNAME, ENOENT},     {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},     {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_DIRECTORY, ENOTDIR},       {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_BROKEN_PIPE, EPIPE},       {ERROR_NO_DATA, EPIPE},
        {ERROR_INVALID_NAME, EINVAL},
    };
    for (const auto& k : known)
        if (k.Code == code) return std::strerror(k.Errno);
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return Utf8(message);
}

WriteResult Failed(const std::string& path, const char* what, const std::string& reason) {
    return {false, path + ": cannot " + what + ": " + reason};
}

// The full name of path in the form that lifts MAX_PATH: "\\?\C:\..." or "\\?\UNC\server\share\...".
std::wstring LongName(const std::string& path) {
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return wide;
    std::wstring full(n, L'\0');
    const DWORD m = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(m);
    if (full.rfind(L"\\\\.\\", 0) == 0) return full; // a device (\\.\NUL, \\.\pipe\...)
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FolderOf(const std::wstring& name) {
    const size_t slash = name.find_last_of(L'\\');
    return slash == std::wstring::npos ? L"." : name.substr(0, slash);
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (Valid()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE Get() const { return h_; }
    HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

private:
    HANDLE h_;
};

// The file a name stands for, its links and junctions followed: the final name of what exists, else the
// name itself (a file still to be made).
std::wstring FinalName(const std::wstring& name) {
    Handle h(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return name;
    const DWORD n = ::GetFinalPathNameByHandleW(h.Get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (n == 0) return name;
    std::wstring final(n, L'\0');
    const DWORD m = ::GetFinalPathNameByHandleW(h.Get(), final.data(), n, FILE_NAME_NORMALIZED);
    final.resize(m);
    return final.empty() ? name : final;
}

// The same file by volume serial number and file index, whatever the names.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const std::string& path) {
    Handle h(::CreateFileW(LongName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION b{};
    return h.Valid() && ::GetFileInformationByHandle(h.Get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// A stdio stream over a handle, which it takes over; null (the handle closed) when none can be made.
std::FILE* StreamOf(HANDLE h, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "wb");
    if (!f) ::_close(fd);
    return f;
}

// Writes through body and closes f; false with the first failure's code in err.
bool WriteAndClose(std::FILE* f, const std::function<bool(std::FILE*)>& body, HANDLE flushed, DWORD& err) {
    bool ok = body(f) && std::fflush(f) == 0;
    if (!ok) err = ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
    if (ok && flushed && !::FlushFileBuffers(flushed)) {
        ok = false;
        err = ::GetLastError();
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = ERROR_WRITE_FAULT;
    }
    return ok;
}

} // namespace

void StartWriteback(std::FILE* f) {
    // Windows has no request to start the writing without waiting for it; its cache writes behind anyway.
    std::fflush(f);
}

WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body,
                                const std::vector<ProtectedFile>& protectedFiles) {
    auto failed = [&path](const char* what, DWORD code) { return Failed(path, what, ErrorText(code)); };
    const std::wstring target = FinalName(LongName(path));

    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {false, path + ": is a folder"};
    if (exists) {
        Handle probe(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
        if (probe.Valid() && ::GetFileType(probe.Get()) != FILE_TYPE_DISK) {
            // A device or pipe (NUL, CON, \\.\pipe\...) has no content to keep: it takes the text as it
            // comes.
            HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return failed("create file", ::GetLastError());
            std::FILE* f = StreamOf(h, _O_WRONLY);
            if (!f) return failed("create file", ERROR_INVALID_HANDLE);
            DWORD err = 0;
            return WriteAndClose(f, body, nullptr, err) ? WriteResult{} : failed("write file", err);
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (probe.Valid() && ::GetFileInformationByHandle(probe.Get(), &info))
            for (const ProtectedFile& p : protectedFiles)
                if (SameFile(info, p.Path)) return {false, path + ": cannot replace " + p.What};
        if (attributes & FILE_ATTRIBUTE_READONLY) return Failed(path, "create file", "the file is read-only");
        // Replacing needs the right to write the file itself, as the user sees it.
        Handle writable(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        if (!writable.Valid()) return failed("create file", ::GetLastError());
    }

    // A fixed-length random name beside the target, made exclusively.
    const std::wstring folder = FolderOf(target);
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::mt19937 rng(rd());
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L"\\.";
        for (int i = 0; i < 10; ++i)
            temp += letters[rng() % (sizeof letters / sizeof letters[0] - 1)];
        temp += L".tmp";
        h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) return failed("create file", ::GetLastError());
    const HANDLE flushed = h;
    std::FILE* f = StreamOf(h, _O_WRONLY);
    if (!f) {
        ::DeleteFileW(temp.c_str());
        return failed("create file", ERROR_INVALID_HANDLE);
    }
    DWORD err = 0;
    if (!WriteAndClose(f, body, flushed, err)) {
        ::DeleteFileW(temp.c_str());
        return failed("write file", err);
    }
    // ReplaceFileW keeps the old file's attributes, security and streams; a new name is moved in place,
    // written through before the call returns.
    const bool replaced = exists ? ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                 : ::MoveFileExW(temp.c_str(), target.c_str(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) {
        err = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return failed("replace file", err);
    }
    return {};
}

} // namespace chip
