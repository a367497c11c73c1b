// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QFile>
#include <QString>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// For the failure of a test whose temp.dat is a FIFO: a worker that opened it for writing
// (which blocks until a reader comes) is let go on. Reads and drops what it writes until it
// closes the FIFO. Does nothing unless path is still a FIFO.
inline void ReleaseFifoWriter(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    { };
    if (::lstat(name.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return;
    ::fcntl(reader, F_SETFL, 0); // from now on a read waits for data or for the writer's close
    std::thread([reader] {
        char piece[65536];
        while (::read(reader, piece, sizeof piece) > 0) { }
        ::close(reader);
    }).detach();
}
