#pragma once
// A small HTTPS client for fetching one document, such as an update manifest.
// Only https is spoken, with the peer's certificate and host name verified;
// every fetch is bounded in time and size. Transfers run on one shared
// network thread that waits on all of them at once, so no caller's thread
// waits for the network.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "common/error.hpp"

namespace quorvex::platform {

struct HttpsGetRequest {
    std::string url;
    // A PEM file of extra trusted certificates in place of the system's store; empty: the system's.
    std::string ca_file;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
    std::size_t max_body_bytes = 256 * 1024;
};

struct HttpsResponse {
    long status = 0;
    std::string body;
};

// Called once: on the network thread (keep it short, hand the work on), or
// before https_get returns when the request cannot even be set up.
using HttpsGetDone = std::function<void(Result<HttpsResponse>)>;

// Starts the fetch and returns at once. A failure to connect, to verify the
// peer, a time-out or a body over the limit answers an error; any HTTP
// status answers a response.
void https_get(HttpsGetRequest request, HttpsGetDone done);

}  // namespace quorvex::platform
