// Encodes are let in while their pixels fit the budget beside those in
// flight, one at a time when each is larger than the budget, and a waiting
// encode gets in as soon as room is released.

#include "converter/formats/encode/avif_admission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace quorvex::converter::encoders
