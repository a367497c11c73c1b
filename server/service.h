// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"
#include "pages.h"

#include <httplib.h>

#include <atomic>
#include <string>

namespace quelvar::server {

struct ServiceSettings
{
    std::string versionAnswer = "1.0.2";
    std::string updateFile; // empty: no update offered (404)
    std::string updateSignature; // empty: no signature (404)
    std::string publicHost; // host name in links to the media port; empty: the media port's address
};

// The handlers of every path, one member per path, over a catalogue. The service keeps no
// state of its own beside the catalogue, so any number of instances can serve the same store.
class VendorService
{
public:
    VendorService(Catalogue &catalogue, ServiceSettings settings);

    // Where the media port listens, for the links in pages. Set before the ports serve.
    void setMediaEndpoint(const std::string &address, int port);

    // Primary and fallback port: version, categories, listings, Paipai category files, update.
    void installVendorRoutes(httplib::Server &server);
    // Paipai search port.
    void installPaipaiRoutes(httplib::Server &server);
    // Media port: pictures, icons, online status, goods and shop pages, the page-view counter.
    void installMediaRoutes(httplib::Server &server);

    // Request log on stderr, error bodies and the exception boundary of one listening server.
    static void installCommon(httplib::Server &server, const std::string &name);

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void version(const Request &req, Response &res);
    void taobaoCategories(const Request &req, Response &res);
    void listing(const Request &req, Response &res);
    void paipaiCategories(const Request &req, Response &res);
    void updateFile(const Request &req, Response &res);
    void updateSignature(const Request &req, Response &res);
    void homePage(const Request &req, Response &res);

    void paipaiSearch(const Request &req, Response &res);

    void picture(const Request &req, Response &res);
    void creditIcon(const Request &req, Response &res);
    void sellerCreditIcon(const Request &req, Response &res);
    void onlineStatus(const Request &req, Response &res);
    void goodsPage(const Request &req, Response &res);
    void shopPage(const Request &req, Response &res);
    void counterScript(const Request &req, Response &res);
    void counterImage(const Request &req, Response &res);
    void counterHome(const Request &req, Response &res);

    MediaLinks linksFor(const Request &req) const;
    std::optional<std::int64_t> countView(const char *source);

    Catalogue &m_catalogue;
    ServiceSettings m_settings;
    std::string m_mediaAddress = "127.0.0.1";
    int m_mediaPort = 8663;
    std::atomic<bool> m_counterFailing {false};
};

// The listing requests that the program sends carry the mark "quelvar" (the browser engine can
// only send it as "http://quelvar/"); a pager link followed inside one of our listing pages
// carries that page's address instead. Anything else, or nothing, is shown on the page.
bool isListingReferer(const std::string &referer, const std::string &host);

} // namespace quelvar::server
