// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Stands in for the running program in the update tests: when started it appends its tag to
// "started.txt" in its own folder, so a test can tell which program file was started.
#include <climits>
#include <fstream>
#include <string>
#include <unistd.h>

int main()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return 1;
    const std::string self(buf, static_cast<size_t>(n));
    std::ofstream(self.substr(0, self.rfind('/') + 1) + "started.txt", std::ios::app) << MARKER_TAG << '\n';
    return 0;
}
