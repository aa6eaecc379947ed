/*
 * Builds a browser over a catalogue and a search index from it.
 */
#include "browser/DeviceBrowser.h"

namespace chip {

DeviceBrowser::DeviceBrowser(const Catalogue& cat) : cat_(cat), index_(cat) {}

} // namespace chip
