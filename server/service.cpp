// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "service.h"

#include "gbk.h"
#include "images.h"
#include "requests.h"
#include "text.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>

namespace quelvar::server {

namespace {

// Answers the requests of the vendor, Paipai and media ports out of one catalogue. A request is
// stamped with its start time, routed by path to a handler that checks its input, asks the
// catalogue and sends HTML, XML or an image, and is then logged with the time it took. Handlers
// let catalogue exceptions pass to the common exception handler, which turns them into 503 or 500.
// Worker threads share the log mutex, the counter's failure flag and the media endpoint, which has
// to be set before serving starts. The start time is per thread because one worker carries a
// request from routing to logging.
thread_local std::chrono::steady_clock::time_point requestStart;

void badRequest(httplib::Response &res, const std::string &reason)
{
    res.status = 400;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

void unavailable(httplib::Response &res, const std::string &what)
{
    res.status = 503;
    res.set_content(what + "\n", "text/plain; charset=utf-8");
}

void notFound(httplib::Response &res, const std::string &what)
{
    res.status = 404;
    res.set_content(what + "\n", "text/plain; charset=utf-8");
}

// Cuts the query from the undecoded target, so that RawQuery sees the bytes as sent rather than
// httplib's decoded parameters. No "?" and nothing after it both give an empty string.
std::string rawQueryOf(const httplib::Request &req)
{
    const auto q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part below a second, which strftime cannot print: 1234567 ms since the
    // epoch leaves 567, printed as ".567".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
    return out;
}

// An address as the host part of a URL: IPv6 in brackets.
std::string urlHost(const std::string &address)
{
    return address.find(':') != std::string::npos && address.front() != '[' ? "[" + address + "]" : address;
}

// Such an address is good for listening on every interface but names no host a link could point
// to.
bool isWildcard(const std::string &address)
{
    return address == "0.0.0.0" || address == "::";
}

// Streams a file in slices read as they are sent: the program file is megabytes, and a copy
// of it per download would let a few parallel downloads take the server's memory.
bool serveFile(httplib::Response &res, const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    { };
    if (fd < 0)
        return false;
    // The content provider outlives this function, so it shares ownership of the descriptor. The
    // last owner closes it, whether that is the finished or broken-off response or the early
    // return below.
    auto file = std::shared_ptr<int>(new int(fd), [](int *f) {
        ::close(*f);
        delete f;
    });
    // open() also succeeds on a directory, so the type is checked here; the same call gives the
    // length announced to the client.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    res.set_content_provider(static_cast<std::size_t>(st.st_size), "application/octet-stream",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 // httplib calls again with a higher offset until the announced
                                 // length is sent: a file of 150000 bytes goes out as 65536, 65536
                                 // and 18928.
                                 char slice[64 * 1024];
                                 const ssize_t n = ::pread(*file, slice, std::min(length, sizeof slice),
                                                           static_cast<off_t>(offset));
                                 // A read error, or a file that became shorter since fstat, gives
                                 // n <= 0 and ends the transfer, since the announced length can no
                                 // longer be met.
                                 return n > 0 && sink.write(slice, static_cast<std::size_t>(n));
                             });
    return true;
}

std::mutex logMutex;

// Takes logMutex itself, and the mutex is not recursive: code already holding it, like the
// handlers in installCommon, must print directly instead.
void logLine(const std::string &text)
{
    std::lock_guard<std::mutex> lock(logMutex);
    std::fprintf(stderr, "%s %s\n", utcNow().c_str(), logSafe(text).c_str());
}

} // namespace

bool isListingReferer(const std::string &referer, const std::string &host)
{
    if (referer == "quelvar" || referer == "http://quelvar/")
        return true;
    const std::string ownListing = "http://" + host + "/taobao/tbk_items.php";
    return !host.empty() && referer.compare(0, ownListing.size(), ownListing) == 0;
}

// The catalogue is used by reference and must outlive the service; the settings are the service's
// own.
VendorService::VendorService(Catalogue &catalogue, ServiceSettings settings)
    : m_catalogue(catalogue)
    , m_settings(std::move(settings))
{ }

