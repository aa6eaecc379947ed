// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HelpPath.h"

#include "core/winhelp/Picture.h"

using namespace chip::winhelp;
using chip::ByteSpan;

namespace testsupport {

namespace {
// Decodes every picture of the container, as the viewer (the one that suits the screen) and chipbin (the
// first) do; a damaged one may only give a WinHelpError.
size_t Pictures(const WinHelpFile& f, const PicturePlace& place) {
    size_t seen = 0;
    try {
        const auto bytes = f.PictureBytes(place);
        if (!bytes) return 0;
        const PictureFile file(*bytes);
        for (size_t i = 0; i < file.Count(); ++i) {
            try {
                const Picture p = file.Read(i);
                seen += p.Pixels.Rgba.size() + p.Hotspots.size();
            } catch (const WinHelpError&) {
            }
        }
        seen += file.Best(96);
    } catch (const WinHelpError&) {
    }
    return seen;
}

} // namespace

// Reads everything the viewer and the command line can reach; returns a summary that a test can print.
size_t ReadEverything(const WinHelpFile& f) {
    size_t seen = 0;
    for (int n : f.PictureNumbers())
        seen += Pictures(f, {PicturePlace::Inline, n});
    for (size_t i = 0; i < f.Topics().size(); ++i) {
        const TopicText text = f.Text(i);
        seen += text.PlainText().size();
        for (const Paragraph& p : text.Paragraphs)
            for (const TextRun& r : p.Runs)
                if (r.Picture) seen += Pictures(f, *r.Picture);
    }
    for (const ContextMapEntry& e : f.ContextMap())
        seen += size_t(f.TopicForNumber(e.Number) + 1);
    for (const Keyword& k : f.Keywords())
        for (uint32_t offset : k.Offsets)
            seen += size_t(f.TopicAt(offset) + 1);
    return seen;
}

} // namespace testsupport
