// libFuzzer target: any bytes through the help-file reader, and everything the viewer can reach in
// what opens. Inputs that fail or find faults belong in tests/corpus/winhelp.
#include "core/winhelp/WinHelpFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto f = chip::winhelp::WinHelpFile::FromBytes(std::vector<uint8_t>(data, data + size), error);
    if (!f) return 0;
    for (size_t i = 0; i < f->Topics().size(); ++i)
        (void)f->Text(i).PlainText();
    for (const auto& e : f->ContextMap())
        (void)f->TopicForNumber(e.Number);
    for (const auto& k : f->Keywords())
        for (uint32_t offset : k.Offsets)
            (void)f->TopicAt(offset);
    return 0;
}
