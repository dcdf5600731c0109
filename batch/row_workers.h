// SPDX-License-Identifier: GPL-3.0-or-later
// A run's stages spread over worker threads. Every row goes through the stages one after
// another on one worker, as a one-photo-at-a-time pipeline would (so a row's working copy is
// used while it is fresh and can go at once), while the thread that called run() hears about
// the stages in order and, within a stage, about the rows in row order; it also hears about
// each row once all its stages are done, in row order. That thread alone talks to whoever
// drives the run, so what the user sees comes out in the same order however many workers run.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zendavo {

class RowWorkers {
public:
    struct Stages {
        int rows = 0;
        int count = 0;
        // On a worker: stage `stage` of `row`.
        std::function<void(int row, int stage)> work;
        // On a worker, before a stage's work: true when the row must wait for its turn (the
        // reports reaching this stage and row) before the stage may run. May be empty.
        std::function<bool(int row, int stage)> waitsForTurn;
        // Here, when the reports reach a row that waits; the row goes on once it returns, even
        // when a stop was asked for meanwhile (the reports then end with that row).
        std::function<void(int row, int stage)> atTurn;
        // Here, when the stage's reports begin (before the workers start, for stage 0).
        std::function<void(int stage)> begins;
        // Here, in stage order and then row order, once the row's stage is done.
        std::function<void(int row, int stage)> rowDone;
        // Here, in row order, once every stage of the row is done. May be empty.
        std::function<void(int row)> allDone;
        // Polled here; once true no row starts, rows in progress finish the stage they are in.
        std::function<bool()> stopRequested;
    };

    // `threads` below 1 means one per core.
    explicit RowWorkers(int threads);

    // False when it stopped early. An exception escaping a stage's work stops the run and is
    // rethrown here after every worker has ended.
    bool run(const Stages& stages);

private:
    enum class State : unsigned char { Waiting, Done, Parked, Ready };

    State& state(int row, int stage) { return states_[static_cast<std::size_t>(stage) * rows_ + row]; }
    bool allStagesDone(int row);
    bool reportsAwait(int row, int stage) const;
    void work(const Stages& stages);
    bool takeRow(int& row, int& first, bool& resumed);
    void reportFinishedRows(const Stages& stages, std::unique_lock<std::mutex>& lock);
    bool reportRow(const Stages& stages, int row, int stage, std::unique_lock<std::mutex>& lock);

    int threads_;
    std::size_t rows_ = 0;
    int count_ = 0;
    std::mutex mutex_;
    std::condition_variable stageWakes_;   // a row's stage changed
    std::condition_variable workersWake_;  // a row is ready to go on, or the end
    std::vector<State> states_;            // by stage, then row
    std::vector<char> active_;             // per row: a worker is on it
    std::deque<std::pair<int, int>> ready_;  // parked rows (row, stage) whose turn has come
    int nextRow_ = 0;
    int nextFinished_ = 0;  // the first row not yet reported as all done
    int parked_ = 0;        // rows waiting for their turn or ready to go on
    std::pair<int, int> lastTurn_{-1, -1};  // (row, stage) whose turn was given last
    std::pair<int, int> awaited_{-1, -1};   // (row, stage) the reports wait for
    bool stopping_ = false;
    std::exception_ptr failure_;
};

}  // namespace zendavo
