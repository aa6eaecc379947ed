// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/WordScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chip {

namespace {
// Folds only A to Z to lower case, so each byte of the upper-cased word can be matched against
// both of its cases.
uint8_t Lower(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Checked once at start-up; AVX-512 is used only with AVX2 and its byte instructions (BW) present
// as well.
const bool HasAvx2 = __builtin_cpu_supports("avx2");
const bool HasAvx512 = HasAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
constexpr bool HasAvx2 = false, HasAvx512 = false;
#endif
} // namespace

namespace detail {
size_t FindUpperWordSse2(const uint8_t* data, size_t end, std::string_view word, size_t from) {
#if defined(__SSE2__)
    const size_t length = word.size();
    const uint8_t first = uint8_t(word.front()), last = uint8_t(word.back());
    const __m128i first1 = _mm_set1_epi8(char(first)), first2 = _mm_set1_epi8(char(Lower(first)));
    const __m128i last1 = _mm_set1_epi8(char(last)), last2 = _mm_set1_epi8(char(Lower(last)));
    // at < end keeps end - at from wrapping. With size 100 and length 5, end is 96; at 80 the tail
    // load reads bytes 84 to 99, never byte 100.
    for (size_t at = from; end - at >= 16 && at < end; at += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        const __m128i firstAt = _mm_or_si128(_mm_cmpeq_epi8(head, first1), _mm_cmpeq_epi8(head, first2));
        const __m128i lastAt = _mm_or_si128(_mm_cmpeq_epi8(tail, last1), _mm_cmpeq_epi8(tail, last2));
        // Bit i is set where place at + i has both the word's first and last byte in either case.
        const uint32_t places = uint32_t(_mm_movemask_epi8(_mm_and_si128(firstAt, lastAt)));
        if (places != 0) {
            const size_t place = FirstWholeWord(data, at, places, word, 1);
            if (place != SIZE_MAX) return place;
        }
        // from is left at the first place not yet tested, which the caller scans one by one.
        from = at + 16;
    }
    return from;
#else
    (void)data, (void)end, (void)word;
    return from;
#endif
}
} // namespace detail

size_t FindUpperWord(const uint8_t* data, size_t size, std::string_view word, size_t from) {
    const size_t length = word.size();
    // length is checked against size before size - length is formed, so that difference cannot
    // wrap.
    if (length == 0 || length > size || from > size - length) return size;
    const size_t end = size - length + 1; // places where the word fits
    const size_t at = HasAvx512 ? detail::FindUpperWordAvx512(data, end, word, from)
                      : HasAvx2 ? detail::FindUpperWordAvx2(data, end, word, from)
                                : detail::FindUpperWordSse2(data, end, word, from);
    if (at < end && end - at >= 16) return at; // found by the vector loop
    const uint8_t first = uint8_t(word.front());
    // Places the vector loop left untested are checked one by one: the first byte in either case,
    // then the rest of the word with EqualsUpper.
    for (size_t place = at; place < end; ++place) {
        const uint8_t c = data[place];
        if ((c == first || c == Lower(first)) && EqualsUpper(data + place + 1, word.data() + 1, length - 1))
            return place;
    }
    return size;
}

} // namespace chip
