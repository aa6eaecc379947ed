// SPDX-License-Identifier: GPL-3.0-or-later
// What a user does with a catalogue once it has loaded, as one routine over any loaded catalogue: the
// corpus test and the whole-path fuzz target both run it.
#pragma once

#include "core/catalogue/ChipBinThr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Diffs the catalogue against itself, fills the three boxes, builds candidates for "All" and for box
// positions chosen by seed (each also after a cascade), runs name searches with words cut from the
// catalogue's own texts in And and Or mode (with scans of the image and with each candidate tested, which
// must agree) and the closest search of those that find nothing (against a plain model of its rule), sorts
// every column both ways for one search of each state and clicks headers after the others, jumps to each
// manufacturer, and builds the export lines and the printed rows of each result. Checks what is cheap to
// check: the found count, the manufacturer list, sorts as permutations in order, one export line per row plus
// the header. Returns one line per broken rule; empty when all hold. The same seed gives the same run.
std::vector<std::string> RunUserPath(const chip::Catalogue& catalogue, uint64_t seed);

// A seed made from input bytes, so that a fuzzer's input also chooses the user's steps.
uint64_t SeedOf(const std::string& bytes);

} // namespace testsupport
