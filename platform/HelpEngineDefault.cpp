// Until the help viewer joins the program, requests go to an engine that shows nothing.
#include "platform/HelpEngine.h"

namespace platform {

namespace {
class SilentHelpEngine : public HelpEngine {
public:
    void ShowContext(const QString&, uint32_t, QWidget*) override {}
    void ShowKeywordSearch(const QString&, QWidget*) override {}
};

HelpEngine*& Installed() {
    static HelpEngine* engine = nullptr;
    return engine;
}
} // namespace

HelpEngine& CurrentHelpEngine() {
    static SilentHelpEngine silent;
    return Installed() ? *Installed() : silent;
}

void SetHelpEngine(HelpEngine* engine) {
    Installed() = engine;
}

} // namespace platform
