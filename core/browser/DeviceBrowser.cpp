#include "core/browser/DeviceBrowser.h"

namespace chip {

DeviceBrowser::DeviceBrowser(const Catalogue& cat, bool scans) : cat_(cat), index_(cat, scans) {}

} // namespace chip
