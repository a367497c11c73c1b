// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/about_dlg.h"

#include "app/control_catalog.h"
#include "app/pictures.h"
#include "app/qvr_dlg.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Builds a fixed-size about box and shows it modally from the main dialog. Sizes and positions are
// given in dialog units and pass through DialogUnitsToPixels, the same scale that
// MainWindowClientSize uses. The labels and the button are children of the box and are deleted
// with it.
constexpr int kAboutWidthDlu = 235;
constexpr int kAboutHeightDlu = 55;
} // namespace

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QString::fromUtf16(u"关于"));
    setFixedSize(DialogUnitsToPixels(0, 0, kAboutWidthDlu, kAboutHeightDlu).size());

    // The icon's place stays empty when the program has no icon.
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const QRect iconPlace = DialogUnitsToPixels(11, 17, 20, 20);
    icon->setGeometry(iconPlace);
    icon->setAlignment(Qt::AlignCenter);
    // Twenty units make 30 pixels here, so boundedTo below cuts the 32-pixel request to 30 by 30
    // and the icon fits its label.
    const QIcon mainIcon = MainIcon();
    if (!mainIcon.isNull())
        icon->setPixmap(mainIcon.pixmap(QSize(32, 32).boundedTo(iconPlace.size())));

    // Plain text: no ampersand becomes a mnemonic.
    auto *name = new QLabel(QString::fromUtf16(u"Quelvar网购助手 V1.0.2"), this);
    name->setObjectName(QStringLiteral("1032"));
    name->setTextFormat(Qt::PlainText);
    // Grows the 12-pixel row to 16 pixels, evenly above and below, so the row's centre stays in
    // place.
    name->setGeometry(DialogUnitsToPixels(40, 15, 96, 8).adjusted(0, -2, 0, 2));

    auto *maker = new QLabel(QString::fromUtf16(u"Quelvar工作室 出品，版权所有"), this);
    maker->setObjectName(QStringLiteral("1031"));
    maker->setTextFormat(Qt::PlainText);
    maker->setGeometry(DialogUnitsToPixels(40, 32, 119, 8).adjusted(0, -2, 0, 2));

    m_close = new QPushButton(QString::fromUtf16(u"关闭"), this);
    m_close->setObjectName(QStringLiteral("1"));
    m_close->setGeometry(DialogUnitsToPixels(182, 28, 38, 14));
    m_close->setDefault(true);
    m_close->setFocus();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void CQVRDlg::showAboutBox()
{
    // exec() runs its own event loop and returns when the box closes, so a local object lives long
    // enough.
    CAboutDlg about(this);
    about.exec();
}
