/*
 * Makes one HTTP request with libcurl and blocks until the answer is complete or the time is up;
 * both entry points go through perform(), where a null body means GET.
 */
#include "kelvora/common/testing/BlockingHttp.h"

#include <curl/curl.h>

namespace kelvora::common::testing {

namespace {

// Called once per chunk; returning less than it was given would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

HttpResult perform(const std::string& url, const std::string* body, long timeoutSeconds) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    HttpResult answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (body) {
        // libcurl keeps this pointer without copying, so the body must live until the transfer
        // ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    // After a failed transfer the status keeps its HttpResult default, though part of a body may
    // have arrived.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace

HttpResult blockingPost(const std::string& url, const std::string& body, long timeoutSeconds) {
    return perform(url, &body, timeoutSeconds);
}

HttpResult blockingGet(const std::string& url, long timeoutSeconds) {
    return perform(url, nullptr, timeoutSeconds);
}

}  // namespace kelvora::common::testing
