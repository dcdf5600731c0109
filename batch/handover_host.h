// SPDX-License-Identifier: GPL-3.0-or-later
// A BatchHost for a run on a thread of its own: every call is carried over to the thread that
// owns `target` (the window's) through `post`, which queues a task there. Calls that answer
// or must stay modal wait for it; status and progress are queued without waiting, in order.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "batch/batch_host.h"

namespace zendavo {

class HandoverHost : public BatchHost {
public:
    using Post = std::function<void(std::function<void()> task)>;

    // `target` lives on the thread `post` reaches and outlives every task posted.
    HandoverHost(BatchHost& target, Post post);

    // From the target's thread, when it must not wait for the run (it is going away): pending
    // and later calls return at once without reaching the target. stopRequested() then says so.
    void cancel();

    int rowCount() const override;
    std::string fileNameAt(int row) const override;
    std::string pathAt(int row) const override;
    std::vector<ListedRow> listedRows() const override;
    bool slotChecked(int slot) const override;
    std::optional<std::string> slotPicture(int slot) const override;
    void useStatusLook() override;
    void setStatusText(const std::string& text) override;
    void setProgress(int percent) override;
    void showMessage(const std::string& text) override;
    void showSizeWarning(const std::string& fileName) override;
    void pumpMessages() override;
    void shellOpen(const std::string& folder) override;
    bool stopRequested() const override;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        bool cancelled = false;
    };

    // Runs `call` on the target's thread and waits until it has run or the host is cancelled.
    void callAndWait(const std::function<void()>& call) const;
    // Queues `call` there; it is dropped once the host is cancelled.
    void callLater(std::function<void()> call) const;

    template <typename T>
    T ask(const std::function<T()>& read) const
    {
        T value{};
        callAndWait([&value, &read] { value = read(); });
        return value;
    }

    BatchHost& target_;
    Post post_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace zendavo
