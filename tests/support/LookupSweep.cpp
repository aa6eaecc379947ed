// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LookupSweep.h"

namespace testsupport {

namespace {

// An empty text passes whatever its pointer; otherwise it must start at or after ChipImage and end
// strictly before begin + ImageSize.
bool Inside(const chip::Catalogue& c, std::string_view text) {
    const auto* begin = reinterpret_cast<const char*>(c.ChipImage.get());
    return text.empty() || (text.data() >= begin && text.data() + text.size() < begin + c.ImageSize);
}

} // namespace

std::vector<std::string> SweepLookups(const chip::Catalogue& c) {
    std::vector<std::string> broken;
    // Each failed rule adds one line naming the record; no rule stops the sweep, so every record
    // and rule is checked.
    auto check = [&](bool holds, chip::RecordRef r, const char* rule) {
        if (!holds) broken.push_back("record at " + std::to_string(r) + ": " + rule);
    };
    const size_t packages = c.PackageTable.size(), boards = c.BoardTable.size();
    for (chip::RecordRef r : c.ChipSequence) {
        // A reference past the image is reported and gets no lookups.
        if (r >= c.ImageSize) {
            check(false, r, "reference outside the image");
            continue;
        }
        // Records of the sequence that are not devices get only the manufacturer-name check.
        if (!c.IsDevice(r)) {
            check(Inside(c, c.Manufacturer(r).Name()), r, "manufacturer name outside the image");
            continue;
        }
        const chip::DeviceRecord d = c.Device(r);
        check(Inside(c, c.PartName(r)), r, "PartName outside the image");
        const std::string packageNames = c.PackageNames(r), converterNames = c.ConverterNames(r);
        // Names may be non-empty only when their count is above zero.
        check(d.PackageCount() > 0 || packageNames.empty(), r, "PackageNames of a device without packages");
        check(d.ConverterCount() > 0 || converterNames.empty(), r, "ConverterNames without converters");
        for (int i = 0; i < d.PackageCount(); ++i)
            check(c.HasPackage(r, d.PackageId(i)), r, "HasPackage misses a listed id");
        const int packageIndex = c.PackageIndexOf(r);
        // Accepted: 0, or a position 1 to packages - 1.
        check(packageIndex == 0 || (packageIndex > 0 && size_t(packageIndex) < packages), r,
              "PackageIndexOf out of range");
        check(Inside(c, c.PackageNameById(d.FirstPackageField())), r, "PackageNameById outside the image");
        // TypeName must answer inside the table and raise ListIndexError beyond it, with the index
        // in the message, for example "List index out of bounds (12)".
        try {
            const std::string_view type = c.TypeName(d.TypeIndex());
            check(Inside(c, type), r, "TypeName outside the image");
            check(d.TypeIndex() < c.TypeTable.size(), r, "TypeName answered beyond the table");
        } catch (const chip::ListIndexError& e) {
            check(d.TypeIndex() >= c.TypeTable.size(), r, "TypeName raised inside the table");
            check(e.what() == "List index out of bounds (" + std::to_string(d.TypeIndex()) + ")", r,
                  "TypeName error text");
        }
        const int adapterIndex = c.AdapterIndexOf(d.AdapterId());
        // -1 is accepted as the answer for an adapter that is not found.
        check(adapterIndex >= -1 && adapterIndex < int(c.AdapterTable.size()), r,
              "AdapterIndexOf out of range");
        check(Inside(c, c.AdapterName(d.AdapterId())), r, "AdapterName outside the image");
        const int boardIndex = c.BoardIndexOf(d.AdapterId(), d.BoardId());
        // A result equal to the board count is accepted, one past the last position.
        check(boardIndex >= 0 && size_t(boardIndex) <= boards, r, "BoardIndexOf out of range");
        const std::string_view board = c.BoardName(d.AdapterId(), d.BoardId());
        // The fixed answers "none" and "not found" are exempt from the image check.
        check(board == "none" || board == "not found" || Inside(c, board), r, "BoardName outside the image");
    }
    return broken;
}

} // namespace testsupport
