// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/row_workers.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zendavo {

namespace {

// How often the run looks at its stop flag while the workers are busy.
constexpr std::chrono::milliseconds kStopPoll{20};

}  // namespace

RowWorkers::RowWorkers(int threads)
    : threads_(threads >= 1 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
{
}

bool RowWorkers::allStagesDone(int row)
{
    // A row's stages run in order, so its last one done means all are.
    return state(row, count_ - 1) == State::Done;
}

// Under the lock: whether the run's thread waits for this stage of this row, in either of its
// streams; other rows' progress need not wake it.
bool RowWorkers::reportsAwait(int row, int stage) const
{
    return awaited_ == std::pair{row, stage} || (row == nextFinished_ && stage + 1 == count_);
}

// Under the lock: the next row for a worker, a parked one whose turn has come first.
bool RowWorkers::takeRow(int& row, int& first, bool& resumed)
{
    if (stopping_) {
        // Only the row whose turn it was may still go on.
        const auto last = std::find(ready_.begin(), ready_.end(), lastTurn_);
        if (last == ready_.end()) return false;
        std::rotate(ready_.begin(), last, last + 1);
    }
    if (!ready_.empty()) {
        std::tie(row, first) = ready_.front();
        ready_.pop_front();
        resumed = true;
        if (--parked_ == 0) workersWake_.notify_all();  // idle workers may end now
    } else if (static_cast<std::size_t>(nextRow_) < rows_) {
        row = nextRow_++;
        first = 0;
        resumed = false;
    } else {
        return false;
    }
    active_[static_cast<std::size_t>(row)] = 1;
    return true;
}

void RowWorkers::work(const Stages& stages)
{
    for (;;) {
        int row = 0;
        int first = 0;
        bool resumed = false;
        {
            std::unique_lock lock(mutex_);
            workersWake_.wait(lock, [this] {
                return stopping_ || !ready_.empty() || static_cast<std::size_t>(nextRow_) < rows_ || parked_ == 0;
            });
            if (!takeRow(row, first, resumed)) return;
        }
        for (int stage = first; stage < count_; ++stage) {
            const bool hadTurn = resumed && stage == first;
            if (!hadTurn && stages.waitsForTurn && stages.waitsForTurn(row, stage)) {
                const std::lock_guard lock(mutex_);
                state(row, stage) = State::Parked;
                ++parked_;
                active_[static_cast<std::size_t>(row)] = 0;
                stageWakes_.notify_all();
                break;
            }
            bool failed = false;
            try {
                stages.work(row, stage);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                stopping_ = true;
                failed = true;
            }
            const std::lock_guard lock(mutex_);
            if (!failed) state(row, stage) = State::Done;
            // Let go of the row together with its state, so it is never marked idle after
            // the run's thread has seen it done.
            const bool leaves = failed || stopping_ || stage + 1 == count_;
            if (leaves) active_[static_cast<std::size_t>(row)] = 0;
            if (failed || stopping_ || reportsAwait(row, stage)) stageWakes_.notify_all();
            if (leaves) {
                workersWake_.notify_all();
                break;
            }
        }
    }
}

void RowWorkers::reportFinishedRows(const Stages& stages, std::unique_lock<std::mutex>& lock)
{
    if (!stages.allDone) return;
    while (static_cast<std::size_t>(nextFinished_) < rows_ && allStagesDone(nextFinished_)) {
        const int row = nextFinished_++;
        lock.unlock();
        stages.allDone(row);
        lock.lock();
    }
}

// Waits for the row's stage and reports it; false when the run ends here.
bool RowWorkers::reportRow(const Stages& stages, int row, int stage, std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        reportFinishedRows(stages, lock);
        if (!stopping_) {
            lock.unlock();
            const bool stop = stages.stopRequested();
            lock.lock();
            if (stop) {
                stopping_ = true;
                workersWake_.notify_all();
            }
        }
        State& now = state(row, stage);
        if (now == State::Done) {
            lock.unlock();
            stages.rowDone(row, stage);
            lock.lock();
            return !stopping_;  // a stop ends the reports with the row that was showing
        }
        const bool goesOn = now == State::Ready && lastTurn_ == std::pair{row, stage};
        if (stopping_ && !active_[static_cast<std::size_t>(row)] && !goesOn) return false;
        if (now == State::Parked) {
            lock.unlock();
            stages.atTurn(row, stage);
            lock.lock();
            lastTurn_ = {row, stage};
            now = State::Ready;
            ready_.emplace_back(row, stage);
            workersWake_.notify_all();
            continue;
        }
        awaited_ = {row, stage};
        stageWakes_.wait_for(lock, kStopPoll);
        awaited_ = {-1, -1};
    }
}

bool RowWorkers::run(const Stages& stages)
{
    {
        const std::lock_guard lock(mutex_);
        rows_ = static_cast<std::size_t>(std::max(stages.rows, 0));
        count_ = std::max(stages.count, 0);
        states_.assign(rows_ * static_cast<std::size_t>(count_), State::Waiting);
        active_.assign(rows_, 0);
        ready_.clear();
        nextRow_ = 0;
        nextFinished_ = 0;
        parked_ = 0;
        lastTurn_ = {-1, -1};
        awaited_ = {-1, -1};
        stopping_ = false;
        failure_ = nullptr;
    }
    if (count_ == 0) return true;
    stages.begins(0);
    if (stages.stopRequested()) return false;

    bool finished = true;
    {
        std::vector<std::jthread> workers;
        const int threads = std::min<int>(threads_, static_cast<int>(rows_));
        for (int k = 0; k < threads; ++k) workers.emplace_back([this, &stages] { work(stages); });

        std::unique_lock lock(mutex_);
        for (int stage = 0; stage < count_ && finished; ++stage) {
            if (stage > 0) {
                lock.unlock();
                stages.begins(stage);
                const bool stop = stages.stopRequested();
                lock.lock();
                if (stop || stopping_) {
                    finished = false;
                    break;
                }
            }
            for (int row = 0; static_cast<std::size_t>(row) < rows_ && finished; ++row)
                finished = reportRow(stages, row, stage, lock);
        }
        if (finished) reportFinishedRows(stages, lock);
        stopping_ = true;
        workersWake_.notify_all();
        lock.unlock();
    }  // the workers end here
    if (failure_) std::rethrow_exception(failure_);
    return finished;
}

}  // namespace zendavo
