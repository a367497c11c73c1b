// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Runs workers on threads of their own and hands their results to the thread the hub lives on
// (the window thread) synchronously: the worker waits until the result has been handled.
//
// What a worker hands over travels inside the delivered function (a std::unique_ptr held by
// shared ownership, say). If the hub is closing, the function is destroyed unrun and frees it.
// The receiver is reached through a QPointer inside the function, so a window that is gone
// simply does not get called.
class WorkerHub final : public QObject
{
    Q_OBJECT
public:
    explicit WorkerHub(QObject *parent = nullptr);
    ~WorkerHub() override; // shuts down

    // Starts work on a new thread. Refused (work destroyed unrun) once the hub is closing.
    void start(std::function<void()> work);

    // From a worker thread: runs fn on the hub's thread and returns when it has run.
    // Returns false, with fn not run, when the hub is closing.
    bool deliver(std::function<void()> fn);

    // From a worker thread: sleeps, but wakes early when the hub closes. False when closing.
    bool sleepFor(std::chrono::milliseconds duration);

    // Aborts every transfer, releases every worker waiting for the hub's thread, joins them all.
    // Call on the hub's thread. Afterwards start() and deliver() refuse.
    void shutdown();

    bool closing() const { return m_closing.load(); }
    int runningWorkers() const;

private:
    struct PendingCall
    {
        std::function<void()> fn;
        bool finished = false;
        bool ran = false;
    };
    Q_INVOKABLE void runPending();

    struct Worker
    {
        std::thread thread;
        std::atomic<bool> done {false};
    };
    void reapFinished();

    std::atomic<bool> m_closing {false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Worker> m_workers;
    std::deque<std::shared_ptr<PendingCall>> m_pending;
};
