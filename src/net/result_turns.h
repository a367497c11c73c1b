// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QObject>

#include <deque>
#include <functional>

// Worker results arrive together (a worker hands over while the window handles the others), and
// writing a page is the engine's navigation on this thread: each result is handled in a turn of
// the event loop of its own, in the order they came, never all in one.
class ResultTurns final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The first result of a turn is handled at once; the others wait for the turns asked for.
    void queue(std::function<void()> step);
    int waiting() const { return static_cast<int>(m_steps.size()); }

private:
    void runNext();

    std::deque<std::function<void()>> m_steps;
    bool m_turnAsked = false;
};
