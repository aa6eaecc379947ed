// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a word in a long run of bytes: the part keys of a whole catalogue, or its image.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chip {

// Whether the bytes at data, a to z upper-cased, are the upper-cased word's n bytes.
inline bool EqualsUpper(const uint8_t* data, const char* word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = data[i];
        if ((c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c) != uint8_t(word[i])) return false;
    }
    return true;
}

// The first place at or after from where the upper-cased word (1 byte or more) occurs in data[0, size)
// when the bytes' a to z are read as A to Z; size when there is none. Many places at a time are tested for
// the word's first and last byte with vector compares (with AVX-512 also its second, 64 places at a time;
// else AVX2 where the processor has it, else SSE2 on x86-64, a plain loop elsewhere); only where these
// agree are the bytes between compared. Nothing before data or at size and beyond is read.
size_t FindUpperWord(const uint8_t* data, size_t size, std::string_view word, size_t from);

namespace detail {
// The first of the places at + i, for each bit i set in places (where a vector loop found the compared
// bytes to agree), at which the word's bytes from its checked-th to its last but one agree as well; none
// (SIZE_MAX) when there is no such place.
template <class Bits>
inline size_t FirstWholeWord(const uint8_t* data, size_t at, Bits places, std::string_view word,
                             size_t checked) {
    for (; places != 0; places &= places - 1) {
        const size_t place = at + size_t(std::countr_zero(places));
        if (word.size() <= checked + 1 ||
            EqualsUpper(data + place + checked, word.data() + checked, word.size() - checked - 1))
            return place;
    }
    return SIZE_MAX;
}

// The vector loops of FindUpperWord, 64, 32 and 16 places at a time: each gives the first place in [from,
// end) (end: the last place where the word fits, plus one) at which the first and last bytes agree and the
// rest compares equal, or end; they stop early, at a place they leave untested, when fewer than their width
// of places remain (the caller tests those one by one).
size_t FindUpperWordAvx512(const uint8_t* data, size_t end, std::string_view word, size_t from);
size_t FindUpperWordAvx2(const uint8_t* data, size_t end, std::string_view word, size_t from);
size_t FindUpperWordSse2(const uint8_t* data, size_t end, std::string_view word, size_t from);
} // namespace detail

} // namespace chip
