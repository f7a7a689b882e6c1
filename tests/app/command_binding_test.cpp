/*
 * Tests bind_command, which turns a body taking typed arguments into a CommandHandler that reads
 * each named key from the call payload with its reader, in the order the arguments are listed. A
 * key that is missing or fails its reader answers with an error naming the key and the command,
 * and the body does not run. The fixture binds two keys, `a` through read_int and `b` through
 * read_text, and counts how often the body runs. The last test checks the helpers that turn body
 * results into answers.
 */
#include "app/command_binding.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "capturing_app.hpp"

namespace quorvex::app {
namespace {

using nlohmann::json;

// A reader returns the value or a bare reason; the binder adds the key and command, so "not an
// int" becomes "invalid args `a` for command `cmd`: not an int".
std::expected<int, std::string> read_int(const json& value) {
    if (!value.is_number_integer()) return std::unexpected(std::string("not an int"));
    return value.get<int>();
}

std::expected<std::string, std::string> read_text(const json& value) {
    if (!value.is_string()) return std::unexpected(std::string("not a text"));
    return value.get<std::string>();
}

class Binding : public ::testing::Test {
protected:
    test::CapturingApp app;
    ManagedStates states{std::nullopt};
    CommandContext context{states, app, nullptr};
    // Atomic, and counted only inside the body, so a test can show a failed read stopped the call
    // before the body.
    std::atomic<int> body_runs{0};

    CommandHandler add_handler() {
        return bind_command(
            [this](CommandContext&, int a, std::string b) -> CommandAnswer {
                ++body_runs;
                return std::to_string(a) + b;
            },
            arg("a", &read_int), arg("b", &read_text));
    }
};

TEST_F(Binding, ReadsKeysInOrderAndIgnoresOthers) {
    // The payload lists `b` before `a` and adds `state`; the answer still follows the argument
    // order, and the extra key is never read.
    const auto answer = add_handler()("cmd", json{{"b", "x"}, {"a", 4}, {"state", 1}}, context);
    EXPECT_EQ(answer, CommandAnswer("4x"));
    EXPECT_EQ(body_runs, 1);
}

TEST_F(Binding, FirstUnreadableKeyAnswersAndTheBodyDoesNotRun) {
    const struct {
        CallPayload payload;
        std::string error;
    } cases[] = {
        {json::object(), "invalid args `a` for command `cmd`: command cmd missing required key a"},
        {json{{"b", 1}}, "invalid args `a` for command `cmd`: command cmd missing required key a"},
        {json{{"a", "1"}, {"b", 1}}, "invalid args `a` for command `cmd`: not an int"},
        {json{{"a", 1}, {"b", nullptr}}, "invalid args `b` for command `cmd`: not a text"},
        {json{{"a", 1}}, "invalid args `b` for command `cmd`: command cmd missing required key b"},
        {json::array({1, "x"}), "invalid args `a` for command `cmd`: command cmd missing required key a"},
        {std::vector<std::uint8_t>{1, 2},
         "invalid args `a` for command `cmd`: command cmd expected a value for key a but the IPC call used a bytes "
         "payload"},
    };
    // `a` is read first, so a payload wrong in both keys reports `a`; an array counts as missing
    // every key, and a bytes payload has its own reason.
    for (const auto& c : cases) {
        const auto answer = add_handler()("cmd", c.payload, context);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
    // Zero after all seven cases, since every one fails a read.
    EXPECT_EQ(body_runs, 0);
}

// A key the page may leave out takes its default then; given, it is read
// like any other.
TEST_F(Binding, OptionalKeyTakesItsDefaultOnlyWhenAbsent) {
    const auto handler =
        bind_command([](CommandContext&, int a, int b) -> CommandAnswer { return std::to_string(a + b); },
                     arg("a", &read_int), optional_arg("b", &read_int, 10));
    // `b` is absent, so its default 10 is used: 1 + 10 = 11.
    EXPECT_EQ(handler("cmd", json{{"a", 1}}, context), CommandAnswer("11"));
    EXPECT_EQ(handler("cmd", json{{"a", 1}, {"b", 2}}, context), CommandAnswer("3"));
    // A `b` that is present but of the wrong type is an error; the default does not replace it.
    EXPECT_EQ(handler("cmd", json{{"a", 1}, {"b", "2"}}, context),
              CommandAnswer(std::unexpected(std::string("invalid args `b` for command `cmd`: not an int"))));
}

TEST_F(Binding, CommandWithoutKeysTakesAnyPayload) {
    const auto handler = bind_command([](CommandContext&) -> CommandAnswer { return std::string("true"); });
    // With no arguments no key is read, so a bytes payload and a JSON null both reach the body.
    EXPECT_EQ(handler("c", std::vector<std::uint8_t>{9}, context), CommandAnswer("true"));
    EXPECT_EQ(handler("c", json(nullptr), context), CommandAnswer("true"));
}

TEST(BindingAnswers, BodyResultsBecomeJsonOrTheOutermostMessage) {
    EXPECT_EQ(answer_null(Status{}), CommandAnswer("null"));
    // Of a chained failure only the outermost message becomes the answer text.
    EXPECT_EQ(answer_null(fail(Error("inner"), "outer")), CommandAnswer(std::unexpected(std::string("outer"))));
    EXPECT_EQ(answer_with(Result<int>(3), [](int v) { return std::to_string(v); }), CommandAnswer("3"));
    EXPECT_EQ(command_not_found_message("convert_images"), "Command convert_images not found");
}

}  // namespace
}  // namespace quorvex::app