// Works without a service object, so the handlers may use only what they capture and the file-wide
// log state. To be called for each port before it serves.
void VendorService::installCommon(httplib::Server &server, const std::string &name)
{
    server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        requestStart = std::chrono::steady_clock::now();
        // Unhandled lets routing go on; Handled would end the request here without reaching a
        // route.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // httplib also comes here for the error answers of the handlers below; their bodies
        // already hold a reason and are kept. An unmatched path has none and gets "not found".
        if (res.body.empty()) {
            const char *text = res.status == 404 ? "not found" : res.status == 400 ? "bad request" : "error";
            res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
        }
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown failure";
        bool busy = false;
        try {
            // Rethrowing is the way to look inside an exception_ptr. CatalogueError is caught
            // first because it alone can say whether the failure is a passing one.
            std::rethrow_exception(ep);
        } catch (const CatalogueError &e) {
            what = e.what();
            busy = e.busy();
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) { }
        res.status = busy ? 503 : 500;
        // The client gets a fixed text, and the details go to the log only. A connection pool that
        // stays full until its wait runs out is busy, for instance, and so gives 503.
        res.set_content(busy ? "catalogue busy, try again\n" : "internal error\n", "text/plain; charset=utf-8");
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "%s error: %s\n", utcNow().c_str(), logSafe(what).c_str());
    });
    // The port's name is captured by value, since the logger is called long after this function
    // returned.
    server.set_logger([name](const httplib::Request &req, const httplib::Response &res) {
        const auto us
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - requestStart)
                  .count();
        const std::string referer = req.get_header_value("Referer");
        // One lock and one fprintf per request keep the lines of all ports and workers whole. Text
        // from the client passes through logSafe, with the method cut at 16 and the target at
        // 2000; 1234 microseconds print as "1.234ms".
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "%s %s %s %s %d referer=\"%s\" %.3fms\n", utcNow().c_str(), name.c_str(),
                     logSafe(req.method, 16).c_str(), logSafe(req.target, 2000).c_str(), res.status,
                     logSafe(referer).c_str(), static_cast<double>(us) / 1000.0);
    });
    // Ranges are never served, and HttpPort says so in every answer.
    // The program reads many listing pages over one connection; more than five per connection.
    server.set_keep_alive_max_count(1000);
    // A kept-alive connection occupies a worker thread even while idle, so the seconds set here
    // decide how soon that worker is free for others.
    server.set_keep_alive_timeout(5);
    // In total, for a request's headers and body (HttpPort), not per read.
    server.set_read_timeout(10);
    // The routes installed here are all GET, so a request body has no use beyond being read; a
    // larger one is refused.
    server.set_payload_max_length(64 * 1024);
}

// Takes no lock, and linksFor reads both values on worker threads, so this belongs before the
// first request.
void VendorService::setMediaEndpoint(const std::string &address, int port)
{
    m_mediaAddress = address;
    m_mediaPort = port;
}

MediaLinks VendorService::linksFor(const Request &req) const
{
    // Never the request's Host header: any client could make the pages, and every cache in
    // front of the server, link to a host of its choosing. On a wildcard address the media port
    // is reached on the address this connection came in on.
    std::string host = m_settings.publicHost;
    if (host.empty())
        host = urlHost(isWildcard(m_mediaAddress) ? req.local_addr : m_mediaAddress);
    return MediaLinks("http://" + host + ":" + std::to_string(m_mediaPort));
}

// Gives the new count, or nothing when the write failed for a lasting reason; the callers answer
// that with 503.
std::optional<std::int64_t> VendorService::countView(const char *source)
{
    // A counter that cannot write (a full disk, a read-only catalogue) is said once, and once
    // more when it counts again, not once per page view.
    try {
        const std::int64_t n = m_catalogue.countView(source);
        // exchange returns the former value, so of several workers seeing the change at once just
        // one logs it.
        if (m_counterFailing.exchange(false))
            logLine("page-view counter: counting again");
        return n;
    } catch (const CatalogueError &e) {
        // Busy is a passing state: it leaves the failure flag alone and goes on to the exception
        // handler, which answers 503.
        if (e.busy())
            throw;
        if (!m_counterFailing.exchange(true))
            logLine(std::string("page-view counter: cannot count (") + e.what() + "); said again when it counts");
        return std::nullopt;
    }
}

