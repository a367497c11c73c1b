// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// The files of an update, all beside the running program file.
struct UpdatePaths
{
    QString program; // P: the running program file
    QString folder; // D: its folder, ending with "/"
    QString download; // T: D + "temp.dat", the download target
    QString aside; // X: D + "del.dat", where the running program file is moved aside

    static UpdatePaths forProgram(const QString &programFile);
};

// The running program file. Tests point it at a scratch copy before they make the window;
// an empty path brings back the application's own file.
QString RunningProgramPath();
void SetRunningProgramPath(const QString &programFile);
