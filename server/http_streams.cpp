// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "http_streams.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace quelvar::server {

namespace {

template<class Get>
void endpointOf(int fd, Get get, std::string &ip, int &port)
{
    sockaddr_storage ss {};
    socklen_t len = sizeof ss;
    if (get(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0) {
        ip.clear();
        port = -1;
        return;
    }
    ip = addressText(ss, &port);
}

} // namespace

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return static_cast<int>(std::min<long long>((left + 999) / 1000, 24 * 3600 * 1000));
}

bool waitFor(int fd, short events, int ms)
{
    pollfd p {fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return false;
    }
}

bool headersComplete(const std::string &bytes, std::size_t from)
{
    return bytes.find("\r\n\r\n", from < 3 ? 0 : from - 3) != std::string::npos;
}

std::string addressText(const sockaddr_storage &ss, int *port)
{
    char text[INET6_ADDRSTRLEN] = "";
    *port = -1;
    if (ss.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(ss);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        *port = ntohs(in.sin_port);
    } else if (ss.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(ss);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        *port = ntohs(in6.sin6_port);
    }
    return text;
}

void RequestStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    endpointOf(m_fd, ::getpeername, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    endpointOf(m_fd, ::getsockname, ip, port);
}

} // namespace quelvar::server
