// SPDX-License-Identifier: GPL-3.0-or-later
// A run on a thread of its own, so that the window that started it stays live.
#pragma once

#include <functional>
#include <thread>

namespace zendavo {

class BackgroundRun {
public:
    // Starts `job`; `ended` is called on the run's thread once it has returned.
    BackgroundRun(std::function<void()> job, std::function<void()> ended)
        : thread_([job = std::move(job), ended = std::move(ended)] {
              job();
              ended();
          })
    {
    }

    // Waits for the run to end.
    void wait()
    {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::jthread thread_;
};

}  // namespace zendavo
