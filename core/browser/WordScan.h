// Finding a word in a long run of bytes: the part keys of a whole catalogue, or its image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chip {

// Whether the bytes at data, a to z upper-cased, are the upper-cased word's n bytes.
inline bool EqualsUpper(const uint8_t* data, const char* word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = data[i];
        if ((c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c) != uint8_t(word[i])) return false;
    }
    return true;
}

// Visits every place of data[0, size) where the upper-cased word occurs when the bytes' a to z are read
// as A to Z, in ascending order: onHit(place) returns the place to go on from (more than place; size or
// more stops the scan). Sixteen places at a time are tested for the word's first and last byte with
// vector compares (SSE2 on x86-64, a plain loop elsewhere); only the places where both agree are compared
// byte by byte. Nothing before data or at size and beyond is read.
template <class OnHit>
void ScanUpperWord(const uint8_t* data, size_t size, std::string_view word, OnHit onHit) {
    const size_t length = word.size();
    if (length == 0 || length > size) return;
    const uint8_t first = uint8_t(word.front()), last = uint8_t(word.back());
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; };
    const size_t end = size - length + 1; // places where the word fits
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i first1 = _mm_set1_epi8(char(first)), first2 = _mm_set1_epi8(char(lower(first)));
    const __m128i last1 = _mm_set1_epi8(char(last)), last2 = _mm_set1_epi8(char(lower(last)));
    while (end - at >= 16 && at < end) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        const __m128i firstAt = _mm_or_si128(_mm_cmpeq_epi8(head, first1), _mm_cmpeq_epi8(head, first2));
        const __m128i lastAt = _mm_or_si128(_mm_cmpeq_epi8(tail, last1), _mm_cmpeq_epi8(tail, last2));
        uint32_t places = uint32_t(_mm_movemask_epi8(_mm_and_si128(firstAt, lastAt)));
        size_t next = at + 16;
        while (places != 0) {
            const size_t place = at + size_t(__builtin_ctz(places));
            places &= places - 1;
            if (length > 2 && !EqualsUpper(data + place + 1, word.data() + 1, length - 2)) continue;
            const size_t resume = onHit(place);
            if (resume >= end) return;
            if (resume >= next) {
                next = resume;
                break;
            }
            places &= ~0u << (resume - at); // resume lies inside this block
        }
        at = next;
    }
#endif
    while (at < end) {
        const uint8_t c = data[at];
        if ((c == first || c == lower(first)) && EqualsUpper(data + at + 1, word.data() + 1, length - 1)) {
            at = onHit(at);
            continue;
        }
        ++at;
    }
}

} // namespace chip
