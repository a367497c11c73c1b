// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "skin/skin.h"

#include "skin/skin_sheet.h"

#include <QApplication>
#include <QFile>

bool AttachSkinResource(const QString &resource)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The skin goes on once, for the life of the process.
    if (!app || !app->styleSheet().isEmpty())
        return false;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString sheet = SkinSheetText(file.readAll());
    if (sheet.isEmpty())
        return false;
    app->setStyleSheet(sheet);
    return true;
}

bool LoadSkin(CQVRDlg *)
{
    // The browser tab strip paints itself; the sheet has no rule that reaches it, so attaching
    // to the whole application leaves it as it is.
    AttachSkinResource(QStringLiteral(":/res/skin.qss"));
    return true;
}
