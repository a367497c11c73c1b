// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QDialog>

class QPushButton;

// The about box: the icon, the program's name and version, a line about the maker and "关闭".
// "关闭" and Enter end it through accept(), Escape and the close box through reject().
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    QPushButton *closeButton() const { return m_close; }

private:
    QPushButton *m_close = nullptr;
};
