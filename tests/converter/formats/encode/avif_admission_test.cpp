// Conversions are let in while their pixels fit the budget beside those in
// flight, one at a time when each is larger than the budget, and a waiting
// one gets in as soon as room is released; smaller ones may pass a waiting
// one only a few times.

#include "converter/formats/encode/avif_admission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorvex::converter::encoders {
namespace {

TEST(PixelAdmission, AdmitsWithinBudgetAndAloneWhenLarger) {
    PixelAdmission admission(100);
    {
        auto a = admission.admit(60);
        auto b = admission.admit(40);
        EXPECT_EQ(admission.in_flight(), 100u);
    }
    EXPECT_EQ(admission.in_flight(), 0u);
    // Larger than the whole budget: admitted when nothing else runs.
    auto huge = admission.admit(500);
    EXPECT_EQ(admission.in_flight(), 500u);
}

TEST(PixelAdmission, WaiterEntersWhenRoomIsReleased) {
    PixelAdmission admission(100);
    std::optional<PixelAdmission::Ticket> held = admission.admit(80);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        auto ticket = admission.admit(50);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    held.reset();
    waiter.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(admission.in_flight(), 0u);
}

TEST(PixelAdmission, ManyThreadsNeverExceedTheBudget) {
    PixelAdmission admission(100);
    std::atomic<std::uint64_t> running{0};
    std::atomic<std::uint64_t> peak{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const std::uint64_t pixels = 20 + 10 * ((t + i) % 5);
                auto ticket = admission.admit(pixels);
                const std::uint64_t now = running.fetch_add(pixels) + pixels;
                std::uint64_t seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                running.fetch_sub(pixels);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(peak.load(), 100u);
    EXPECT_EQ(admission.in_flight(), 0u);
}

TEST(PixelAdmission, SmallerRequestsPassAWaitingOneOnlyAFewTimes) {
    PixelAdmission admission(100);
    std::vector<int> admitted;  // request numbers, in the order let in
    std::vector<std::unique_ptr<PixelAdmission::Ticket>> held;
    const auto ask = [&](int number, std::uint64_t pixels) {
        admission.request(pixels, [&, number](PixelAdmission::Ticket ticket) {
            admitted.push_back(number);
            held.push_back(std::make_unique<PixelAdmission::Ticket>(std::move(ticket)));
        });
    };
    ask(0, 50);
    ask(1, 60);  // does not fit beside the first: waits
    for (int small = 2; small <= 7; ++small) ask(small, 5);
    // Four small ones went past the waiting one; the rest queue behind it.
    EXPECT_EQ(admitted, (std::vector<int>{0, 2, 3, 4, 5}));
    auto first = std::move(held.front());
    held.erase(held.begin());
    first.reset();  // the first ends: room for the waiting one
    EXPECT_EQ(admitted, (std::vector<int>{0, 2, 3, 4, 5, 1, 6, 7}));
    held.clear();
    EXPECT_EQ(admission.in_flight(), 0u);
}

}  // namespace
}  // namespace quorvex::converter::encoders
