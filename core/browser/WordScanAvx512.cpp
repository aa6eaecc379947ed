// SPDX-License-Identifier: GPL-3.0-or-later
// FindUpperWord's loop with AVX-512: compiled for processors that have it, chosen at run time.
#include "core/browser/WordScan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace chip::detail {

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f,avx512bw"))) size_t FindUpperWordAvx512(const uint8_t* data, size_t end,
                                                                       std::string_view word, size_t from) {
    const size_t length = word.size();
    // A byte of the upper-cased word matches itself or, for A to Z, its lower case: the data's byte with
    // the case bit set equals the letter's lower case exactly then. Other bytes are compared as they are.
    // The first, second and last bytes are compared at 64 places at once (a word of one or two bytes has
    // no other); only the bytes between are compared one by one where all three agree.
    __m512i caseBit[3], lowered[3];
    const uint8_t compared[3] = {uint8_t(word.front()), uint8_t(word[length > 1 ? 1 : 0]),
                                 uint8_t(word.back())};
    for (int i = 0; i < 3; ++i) {
        const uint8_t c = compared[i];
        const bool letter = c >= 'A' && c <= 'Z';
        caseBit[i] = _mm512_set1_epi8(char(letter ? 0x20 : 0));
        lowered[i] = _mm512_set1_epi8(char(letter ? c + 0x20 : c));
    }
    for (size_t at = from; end - at >= 64 && at < end; at += 64) {
        const __m512i head = _mm512_loadu_si512(data + at);
        __mmask64 places = _mm512_cmpeq_epi8_mask(_mm512_or_si512(head, caseBit[0]), lowered[0]);
        if (length > 1) {
            // Up to the last place's last byte, which lies before the end of the data (end + length - 1).
            const __m512i tail = _mm512_loadu_si512(data + at + length - 1);
            places = _mm512_mask_cmpeq_epi8_mask(places, _mm512_or_si512(tail, caseBit[2]), lowered[2]);
        }
        if (length > 2) {
            const __m512i next = _mm512_loadu_si512(data + at + 1);
            places = _mm512_mask_cmpeq_epi8_mask(places, _mm512_or_si512(next, caseBit[1]), lowered[1]);
        }
        if (places != 0) {
            const size_t place = FirstWholeWord(data, at, uint64_t(places), word, 2);
            if (place != SIZE_MAX) return place;
        }
        from = at + 64;
    }
    return FindUpperWordAvx2(data, end, word, from);
}
#else
size_t FindUpperWordAvx512(const uint8_t* data, size_t end, std::string_view word, size_t from) {
    return FindUpperWordAvx2(data, end, word, from);
}
#endif

} // namespace chip::detail
