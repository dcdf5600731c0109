// SPDX-License-Identifier: GPL-3.0-or-later
// The window's run against zendavo-cli on the same photos, slots and cores, side by side, and
// how long the window's thread goes without handling events meanwhile.
//   zendavo-window-bench PHOTO_DIR WATERMARK ZENDAVO_CLI [REPEAT]
//   zendavo-window-bench --window-only PHOTO_DIR WATERMARK [REPEAT]   (one slot, for bench/flat.sh)
// Drives the real MainWindow headless (QT_QPA_PLATFORM=offscreen); prints ratios. A run that
// fails or leaves an output missing ends the bench with status 3 and a loud message.
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>

#include "app/main_window.h"
#include "util/allocator_tuning.h"
#include "fake_desktop_services.h"
#include "imaging/watermark_settings.h"
#include "ui/watermark_slot.h"
#include "ui/watermark_slots.h"

namespace {

namespace fs = std::filesystem;
using zendavo::MainWindow;

// One window run's figures: times from the window's own clocks and the output check of runWindow.
struct WindowRun {
    double dropSeconds = 0;  // taking the photos into the list, before 开始
    double seconds = 0;
    double cpuSeconds = 0;
    // The widest spacing, in milliseconds, between two ticks of the 5 ms timer during the run.
    double longestGapMs = 0;
    QString problem;  // empty when the run wrote every output
};

struct CliRun {
    double seconds = 0;
    double cpuSeconds = 0;
    QString problem;
};

// Exit status for a broken run, apart from 1 (a goal missed) and 2 (usage).
constexpr int kFailed = 3;

// User and system time of this process (RUSAGE_SELF) or of its reaped children.
double cpuSeconds(int who)
{
    // RUSAGE_SELF counts every thread of this process, so the window's worker threads are
    // included; RUSAGE_CHILDREN counts only children already waited for.
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString slotFolder(const QString& folder, int slot)
{
    return folder + QString::fromUtf8("/水印") + QString::number(slot);
}

void removeOutputs(const QString& folder)
{
    // Clears every slot row's folder, not just the slots used, so no earlier run's outputs spoil
    // the file count.
    for (int slot = 1; slot <= zendavo::kSlotRows; ++slot) QDir(slotFolder(folder, slot)).removeRecursively();
}

// What is wrong with a run's outputs in folder/水印1 .. 水印slotCount: empty when each holds a
// non-empty output named after every photo and nothing else. A run that wrote nothing must not
// read as a fast one.
QString outputProblem(const QString& folder, const QStringList& photos, int slotCount)
{
    for (int slot = 1; slot <= slotCount; ++slot) {
        const QDir dir(slotFolder(folder, slot));
        for (const QString& photo : photos) {
            // Each output must have the photo's own file name in the slot folder.
            const QFileInfo output(dir.filePath(QFileInfo(photo).fileName()));
            if (!output.isFile() || output.size() == 0)
                return QString("no output (or an empty one) for %1 in %2").arg(QFileInfo(photo).fileName(), dir.path());
        }
        // A file count above the number of photos catches stray or doubly written outputs that the
        // name check passes.
        const auto count = dir.entryList(QDir::Files).size();
        if (count != photos.size())
            return QString("%1 files in %2, expected %3").arg(count).arg(dir.path()).arg(photos.size());
    }
    return {};
}

int failed(const char* face, const QString& problem)
{
    std::fprintf(stderr, "\n######## BENCHMARK FAILED ########\n# %s: %s\n# no figure of this run is valid\n", face,
                 problem.toUtf8().constData());
    return kFailed;
}

WindowRun runWindow(const QString& photoDir, const QStringList& photos, const QString& watermark, int slotCount,
                    const QString& program)
{
    zendavo::testing::FakeDesktopServices services;
    // The program folder is a fresh empty one under the scratch directory.
    services.folder = fs::path(program.toStdString());
    zendavo::WatermarkSettings settings;
    MainWindow window(settings, services, zendavo::UpdateServerConfig{});
    window.show();
    std::vector<std::string> paths;
    for (const QString& p : photos) paths.push_back(p.toStdString());
    QElapsedTimer dropClock;
    dropClock.start();
    window.acceptDroppedFiles(paths);
    // The drop time covers only acceptDroppedFiles, before any slot is set up.
    const double dropSeconds = dropClock.nsecsElapsed() / 1e9;
    for (int slot = 1; slot <= slotCount; ++slot) {
        window.watermarkSlots().slotAt(slot).checkBox()->click();
        // The watermark path is queued on fileAnswers before the select button is clicked, one per
        // slot.
        services.fileAnswers.push_back(watermark);
        window.watermarkSlots().slotAt(slot).selectButton()->click();
    }

    // A timer of 5 ms: the longest time between two of its ticks is how long the window's
    // thread went without handling events.
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // Ticks fire only while the event loop below runs, so the gap grows whenever the thread is
    // busy elsewhere.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });

    QEventLoop loop;
    QObject::connect(&window, &MainWindow::runFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    clock.start();
    // sinceTick starts just before the ticker, so the first gap also counts the start of the run.
    sinceTick.start();
    ticker.start();
    // The start button is found by its object name.
    window.findChild<QPushButton*>(QString::fromUtf8("按钮1"))->click();
    // Runs until the window emits runFinished.
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    ticker.stop();
    // Only the first message is shown.
    if (!services.messages.empty())
        std::fprintf(stderr, "message: %s\n", services.messages.front().toUtf8().constData());
    // The outputs are checked in the photo folder itself, under 水印1 and on.
    return {dropSeconds, seconds, cpu, longest, outputProblem(photoDir, photos, slotCount)};
}

CliRun runCli(const QString& cli, const QString& photoDir, const QStringList& photos, const QString& watermark,
              int slotCount, const QString& out)
{
    // One --slot N=WATERMARK per slot, then the photo folder.
    QStringList args{"-q", "--output-dir", out};
    for (int slot = 1; slot <= slotCount; ++slot) args << "--slot" << QString::number(slot) + "=" + watermark;
    args << photoDir;
    // The output folder is emptied first so the file count sees this run alone.
    QDir(out).removeRecursively();
    QElapsedTimer clock;
    // The child is reaped by waitForFinished, so the difference is this process's CPU time.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    clock.start();
    QProcess process;
    process.start(cli, args);
    // Waits without a time limit; a program that cannot start gives zero times and a problem.
    if (!process.waitForStarted(-1)) return {0, 0, "cannot start " + cli + ": " + process.errorString()};
    process.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    // A crash or non-zero status reports the trimmed standard error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {seconds, cpu,
                QString("%1 ended with status %2 (%3): %4")
                    .arg(cli)
                    .arg(process.exitCode())
                    .arg(process.exitStatus() == QProcess::NormalExit ? "exit" : "crash")
                    .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed())};
    return {seconds, cpu, outputProblem(out, photos, slotCount)};
}

// One slot, the window alone, best of repeat: the time per photo as bench/flat.sh reads it.
int windowOnly(const QString& photoDir, const QStringList& photos, const QString& watermark, const QString& program,
               int repeat)
{
    // Times keep the best run; the gap keeps the worst.
    double best = std::numeric_limits<double>::max(), bestCpu = best, bestDrop = best, gap = 0;
    for (int k = 0; k < repeat; ++k) {
        removeOutputs(photoDir);
        const WindowRun run = runWindow(photoDir, photos, watermark, 1, program);
        if (!run.problem.isEmpty()) return failed("window", run.problem);
        best = std::min(best, run.seconds);
        bestCpu = std::min(bestCpu, run.cpuSeconds);
        bestDrop = std::min(bestDrop, run.dropSeconds);
        gap = std::max(gap, run.longestGapMs);
    }
    // Outputs are removed after the last run too, leaving the photo folder as it was.
    removeOutputs(photoDir);
    std::printf("window-only photos=%lld seconds=%.3f cpu=%.3f drop_seconds=%.6f gap_ms=%.1f\n",
                static_cast<long long>(photos.size()), best, bestCpu, bestDrop, gap);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists.
    zendavo::keepLargeBuffersInTheHeap();  // as the program's own main does
    QApplication app(argc, argv);
    const bool alone = argc > 1 && std::string_view(argv[1]) == "--window-only";
    // Both forms need at least four arguments: the flag or PHOTO_DIR, then the next two.
    if (argc < 4) {
        std::fputs("usage: zendavo-window-bench PHOTO_DIR WATERMARK ZENDAVO_CLI [REPEAT]\n"
                   "       zendavo-window-bench --window-only PHOTO_DIR WATERMARK [REPEAT]\n",
                   stderr);
        return 2;
    }
    const int first = alone ? 2 : 1;  // PHOTO_DIR
    const QString photoDir = QString::fromLocal8Bit(argv[first]);
    const QString watermark = QString::fromLocal8Bit(argv[first + 1]);
    const QString cli = alone ? QString() : QString::fromLocal8Bit(argv[3]);
    // argv[4] is REPEAT in both forms; a missing value gives 2, and zero or non-numbers give 1.
    const int repeat = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;  // the fourth argument either way
    QStringList photos;
    // Only *.jpg files, in name order.
    for (const QString& name : QDir(photoDir).entryList({"*.jpg"}, QDir::Files, QDir::Name))
        photos << photoDir + "/" + name;
    // The scratch directory, with the program folder and the command's outputs, goes away when
    // main returns.
    QTemporaryDir scratch;
    const QString program = scratch.path() + "/program";
    QDir().mkpath(program);
    if (photos.isEmpty()) return failed("setup", "no *.jpg photo in " + photoDir);
    if (alone) return windowOnly(photoDir, photos, watermark, program, repeat);

    // In this form argv[1] is PHOTO_DIR.
    std::printf("%lld photos in %s; best of %d; window and zendavo-cli alternate\n",
                static_cast<long long>(photos.size()), argv[1], repeat);
    std::printf("wall: seconds from 开始 to the end of the run (window) or of the process (zendavo-cli);\n"
                "cpu: user + system seconds, less disturbed by other load on the machine\n");
    std::printf("%-6s %9s %9s %7s %7s %9s %9s %7s %17s %6s\n", "slots", "window s", "cli s", "ratio", "goal",
                "win cpu", "cli cpu", "ratio", "longest gap (ms)", "goal");
    bool met = true;
    for (int slotCount : {1, 3}) {
        constexpr double kNone = std::numeric_limits<double>::max();
        double window = kNone, windowCpu = kNone, cliTime = kNone, cliCpu = kNone;
        double gap = 0;
        // The window and the command alternate within each repeat, so a change in machine load
        // falls on both.
        for (int k = 0; k < repeat; ++k) {
            removeOutputs(photoDir);
            const WindowRun run = runWindow(photoDir, photos, watermark, slotCount, program);
            if (!run.problem.isEmpty()) return failed("window", run.problem);
            window = std::min(window, run.seconds);
            windowCpu = std::min(windowCpu, run.cpuSeconds);
            gap = std::max(gap, run.longestGapMs);
            // The command writes under scratch, the window beside the photos.
            const CliRun other = runCli(cli, photoDir, photos, watermark, slotCount, scratch.path() + "/cli-out");
            if (!other.problem.isEmpty()) return failed("zendavo-cli", other.problem);
            cliTime = std::min(cliTime, other.seconds);
            cliCpu = std::min(cliCpu, other.cpuSeconds);
        }
        removeOutputs(photoDir);
        // Best window time over best command time: 11.0 s against 10.0 s gives 1.10, inside the
        // goal.
        const double ratio = window / cliTime;
        // A slot count meets its goals only when the window is at most 15% slower and the thread
        // never stalls beyond 100 ms; the CPU ratio is printed but not judged.
        met = met && ratio <= 1.15 && gap <= 100;
        std::printf("%-6d %9.2f %9.2f %7.2f %7s %9.2f %9.2f %7.2f %17.1f %6s\n", slotCount, window, cliTime, ratio,
                    "<=1.15", windowCpu, cliCpu, windowCpu / cliCpu, gap, "<=100");
    }
    // 0 only when both slot counts met both goals.
    return met ? 0 : 1;
}
