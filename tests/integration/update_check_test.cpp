// check_for_updates_now through the command table against a real HTTPS
// server on 127.0.0.1 (python3's http.server with a certificate made here).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app/capturing_app.hpp"
#include "app/command_table_runtime.hpp"

// The server spawned below gets this environment, after SetUpTestSuite has already removed the
// proxy variables from it.
extern char** environ;

namespace quorvex::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using quorvex::test::call;
using quorvex::test::start_call;

// A listening socket on 127.0.0.1; `port()` while it lives.
class LocalSocket {
public:
    // The zeroed sin_port asks the kernel for any free port, and getsockname reads back which one
    // it chose. A failing step only records a test failure, and construction goes on.
    LocalSocket() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Once listening, the kernel completes TCP handshakes into the backlog even though nothing
        // ever calls accept. This is how the silent-server tests get a connection that is open but
        // never answered.
        EXPECT_EQ(::listen(fd_, 8), 0);
        EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~LocalSocket() { close(); }
    void close() {
        // std::exchange sets fd_ to -1 before the close, so an explicit close() followed by the
        // destructor closes the descriptor only once.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The HTTPS server: files below root(), a self-signed certificate for 127.0.0.1.
class HttpsServer {
public:
    // The steps run in a fixed order: the certificate and key must exist before the server starts,
    // and the port is the first line the child prints. Each failure returns early with port_ still
    // 0.
    explicit HttpsServer(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(root());
        const std::string make_certificate =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" + (folder_ / "key.pem").string() + "' -out '" +
            certificate().string() + "' 2>/dev/null";
        if (std::system(make_certificate.c_str()) != 0) {
            ADD_FAILURE() << "openssl could not make a certificate";
            return;
        }
        int out[2];
        // Both pipe ends are close-on-exec. The dup2 action copies the write end onto the child's
        // stdout, and that copy does not carry the flag, so the child keeps only its stdout.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string python = "/usr/bin/python3";
        std::string script = std::string(QUORVEX_SOURCE_DIR) + "/tests/integration/https_test_server.py";
        std::string root_arg = root().string(), cert_arg = certificate().string();
        std::string key_arg = (folder_ / "key.pem").string();
        char* argv[] = {python.data(), script.data(), root_arg.data(), cert_arg.data(), key_arg.data(), nullptr};
        // posix_spawn reports failure through its return value rather than errno, hence the test
        // against 0.
        const int spawned = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
        // The parent closes its copy of the write end after the spawn, so the read loop sees
        // end-of-file if the child exits without printing anything.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ADD_FAILURE() << "python3 could not be started";
            ::close(out[0]);
            return;
        }
        // The server prints its port once it listens.
        std::string line;
        // Each byte is waited for at most 30 seconds. The loop stops at a newline, end-of-file, a
        // read error or the time-out, so a server that dies or stalls leaves the line short.
        pollfd wait{out[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 30'000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // atoi of an empty or non-numeric line is 0, which doubles as the failure signal: for
        // example "" gives 0, which triggers ADD_FAILURE.
        port_ = std::atoi(line.c_str());
        if (port_ == 0) ADD_FAILURE() << "the HTTPS test server did not start";
    }
    // SIGTERM followed by waitpid stops and reaps the child before its folder is removed. pid_
    // stays 0 when certificate making failed before any spawn.
    ~HttpsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    fs::path root() const { return folder_ / "root"; }
    fs::path certificate() const { return folder_ / "cert.pem"; }
    int port() const { return port_; }

    // Serves `body` as the manifest of version 1.0.2 below /<name>/; answers
    // the endpoint template that asks for it.
    std::string serve(const std::string& name, const std::string& body) const {
        // This layout matches endpoint()'s template once {{target}}-{{arch}} is filled as
        // linux-x86_64 and {{current_version}} as 1.0.2 (from table_for). For example,
        // serve("same", …) answers /same/updates/linux-x86_64/1.0.2.json. Serving a name again
        // overwrites its file.
        const fs::path file = root() / name / "updates" / "linux-x86_64" / "1.0.2.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << body;
        return endpoint(name);
    }
    // endpoint() writes nothing, so endpoint("missing") names a file that was never served.
    // Passing host "localhost" reaches the same server under a name the certificate lacks.
    std::string endpoint(const std::string& name, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) + "/" + name +
               "/updates/{{target}}-{{arch}}/{{current_version}}.json";
    }

private:
    fs::path folder_;
    pid_t pid_ = 0;
    int port_ = 0;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // The suite shares one server. Its folder is named after the process id, and remove_all first
    // clears leftovers from an earlier run that had the same id.
    static void SetUpTestSuite() {
        // Requests to 127.0.0.1 must not go through a proxy of the machine.
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(proxy);
        folder_ = fs::temp_directory_path() / ("update_check_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        server_ = new HttpsServer(folder_);
    }
    // Deleting the server first stops the child before its folder disappears.
    static void TearDownTestSuite() {
        delete server_;
        fs::remove_all(folder_);
    }

    // A table whose update check asks `endpoint`, trusting the test
    // certificate (or, with `trusted` false, only the system's store). The
    // time-outs are generous (a loaded machine is slow to shake hands)
    // unless `quick`, for a server that never answers.
    static std::unique_ptr<app::CommandTable> table_for(const std::string& endpoint, bool trusted = true,
                                                        bool quick = false, std::size_t workers = 4) {
        // The table shares ownership of the app, which keeps the app alive as long as the table.
        // update is filled before the table exists, as CapturingApp requires.
        auto app = std::make_shared<quorvex::test::CapturingApp>();
        app->update.endpoint = endpoint;
        app->update.current_version = "1.0.2";
        // An empty ca_file adds no certificate, so the self-signed one fails verification; the
        // "untrusted" case relies on this.
        app->update.ca_file = trusted ? server_->certificate().string() : std::string();
        // The quick limits (2 s to connect, 3 s in all) keep SilentServerIsGivenUpOn well inside
        // its 30 s bound.
        app->update.connect_timeout = quick ? 2s : 60s;
        app->update.total_timeout = quick ? 3s : 90s;
        return std::make_unique<app::RuntimeCommandTable>(app, std::nullopt, workers);
    }

    static inline fs::path folder_;
    static inline HttpsServer* server_ = nullptr;
};

// A new table per case, since the endpoint belongs to the table. An equal version answers
// unavailable with notes and date nulled. A newer one carries the notes and renders the date with
// an offset that includes seconds (+01:00 becomes +01:00:00). Platforms are ignored, and absent
// notes and date come back as null.
TEST_F(UpdateCheckTest, AnswersWhatTheManifestOffers) {
    const struct {
        const char* name;
        const char* manifest;
        const char* result;
    } cases[] = {
        {"same", R"({"version":"1.0.2","notes":"This one","pub_date":"2026-11-01T09:00:00Z"})",
         R"({"available":false,"currentVersion":"1.0.2","newVersion":null,"releaseNotes":null,"releaseDate":null})"},
        {"newer", R"({"version":"1.1.0","notes":"Faster AVIF","pub_date":"2026-12-01T10:30:00.25+01:00"})",
         R"({"available":true,"currentVersion":"1.0.2","newVersion":"1.1.0","releaseNotes":"Faster AVIF",)"
         R"("releaseDate":"2026-12-01 10:30:00.25 +01:00:00"})"},
        {"bare", R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://x/y","signature":"z"}}})",
         R"({"available":true,"currentVersion":"1.0.2","newVersion":"2.0.0","releaseNotes":null,"releaseDate":null})"},
    };
    for (const auto& c : cases) {
        auto table = table_for(server_->serve(c.name, c.manifest));
        // The payload carries a field the other tests omit, and the answer is the same exact text.
        const auto answer = call(*table, "check_for_updates_now", json{{"state", 1}});
        EXPECT_TRUE(answer.ok) << c.name << ": " << answer.body;
        EXPECT_EQ(answer.body, c.result) << c.name;
    }
}

TEST_F(UpdateCheckTest, FailuresStartWithTheirPrefix) {
    // The temporary LocalSocket is destroyed at the end of this statement, so the port was free a
    // moment ago and now has no listener. A connection there is refused.
    const int closed_port = LocalSocket().port();
    const std::string at_closed_port = "https://127.0.0.1:" + std::to_string(closed_port) + "/u/{{current_version}}.json";

    // Notes on the cases: 300 × 1024 = 307200 spaces plus "{}" exceeds the 262144-byte limit. A
    // plain http address is refused before any request. The empty endpoint fails under a different
    // prefix from the others.
    const struct {
        std::string endpoint;
        std::string error;  // the whole text, or its start when it ends in "…"
        bool trusted = true;
    } cases[] = {
        {server_->serve("malformed", "{\"version\":"), "Update check failed: the update manifest is not a JSON object"},
        {server_->endpoint("missing"), "Update check failed: the update server answered with HTTP status 404"},
        {server_->serve("huge", std::string(300 * 1024, ' ') + "{}"),
         "Update check failed: the answer is larger than 262144 bytes"},
        {at_closed_port, "Update check failed: …"},
        {"http://127.0.0.1:" + std::to_string(server_->port()) + "/same/updates/linux-x86_64/1.0.2.json",
         "Update check failed: the update endpoint is not an https address: http://127.0.0.1:" +
             std::to_string(server_->port()) + "/same/updates/linux-x86_64/1.0.2.json"},
        {server_->serve("untrusted", R"({"version":"1.0.2"})"), "Update check failed: SSL certificate problem…",
         false},
        {server_->endpoint("same", "localhost"),
         "Update check failed: SSL: no alternative certificate subject name matches target host name 'localhost'"},
        {"", "Updater not available: no update endpoint is configured"},
    };
    // All at once: each check has its own request.
    std::vector<std::pair<std::unique_ptr<app::CommandTable>, std::future<quorvex::test::Answer>>> running;
    // Each table is moved into running next to its future, so it outlives its pending call. All
    // checks run concurrently.
    for (const auto& c : cases) {
        auto table = table_for(c.endpoint, c.trusted);
        auto answer = start_call(*table, "check_for_updates_now", json::object());
        running.emplace_back(std::move(table), std::move(answer));
    }
    // running was filled in case order, so running[i] answers cases[i].
    for (std::size_t i = 0; i < running.size(); ++i) {
        const auto answer = running[i].second.get();
        const std::string& expected = cases[i].error;
        EXPECT_FALSE(answer.ok) << cases[i].endpoint;
        // "…" is several bytes in UTF-8, so its length is taken from a std::string rather than
        // assumed to be 1. For example, "Update check failed: …" leaves the prefix "Update check
        // failed: ".
        if (expected.ends_with("…"))
            EXPECT_TRUE(answer.body.starts_with(expected.substr(0, expected.size() - std::string("…").size())))
                << cases[i].endpoint << ": " << answer.body;
        else
            EXPECT_EQ(answer.body, expected) << cases[i].endpoint;
    }
}

// A server that accepts and never answers is given up on after the time-outs.
TEST_F(UpdateCheckTest, SilentServerIsGivenUpOn) {
    LocalSocket silent;  // connections wait in its backlog; nothing is ever said
    // The TLS handshake never gets a reply, so only the quick time-outs end this check.
    auto table = table_for("https://127.0.0.1:" + std::to_string(silent.port()) + "/u.json", true, true);
    const auto started = std::chrono::steady_clock::now();
    const auto answer = call(*table, "check_for_updates_now", json::object());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.body.starts_with("Update check failed: ")) << answer.body;
}

// The check waits for the network without holding a runtime worker: with a
// single worker, other commands answer while a check waits on a silent server.
TEST_F(UpdateCheckTest, WaitingHoldsNoWorker) {
    LocalSocket silent;
    auto table = table_for("https://127.0.0.1:" + std::to_string(silent.port()) + "/u.json", true, false, 1);
    auto check = start_call(*table, "check_for_updates_now", json::object());
    // get_initial_file serves as a probe. With a single worker, it can answer only if the pending
    // check occupies no worker.
    auto other = start_call(*table, "get_initial_file", json::object());
    ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(other.get().body, "null");
    // The check uses the long time-outs, so it is still pending when the probe has answered.
    EXPECT_EQ(check.wait_for(0s), std::future_status::timeout);
    silent.close();  // resets the waiting connection: the check ends now
    EXPECT_FALSE(check.get().ok);
}

}  // namespace
}  // namespace quorvex::integration
