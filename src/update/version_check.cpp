// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/version_check.h"

#include "net/request_paths.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"

QString VersionAnswerText(const QByteArray &body)
{
    QString text;
    const auto *bytes = reinterpret_cast<const unsigned char *>(body.constData());
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; i += 2) {
        // The low byte comes first, so bytes 31 00 2E 00 read as "1.". Reading them as unsigned
        // keeps a byte of 0x80 or more from being sign-extended into the other half.
        const char16_t unit = static_cast<char16_t>(bytes[i] | (i + 1 < n ? bytes[i + 1] << 8 : 0));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

VersionStatus DecideVersionStatus(const QString &answer)
{
    // A body left empty by two failed requests also ends here, since empty text cannot hold the
    // key.
    if (!answer.contains(QStringView(kVersionKey)))
        return CheckFailed;
    return answer.contains(QStringView(kProgramVersion)) ? UpToDate : UpdateAvailable;
}

VersionStatus RunVersionCheck(ServerSettings &settings)
{
    QByteArray buffer;
    const QString path = QString::fromUtf16(RequestPaths::version);
    // Any result but 1 counts as failure. The host is asked for again in the second call because
    // switchToBackup() has changed it by then.
    if (HttpGet(settings.serverHost(), path, buffer, kVersionAnswer) != 1) {
        settings.switchToBackup();
        HttpGet(settings.serverHost(), path, buffer, kVersionAnswer); // a failure leaves the buffer empty
    }
    return DecideVersionStatus(VersionAnswerText(buffer));
}

QString VersionLabelText(int status)
{
    switch (status) {
    case UpToDate:
        return QString::fromUtf16(u"当前版本V1.0.2,已经是最新版");
    case UpdateAvailable:
        return QString::fromUtf16(u"发现新版本,建议您更新");
    case CheckFailed:
        return QString::fromUtf16(u"抱歉,版本信息读取失败");
    default:
        // OnVersionResult tests for this empty string before it touches the label.
        return {};
    }
}
