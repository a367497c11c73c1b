// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <condition_variable>
#include <mutex>

// A door that holds answers of a scripted server (on the server's threads) until the test opens
// it; it opens by itself when it goes, so that the server never waits on a test that has already
// failed.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    ~Gate() { release(); }
};
