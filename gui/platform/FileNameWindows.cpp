// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/FileName.h"

namespace platform {

// On Windows the core takes UTF-8, which toStdString produces, and turns it into wide names
// itself.
std::string ToCoreName(const QString& name) {
    return name.toStdString();
}

QString FromCoreName(const std::string& name) {
    return QString::fromStdString(name);
}

} // namespace platform
