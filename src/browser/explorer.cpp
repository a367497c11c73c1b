// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/explorer.h"

CExplorer::CExplorer(QWidget *parent)
    : QWebEngineView(parent)
{
}