// httplib matches a pattern against the whole path, so the route for qvr.exe does not catch
// qvr.exe.sig.
void VendorService::installVendorRoutes(httplib::Server &s)
{
    s.Get("/", [this](const Request &q, Response &r) { homePage(q, r); });
    s.Get("/taobao/version.php", [this](const Request &q, Response &r) { version(q, r); });
    s.Get("/taobao/tb_itemcats.php", [this](const Request &q, Response &r) { taobaoCategories(q, r); });
    s.Get("/taobao/tbk_items.php", [this](const Request &q, Response &r) { listing(q, r); });
    s.Get(R"(/paipai/xmldata/([^/]+)\.xml)", [this](const Request &q, Response &r) { paipaiCategories(q, r); });
    s.Get("/taobao/qvr.exe", [this](const Request &q, Response &r) { updateFile(q, r); });
    s.Get("/taobao/qvr.exe.sig", [this](const Request &q, Response &r) { updateSignature(q, r); });
}

void VendorService::installPaipaiRoutes(httplib::Server &s)
{
    s.Get("/xml", [this](const Request &q, Response &r) { paipaiSearch(q, r); });
}

void VendorService::installMediaRoutes(httplib::Server &s)
{
    s.Get(R"(/pic/([^/]+))", [this](const Request &q, Response &r) { picture(q, r); });
    // The limit of three digits here and in the next route is what keeps std::stoi in their
    // handlers from overflowing.
    s.Get(R"(/module/icon/credit/credit_s(\d{1,3})\.gif)", [this](const Request &q, Response &r) { creditIcon(q, r); });
    s.Get(R"(/module/icon/credit/seller(\d{1,3})\.gif)",
          [this](const Request &q, Response &r) { sellerCreditIcon(q, r); });
    s.Get("/pa", [this](const Request &q, Response &r) { onlineStatus(q, r); });
    s.Get(R"(/item/(\d{1,18}))", [this](const Request &q, Response &r) { goodsPage(q, r); });
    // Shops sit directly under the root, so the digits-only pattern keeps this from taking other
    // paths. Eighteen digits always fit a signed 64-bit number.
    s.Get(R"(/(\d{1,18}))", [this](const Request &q, Response &r) { shopPage(q, r); });
    s.Get("/counter/stat.js", [this](const Request &q, Response &r) { counterScript(q, r); });
    s.Get("/counter/stat.gif", [this](const Request &q, Response &r) { counterImage(q, r); });
    s.Get("/counter/", [this](const Request &q, Response &r) { counterHome(q, r); });
    // Needed beside the route with the slash, since neither pattern matches the other's path.
    s.Get("/counter", [this](const Request &q, Response &r) { counterHome(q, r); });
}

void VendorService::homePage(const Request &, Response &res)
{
    res.set_content(homePageHtml(), "text/html; charset=utf-8");
}

void VendorService::version(const Request &, Response &res)
{
    // UTF-16LE without a byte order mark: the program reads 16-bit units up to the first zero.
    const std::string text = "qvrver=" + m_settings.versionAnswer;
    std::string body;
    // A zero after each byte makes UTF-16LE only of ASCII, so versionAnswer must be ASCII. "q"
    // goes out as 71 00, and the seven characters of "qvrver=" take 14 bytes.
    for (char c : text) {
        body.push_back(c);
        body.push_back('\0');
    }
    res.set_content(body, "text/plain; charset=utf-16le");
}

void VendorService::taobaoCategories(const Request &req, Response &res)
{
    const RawQuery q = RawQuery::parse(rawQueryOf(req));
    const auto parent = q.value("parent_cid");
    if (!parent)
        return badRequest(res, "parent_cid is missing");
    const auto children = m_catalogue.children(Marketplace::Taobao, trimBlanks(*parent));
    // An unknown id is an answer without categories, as for a leaf.
    res.set_content(categoryAnswerXml(children.value_or(std::vector<CategoryEntry> {})), "text/xml; charset=utf-8");
}

// Unlike the Taobao categories, an unknown id is a 404 here; a known leaf still gets an answer
// with no categories in it.
void VendorService::paipaiCategories(const Request &req, Response &res)
{
    // The id comes from the path and may hold any bytes, so it is made valid UTF-8 before it
    // reaches the catalogue as text.
    const std::string id = repairUtf8(req.matches[1].str());
    const auto children = m_catalogue.children(Marketplace::Paipai, id);
    if (!children)
        return notFound(res, "no such category file");
    res.set_content(categoryAnswerXml(*children), "text/xml; charset=utf-8");
}

