// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: a name of ours (UTF-8) as the system's wide name (UTF-16), and back.
#pragma once

#include <string>
#include <string_view>

namespace chip {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace chip
