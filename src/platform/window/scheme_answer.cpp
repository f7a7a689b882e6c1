/*
 * Turns a SchemeReply or a plain body into WebKit's answer to a custom-scheme request. A 200 reply
 * is streamed from an open file or from a body held in memory, with its content type and extra
 * headers. Any other status becomes a failed load carrying the reply's error. Both finish paths go
 * through respond, which finishes the request and then drops this code's references to the
 * response and stream.
 */
#include "platform/window/scheme_answer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace quorvex::window {

namespace {

// The body is moved to the heap and handed to GBytes, which deletes it when the bytes are
// released, so the stream reads it without a copy.
GInputStream* memory_stream(std::string body) {
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
}

void fail_request(WebKitURISchemeRequest* request, int status, const std::string& message) {
    // Only 404 maps to not-found; every other status, such as 403 or 500, is reported as
    // permission denied.
    const auto code = status == 404 ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_PERMISSION_DENIED;
    GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, int status,
             const std::string& content_type, const std::vector<std::pair<std::string, std::string>>& headers) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    if (!headers.empty()) {
        SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
        webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply) {
    if (reply.status != 200) {
        fail_request(request, reply.status, reply.error);
        return;
    }
    if (reply.file) {
        struct stat metadata {};
        // The length comes from fstat, and the offset is reset to 0 so the whole file is sent even
        // if it was read before; if either call fails, the answer is a 404 carrying the errno
        // text.
        if (::fstat(reply.file->fd(), &metadata) != 0 || ::lseek(reply.file->fd(), 0, SEEK_SET) != 0) {
            fail_request(request, 404, std::generic_category().message(errno));
            return;
        }
        // release hands the descriptor over to the stream, which closes it (TRUE) when the stream
        // is done.
        respond(request, g_unix_input_stream_new(reply.file->release(), TRUE), static_cast<gint64>(metadata.st_size),
                200, reply.content_type, reply.headers);
        return;
    }
    const auto length = static_cast<gint64>(reply.body.size());
    respond(request, memory_stream(std::move(reply.body)), length, 200, reply.content_type, reply.headers);
}

void finish_with_body(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                      std::string body) {
    const auto length = static_cast<gint64>(body.size());
    // no-store keeps page-call and event answers out of the cache.
    respond(request, memory_stream(std::move(body)), length, status, content_type, {{"Cache-Control", "no-store"}});
}

}  // namespace quorvex::window
