// SPDX-License-Identifier: GPL-3.0-or-later
// Phrase compression as the help compilers write it: a phrase table chosen from the texts of a file, the
// texts encoded with it, and the internal files that hold the table (|Phrases, or |PhrIndex and
// |PhrImage). Used by WinHelpWriter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

enum class PhraseStyle : uint8_t {
    None,
    Old,  // |Phrases: codes of two bytes, the first 1..15
    Hall, // |PhrIndex and |PhrImage (4.0): phrase codes of one or two bytes, runs of literals and spaces
};

class PhraseWriter {
public:
    // Chooses the phrases among the words that repeat in texts.
    PhraseWriter(PhraseStyle style, const std::vector<std::string_view>& texts);

    size_t Count() const { return phrases_.size(); }
    // text as phrase codes; text itself when the codes are not shorter or cannot say it (an old table's
    // codes take the bytes 1..15).
    std::vector<uint8_t> Encode(std::string_view text) const;
    // The internal files of the table for a file of this minor version; none without phrases.
    std::map<std::string, std::vector<uint8_t>> Files(uint16_t minor) const;

private:
    void EncodeOld(std::string_view text, std::vector<uint8_t>& out) const;
    void EncodeHall(std::string_view text, std::vector<uint8_t>& out) const;
    // The longest phrase that text starts with; -1 when none.
    int Longest(std::string_view text) const;

    PhraseStyle style_;
    std::vector<std::string> phrases_;
    std::map<char, std::vector<int>> byFirst_; // phrase indexes by first byte, longest first
};

} // namespace chip::winhelp
