#include "core/browser/DeviceBrowser.h"

namespace chip {

DeviceBrowser::DeviceBrowser(const Catalogue& cat, bool partLists) : cat_(cat), index_(cat, partLists) {}

} // namespace chip
