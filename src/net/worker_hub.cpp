// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/worker_hub.h"

#include "net/http_get.h"

#include <QCoreApplication>
#include <QThread>

WorkerHub::WorkerHub(QObject *parent)
    : QObject(parent)
{ }

WorkerHub::~WorkerHub()
{
    shutdown();
}

void WorkerHub::start(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    if (m_closing.load())
        return;
    reapFinished();
    Worker &w = m_workers.emplace_back();
    w.thread = std::thread([this, &w, work = std::move(work)]() mutable {
        SetTransferAbortFlag(&m_closing);
        work();
        work = nullptr; // free what the work still holds before the hub may be gone
        std::lock_guard lock(m_mutex);
        w.done.store(true);
        m_changed.notify_all();
    });
}

bool WorkerHub::deliver(std::function<void()> fn)
{
    Q_ASSERT(QThread::currentThread() != thread());
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    {
        std::lock_guard lock(m_mutex);
        if (m_closing.load())
            return false;
        m_pending.push_back(call);
    }
    // Only a wake-up crosses through Qt's queue, made inside Qt by name; the call itself goes
    // through ours, whose mutex orders the hand-over for thread checkers too.
    QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return call->finished; });
    return call->ran;
}

void WorkerHub::runPending()
{
    for (;;) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return;
            call = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // A shutdown that began while this call was waiting releases the worker unrun.
        const bool run = !m_closing.load();
        if (run)
            call->fn();
        call->fn = nullptr; // what fn holds is freed here, on the hub's thread
        std::lock_guard lock(m_mutex);
        call->ran = run;
        call->finished = true;
        m_changed.notify_all();
    }
}

bool WorkerHub::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, duration, [this] { return m_closing.load(); });
}

void WorkerHub::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing.store(true);
        m_changed.notify_all();
    }
    // A worker may be blocked in deliver(): keep running the calls posted to us (each of which
    // now returns at once) until every worker has ended.
    for (;;) {
        runPending();
        std::unique_lock lock(m_mutex);
        const bool allDone
            = std::all_of(m_workers.begin(), m_workers.end(), [](const Worker &w) { return w.done.load(); });
        if (allDone)
            break;
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    std::lock_guard lock(m_mutex);
    for (Worker &w : m_workers)
        w.thread.join();
    m_workers.clear();
}

int WorkerHub::runningWorkers() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_workers.begin(), m_workers.end(), [](const Worker &w) { return !w.done.load(); }));
}

void WorkerHub::reapFinished()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}
