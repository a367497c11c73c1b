// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"
#include "net/http_get.h"
#include "net/transfer_limits.h"
#include "net/worker_hub.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

namespace {
// Something a worker hands over; counts how many are alive.
struct Payload
{
    // Shared by the tests of this program and changed from several threads, hence atomic. A test
    // that left a payload alive would spoil the count of the next one.
    static inline std::atomic<int> alive {0};
    // Only this constructor counts up, while the destructor counts down for copies too. Payloads
    // must therefore be held through smart pointers and never copied.
    Payload() { ++alive; }
    ~Payload() { --alive; }
};
} // namespace

class TestWorkerHub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliverRunsOnHubThreadWhileWorkerWaits();
    void goneReceiverFreesPayload();
    void shutdownReleasesBlockedWorkers();
    void shutdownEndsSilentTransfer();
    void sleepWakesOnShutdown();
};

// QTRY_VERIFY runs the event loop of this thread while it waits, and that is what lets the
// delivered function run.
void TestWorkerHub::deliverRunsOnHubThreadWhileWorkerWaits()
{
    WorkerHub hub;
    QThread *hubThread = QThread::currentThread();
    std::atomic<bool> handled {false};
    std::atomic<bool> sawHandledAfterDeliver {false};
    QThread *ranOn = nullptr;
    hub.start([&] {
        const bool ran = hub.deliver([&] {
            ranOn = QThread::currentThread();
            QTest::qSleep(50); // the worker must still be waiting here
            handled = true;
        });
        // Had deliver() returned without waiting, handled would still be false here, because it is
        // set only after the 50 ms sleep.
        sawHandledAfterDeliver = ran && handled.load();
    });
    QTRY_VERIFY(handled.load());
    QTRY_VERIFY(sawHandledAfterDeliver.load());
    QCOMPARE(ranOn, hubThread);
}

void TestWorkerHub::goneReceiverFreesPayload()
{
    WorkerHub hub;
    auto receiver = std::make_unique<QObject>();
    QPointer<QObject> target(receiver.get());
    std::atomic<bool> called {false};
    std::atomic<bool> done {false};
    receiver.reset(); // the window closed while the request ran
    hub.start([&] {
        // The outer shared_ptr makes the lambda below copyable, which a captured unique_ptr would
        // not allow.
        auto payload = std::make_shared<std::unique_ptr<Payload>>(std::make_unique<Payload>());
        hub.deliver([target, payload, &called]() {
            // A QPointer turns null when its object is destroyed, so the function sees that the
            // receiver is gone and leaves called alone.
            if (target)
                called = true;
        });
        done = true;
    });
    QTRY_VERIFY(done.load());
    // Waited for, not compared at once: the worker sets done while its own payload pointer is
    // still in scope, so the last release can come slightly later.
    QTRY_COMPARE(Payload::alive.load(), 0);
    QVERIFY(!called.load());
}

void TestWorkerHub::shutdownReleasesBlockedWorkers()
{
    WorkerHub hub;
    std::atomic<int> delivered {0};
    std::atomic<int> refused {0};
    for (int i = 0; i < 20; ++i) {
        hub.start([&] {
            auto payload = std::make_shared<Payload>();
            // delivered goes up both when the function runs and when deliver() reports success, so
            // a final 0 rules out either.
            if (hub.deliver([payload, &delivered] { ++delivered; }))
                ++delivered;
            else
                ++refused;
        });
    }
    // The hub's thread never returns to its event loop: every worker is blocked in deliver().
    for (int waited = 0; Payload::alive.load() < 20 && waited < 5000; waited += 5)
        QTest::qSleep(5); // sleeps without running the event loop
    // Each worker makes its payload just before it calls deliver(), so 20 alive means all have
    // come that far.
    QCOMPARE(Payload::alive.load(), 20);
    hub.shutdown();
    // Plain compares from here on: when shutdown() returns, the workers must have ended, with
    // their counts written and payloads freed.
    QCOMPARE(hub.runningWorkers(), 0);
    QCOMPARE(refused.load(), 20);
    QCOMPARE(delivered.load(), 0);
    QCOMPARE(Payload::alive.load(), 0);
}

void TestWorkerHub::shutdownEndsSilentTransfer()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.mode = LoopbackServer::Response::Mode::SilentAfterAccept;
        return r;
    });
    WorkerHub hub;
    std::atomic<int> result {99};
    for (int i = 0; i < 5; ++i)
        hub.start([&] {
            QByteArray buffer;
            result = HttpGet(server.host(), QStringLiteral("/never"), buffer, kVersionAnswer);
        });
    // Five requests at the server mean that each worker is inside its transfer before the shutdown
    // begins.
    QTRY_COMPARE(server.requestCount(), 5);
    hub.shutdown(); // returns: the silent transfers were ended
    // 99 would mean that no transfer ever returned; 0 is HttpGet's result for a failure.
    QCOMPARE(result.load(), 0);
    QCOMPARE(hub.runningWorkers(), 0);
}

void TestWorkerHub::sleepWakesOnShutdown()
{
    WorkerHub hub;
    std::atomic<int> slept {-1};
    std::atomic<bool> sleeping {false};
    hub.start([&] {
        sleeping = true;
        // Ten minutes is far longer than the test may take, so a shutdown that merely waited for
        // the sleep to run out would show. sleepFor() has to return false when woken early; slept
        // stays at -1 if it never returns.
        slept = hub.sleepFor(std::chrono::minutes(10)) ? 1 : 0;
    });
    // The shutdown comes while the worker sleeps or just before: either way it wakes at once.
    QTRY_VERIFY(sleeping.load());
    hub.shutdown();
    QCOMPARE(slept.load(), 0);
}

// The guiless main creates a QCoreApplication, whose event loop the deliveries depend on.
QTEST_GUILESS_MAIN(TestWorkerHub)
#include "tst_worker_hub.moc"
