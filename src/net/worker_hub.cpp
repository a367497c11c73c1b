// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/worker_hub.h"

#include "net/http_get.h"

#include <QCoreApplication>
#include <QThread>

WorkerHub::WorkerHub(QObject *parent)
    : QObject(parent)
{
}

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
    if (m_closing.load())
        return false;
    bool ran = false;
    // The hub's thread checks again when it runs the call: a shutdown that began while this
    // call was waiting releases the worker without running fn.
    QMetaObject::invokeMethod(
        this,
        [this, &fn, &ran] {
            if (m_closing.load())
                return;
            fn();
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    return ran;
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
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        std::unique_lock lock(m_mutex);
        const bool allDone = std::all_of(m_workers.begin(), m_workers.end(), [](const Worker &w) { return w.done.load(); });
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
    return static_cast<int>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker &w) { return !w.done.load(); }));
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
