// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// HttpGet against the curl command line, both fetching the same 64 MB body from one loopback
// server in the same run. The figure that counts is the ratio of their throughputs.
#include "loopback_server.h"
#include "net/http_get.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <memory>

extern char **environ;

namespace {

constexpr qsizetype kBodySize = 64 * 1024 * 1024;

LoopbackServer &server()
{
    static const QByteArray body(kBodySize, 'q');
    static LoopbackServer s([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = body;
        return r;
    });
    return s;
}

void BM_HttpGet(benchmark::State &state)
{
    const QString host = server().host();
    for (auto _ : state) {
        QByteArray buffer;
        if (HttpGet(host, QStringLiteral("/body"), buffer, {kBodySize, kCategoryAnswer.deadline}) != 1
            || buffer.size() != kBodySize + 2)
            state.SkipWithError("HttpGet failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

// curl keeps nothing (/dev/null) or, like HttpGet, the whole body in memory (a file on tmpfs).
void BM_CurlCommandLine(benchmark::State &state)
{
    const std::string url = "http://" + server().host().toStdString() + "/body";
    const char *target = state.range(0) == 0 ? "/dev/null" : "/dev/shm/quelvar-bench-body";
    for (auto _ : state) {
        pid_t pid = 0;
        const char *argv[] = {"curl", "-s", "--noproxy", "*", "-o", target, url.c_str(), nullptr};
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
            state.SkipWithError("curl not found");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

} // namespace

BENCHMARK(BM_HttpGet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CurlCommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
