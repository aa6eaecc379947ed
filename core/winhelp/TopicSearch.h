// SPDX-License-Identifier: GPL-3.0-or-later
// The help window's Find: the topics whose title and text hold every word of a search, in any order, letters
// in either case. Topic texts are read from the file as a search goes and kept, so that the next search
// reads none again; a search runs in steps, so that a window can show what it found so far.
#pragma once

#include "core/winhelp/WinHelpFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

// Windows-1252 text with its upper-case letters (A to Z, À to Þ but ×, Š, Œ, Ž, Ÿ) made lower-case.
std::string FoldCase(std::string_view text);

class TopicSearch {
public:
    // The file must outlive the search.
    explicit TopicSearch(const WinHelpFile& file);

    // Starts a search for the words of text (split at blanks, Windows-1252); a text without words finds
    // nothing.
    void Start(std::string_view text);
    // Searches on through at most count topics, in the file's order, appending the index of each topic
    // that holds every word to found; false once every topic has been searched.
    bool Continue(size_t count, std::vector<int>& found);
    bool Done() const { return next_ >= texts_.size(); }
    // Topics searched so far, of TopicCount().
    size_t Searched() const { return next_; }
    size_t TopicCount() const { return texts_.size(); }

private:
    const WinHelpFile& file_;
    std::vector<std::string> texts_; // each topic's title and plain text, case folded; read when needed
    std::vector<bool> read_;
    std::vector<std::string> words_;
    size_t next_ = 0;
};

} // namespace chip::winhelp
