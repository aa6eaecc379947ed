// SPDX-License-Identifier: GPL-3.0-or-later
// FindUpperWord's loop with AVX2: compiled for processors that have it, chosen at run time.
#include "core/browser/WordScan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace chip::detail {

#if defined(__x86_64__) && defined(__GNUC__)
// Tests 32 places at once: a place is a candidate when its byte matches the word's first byte, and
// the byte length - 1 further on matches its last byte, each either as given or in lower case;
// FirstWholeWord checks the candidates.
__attribute__((target("avx2"))) size_t FindUpperWordAvx2(const uint8_t* data, size_t end,
                                                         std::string_view word, size_t from) {
    const size_t length = word.size();
    // front() and back() need a word of at least one byte.
    const uint8_t first = uint8_t(word.front()), last = uint8_t(word.back());
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; };
    const __m256i first1 = _mm256_set1_epi8(char(first)), first2 = _mm256_set1_epi8(char(lower(first)));
    const __m256i last1 = _mm256_set1_epi8(char(last)), last2 = _mm256_set1_epi8(char(lower(last)));
    // The at < end test stops the loop when from is past end, where end - at would wrap to a huge
    // value.
    for (size_t at = from; end - at >= 32 && at < end; at += 32) {
        const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        // Byte i of tail is the last byte of the word that would start at place at + i.
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + length - 1));
        const __m256i firstAt =
            _mm256_or_si256(_mm256_cmpeq_epi8(head, first1), _mm256_cmpeq_epi8(head, first2));
        const __m256i lastAt =
            _mm256_or_si256(_mm256_cmpeq_epi8(tail, last1), _mm256_cmpeq_epi8(tail, last2));
        // Bit i is set when place at + i passed both tests.
        const uint32_t places = uint32_t(_mm256_movemask_epi8(_mm256_and_si256(firstAt, lastAt)));
        if (places != 0) {
            const size_t place = FirstWholeWord(data, at, places, word, 1);
            if (place != SIZE_MAX) return place;
        }
        // Where the SSE2 loop resumes, on fewer than 32 places left.
        from = at + 32;
    }
    return FindUpperWordSse2(data, end, word, from);
}
#else
size_t FindUpperWordAvx2(const uint8_t* data, size_t end, std::string_view word, size_t from) {
    return FindUpperWordSse2(data, end, word, from);
}
#endif

} // namespace chip::detail