void VendorService::listing(const Request &req, Response &res)
{
    const RawQuery raw = RawQuery::parse(rawQueryOf(req));
    std::string reason;
    const auto query = parseTaobaoListing(raw, &reason);
    if (!query)
        return badRequest(res, reason);
    ListingView view;
    view.query = *query;
    view.page = m_catalogue.search(*query);
    // Only a pointer is kept, so `raw` has to live until the page is built; both are locals of
    // this call.
    view.raw = &raw;
    view.referer = repairUtf8(req.get_header_value("Referer"));
    view.marked = isListingReferer(view.referer, req.get_header_value("Host"));
    // The view depends on the Referer, which is not part of the address, so a cache could hand one
    // client the page made for another.
    res.set_header("Cache-Control", "no-store");
    res.set_content(listingPageHtml(view, linksFor(req)), "text/html; charset=utf-8");
}

// The path is opened anew for each download, so a file put in its place is served from the next
// request on.
void VendorService::updateFile(const Request &, Response &res)
{
    if (m_settings.updateFile.empty())
        return notFound(res, "no update offered");
    if (!serveFile(res, m_settings.updateFile))
        return notFound(res, "update file not readable");
}

void VendorService::updateSignature(const Request &, Response &res)
{
    if (m_settings.updateSignature.empty())
        return notFound(res, "no update signature");
    if (!serveFile(res, m_settings.updateSignature))
        return notFound(res, "update signature not readable");
}

void VendorService::paipaiSearch(const Request &req, Response &res)
{
    const RawQuery raw = RawQuery::parse(rawQueryOf(req));
    std::string reason;
    const auto query = parsePaipaiSearch(raw, &reason);
    if (!query)
        return badRequest(res, reason);
    const GoodsPage page = m_catalogue.search(*query);
    res.set_header("Cache-Control", "no-store");
    // The answer is built in UTF-8 and converted as a whole at the end, so the charset named here
    // must stay in step with that conversion.
    res.set_content(utf8ToGbk(paipaiAnswerXml(page, linksFor(req))), "text/xml; charset=GBK");
}

void VendorService::picture(const Request &req, Response &res)
{
    // <id>.jpg (large), <id>.jpg.2.jpg (the small original), <id>.<W>x<H>.jpg (any size).
    const std::string name = req.matches[1].str();
    // The first dot divides id from form: "123.160x120.jpg" gives 123 and "160x120.jpg". There x
    // is at 3 and the next dot at 7, so the width is "160", the height "120" and the extension
    // "jpg".
    const auto dot = name.find('.');
    const auto id = parseInteger(name.substr(0, dot));
    // Must come before the form is cut out: without a dot, dot + 1 wraps to 0 and the whole name
    // would be taken as the form.
    if (!id || dot == std::string::npos)
        return notFound(res, "no such picture");
    const std::string form = name.substr(dot + 1);
    int width = 0, height = 0;
    if (form == "jpg" || form == "png") {
        width = height = 310;
    } else if (form == "jpg.2.jpg") {
        width = height = 120;
    } else {
        const auto x = form.find('x');
        const auto end = form.find('.');
        // The "x" has to stand before the first dot of the form, which also keeps the length
        // computed for the height from going negative.
        if (x == std::string::npos || end == std::string::npos || x > end)
            return notFound(res, "no such picture");
        const auto w = parseInteger(form.substr(0, x));
        const auto h = parseInteger(form.substr(x + 1, end - x - 1));
        const std::string ext = form.substr(end + 1);
        if (!w || !h || (ext != "jpg" && ext != "png"))
            return notFound(res, "no such picture");
        // A size that reads as numbers but is out of range is a bad request, not a missing
        // picture. The check also bounds the image's memory and makes the casts to int lossless.
        if (*w < 1 || *h < 1 || *w > 1024 || *h > 1024)
            return badRequest(res, "picture size must be 1x1 to 1024x1024");
        width = static_cast<int>(*w);
        height = static_cast<int>(*h);
    }
    // Asked last, so that a malformed name costs no catalogue query. Only the existence of the
    // goods matters, as the picture is made from the id and the size.
    if (!m_catalogue.goods(*id))
        return notFound(res, "no such goods");
    res.set_header("Cache-Control", "max-age=86400");
    // The answer is PNG even where the requested name ends in "jpg"; the content type tells the
    // client so.
    res.set_content(goodsPicturePng(*id, width, height), "image/png");
}

