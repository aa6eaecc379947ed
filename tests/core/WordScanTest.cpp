// SPDX-License-Identifier: GPL-3.0-or-later
// Finding an upper-cased word in a run of bytes, a to z read as A to Z: every vector loop the processor
// has and the whole function agree with a byte-by-byte search, and none reads past the end of the data.
#include "core/browser/WordScan.h"
#include "support/GuardedBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool MatchesAt(const std::vector<uint8_t>& data, const std::string& word, size_t place) {
    for (size_t i = 0; i < word.size(); ++i) {
        uint8_t c = data[place + i];
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
        if (c != uint8_t(word[i])) return false;
    }
    return true;
}

using Loop = size_t (*)(const uint8_t*, size_t, std::string_view, size_t);

} // namespace

TEST(WordScan, EveryLoopFindsWhatAByteByByteSearchFinds) {
    struct Width {
        const char* name;
        Loop loop;
        size_t places; // how many places it tests at a time
        bool present;
    };
    std::vector<Width> loops{{"SSE2", chip::detail::FindUpperWordSse2, 16, true}};
#if defined(__x86_64__) && defined(__GNUC__)
    loops.push_back({"AVX2", chip::detail::FindUpperWordAvx2, 32, bool(__builtin_cpu_supports("avx2"))});
    loops.push_back({"AVX-512", chip::detail::FindUpperWordAvx512, 64,
                     __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                         __builtin_cpu_supports("avx512bw")});
#endif
    // Letters of both cases, the bytes next to them whose case bit differs ('@' '`' '[' '{'), digits,
    // NUL, accented letters and bytes with the high bit.
    const std::string alphabet = std::string("AaTt2@`[{Zz\xc9\xe9\xff") + '\0';
    std::mt19937 random(7);
    for (size_t size : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 127, 128, 129, 200, 4099}) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = uint8_t(alphabet[random() % alphabet.size()]);
        const testsupport::GuardedBytes guarded(bytes);
        ASSERT_NE(guarded.Data(), nullptr);
        std::vector<std::string> words{"A", "@", "AT", "T2", "AT2", "`A", "[Z{", "\xc9Z", "ATAT", "A\0Z"};
        words.back() = std::string("A\0Z", 3);
        // Words taken from the bytes, upper-cased as a search upper-cases them: some of each length occur.
        for (size_t length : {1, 2, 3, 4, 5, 9, 33}) {
            if (length > size) continue;
            std::string word(reinterpret_cast<const char*>(bytes.data()) + random() % (size - length + 1),
                             length);
            for (char& c : word)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            words.push_back(word);
        }
        for (const std::string& word : words) {
            const std::string what =
                "size " + std::to_string(size) + ", word of " + std::to_string(word.size());
            // The whole function: every occurrence, one after the other.
            std::vector<size_t> expected, found;
            for (size_t place = 0; place + word.size() <= size; ++place)
                if (MatchesAt(bytes, word, place)) expected.push_back(place);
            for (size_t at = chip::FindUpperWord(guarded.Data(), size, word, 0); at < size;
                 at = chip::FindUpperWord(guarded.Data(), size, word, at + 1))
                found.push_back(at);
            EXPECT_EQ(found, expected) << what;
            if (word.size() > size) continue;
            // Each loop from every place: the first occurrence, or a place it left untested because fewer
            // places than its width remain; nothing it passed over holds the word.
            const size_t end = size - word.size() + 1;
            for (const Width& w : loops) {
                if (!w.present) continue;
                for (size_t from = 0; from < end; ++from) {
                    const size_t at = w.loop(guarded.Data(), end, word, from);
                    ASSERT_GE(at, from) << w.name << ", " << what;
                    ASSERT_LE(at, end) << w.name << ", " << what;
                    size_t next = from;
                    while (next < end && !MatchesAt(bytes, word, next))
                        ++next;
                    if (at != next) {
                        ASSERT_LT(at, next) << w.name << ", " << what << ", from " << from;
                        ASSERT_LT(end - at, w.places) << w.name << ", " << what << ", from " << from;
                    }
                }
            }
        }
    }
}
