// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

class ServerSettings;

enum VersionStatus : int { UpToDate = 0, UpdateAvailable = 1, CheckFailed = 2 };

inline constexpr char16_t kProgramVersion[] = u"1.0.2";
inline constexpr char16_t kVersionKey[] = u"qvrver";

// The answer as UTF-16LE units up to the first zero unit or the end of the body; an odd last
// byte counts as a unit with a zero high byte.
QString VersionAnswerText(const QByteArray &body);

// The key decides whether this is a version answer at all; the program's own version text
// anywhere in it means "current".
VersionStatus DecideVersionStatus(const QString &answer);

// The worker's whole job: ask the current server, switch to the fallback for good when that
// fails and ask once more, then decide. Blocks; runs on a worker thread.
VersionStatus RunVersionCheck(ServerSettings &settings);

// What the version label shows for a status; empty for a value that is no status (label unchanged).
QString VersionLabelText(int status);
