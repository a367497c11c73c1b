// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Runs the download and replacement in a process of its own, so that a test can kill it
// mid-download:  update_runner PROGRAM_FILE SERVER_URL PUBLIC_KEY_HEX
#include "update/update_download.h"
#include "update/update_signature.h"

#include <QCoreApplication>

#include <curl/curl.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    curl_global_init(CURL_GLOBAL_ALL);
    UpdateHooks hooks;
    hooks.setLabel = [](const QString &) { return true; };
    hooks.startProgram = StartProgram;
    hooks.closeWindow = [] {};
    const int result = UpdateDownloadThread(args[1], args[2], DecodePublicKeyHex(args[3]), hooks);
    curl_global_cleanup();
    return result == 0 ? 0 : 1;
}
