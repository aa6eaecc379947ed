// SPDX-License-Identifier: GPL-3.0-or-later
// Phrase compression of topic text: a table of phrases, and codes in the text that stand for them.
// Old style (|Phrases, 3.x) and Hall style (|PhrIndex + |PhrImage, 4.0).
#pragma once

#include "core/base/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chip::winhelp {

class PhraseTable {
public:
    // Reads |Phrases; packed says whether the phrase text is LZ77-packed (3.1 and later). Throws
    // WinHelpError when the table is damaged.
    void LoadOld(ByteSpan phrases, bool packed);
    // Reads |PhrIndex and |PhrImage. Throws WinHelpError when they are damaged.
    void LoadHall(ByteSpan index, ByteSpan image);

    bool Empty() const { return starts_.size() < 2; }
    size_t Count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::string_view Phrase(size_t i) const;

    // Appends the expanded form of in to out, stopping after maxOut bytes. Codes for phrases the table
    // does not hold expand to nothing.
    void Expand(ByteSpan in, std::string& out, size_t maxOut) const;

private:
    void ExpandOld(ByteSpan in, std::string& out, size_t limit) const;
    void ExpandHall(ByteSpan in, std::string& out, size_t limit) const;

    bool hall_ = false;
    std::string text_;
    std::vector<uint32_t> starts_; // phrase i is text_[starts_[i], starts_[i + 1]), clipped to text_
};

} // namespace chip::winhelp
