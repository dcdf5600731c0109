// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of a run on worker threads: reports in order on the calling thread, rows that
// wait for their turn, stops and failures.
#include "batch/row_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zendavo {
namespace {

using Events = std::vector<std::string>;

std::string at(int row, int stage)
{
    return std::to_string(stage) + ":" + std::to_string(row);
}

RowWorkers::Stages quietStages(int rows, int count)
{
    RowWorkers::Stages stages;
    stages.rows = rows;
    stages.count = count;
    stages.work = [](int, int) {};
    stages.begins = [](int) {};
    stages.rowDone = [](int, int) {};
    stages.stopRequested = [] { return false; };
    return stages;
}

TEST(RowWorkers, ReportsComeOnTheCallingThreadInOrder)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        RowWorkers workers(threads);
        Events events;
        std::vector<int> finished;
        std::atomic<int> wrongThread{0};
        std::atomic<int> workedBeforeTurn{0};
        std::vector<std::atomic<bool>> hadTurn(5);
        RowWorkers::Stages stages = quietStages(5, 3);
        // Later rows finish first; every odd row waits for its turn before stage 2.
        stages.work = [&](int row, int stage) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5 - row));
            if (stage == 2 && row % 2 == 1 && !hadTurn[row]) ++workedBeforeTurn;
        };
        stages.waitsForTurn = [](int row, int stage) { return stage == 2 && row % 2 == 1; };
        stages.atTurn = [&](int row, int stage) {
            if (std::this_thread::get_id() != caller) ++wrongThread;
            hadTurn[row] = true;
            events.push_back("turn " + at(row, stage));
        };
        stages.begins = [&](int stage) { events.push_back("stage " + std::to_string(stage)); };
        stages.rowDone = [&](int row, int stage) { events.push_back("done " + at(row, stage)); };
        stages.allDone = [&](int row) {
            if (std::this_thread::get_id() != caller) ++wrongThread;
            finished.push_back(row);
        };

        EXPECT_TRUE(workers.run(stages));

        Events expected;
        for (int stage = 0; stage < 3; ++stage) {
            expected.push_back("stage " + std::to_string(stage));
            for (int row = 0; row < 5; ++row) {
                if (stage == 2 && row % 2 == 1) expected.push_back("turn " + at(row, stage));
                expected.push_back("done " + at(row, stage));
            }
        }
        EXPECT_EQ(events, expected);
        EXPECT_EQ(finished, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(wrongThread, 0);
        EXPECT_EQ(workedBeforeTurn, 0);
    }
}

TEST(RowWorkers, StopLetsRowsInProgressFinishAndStartsNoOther)
{
    RowWorkers workers(2);
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    Events events;
    RowWorkers::Stages stages = quietStages(20, 1);
    stages.work = [&](int, int) {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    stages.rowDone = [&](int row, int) {
        events.push_back(at(row, 0));
        if (row == 1) stop = true;
    };
    stages.stopRequested = [&] { return stop.load(); };

    EXPECT_FALSE(workers.run(stages));

    // At most the row in progress when the stop was seen is shown after it.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Events(events.begin(), events.begin() + 2), (Events{"0:0", "0:1"}));
    EXPECT_LE(events.size(), 3u);
    EXPECT_LT(started, 20);
}

TEST(RowWorkers, StopWhenAStageBeginsShowsNothingOfIt)
{
    RowWorkers workers(2);
    Events events;
    std::vector<int> finished;
    RowWorkers::Stages stages = quietStages(3, 2);
    stages.begins = [&](int stage) { events.push_back("stage " + std::to_string(stage)); };
    stages.rowDone = [&](int row, int stage) { events.push_back(at(row, stage)); };
    stages.allDone = [&](int row) { finished.push_back(row); };
    stages.stopRequested = [&] { return events.back() == "stage 1"; };
    EXPECT_FALSE(workers.run(stages));
    EXPECT_EQ(events, (Events{"stage 0", "0:0", "0:1", "0:2", "stage 1"}));
    // Rows that went through both stages before the stop are still reported whole, in order.
    for (std::size_t k = 0; k < finished.size(); ++k) EXPECT_EQ(finished[k], static_cast<int>(k));
}

TEST(RowWorkers, AFailingStageStopsTheRunAndIsRethrown)
{
    RowWorkers workers(3);
    RowWorkers::Stages stages = quietStages(8, 2);
    stages.work = [](int row, int stage) {
        if (row == 3 && stage == 1) throw std::runtime_error("disk on fire");
    };
    EXPECT_THROW(workers.run(stages), std::runtime_error);
}

// A stop asked for at a waiting row's turn (the window closing while its box is up) lets that
// row finish the stage it waited for; the reports end with it and no other row starts.
TEST(RowWorkers, AStopAtARowsTurnEndsTheRunWithThatRow)
{
    RowWorkers workers(2);
    Events events;
    std::atomic<bool> stop{false};
    std::atomic<bool> ranAfterTurn{false};
    RowWorkers::Stages stages = quietStages(4, 2);
    stages.work = [&](int row, int stage) {
        if (row == 2 && stage == 1) ranAfterTurn = true;
    };
    stages.waitsForTurn = [](int row, int stage) { return row == 2 && stage == 1; };
    stages.atTurn = [&](int, int) { stop = true; };
    stages.rowDone = [&](int row, int stage) { events.push_back(at(row, stage)); };
    stages.stopRequested = [&] { return stop.load(); };
    EXPECT_FALSE(workers.run(stages));
    EXPECT_TRUE(ranAfterTurn);
    EXPECT_EQ(events, (Events{"0:0", "0:1", "0:2", "0:3", "1:0", "1:1", "1:2"}));
}

// A row that waited is taken up again by whichever worker is free, possibly at the very moment
// this thread comes to show it; run many times, as the overlap is brief.
TEST(RowWorkers, ARowThatWaitedIsTakenUpAgainAndShown)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        RowWorkers workers(2);
        Events events;
        std::vector<int> finished;
        RowWorkers::Stages stages = quietStages(3, 2);
        stages.work = [](int row, int stage) {
            if (stage == 1 && row == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        stages.waitsForTurn = [](int row, int stage) { return row == 0 && stage == 1; };
        stages.atTurn = [&](int row, int stage) { events.push_back("turn " + at(row, stage)); };
        stages.rowDone = [&](int row, int stage) { events.push_back(at(row, stage)); };
        stages.allDone = [&](int row) { finished.push_back(row); };
        EXPECT_TRUE(workers.run(stages));
        ASSERT_EQ(events, (Events{"0:0", "0:1", "0:2", "turn 1:0", "1:0", "1:1", "1:2"})) << "attempt " << attempt;
        ASSERT_EQ(finished, (std::vector<int>{0, 1, 2})) << "attempt " << attempt;
    }
}

}  // namespace
}  // namespace zendavo
