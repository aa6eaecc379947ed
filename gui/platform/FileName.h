// SPDX-License-Identifier: GPL-3.0-or-later
// File names between the window and the core: the core holds the file system's own bytes on POSIX systems
// and UTF-8 on Windows (where it turns them into wide names), so that no name is lost to a code page.
#pragma once

#include <QString>

#include <string>

namespace platform {

std::string ToCoreName(const QString& name);
// A name, or a core message that holds one, for the window.
QString FromCoreName(const std::string& name);

} // namespace platform
