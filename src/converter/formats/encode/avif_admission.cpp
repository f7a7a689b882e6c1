#include "converter/formats/encode/avif_admission.hpp"

#include <algorithm>
#include <future>

namespace quorvex::converter::encoders {
namespace {

// A 20-megapixel photo beside smaller ones, or a few smaller ones: their
// encoders' threads fill the cores through each other's single-threaded
// stretches (frame set-up, the final write). A smaller budget left cores idle
// and the batch slower; a larger one only added memory (bench/avif/README.md).
constexpr std::uint64_t kAvifPixelsInFlight = 36'000'000;

// How often a waiting request may be passed by smaller ones.
constexpr unsigned kMaxPassed = 4;

}  // namespace

void PixelAdmission::request(std::uint64_t pixels, Start start) {
    Granted granted;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back({pixels, std::move(start), 0});
        granted = grant_locked();
    }
    start_granted(std::move(granted));
}

PixelAdmission::Ticket PixelAdmission::admit(std::uint64_t pixels) {
    std::promise<Ticket> admitted;
    auto ticket = admitted.get_future();
    request(pixels, [&admitted](Ticket t) { admitted.set_value(std::move(t)); });
    return ticket.get();
}

PixelAdmission::Granted PixelAdmission::grant_locked() {
    Granted granted;
    // In order, but a smaller request may go past one that does not fit yet,
    // so that the cores stay busy beside a large picture; a request passed
    // kMaxPassed times holds back those behind it until it is in.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (in_flight_ == 0 || in_flight_ + it->pixels <= budget_) {
            for (auto earlier = waiting_.begin(); earlier != it; ++earlier) ++earlier->passed;
            in_flight_ += it->pixels;
            ++tickets_;
            peaks_.pixels = std::max(peaks_.pixels, in_flight_);
            peaks_.tickets = std::max(peaks_.tickets, tickets_);
            granted.emplace_back(it->pixels, std::move(it->start));
            it = waiting_.erase(it);
        } else if (it->passed >= kMaxPassed) {
            break;
        } else {
            ++it;
        }
    }
    return granted;
}

void PixelAdmission::start_granted(Granted granted) {
    for (auto& [pixels, start] : granted) start(Ticket(*this, pixels));
}

void PixelAdmission::release(std::uint64_t pixels) {
    Granted granted;
    {
        std::lock_guard lock(mutex_);
        in_flight_ -= pixels;
        --tickets_;
        granted = grant_locked();
    }
    start_granted(std::move(granted));
}

PixelAdmission::Peaks PixelAdmission::peaks() const {
    std::lock_guard lock(mutex_);
    return peaks_;
}

void PixelAdmission::reset_peaks() {
    std::lock_guard lock(mutex_);
    peaks_ = {in_flight_, tickets_};
}

std::uint64_t PixelAdmission::in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_;
}

PixelAdmission& avif_admission() {
    static PixelAdmission admission(kAvifPixelsInFlight);
    return admission;
}

}  // namespace quorvex::converter::encoders
