#include "converter/commands/admitted_tasks.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include <oneapi/tbb/task_group.h>

namespace quorvex::converter {
namespace {

using encoders::PixelAdmission;

class AdmittedRun {
public:
    AdmittedRun(std::size_t count, const std::function<void(std::size_t)>& work) : count_(count), work_(work) {}

    // Queues an admitted item; called on whichever thread admitted it, which
    // may be another command's: only the run's own threads launch tasks.
    // Notified under the lock: once it is released the run may end and go.
    void admitted(std::size_t index, std::optional<PixelAdmission::Ticket> ticket) {
        std::lock_guard lock(mutex_);
        ready_.push_back({index, std::move(ticket)});
        ++unlaunched_;
        wake_.notify_all();
    }

    // On the calling thread: launches what is admitted and runs tasks until
    // every item is done. When the budget is held elsewhere and none of the
    // run's tasks is left to launch the next item, it waits here for it.
    void run_to_end() {
        for (;;) {
            launch_admitted();
            tasks_.wait();
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return unlaunched_ > 0 || finished_ == count_; });
            if (finished_ == count_) break;
        }
        // The last task may still be on its way out.
        tasks_.wait();
    }

private:
    struct Ready {
        std::size_t index;
        std::optional<PixelAdmission::Ticket> ticket;
    };

    // One task per admitted item; each task takes the oldest ready item when
    // it starts, so items start in their order whichever thread runs them.
    void launch_admitted() {
        std::size_t launch = 0;
        {
            std::lock_guard lock(mutex_);
            launch = std::exchange(unlaunched_, 0);
        }
        for (std::size_t i = 0; i < launch; ++i) tasks_.run([this] { run_next(); });
    }

    void run_next() {
        std::optional<Ready> item;
        {
            std::lock_guard lock(mutex_);
            item.emplace(std::move(ready_.front()));
            ready_.pop_front();
        }
        work_(item->index);
        // Releasing may admit the next items, on this thread: launch them here.
        item.reset();
        launch_admitted();
        std::lock_guard lock(mutex_);
        ++finished_;
        wake_.notify_all();
    }

    const std::size_t count_;
    const std::function<void(std::size_t)>& work_;
    tbb::task_group tasks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Ready> ready_;
    std::size_t unlaunched_ = 0;
    std::size_t finished_ = 0;
};

}  // namespace

void run_admitted(PixelAdmission& admission, std::span<const std::size_t> order, std::span<const std::uint64_t> pixels,
                  const std::function<void(std::size_t)>& work) {
    AdmittedRun run(order.size(), work);
    for (const std::size_t index : order) {
        if (pixels[index] == 0) {
            run.admitted(index, std::nullopt);
        } else {
            admission.request(pixels[index],
                              [&run, index](PixelAdmission::Ticket ticket) { run.admitted(index, std::move(ticket)); });
        }
    }
    run.run_to_end();
}

}  // namespace quorvex::converter
