// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/FileName.h"

#include <QFile>

namespace platform {

// QFile::encodeName yields the name in the local 8-bit file system encoding that the core keeps
// unchanged.
std::string ToCoreName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString FromCoreName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace platform
