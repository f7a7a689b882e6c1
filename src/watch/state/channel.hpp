#pragma once
// An unbounded channel between threads. Senders are copyable; the channel
// closes when the last sender is released, after which a receiver still gets
// what was sent before and then learns that it is closed. A receiver that is
// released makes further sends fail.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvex::watch {

enum class ReceiveStatus { Value, Empty, TimedOut, Closed };

template <class T>
struct Received {
    ReceiveStatus status = ReceiveStatus::Empty;
    std::optional<T> value;
};

namespace channel_detail {

template <class T>
struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_gone = false;
};

}  // namespace channel_detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) { attach(); }
    Sender(const Sender& other) : queue_(other.queue_) { attach(); }
    Sender(Sender&& other) noexcept : queue_(std::move(other.queue_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(queue_, other.queue_);
        return *this;
    }
    ~Sender() { release(); }

    // False when the receiver is gone or this sender was released.
    bool send(T value) {
        if (!queue_) return false;
        {
            std::lock_guard lock(queue_->mutex);
            if (queue_->receiver_gone) return false;
            queue_->items.push_back(std::move(value));
        }
        queue_->changed.notify_one();
        return true;
    }

    // Gives up this end; the last one to go closes the channel.
    void release() {
        if (!queue_) return;
        bool closed = false;
        {
            std::lock_guard lock(queue_->mutex);
            closed = --queue_->senders == 0;
        }
        if (closed) queue_->changed.notify_all();
        queue_.reset();
    }

private:
    void attach() {
        if (!queue_) return;
        std::lock_guard lock(queue_->mutex);
        ++queue_->senders;
    }

    std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!queue_) return;
        std::lock_guard lock(queue_->mutex);
        queue_->receiver_gone = true;
        queue_->items.clear();
    }

    // Waits at most `timeout`: a value, TimedOut, or Closed once every sender
    // is gone and nothing is left.
    Received<T> receive_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(queue_->mutex);
        queue_->changed.wait_for(lock, timeout, [&] { return !queue_->items.empty() || queue_->senders == 0; });
        return take(ReceiveStatus::TimedOut);
    }

    // Does not wait: a value, Empty, or Closed.
    Received<T> try_receive() {
        std::lock_guard lock(queue_->mutex);
        return take(ReceiveStatus::Empty);
    }

private:
    Received<T> take(ReceiveStatus when_nothing) {
        if (!queue_->items.empty()) {
            Received<T> r{ReceiveStatus::Value, std::move(queue_->items.front())};
            queue_->items.pop_front();
            return r;
        }
        return {queue_->senders == 0 ? ReceiveStatus::Closed : when_nothing, std::nullopt};
    }

    std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto queue = std::make_shared<channel_detail::Queue<T>>();
    return {Sender<T>(queue), Receiver<T>(queue)};
}

}  // namespace quorvex::watch
