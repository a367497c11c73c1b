// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Counts the turns of the window thread's event loop while a condition holds (work still going
// on over turns, say): a timer without delay ticks once a turn. Work done in one go, without the
// loop turning, counts none.
class TurnCounter final : public QObject
{
public:
    explicit TurnCounter(std::function<bool()> during)
        : m_during(std::move(during))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { turnsDuring += m_during() ? 1 : 0; });
        m_timer.start(0);
    }
    int turnsDuring = 0;

private:
    std::function<bool()> m_during;
    QTimer m_timer;
};
