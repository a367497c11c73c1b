// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_paths.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace {
// Derives the names of an update's files from the program's path, which a process-wide override,
// read and written under this mutex, can replace.
std::mutex g_programMutex;
QString g_programOverride;
} // namespace

UpdatePaths UpdatePaths::forProgram(const QString &programFile)
{
    UpdatePaths p;
    p.program = programFile;
    p.folder = QFileInfo(programFile).absolutePath();
    // absolutePath ends with a slash only for the root: /opt/qvr gives /opt, which needs one,
    // while /qvr gives / as it is.
    if (!p.folder.endsWith(u'/'))
        p.folder += u'/';
    p.download = p.folder + QStringLiteral("temp.dat");
    p.aside = p.folder + QStringLiteral("del.dat");
    return p;
}

QString RunningProgramPath()
{
    {
        std::lock_guard lock(g_programMutex);
        if (!g_programOverride.isEmpty())
            return g_programOverride;
    }
    return QCoreApplication::applicationFilePath();
}

void SetRunningProgramPath(const QString &programFile)
{
    std::lock_guard lock(g_programMutex);
    g_programOverride = programFile;
}
