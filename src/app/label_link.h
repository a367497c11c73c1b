// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QColor>
#include <QLabel>

// A static text that opens its address in the system's browser when clicked. With the link on,
// the first mouse move over it takes the mouse and shows the hand cursor; the first move
// reported outside it lets the mouse go. Its colours do not change while it is hovered.
// Tab reaches it as a link, and Enter or Space opens its address as a click does; a screen
// reader sees a link whose press action does the same.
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

    bool isHovered() const { return m_bHover != 0; }
    bool isLinkActive() const { return m_bLinkActive != 0; }
    QColor textColor() const { return m_crText; }
    QColor textBkColor() const { return m_crBack; }

Q_SIGNALS:
    // The address could not be handed to the system's browser.
    void openFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class LabelLinkAccessible;
    void OnClicked();
    void leaveHover();

    int m_bHover = 0;
    int m_bLinkActive = 0;
    QColor m_crText = Qt::black;
    QColor m_crBack;
    // The rest of the label, outside the characters: the button face as it was at construction.
    const QColor m_brBack;
    QString m_strURL;
    bool m_pressed = false;
};
