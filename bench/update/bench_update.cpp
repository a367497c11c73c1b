// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The update download against the curl command line, both fetching the same 32 MB body from
// one loopback server into a file of the same folder in the same run; and the signature check
// of a whole program file. The update's reads are capped at 10240 bytes and each piece sets the
// version label: once with a no-op label, once with every label handed to the window thread
// and waited for, as the program does it.
#include "loopback_server.h"
#include "net/worker_hub.h"
#include "update/update_download.h"
#include "update/update_signature.h"
#include "update/update_signing.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>

extern char **environ;

namespace {

constexpr qsizetype kBodySize = 32 * 1024 * 1024;

LoopbackServer &server()
{
    static const QByteArray body(kBodySize, 'u');
    static LoopbackServer s([](const LoopbackServer::Request &req) {
        LoopbackServer::Response r;
        r.contentType = "application/octet-stream";
        if (req.target == "/taobao/qvr.exe")
            r.body = body;
        else
            r.status = 404; // no signature: the download is checked and rejected, nothing replaced
        return r;
    });
    return s;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_UpdateDownload(benchmark::State &state)
{
    const bool throughWindowThread = state.range(0) == 1;
    const QString program = scratch().filePath(QStringLiteral("quelvar"));
    const QString url = QStringLiteral("http://") + server().host();
    WorkerHub hub;
    int labels = 0;
    for (auto _ : state) {
        UpdateHooks hooks;
        hooks.startProgram = [](const QString &) { return false; };
        hooks.closeWindow = [] {};
        if (throughWindowThread) {
            hooks.setLabel = [&hub, &labels](const QString &) { return hub.deliver([&labels] { ++labels; }); };
            std::atomic<bool> done {false};
            hub.start([&] {
                UpdateDownloadThread(program, url, QByteArray(32, 'k'), hooks);
                done.store(true);
            });
            while (!done.load())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        } else {
            hooks.setLabel = [&labels](const QString &) { return ++labels > 0; };
            UpdateDownloadThread(program, url, QByteArray(32, 'k'), hooks);
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
    state.counters["labels_per_body"] = benchmark::Counter(double(labels) / double(state.iterations()));
}

void BM_CurlToFile(benchmark::State &state)
{
    const std::string url = "http://" + server().host().toStdString() + "/taobao/qvr.exe";
    const std::string target = scratch().filePath(QStringLiteral("curl.dat")).toStdString();
    for (auto _ : state) {
        pid_t pid = 0;
        const char *argv[] = {"curl", "-s", "--noproxy", "*", "-o", target.c_str(), url.c_str(), nullptr};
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

void BM_VerifySignature(benchmark::State &state)
{
    const QByteArray file(state.range(0), 'p');
    const UpdateKeyPair key = GenerateUpdateKeyPair();
    const QByteArray signature = SignUpdate(key.privatePem, file);
    for (auto _ : state) {
        if (!VerifyUpdateSignature(file, signature, key.publicKey))
            state.SkipWithError("signature rejected");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_UpdateDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifySignature)->Arg(64 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
