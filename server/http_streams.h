// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The byte streams of HttpPort's connections: a request read from what came ahead and then the
// socket, its answer kept in memory, and a body made slice by slice as the client takes it.
#pragma once

#include <httplib.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace quelvar::server {

using Clock = std::chrono::steady_clock;

// For poll() and epoll_wait(): milliseconds until `deadline`, rounded up, 0 once it has passed.
int msUntil(Clock::time_point deadline);
// Whether `events` came on `fd` within `ms` (poll, resumed after a signal).
bool waitFor(int fd, short events, int ms);
// The blank line that ends a header block, looked for from `from` on (less the three bytes of a
// terminator that may have begun before it).
bool headersComplete(const std::string &bytes, std::size_t from);
// The numeric address of a socket address, and its port (-1 for another family).
std::string addressText(const sockaddr_storage &ss, int *port);

// The body of an answer whose content provider makes it slice by slice (a file read from disk as
// it is sent), taken out of the library's response: the loop asks for the next slice once the
// client has taken the one before.
class StreamedBody
{
public:
    StreamedBody(httplib::ContentProvider provider, httplib::ContentProviderResourceReleaser releaser,
                 std::size_t length)
        : m_provider(std::move(provider))
        , m_releaser(std::move(releaser))
        , m_end(length)
    {
        m_sink.is_writable = [] { return true; };
        m_sink.done = [] {};
    }
    ~StreamedBody()
    {
        if (m_releaser)
            m_releaser(m_offset == m_end);
    }
    StreamedBody(const StreamedBody &) = delete;
    StreamedBody &operator=(const StreamedBody &) = delete;

    std::size_t left() const { return m_end - m_offset; }

    // Appends the next slice to `out`; false when the provider failed or made nothing. Bytes past
    // the announced length are not sent: they would be read as the start of the next answer.
    bool next(std::string &out)
    {
        const std::size_t before = m_offset;
        m_sink.write = [this, &out](const char *data, std::size_t size) {
            const std::size_t n = std::min(size, m_end - m_offset);
            out.append(data, n);
            m_offset += n;
            return true;
        };
        bool ok = false;
        try {
            ok = m_provider(m_offset, m_end - m_offset, m_sink);
        } catch (...) {
            ok = false;
        }
        return ok && m_offset > before;
    }

private:
    httplib::ContentProvider m_provider;
    httplib::ContentProviderResourceReleaser m_releaser;
    httplib::DataSink m_sink;
    std::size_t m_offset = 0;
    std::size_t m_end;
};

// A request's bytes: first what was read ahead, then the socket, with one deadline for the whole
// request instead of a time-out per read. What the library writes is kept as the answer, for the
// worker to send without waiting.
class RequestStream final : public httplib::Stream
{
public:
    RequestStream(int fd, std::string pending, Clock::duration readLimit, std::size_t maxHeaderBytes)
        : m_fd(fd)
        , m_buffer(std::move(pending))
        , m_readLimit(readLimit)
        , m_maxHeaderBytes(maxHeaderBytes)
    { }

    void beginRequest() { m_deadline = Clock::now() + m_readLimit; }

    // Takes what arrives within `ms`, without waiting for more; false when the client closed its
    // side or the connection failed.
    bool readAhead(int ms)
    {
        if (!waitFor(m_fd, POLLIN, ms))
            return true;
        m_buffer.erase(0, m_pos);
        m_pos = 0;
        char chunk[4096];
        while (m_buffer.size() <= m_maxHeaderBytes) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }
    bool holdsNextHeaders() const { return headersComplete(m_buffer.substr(m_pos), 0); }

    // Takes the Range fields out of the request whose header block is in the buffer, before the
    // library reads it: it answers 416 to a Range it cannot parse, where a server that does not
    // serve ranges ignores the field and sends the whole body.
    void dropRangeFields()
    {
        std::size_t end = m_buffer.find("\r\n\r\n", m_pos);
        if (end == std::string::npos)
            return;
        std::size_t line = m_buffer.find("\r\n", m_pos); // past the request line
        while (line != std::string::npos && line < end) {
            const std::size_t start = line + 2;
            std::size_t next = m_buffer.find("\r\n", start);
            // A folded continuation belongs to the field before it.
            while (next != std::string::npos && next < end && (m_buffer[next + 2] == ' ' || m_buffer[next + 2] == '\t'))
                next = m_buffer.find("\r\n", next + 2);
            static const char name[] = "range:";
            const bool isRange = m_buffer.size() >= start + sizeof name - 1
                && std::equal(name, name + sizeof name - 1, m_buffer.begin() + static_cast<std::ptrdiff_t>(start),
                              [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
            if (isRange && next != std::string::npos && next <= end) {
                m_buffer.erase(line, next - line);
                end -= next - line;
                continue; // `line` now ends the field before it, or the request line
            }
            line = next;
        }
    }
    std::string takePending() { return m_buffer.substr(m_pos); }
    std::string takeAnswer() { return std::exchange(m_answer, {}); }

    bool is_readable() const override { return m_pos < m_buffer.size() || waitFor(m_fd, POLLIN, msUntil(m_deadline)); }
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_pos == m_buffer.size()) {
            m_buffer.clear();
            m_pos = 0;
            const ssize_t got = fill();
            if (got <= 0)
                return got;
        }
        const std::size_t n = std::min(size, m_buffer.size() - m_pos);
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        m_answer.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_fd; }

private:
    ssize_t fill()
    {
        // What was written before a read is an interim answer the client waits for before it
        // sends more ("100 Continue"): it goes now, as far as the socket takes it.
        while (!m_answer.empty()) {
            const ssize_t n = ::send(m_fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                m_answer.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EINTR)
                break;
        }
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(n));
                return n;
            }
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(m_fd, POLLIN, msUntil(m_deadline)))
                continue;
            return -1;
        }
    }

    int m_fd;
    std::string m_buffer;
    std::size_t m_pos = 0;
    Clock::duration m_readLimit;
    std::size_t m_maxHeaderBytes;
    Clock::time_point m_deadline = Clock::now();
    std::string m_answer;
};

} // namespace quelvar::server
