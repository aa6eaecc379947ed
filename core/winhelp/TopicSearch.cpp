// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/TopicSearch.h"

#include <algorithm>
#include <array>

namespace chip::winhelp {

namespace {

const std::array<char, 256> LowerOf = [] {
    std::array<char, 256> lower{};
    for (int c = 0; c < 256; ++c)
        lower[size_t(c)] = char(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        lower[size_t(c)] = char(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) lower[size_t(c)] = char(c + 32);
    lower[0x8A] = char(0x9A); // Š
    lower[0x8C] = char(0x9C); // Œ
    lower[0x8E] = char(0x9E); // Ž
    lower[0x9F] = char(0xFF); // Ÿ
    return lower;
}();

} // namespace

std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerOf[static_cast<unsigned char>(c)];
    return out;
}

TopicSearch::TopicSearch(const WinHelpFile& file)
    : file_(file), texts_(file.Topics().size()), read_(file.Topics().size(), false) {}

void TopicSearch::Start(std::string_view text) {
    words_.clear();
    const std::string folded = FoldCase(text);
    for (size_t at = 0; at < folded.size();) {
        const size_t end = std::min(folded.find(' ', at), folded.size());
        if (end > at) words_.push_back(folded.substr(at, end - at));
        at = end + 1;
    }
    // A word inside another one is found wherever that one is: the longest first, the rest only after it.
    std::sort(words_.begin(), words_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    next_ = words_.empty() ? texts_.size() : 0;
}

bool TopicSearch::Continue(size_t count, std::vector<int>& found) {
    for (const size_t end = std::min(texts_.size(), next_ + count); next_ < end; ++next_) {
        if (!read_[next_]) {
            // A damaged topic gives what could be read of it; the search goes on.
            const TopicText text = file_.Text(next_);
            texts_[next_] =
                FoldCase(file_.Topics()[next_].Title + "\n" + text.Title + "\n" + text.PlainText());
            read_[next_] = true;
        }
        const std::string& t = texts_[next_];
        if (std::all_of(words_.begin(), words_.end(),
                        [&](const std::string& w) { return t.find(w) != std::string::npos; }))
            found.push_back(int(next_));
    }
    return !Done();
}

} // namespace chip::winhelp
