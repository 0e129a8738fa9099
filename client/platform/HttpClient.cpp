/*
 * Runs HTTP requests over one libcurl multi handle without blocking the caller. Each request lives
 * in a Transfer owned by transfers_, which holds the buffers libcurl points into. A new request is
 * checked, then either handed to the multi handle or queued as refused, so both outcomes reach the
 * caller through poll(). There, ended requests are first collected and taken out of the map, and
 * only then do their completions run, so a completion can start or cancel requests without
 * disturbing the loops.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <set>

#include "platform/NetworkAddress.h"

namespace engine {

namespace {

// curl_global_init must come before other libcurl use; the static makes it run once however many
// clients are built.
void globalInitOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

}  // namespace

// State of one request. libcurl keeps raw pointers to it and to payload, headers and errbuf, so it
// stays at one heap address while its unique_ptr moves into transfers_. A refused request has a
// null easy handle.
struct HttpClient::Transfer {
    CURL* easy = nullptr;
    RequestId id = 0;
    Completion done;
    HttpLimits limits;
    std::string body;
    std::string payload;
    bool tooBig = false;
    curl_slist* headers = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }

    // Counts the bytes actually received, so a reply that announced no length is still bounded. A
    // body of exactly maxBodyBytes passes; one byte more sets tooBig, which lets poll() report the
    // size instead of a generic write error.
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->body.size() + n > t->limits.maxBodyBytes) {
            t->tooBig = true;
            return 0;  // aborts the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }
};

HttpClient::HttpClient() {
    globalInitOnce();
    multi_ = curl_multi_init();
}

// The order matters: easy handles leave the multi handle, then clearing the map cleans them up,
// then the multi handle goes. Pending completions are dropped without running.
HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpLimits HttpClient::downloadLimits() {
    HttpLimits l;
    l.connectTimeoutMs = 10'000;
    l.totalTimeoutMs = 20'000;
    l.maxBodyBytes = 2u << 20;
    return l;
}

// Works byte by byte: the fields a = 1 and b = "x y" give a=1&b=x+y, and é in UTF-8 becomes
// %C3%A9. An & or = inside a name or value is escaped, so it cannot be mistaken for a separator.
std::string HttpClient::encodeForm(const HttpFields& fields) {
    static const char* hex = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& s) {
        for (unsigned char c : s) {
            const bool alnum =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (alnum || c == '-' || c == '.' || c == '_' || c == '*') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        encode(out, name);
        out += '=';
        encode(out, value);
    }
    return out;
}

std::string HttpClient::checkAddress(const std::string& url, bool cleartextAnywhere) {
    CURLU* u = curl_url();
    std::string why;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        why = "malformed address";
    } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
               curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        why = "address without scheme or host";
    } else {
        std::string s = scheme;
        if (s == "https") {
        } else if (s == "http") {
            if (!cleartextAnywhere && !isLoopbackHost(host))
                why = "cleartext http is allowed only to this machine";
        } else {
            why = "unsupported scheme " + s;
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return why;
}

HttpClient::RequestId HttpClient::postForm(const std::string& url, const HttpFields& fields,
                                           Completion done, HttpLimits limits) {
    auto t = std::make_unique<Transfer>();
    t->done = std::move(done);
    t->limits = limits;
    t->payload = encodeForm(fields);
    if (std::string why = checkAddress(url); !why.empty()) return refuse(std::move(t), why);
    t->easy = curl_easy_init();
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so the payload must outlive the transfer.
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->payload.c_str());
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t->payload.size()));
    t->headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // No "Expect: 100-continue" round trip for small forms.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
    // The form goes only to the address that was checked; a 302 answer ends as an error in poll().
    curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 0L);
    return start(std::move(t));
}

HttpClient::RequestId HttpClient::get(const std::string& url, Completion done, HttpLimits limits) {
    auto t = std::make_unique<Transfer>();
    t->done = std::move(done);
    t->limits = limits;
    if (std::string why = checkAddress(url, true); !why.empty()) return refuse(std::move(t), why);
    t->easy = curl_easy_init();
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
    // Picture hosts often redirect; a redirect may never downgrade to cleartext.
    curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(t->easy, CURLOPT_MAXREDIRS, 3L);
    // Applies to redirect targets only: a plain http start may move to https, but http to http
    // fails.
    curl_easy_setopt(t->easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    return start(std::move(t));
}

// Gives the request an ordinary id and a place in transfers_, so inFlight() counts it and cancel()
// finds it until the next poll() delivers the failure.
HttpClient::RequestId HttpClient::refuse(std::unique_ptr<Transfer> t, const std::string& why) {
    const RequestId id = nextId_++;
    t->id = id;
    HttpResponse r;
    r.error = why;
    refused_.push_back({id, r});
    transfers_.emplace(id, std::move(t));
    return id;
}

HttpClient::RequestId HttpClient::start(std::unique_ptr<Transfer> t) {
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t->limits.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t->limits.totalTimeoutMs);
    // Turns down a reply whose announced length is too large before its body is read;
    // Transfer::write covers the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->limits.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    // poll() gets only the easy handle back from libcurl and finds the Transfer through this
    // pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "kelvora");
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        // Cleaned up and nulled here so that ~Transfer does not free the handle twice and cancel()
        // does not try to remove it.
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        return refuse(std::move(t), "could not start the request");
    }
    const RequestId id = nextId_++;
    t->id = id;
    transfers_.emplace(id, std::move(t));
    return id;
}

void HttpClient::cancel(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) {
        // The id may belong to the batch poll() is delivering, which has already left transfers_;
        // this note makes the delivery loop skip it.
        cancelledInDelivery_.insert(id);
        return;
    }
    if (it->second->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    transfers_.erase(it);
    std::erase_if(refused_, [id](const auto& p) { return p.first == id; });
}

std::size_t HttpClient::inFlight() const {
    return transfers_.size();
}

void HttpClient::poll() {
    if (polling_) return;
    polling_ = true;
    struct Finished {
        RequestId id;
        Completion done;
        HttpResponse response;
    };
    std::vector<Finished> finished;
    // Refused requests come first in the batch. The completion is moved out because erasing the
    // entry destroys its Transfer.
    for (auto& [id, r] : refused_) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        finished.push_back({id, std::move(it->second->done), std::move(r)});
        transfers_.erase(it);
    }
    refused_.clear();

    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        // Copied now, because msg is no longer valid once its handle is removed from the multi
        // handle.
        const CURLcode code = msg->data.result;
        HttpResponse r;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.httpStatus);
        char* type = nullptr;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            r.contentType = type;
        }
        if (t->tooBig || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "reply larger than " + std::to_string(t->limits.maxBodyBytes) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = t->errbuf[0] ? std::string(t->errbuf) : curl_easy_strerror(code);
        } else if (r.httpStatus < 200 || r.httpStatus >= 300) {
            r.error = "HTTP/1.1 " + std::to_string(r.httpStatus);
        }
        r.ok = r.error.empty();
        r.body = std::move(t->body);
        // The handle must leave the multi handle before erasing the Transfer cleans it up.
        curl_multi_remove_handle(multi, t->easy);
        const RequestId id = t->id;
        auto it = transfers_.find(id);
        finished.push_back({id, std::move(it->second->done), std::move(r)});
        transfers_.erase(it);
    }

    // Completions may start or cancel requests; a cancel of one already in this batch wins.
    cancelledInDelivery_.clear();
    for (auto& f : finished) {
        if (cancelledInDelivery_.count(f.id) || !f.done) continue;
        // Caught here so one throwing completion neither stops the others nor leaves polling_ set,
        // which would turn later polls into no-ops.
        try {
            f.done(f.response);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "http completion failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "http completion failed\n");
        }
    }
    cancelledInDelivery_.clear();
    polling_ = false;
}

}  // namespace engine
