// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QColor>
#include <QLabel>

// A static text that opens its address in the system's browser when clicked.
class CLabelLink : public QLabel
{
    Q_OBJECT
public:
    explicit CLabelLink(QWidget *parent = nullptr);

    void SetTextColor(const QColor &color);
    void SetLink(bool on);
    void SetTextBkColor(const QColor &color);
    void SetURL(const QString &url) { m_strURL = url; }
    QString url() const { return m_strURL; }

private:
    int m_bHover = 0;
    int m_bLinkActive = 0;
    QColor m_crText = Qt::black;
    QColor m_crBack;
    QString m_strURL;
};
