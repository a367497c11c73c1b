// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_log.h"

Q_LOGGING_CATEGORY(lcBrowser, "quelvar.browser")
