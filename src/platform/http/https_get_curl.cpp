/*
 * Carries out https_get with libcurl. Each request becomes a Transfer that owns its easy handle,
 * its options and the body gathered so far. https_get sets the handle up on the caller's thread
 * and hands the Transfer to the single NetworkThread. That thread's loop moves new transfers into
 * one multi handle, drives them all with curl_multi_perform, and waits in curl_multi_poll for a
 * socket, a wakeup or one second. Finished transfers are taken out of the multi handle and
 * answered through answer, which keeps a throwing callback from ending the loop.
 */
#include "platform/http/https_get.hpp"

#include <curl/curl.h>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex::platform {
namespace {

// Owns everything one fetch needs while libcurl works on it. Its address is libcurl's write data,
// so it is kept behind a unique_ptr and cannot be copied, and that address holds while it is in
// the multi handle.
struct Transfer {
    explicit Transfer(HttpsGetRequest r, HttpsGetDone d) : request(std::move(r)), done(std::move(d)) {}
    // Cleaning the easy handle here means a Transfer dropped at any point (failed set-up, failed
    // add, finished) frees it; the network thread removes the handle from the multi handle before
    // the Transfer goes.
    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HttpsGetRequest request;
    HttpsGetDone done;
    CURL* easy = nullptr;
    std::string body;
    // Set by on_body when the limit is crossed, so the write error that follows is reported as an
    // oversize body and not as libcurl's generic message.
    bool too_large = false;
    // libcurl writes its detailed message here; if it stays empty, curl_easy_strerror is used
    // instead.
    char error[CURL_ERROR_SIZE] = {};
};

// libcurl's write callback appends each chunk unless the total would pass max_body_bytes. With a
// 262144-byte limit and 262000 bytes held, a 200-byte chunk would make 262200, so it is refused.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.request.max_body_bytes) {
        transfer.too_large = true;
        return 0;  // any short count ends the transfer with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::string too_large_message(const HttpsGetRequest& request) {
    return "the answer is larger than " + std::to_string(request.max_body_bytes) + " bytes";
}

// Configures the handle; false when libcurl refuses an option (too old a
// libcurl to restrict the protocols counts as a refusal: never speak http).
bool configure(Transfer& transfer) {
    CURL* e = transfer.easy;
    const HttpsGetRequest& r = transfer.request;
    // Each step runs only while every earlier one succeeded, so the first refusal leaves ok false.
    bool ok = curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) == CURLE_OK;
    // Both the first request and any redirect are limited to https, and redirects are not followed
    // at all, so a 3xx comes back as a response.
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // The peer's certificate and its host name are both checked; 2 is the setting that requires
    // the name to match.
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // With a ca_file, the system's certificate folder is cleared as well, so only that file's
    // certificates are trusted.
    if (!r.ca_file.empty()) {
        ok = ok && curl_easy_setopt(e, CURLOPT_CAINFO, r.ca_file.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count())) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout.count())) == CURLE_OK;
    // This lets libcurl refuse early when the server announces a length over the limit; on_body
    // still bounds bodies that have no announced length.
    ok = ok && curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.max_body_bytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer.error) == CURLE_OK;
    // Keeps libcurl from using signals for its time-outs while it runs on a thread of its own.
    ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvex") == CURLE_OK;
    return ok;
}

void answer(Transfer& transfer, Result<HttpsResponse> result) {
    try {
        transfer.done(std::move(result));
    } catch (...) {
        // The callback belongs to the caller; its failure must not end the network thread.
    }
}

// One thread for every transfer of the process, waiting on all their
// sockets at once; started on the first fetch.
class NetworkThread {
public:
    // A function-local static: it is created, and its thread started, on the first fetch, and it
    // is torn down at process exit.
    static NetworkThread& instance() {
        static NetworkThread thread;
        return thread;
    }

    // Callable from any thread. The wakeup breaks the network thread out of curl_multi_poll, so
    // the transfer is picked up without waiting up to a second.
    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

    // Stops the loop at its next pass and joins it, then detaches every still-active handle before
    // the multi handle is cleaned up. The Transfers left in active_ and incoming_ are destroyed
    // without their callbacks being called.
    ~NetworkThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
        active_.clear();
        curl_multi_cleanup(multi_);
    }

private:
    // The thread starts in the body, after multi_ and every other member are initialised.
    NetworkThread() : multi_(curl_multi_init()) { thread_ = std::thread([this] { run(); }); }

    // Each pass takes the queued transfers under the lock, adds them, lets libcurl make progress,
    // answers those that are done, then waits up to 1000 ms.
    void run() {
        while (true) {
            std::vector<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
                fresh.swap(incoming_);
            }
            for (auto& transfer : fresh) {
                CURL* easy = transfer->easy;
                if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                    answer(*transfer, fail("Couldn't start the HTTPS request"));
                    continue;
                }
                // Keyed by easy handle, because completion messages name only the handle.
                active_.emplace(easy, std::move(transfer));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            finish_done_transfers();
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    // Drains libcurl's completion messages. Each finished handle is removed from the multi handle,
    // and its Transfer is taken out of active_, answered, and destroyed when node leaves scope.
    void finish_done_transfers() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;  // read before the handle is removed
            curl_multi_remove_handle(multi_, easy);
            auto node = active_.extract(easy);
            if (node.empty()) continue;
            Transfer& transfer = *node.mapped();
            // CURLE_OK covers every HTTP status, 404 and 500 included.
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                answer(transfer, HttpsResponse{status, std::move(transfer.body)});
            } else if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
                answer(transfer, fail(too_large_message(transfer.request)));
            } else {
                answer(transfer, fail(transfer.error[0] != '\0' ? std::string(transfer.error)
                                                                : std::string(curl_easy_strerror(code))));
            }
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    bool stop_ = false;
    CURLM* multi_;
    std::map<CURL*, std::unique_ptr<Transfer>> active_;  // only the network thread touches it
    std::thread thread_;
};

}  // namespace

// libcurl's global set-up runs once, through the static initialiser. If it failed, no easy handle
// is made and every call answers the set-up error before returning.
void https_get(HttpsGetRequest request, HttpsGetDone done) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    auto transfer = std::make_unique<Transfer>(std::move(request), std::move(done));
    if (initialised) transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr || !configure(*transfer)) {
        answer(*transfer, fail("Couldn't set up the HTTPS request"));
        return;
    }
    NetworkThread::instance().submit(std::move(transfer));
}

}  // namespace quorvex::platform