void VendorService::creditIcon(const Request &req, Response &res)
{
    const int n = std::stoi(req.matches[1].str());
    // These names run ten above the level: credit_s11 is level 1 and credit_s30 is level 20.
    if (n < 11 || n > 30)
        return notFound(res, "no such credit icon");
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content(creditIconGif(n - 10), "image/gif");
}

// Here the number is the level itself, so seller5.gif and credit_s15.gif give the same image.
void VendorService::sellerCreditIcon(const Request &req, Response &res)
{
    const int n = std::stoi(req.matches[1].str());
    if (n < 1 || n > 20)
        return notFound(res, "no such credit icon");
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content(creditIconGif(n), "image/gif");
}

void VendorService::onlineStatus(const Request &req, Response &res)
{
    // p=1:<number>:16
    const std::string p = req.get_param_value("p");
    const auto first = p.find(':');
    const auto last = p.rfind(':');
    // Equal positions mean a single colon. For "1:123456:16" the colons are at 1 and 8, which
    // leaves six characters from position 2 as the number. A missing parameter reads as empty and
    // is refused here too.
    if (first == std::string::npos || first == last || p.substr(0, first) != "1" || p.substr(last + 1) != "16")
        return badRequest(res, "p must be 1:<number>:16");
    const auto number = parseInteger(p.substr(first + 1, last - first - 1));
    if (!number)
        return badRequest(res, "p must be 1:<number>:16");
    const auto seller = m_catalogue.seller(*number);
    res.set_header("Cache-Control", "no-store");
    // An unknown seller is shown as offline rather than answered with 404, so the page asking
    // still gets an image.
    res.set_content(onlineStatusGif(seller && seller->online), "image/gif");
}

void VendorService::goodsPage(const Request &req, Response &res)
{
    const auto id = parseInteger(req.matches[1].str());
    // A number that cannot be read and an id the catalogue lacks both end as an empty optional,
    // and so in the same 404.
    const auto goods = id ? m_catalogue.goods(*id) : std::nullopt;
    if (!goods)
        return notFound(res, "no such goods");
    res.set_content(goodsPageHtml(*goods, linksFor(req)), "text/html; charset=utf-8");
}

void VendorService::shopPage(const Request &req, Response &res)
{
    const auto number = parseInteger(req.matches[1].str());
    const auto seller = number ? m_catalogue.seller(*number) : std::nullopt;
    if (!seller)
        return notFound(res, "no such shop");
    // The page lists at most 39 goods, in the order the catalogue gives them.
    res.set_content(shopPageHtml(*seller, m_catalogue.sellerGoods(seller->number, 39), linksFor(req)),
                    "text/html; charset=utf-8");
}

void VendorService::counterScript(const Request &, Response &res)
{
    // A cached answer would be a view that is never counted. The header is set before counting so
    // that the 503 below carries it as well.
    res.set_header("Cache-Control", "no-store");
    const auto n = countView("script");
    if (!n)
        return unavailable(res, "page view not counted");
    // The body is a lone JavaScript comment, so a page that includes the script runs nothing.
    res.set_content("/* page view " + std::to_string(*n) + " counted */\n", "application/javascript");
}

void VendorService::counterImage(const Request &, Response &res)
{
    res.set_header("Cache-Control", "no-store");
    // The count comes first, and the pixel is sent only once it is stored.
    if (!countView("image"))
        return unavailable(res, "page view not counted");
    res.set_content(transparentPixelGif(), "image/gif");
}

// Shows the stored counts without adding a view of its own.
void VendorService::counterHome(const Request &, Response &res)
{
    res.set_header("Cache-Control", "no-store");
    res.set_content(counterHomeHtml(m_catalogue.viewCounts()), "text/html; charset=utf-8");
}

} // namespace quelvar::server
