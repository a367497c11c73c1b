// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Window operations whose subsystem is not built yet. Until it is, each does nothing; the
// subsystem that builds one removes it from here.
#include "app/fetch_requests.h"
#include "app/qvr_dlg.h"


