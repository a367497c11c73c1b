// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_app.h"

int main(int argc, char **argv)
{
    CQVRApp app;
    return app.InitInstance(argc, argv);
}
