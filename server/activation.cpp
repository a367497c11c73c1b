// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "activation.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quelvar::server {

// Pairs the names that systemd reports with consecutive descriptors, so that name i belongs to
// SD_LISTEN_FDS_START + i, and gives up the whole set when one name is unknown or repeated.
std::optional<std::map<std::string, int>> takePassedSockets(const std::initializer_list<const char *> &known,
                                                            std::string *error)
{
    char **names = nullptr;
    // The 1 unsets the variables, so a second call would find no sockets. A failure comes back as
    // a negative errno, hence strerror(-n).
    const int n = sd_listen_fds_with_names(1, &names);
    if (n < 0) {
        if (error)
            *error = std::string("LISTEN_FDS: ") + std::strerror(-n);
        return std::nullopt;
    }
    std::map<std::string, int> sockets;
    std::string problem;
    for (int i = 0; i < n; ++i) {
        const std::string name = names && names[i] ? names[i] : "";
        const bool isKnown = std::any_of(known.begin(), known.end(), [&](const char *k) { return name == k; });
        std::string wrong;
        if (!isKnown)
            wrong = "passed socket " + std::to_string(i) + " is named \"" + name + "\"";
        else if (sockets.count(name))
            wrong = "two passed sockets are named \"" + name + "\"";
        else
            sockets[name] = SD_LISTEN_FDS_START + i;
        // The first problem is the one reported; later ones do not overwrite it.
        if (problem.empty())
            problem = wrong;
    }
    // The array and its strings are malloc'ed for the caller, so both are freed before either
    // return below.
    if (names) {
        for (int i = 0; i < n; ++i)
            std::free(names[i]);
        std::free(names);
    }
    if (!problem.empty()) {
        std::string list;
        for (const char *k : known)
            list += (list.empty() ? "" : ", ") + std::string(k);
        if (error)
            *error = problem + "; FileDescriptorName= must be one of " + list;
        return std::nullopt;
    }
    return sockets;
}

} // namespace quelvar::server
