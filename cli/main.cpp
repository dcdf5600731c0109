// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-cli: the batch run for scripts and servers.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "util/allocator_tuning.h"
#include "batch/run_report.h"
#include "batch/shard.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/image_list.h"
#include "util/messages.h"
#include "cli/private_folder.h"
#include "cli/progress_reporter.h"
#include "cli/signal_watch.h"

namespace {

using namespace zendavo;

void printLine(std::FILE* stream, const std::string& line)
{
    // Adds the newline, so callers pass lines without one.
    std::fprintf(stream, "%s\n", line.c_str());
}

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        // Standard output is never closed, so a report written to "-" still leaves stdout open for
        // the summary line.
        if (file != stdout) std::fclose(file);
    }
};
using ReportFile = std::unique_ptr<std::FILE, FileCloser>;

// The arguments, then the --files-from list read as it goes; only this run's share is kept.
// False, with the message printed, when the list cannot be read.
bool collect(const CliOptions& options, ImageList& list)
{
    // keep is set before any input is added, so the share filter covers both the arguments and the
    // --files-from list; the lambda holds options by reference, so options must outlive list.
    if (options.shard.count > 1)
        list.keep = [&options](const PlannedPhoto& photo) { return inShare(photo, options.format, options.shard); };
    for (const std::string& input : options.inputs) list.add(input, options.recursive);
    if (!options.filesFrom) return true;
    // Each listed path goes through add, so a folder named in the list is scanned like a folder
    // argument.
    const auto add = [&](const std::string& path) { list.add(path, options.recursive); };
    // "-" reads the list from standard input, with no open step that could fail.
    if (*options.filesFrom == "-") {
        readPathList(std::cin, options.nullSeparated, add);
        return true;
    }
    // errno is cleared so the message cannot show an error left over from an earlier call.
    errno = 0;
    std::ifstream file(*options.filesFrom, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, tr("zendavo-cli: cannot read the list %s: %s\n"), options.filesFrom->c_str(),
                     std::strerror(errno));
        return false;
    }
    readPathList(file, options.nullSeparated, add);
    return true;
}

void printSkipped(const CliOptions& options, const ImageList& list)
{
    // quiet hides even the count; verbose adds one line for each skipped path after it.
    if (options.quiet || list.skipped.empty()) return;
    printLine(stderr, skippedLine(list.skipped.size()));
    if (options.verbose)
        for (const std::string& path : list.skipped) printLine(stderr, skippedFileLine(path));
}

void reportFileError(const std::string& name)
{
    std::fprintf(stderr, tr("zendavo-cli: cannot write the report %s: %s\n"), name.c_str(), std::strerror(errno));
}

// Standard output for "-"; empty, with the reason printed, when the file cannot be made.
ReportFile openReport(const std::string& name)
{
    errno = 0;
    // "-" uses stdout; any other name is opened for writing, which truncates an existing file.
    ReportFile file(name == "-" ? stdout : std::fopen(name.c_str(), "w"));
    if (!file) reportFileError(name);
    return file;
}

// The report's summary object; false, with the reason printed, when the report could not be written.
bool finishReport(RunReport& report, const CliOptions& options, const CliRunResult& result, double seconds)
{
    // Only the totals the report needs are copied from the run result; failures and slots go in as
    // counts.
    RunOutcome totals;
    totals.photos = result.images;
    totals.outputsWritten = result.outputsWritten;
    totals.outputsSkipped = result.outputsSkipped;
    report.summary(totals, options.slots.size(), static_cast<int>(result.failures.size()), result.interrupted,
                   seconds);
    // The report's stream is checked once, at the end, so a write error anywhere in the report
    // shows up here.
    if (!report.good()) reportFileError(*options.report);
    return report.good();
}

// Exit codes: 2 when the list cannot be read, no image is found or the report cannot be opened; 1
// when the work folder cannot be made, the slot picture is unusable, any image fails or the report
// is not written; 128 plus the signal number when interrupted; 0 otherwise.
int run(const CliOptions& options)
{
    // Before any other thread, so that every thread inherits the blocked signals.
    const SignalWatch signals;
    ImageList list;
    if (!collect(options, list)) return 2;
    printSkipped(options, list);
    // firstImage is checked rather than images, so a share that happens to receive no images still
    // runs and reports zero.
    if (list.firstImage.empty()) {
        std::fputs(tr("zendavo-cli: no images found in the given folders (see --help)\n"), stderr);
        return 2;
    }
    ReportFile reportFile;
    // The report file is opened before any work, so a bad report path ends the run before anything
    // is written.
    if (options.report && !(reportFile = openReport(*options.report))) return 2;
    const PrivateFolder work;
    if (work.path().empty()) {
        std::perror(tr("zendavo-cli: cannot create a private work folder"));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    // The bar is drawn only when standard error is a terminal; the reporter's warnings are printed
    // either way.
    ProgressReporter reporter(stderr, ::isatty(STDERR_FILENO) == 1);
    std::optional<RunReport> report;
    if (reportFile) report.emplace(reportFile.get());
    // The list is moved into the run; the stop flag is read by reference while the run goes.
    const CliRunResult result = runImages(options, std::move(list), work.path(), reporter, signals.stopRequested(),
                                          report ? &*report : nullptr);
    // The bar is cleared before the failure lines, so they do not start partway along it.
    reporter.finish();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The summary is written even for an interrupted run, so the report still ends with totals.
    const bool reported = !report || finishReport(*report, options, result, elapsed.count());
    for (const CliFailure& failure : result.failures) printLine(stderr, cliFailureLine(failure));
    if (result.slotPictureUnusable) return 1;
    if (result.interrupted) {
        std::fputs(tr("zendavo-cli: interrupted\n"), stderr);
        // For example SIGTERM (15) gives 143; without a recorded signal the code falls back to
        // SIGINT's number.
        return 128 + (signals.signal() != 0 ? signals.signal() : SIGINT);
    }
    // With the report on standard output, that is all it carries.
    std::FILE* summaryStream = options.report == "-" ? stderr : stdout;
    if (!options.quiet)
        printLine(summaryStream, summaryLine(result.images, options.slots.size(), result.outputsWritten,
                                             result.failures.size(), elapsed.count(), result.outputsSkipped));
    return result.failures.empty() && reported ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const MessageLanguage language = languageFromEnvironment();
    startMessages(language, localeFolderBesideProgram());
    const ParsedCommandLine parsed = parseCommandLine(argc, argv, language);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.options) return parsed.exitCode;
    keepLargeBuffersInTheHeap();
    return run(*parsed.options);
}
