// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the core holds them, in std::string: the file system's own bytes on POSIX systems, UTF-8 on
// Windows, where every call into the system takes the name turned into UTF-16, so that a name is never lost
// to the ANSI code page. FileNamePosix.cpp and FileNameWindows.cpp hold the two systems' ways.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace chip {

// The name as a path of the standard library, and back.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

// std::fopen for a name of ours.
std::FILE* OpenFile(const std::string& name, const char* mode);

// What a name stands for, links followed. Error is the errno value when it cannot be told (ENOENT for a
// missing file), 0 otherwise.
struct FileStatus {
    int Error = 0;
    bool Folder = false;
    bool Regular = false;
    uint64_t Size = 0;
};
FileStatus StatusOf(const std::string& name);

// The program's arguments, argv[0] first, as names of ours: on Windows read from the wide command line.
std::vector<std::string> ArgumentTexts(int argc, char** argv);

// The same, kept with an array of pointers for parsers that take argc and argv.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv) : texts_(ArgumentTexts(argc, argv)) {
        for (std::string& text : texts_)
            values_.push_back(text.data());
        values_.push_back(nullptr);
    }
    int Count() const { return int(texts_.size()); }
    char** Values() { return values_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> values_;
};

// Standard output and error take the bytes they are given: on Windows no LF becomes CR LF, so that a
// program's output is the same bytes on both systems.
void BinaryStandardStreams();

} // namespace chip
