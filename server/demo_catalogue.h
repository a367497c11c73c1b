// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <string>

namespace quelvar::server {

enum class DemoSize { Small, Full };

// Builds the demo catalogue into a new file at `path`: both category trees, sellers and goods,
// all derived from a fixed seed, so every build of the same size is identical. Full holds
// about 30,000 goods; Small the same trees with a few goods per leaf, for quick tests.
bool buildDemoCatalogue(const std::string &path, DemoSize size, std::string *error);

const char *demoSizeName(DemoSize size);

} // namespace quelvar::server
