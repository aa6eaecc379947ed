// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/DeviceHelp.h"

#include "core/output/DevicePicture.h"

#include <map>
#include <optional>

namespace chip::winhelp {

namespace {
// One device record paired with the record that came before it in ChipSequence and was not a
// device.
struct Use {
    std::optional<RecordRef> Manufacturer; // none for a device before the first manufacturer
    RecordRef Device;
};

// An out-of-range type index makes TypeName throw ListIndexError; the topic then shows the index
// itself instead of ending the whole help file.
std::string TypeText(const Catalogue& cat, const DeviceRecord& d) {
    try {
        return std::string(cat.TypeName(d.TypeIndex()));
    } catch (const ListIndexError&) {
        return "(type " + std::to_string(d.TypeIndex()) + " not in the catalogue)";
    }
}

// Empty when the device comes before any manufacturer in the sequence, so Joined then leaves out
// the manufacturer.
std::string MfrName(const Catalogue& cat, const Use& u) {
    return u.Manufacturer ? std::string(cat.Manufacturer(*u.Manufacturer).Name()) : std::string();
}

// With no manufacturer, only the part is shown, with no leading blank: ("", "X") gives "X", and
// ("M", "X") gives "M X".
std::string Joined(const std::string& mfr, std::string_view part) {
    return mfr.empty() ? std::string(part) : mfr + " " + std::string(part);
}

std::string Or(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}
} // namespace

WinHelpWriter DeviceHelp(const Catalogue& cat) {
    // The map keeps contexts in ascending order, so topics are written by number. Each vector
    // keeps ChipSequence order, so front() is the first device that uses that context.
    std::map<uint16_t, std::vector<Use>> byContext;
    std::optional<RecordRef> manufacturer;
    // Every record that is not a device starts a new manufacturer, and each device that follows is
    // paired with the latest one.
    for (RecordRef r : cat.ChipSequence) {
        if (!cat.IsDevice(r)) {
            manufacturer = r;
            continue;
        }
        const uint16_t context = cat.Device(r).HelpContext();
        // A device whose context is 0 gets no topic.
        if (context != 0) byContext[context].push_back({manufacturer, r});
    }

    WinHelpWriter writer;
    writer.Title("Device Help");
    // One picture file for each package that a topic's first device comes in, numbered in order of use.
    std::map<std::string, int> pictures;
    for (const auto& [context, uses] : byContext) {
        const std::string firstMfr = MfrName(cat, uses.front());
        TopicSpec topic;
        topic.Title = Joined(firstMfr, cat.PartName(uses.front().Device));
        topic.Numbers = {context};
        topic.Contexts = {"IDH_DEVICE_" + std::to_string(context)};
        const std::string packages = cat.PackageNames(uses.front().Device);
        // Only the first of a comma-separated list is used. With no comma, find returns npos and
        // the whole string is kept, including an empty one.
        const std::string package = packages.substr(0, packages.find(','));
        // Pictures are numbered by the size of the map before insertion, so they run 0, 1, 2 in
        // order of first use. For example, DIP8, PLCC32, DIP8 give 0, 1 and then 0 again.
        auto [picture, added] = pictures.emplace(package, int(pictures.size()));
        // Only a package seen for the first time emits a picture; later topics refer to its
        // number.
        if (added) writer.Picture(picture->second, {{DevicePicture(package, InsertingContext)}});
        RunSpec intro{uses.size() == 1 ? "This topic describes one device." : "Devices sharing this topic:"};
        intro.Picture = PictureUse{PicturePlace::Right, picture->second};
        topic.Paragraphs.push_back({{intro}});
        for (const Use& u : uses) {
            const DeviceRecord d = cat.Device(u.Device);
            const std::string mfr = MfrName(cat, u);
            const std::string part(cat.PartName(u.Device));
            topic.Paragraphs.push_back({{{Joined(mfr, part), true}}});
            // Board has no "(none)" fallback, so an empty board name shows as an empty field.
            const std::string details =
                "Package:\t" + Or(cat.PackageNames(u.Device), "(none)") + "\nConverter:\t" +
                Or(cat.ConverterNames(u.Device), "(none)") + "\nAdapter:\t" +
                Or(std::string(cat.AdapterName(d.AdapterId())), "(none)") + "\nBoard:\t" +
                std::string(cat.BoardName(d.AdapterId(), d.BoardId())) + "\nType:\t" + TypeText(cat, d);
            topic.Paragraphs.push_back({{{details}}});
            // Keywords are not deduplicated, so a manufacturer is pushed once for each of its
            // devices in the topic.
            topic.Keywords.push_back(part);
            if (!mfr.empty()) topic.Keywords.push_back(mfr);
        }
        writer.Topic(std::move(topic));
    }
    // This topic has a context name but no number: the pin 1 hotspots open it through
    // InsertingContext.
    TopicSpec inserting{"Inserting a device", {}, {InsertingContext}};
    inserting.Paragraphs.push_back({{{"Inserting a device", true}}});
    inserting.Paragraphs.push_back(
        {{{"Open the socket's lever, put the device in with pin 1 (the red mark) in the socket's first row, "
           "at "
           "the lever's end, and close the lever. A device that needs a converter goes into the converter "
           "the same way, and the converter into the socket."}}});
    writer.Topic(std::move(inserting));
    return writer;
}

} // namespace chip::winhelp
