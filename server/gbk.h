// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <string>
#include <string_view>

namespace quelvar::server {

// UTF-8 to GBK (code page 936) with glibc iconv. A character GBK cannot hold becomes "?".
std::string utf8ToGbk(std::string_view utf8);

} // namespace quelvar::server
