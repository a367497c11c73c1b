// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QObject>

class CQVRDlg;

// Sees every input event of the application before it is delivered and lets the main window's
// tab strip rules decide on it (closing tabs by mouse, no context menus from browser pages).
class TabInputRules : public QObject
{
    Q_OBJECT
public:
    explicit TabInputRules(CQVRDlg *window);
    ~TabInputRules() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CQVRDlg *m_window;
};
