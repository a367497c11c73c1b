// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "options.h"

#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace quelvar::server {

namespace {

// Turns the command line into a ServerOptions, and supplies the usage text and the default
// catalogue path. parseOptions walks the arguments once: it splits off the value, checks the name
// against a table, then validates and stores the value in the branch for that name. The first bad
// argument ends the parse with a message and no options. Rules that involve two options, and the
// default path, wait until all arguments are read, so the order of options does not matter; of a
// repeated option the last one counts.
bool readPort(const std::string &text, int *port)
{
    const auto n = parseInteger(text);
    if (!n || *n < 0 || *n > 65535)
        return false;
    *port = static_cast<int>(*n);
    return true;
}

// Accepts 1 to 32 characters, so an empty answer is refused as well.
bool plainVersion(const std::string &v)
{
    if (v.empty() || v.size() > 32)
        return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold for bytes above 127.
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace

std::string usageText()
{
    return "usage: quelvar-server [options]\n"
           "  --address ADDR          listening address (default 127.0.0.1)\n"
           "  --primary-port N        vendor server, primary (default 8660)\n"
           "  --backup-port N         vendor server, fallback (default 8661)\n"
           "  --paipai-port N         Paipai search endpoint (default 8662)\n"
           "  --media-port N          pictures, shops, icons, counter (default 8663)\n"
           "                          a port of 0 means any free port\n"
           "  --data PATH             catalogue file (default "
        + defaultDataFile()
        + ")\n"
          "  --database URI          catalogue in PostgreSQL instead of the file (libpq address, e.g.\n"
          "                          postgresql://user@127.0.0.1:5432/quelvar); the demo loads into an empty one\n"
          "  --database-pool N       connections to the database (default 8)\n"
          "  --demo-size small|full  demo catalogue made when there is none yet (default full)\n"
          "  --version-answer V      current version announced to the program (default 1.0.2)\n"
          "  --update-file PATH      program file served as /taobao/qvr.exe\n"
          "  --update-sig PATH       its detached Ed25519 signature, served as /taobao/qvr.exe.sig\n"
          "  --public-host NAME      host name in links to the media port (default: its listening address)\n"
          "  --public-media-port N   port in those links (default: the media port), e.g. a load balancer's\n"
          "  --threads N             workers per port (default 32)\n"
          "  --send-grace S          an answer must have left within S seconds (default 10)\n"
          "  --send-min-rate N       plus its size at N bytes a second (default 4096); past that the\n"
          "                          client's connection is reset\n";
}

std::string defaultDataFile()
{
    std::string base;
    // A relative XDG_DATA_HOME is ignored, as if it were not set.
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !*home) {
            // Without a usable HOME the user database decides, and /tmp is the last resort. The
            // pointer may refer to storage that a later getpwuid call overwrites, so it is copied
            // into `base` right away.
            const passwd *pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        base = std::string(home) + "/.local/share";
    }
    return base + "/quelvar-server/catalogue.sqlite";
}

std::optional<ServerOptions> parseOptions(const std::vector<std::string> &args, std::string *error)
{
    ServerOptions o;
    auto fail = [error](const std::string &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        static const char *known[]
            = {"--address",     "--primary-port", "--backup-port",   "--paipai-port",       "--media-port",
               "--data",        "--database",     "--database-pool", "--demo-size",         "--version-answer",
               "--update-file", "--update-sig",   "--public-host",   "--public-media-port", "--threads",
               "--send-grace",  "--send-min-rate"};
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            return fail("unknown option " + name);
        if (!value) {
            if (i + 1 >= args.size())
                return fail(name + " needs a value");
            value = args[++i];
        }
        const std::string &v = *value;
        if (name == "--address") {
            if (v.empty())
                return fail("--address needs an address");
            o.address = v;
        } else if (name == "--primary-port") {
            if (!readPort(v, &o.primaryPort))
                return fail("--primary-port: not a port: " + v);
        } else if (name == "--backup-port") {
            if (!readPort(v, &o.backupPort))
                return fail("--backup-port: not a port: " + v);
        } else if (name == "--paipai-port") {
            if (!readPort(v, &o.paipaiPort))
                return fail("--paipai-port: not a port: " + v);
        } else if (name == "--media-port") {
            if (!readPort(v, &o.mediaPort))
                return fail("--media-port: not a port: " + v);
        } else if (name == "--data") {
            if (v.empty())
                return fail("--data needs a path");
            o.dataFile = v;
        } else if (name == "--database") {
            if (v.empty())
                return fail("--database needs a PostgreSQL address");
            o.database = v;
        } else if (name == "--database-pool") {
            const auto n = parseInteger(v);
            if (!n || *n < 1 || *n > 256)
                return fail("--database-pool must be 1 to 256");
            o.databasePool = static_cast<int>(*n);
        } else if (name == "--demo-size") {
            if (v == "small")
                o.demoSize = DemoSize::Small;
            else if (v == "full")
                o.demoSize = DemoSize::Full;
            else
                return fail("--demo-size must be small or full");
        } else if (name == "--version-answer") {
            if (!plainVersion(v))
                return fail("--version-answer: letters, digits, '.', '-' and '_' only, at most 32");
            o.versionAnswer = v;
        } else if (name == "--update-file") {
            o.updateFile = v;
        } else if (name == "--update-sig") {
            o.updateSignature = v;
        } else if (name == "--public-host") {
            // It goes into every media address of the pages: a bare host name or address.
            for (char c : v)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '['
                    && c != ']')
                    return fail("--public-host: a host name or address, without scheme or port");
            o.publicHost = v;
        } else if (name == "--public-media-port") {
            if (!readPort(v, &o.publicMediaPort) || o.publicMediaPort == 0)
                return fail("--public-media-port: not a port: " + v);
        } else if (name == "--threads") {
            const auto n = parseInteger(v);
            if (!n || *n < 1 || *n > 1024)
                return fail("--threads must be 1 to 1024");
            o.threads = static_cast<int>(*n);
        } else if (name == "--send-grace") {
            const auto n = parseInteger(v);
            if (!n || *n < 0 || *n > 3600)
                return fail("--send-grace must be 0 to 3600 seconds");
            o.sendGraceSeconds = static_cast<int>(*n);
        } else if (name == "--send-min-rate") {
            const auto n = parseInteger(v);
            if (!n || *n < 1 || *n > 1000000000)
                return fail("--send-min-rate must be 1 to 1000000000 bytes a second");
            o.sendMinRate = static_cast<long>(*n);
        }
    }
    if (!o.database.empty() && !o.dataFile.empty())
        return fail("--data and --database name two catalogues: give one");
    if (o.dataFile.empty())
        o.dataFile = defaultDataFile();
    return o;
}

} // namespace quelvar::server
