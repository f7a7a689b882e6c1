// Test driver of the command table: one JSON call per line on standard input,
//   {"id":1,"cmd":"convert_image","args":{...}}
// dispatched at once (without waiting for earlier calls); one JSON line per
// answer ({"id":1,"ok":<result>} or {"id":1,"err":"<text>"}) and per event
// ({"event":"conversion-progress","payload":<payload>}) on standard output.
// Paths handed to the desktop opener are printed as {"opened":"<path>"}
// instead of being opened. Exits once input has closed and every call has
// answered. "bytes":[...] in place of "args" sends a raw-bytes payload.
// The update check asks the program's configured endpoint unless
//   --update-endpoint <address template> [--update-ca <PEM file>]
// point it elsewhere (a local test server and its certificate).

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_binding.hpp"
#include "app/command_call_json.hpp"
#include "app/command_table.hpp"
#include "platform/memory/process_memory.hpp"

namespace {

using nlohmann::json;

std::mutex output_mutex;

void print_line(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string text_json(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

class PrintingAppHandle final : public quorvex::app::AppHandle {
public:
    quorvex::integration::UpdateSource update = AppHandle::update_source();

    quorvex::integration::UpdateSource update_source() const override { return update; }
    bool emit(std::string_view event, std::string payload_json) override {
        print_line("{\"event\":" + text_json(std::string(event)) + ",\"payload\":" + payload_json + "}");
        return true;
    }
    quorvex::Status open_local_path(const std::string& path) override {
        print_line("{\"opened\":" + text_json(path) + "}");
        return {};
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The process's memory as the programs set it up.
    quorvex::platform::set_up_process_memory();
    auto app = std::make_shared<PrintingAppHandle>();
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: quorvex_invoke [--update-endpoint <address>] [--update-ca <PEM file>]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--update-endpoint") app->update.endpoint = argv[i + 1];
        else if (flag == "--update-ca") app->update.ca_file = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    auto table = quorvex::app::make_command_table(app, std::nullopt);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json call = quorvex::app::parse_call_message(line);
        if (call.is_discarded() || !call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
            print_line("{\"id\":null,\"err\":" + text_json("malformed call line: " + line) + "}");
            continue;
        }
        const std::string id = call.contains("id") ? call["id"].dump() : "null";
        const std::string command = call["cmd"].get<std::string>();
        quorvex::app::CallPayload payload = call.contains("args") ? call["args"] : json::object();
        if (call.contains("bytes") && call["bytes"].is_array()) {
            std::vector<std::uint8_t> bytes;
            for (const auto& b : call["bytes"]) bytes.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
            payload = std::move(bytes);
        }
        auto responder = [id](bool ok, std::string body) {
            print_line("{\"id\":" + id + (ok ? ",\"ok\":" + body : ",\"err\":" + text_json(body)) + "}");
        };
        if (!table->invoke_handler(command, std::move(payload), responder))
            responder(false, quorvex::app::command_not_found_message(command));
    }
    table->drain();
    return 0;
}
