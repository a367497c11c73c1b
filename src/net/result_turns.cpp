// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/result_turns.h"

void ResultTurns::queue(std::function<void()> step)
{
    m_steps.push_back(std::move(step));
    if (!m_turnAsked)
        runNext();
}

void ResultTurns::runNext()
{
    if (m_steps.empty()) {
        m_turnAsked = false;
        return;
    }
    std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    // A call posted now runs in the loop's next turn, after the input and timers waiting
    // meanwhile; with the owner gone it is dropped, and the waiting results with it.
    m_turnAsked = true;
    QMetaObject::invokeMethod(
        this, [this] { runNext(); }, Qt::QueuedConnection);
    step();
}
