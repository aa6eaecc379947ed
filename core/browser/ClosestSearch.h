// SPDX-License-Identifier: GPL-3.0-or-later
// The closest search for a text that finds no part: a chip's full marking ("AT28C256-15PU") holds an
// ordering suffix that no part number of the catalogue holds ("AT28C256"). Each part word that no
// candidate's part key holds is cut from its end to its longest leading piece of at least MinPieceLength
// characters that some candidate's part key holds, and the text with those pieces is searched instead.
// The window offers that search; chipbin list --closest lists it.
#pragma once

#include "core/browser/NameSearch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

// The shortest leading piece a word is cut to: shorter pieces occur in too many part numbers to help.
constexpr size_t MinPieceLength = 3;

struct WordPiece {
    std::string Word;  // as typed
    std::string Piece; // its leading piece, in the letters as typed
};

struct ClosestSearch {
    // The typed words in typed order, joined by one blank, each cut word replaced by its piece.
    std::string Text;
    // Each cut word once (the same bytes typed twice are one entry), in typed order.
    std::vector<WordPiece> Replaced;
    // What Text finds among the same candidates in the same mode, exactly as RunNameSearch finds it
    // (a piece may even be a manufacturer word by the search's rules). It may find nothing, e.g. in And
    // mode when the pieces occur only in different part numbers.
    SearchResult Found;
    size_t PartCount() const { return Found.FoundList.size(); }
};

// The closest search for text, or nothing to offer.
// - found is what RunNameSearch found for text and orMode over CandidateList. Something is offered only
//   when it is empty: a search that lists parts is left alone. In Or mode this means that a word that finds
//   nothing beside words that find parts is not cut (the list is not empty); when no word finds a part (or
//   the manufacturer words exclude every part that they find), the words that no candidate holds are cut as
//   in And mode.
// - Words are classified, upper-cased and cut to 32-character keys by the search's own rules
//   (IsManufacturerWord, UpperAZ, KeyLength); "candidate" means an entry of CandidateList, whatever the
//   manufacturer words select. A word that some candidate's key holds stays, and so does one with no piece
//   of MinPieceLength or more characters in any candidate's key.
// - Nothing is offered when no word is cut.
// With most devices as candidates, the catalogue's image is scanned for each piece (a handful of scans per
// word, by halving the piece length, each ending at the first candidate that holds the piece); otherwise
// each candidate's key is tested once for all words.
std::optional<ClosestSearch> FindClosestSearch(const Catalogue& cat, const SearchIndex& index,
                                               const DeviceRefList& CandidateList, std::string_view text,
                                               bool orMode, const SearchResult& found);

} // namespace chip
