// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The application: runs the main window modally for the whole run.
class CQVRApp
{
public:
    // Runs the whole program; returns the process exit code.
    int InitInstance(int &argc, char **argv);
};
