// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstdio>
#include <thread>

#include "cli/cli_manual.h"
#include "imaging/slot_count.h"
#include "util/messages.h"

namespace zendavo {
namespace {

// Caps both the default worker count and the range that --jobs accepts.
constexpr int kMaxJobs = 256;

// "N=PICTURE" with N from 1 to kSlotCount and a picture path that is not empty.
std::optional<std::pair<int, std::string>> parseSlot(const std::string& text)
{
    // Only the first '=' splits the text, so a picture path may contain more '=' signs. Text with
    // no '=' or with nothing after it is rejected.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals + 1 == text.size()) return std::nullopt;
    int slot = 0;
    const char* first = text.data();
    const char* last = text.data() + equals;
    // from_chars reads only up to the '='. "3x=a.png" is rejected because parsing stops before the
    // '='. "=a.png" is rejected because the range is empty. "-1" parses but fails the range check.
    const auto [end, error] = std::from_chars(first, last, slot);
    if (error != std::errc{} || end != last || slot < 1 || slot > kSlotCount) return std::nullopt;
    return std::pair{slot, text.substr(equals + 1)};
}

// A whole decimal number from 1 to 100.
std::optional<int> parsePercent(const std::string& text)
{
    int value = 0;
    // The whole text must be digits, so "50%" or " 50" fail. "0" and "101" fail the range check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

// "K/N" with 1 <= K <= N.
std::optional<Shard> parseShard(const std::string& text)
{
    // Example: "2/5" gives index 2 and count 5. "0/3" and "3/2" fail. A count below 1 can never
    // pass, because index must be at least 1 and at most count.
    Shard shard;
    const char* end = text.data() + text.size();
    const auto [slash, first] = std::from_chars(text.data(), end, shard.index);
    // Catches a missing slash, as in "2", and a wrong separator, as in "2-5".
    if (first != std::errc{} || slash == end || *slash != '/') return std::nullopt;
    const auto [last, second] = std::from_chars(slash + 1, end, shard.count);
    if (second != std::errc{} || last != end || shard.index < 1 || shard.index > shard.count) return std::nullopt;
    return shard;
}

// Only names that passed the --format check arrive here, so both "jpeg" and "jpg" fall through to
// Jpeg.
EncoderFormat formatNamed(const std::string& name)
{
    if (name == "png") return EncoderFormat::Png;
    if (name == "bmp") return EncoderFormat::Bmp;
    if (name == "webp") return EncoderFormat::Webp;
    return EncoderFormat::Jpeg;
}

int defaultJobs()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may report 0 when the count is unknown. That gives one worker, and
    // anything above kMaxJobs is cut to 256.
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxJobs));
}

std::string usageError(const std::string& what)
{
    // The translated text is used as the format, so it must keep exactly one %s. A message longer
    // than 512 bytes is cut off.
    char line[512];
    std::snprintf(line, sizeof line, tr("zendavo-cli: %s (see --help)\n"), what.c_str());
    return line;
}

std::string oneLine(std::string text)
{
    // CLI11's error text can span lines. Turning newlines into spaces keeps the hint on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Values that need work after parsing stay as text here: the slot pairs, "source" or a number, the
// shard, and paths whose empty value means "not given". parseCommandLine converts them into
// CliOptions.
struct OptionTexts {
    std::vector<std::string> slots;
    std::string format;
    std::string quality;
    std::string outputDir;
    std::string filesFrom;
    std::string shard;
    std::string report;
    bool version = false;
};

// A whole decimal number from `low` to `high`, said in the run's language when it is not.
std::function<std::string(const std::string&)> wholeNumber(int low, int high)
{
    // CLI11 takes an empty string from a check as "valid" and anything else as the error. Example:
    // wholeNumber(0, 1000) with "1001" returns "expected a whole number from 0 to 1000".
    return [low, high](const std::string& text) -> std::string {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high)
            return {};
        char message[128];
        std::snprintf(message, sizeof message, tr("expected a whole number from %d to %d"), low, high);
        return message;
    };
}

// The manual (cli_manual) describes the options; CLI11 only reads them. The checks say what is
// wrong in the run's language.
void describe(CLI::App& app, CliOptions& options, OptionTexts& texts)
{
    // One validator is shared by --opacity and --scale.
    const auto percent = wholeNumber(1, 100);
    const WatermarkSettings defaults;
    // take_all keeps the value of every --slot given, so several slots build one list. The same N
    // given twice passes this check and is caught after parsing.
    app.add_option("--slot", texts.slots)
        ->allow_extra_args(false)  // one picture per --slot; what follows is an image
        ->take_all()
        ->check([](const std::string& text) {
            return parseSlot(text) ? std::string{}
                                   : formatText(tr("expected N=PICTURE with N from 1 to %d"), kSlotCount);
        });
    // Defaults come from the same WatermarkSettings defaults that the manual prints.
    app.add_option("--position", options.settings.position)
        ->default_val(defaults.position)
        ->check(wholeNumber(1, 9));
    app.add_option("--margin-x", options.settings.marginX)
        ->default_val(defaults.marginX)
        ->check(wholeNumber(0, 1000));
    app.add_option("--margin-y", options.settings.marginY)
        ->default_val(defaults.marginY)
        ->check(wholeNumber(0, 1000));
    app.add_option("--opacity", options.opacity)->default_val(100)->check(percent);
    // Has no default, so options.scale stays empty unless --scale is given, and the picture keeps
    // its own size.
    app.add_option("--scale", options.scale)->check(percent);
    app.add_option("--format", texts.format)->default_val("jpeg")->check([](const std::string& text) {
        return text == "jpeg" || text == "jpg" || text == "png" || text == "bmp" || text == "webp"
                   ? std::string{}
                   : std::string(tr("expected jpeg, png, bmp or webp"));
    });
    // The default quality is kept as text so that "source" and numbers share one string. It is
    // converted after parsing.
    app.add_option("--quality", texts.quality)
        ->default_val(std::to_string(kDefaultJpegQuality))
        ->check([](const std::string& text) {
            return text == "source" || parsePercent(text)
                       ? std::string{}
                       : std::string(tr("expected source or a whole number from 1 to 100"));
        });
    app.add_flag("--recursive,-r", options.recursive);
    app.add_option("--output-dir", texts.outputDir);
    // The default is worked out from the machine's cores when the options are described.
    app.add_option("--jobs", options.jobs)->default_val(defaultJobs())->check(wholeNumber(1, kMaxJobs));
    app.add_flag("--quiet,-q", options.quiet);
    app.add_flag("--verbose,-v", options.verbose);
    app.add_flag("--version", texts.version);
    app.add_option("--files-from", texts.filesFrom);
    app.add_flag("--null,-0", options.nullSeparated);
    app.add_flag("--skip-existing", options.skipExisting);
    app.add_option("--shard", texts.shard)->check([](const std::string& text) {
        return parseShard(text) ? std::string{} : std::string(tr("expected K/N with K from 1 to N"));
    });
    app.add_option("--report", texts.report);
    // Collects the remaining arguments in the order given.
    app.add_option("IMAGE_OR_FOLDER", options.inputs);
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, MessageLanguage language)
{
    CLI::App app{"", "zendavo-cli"};
    CliOptions options;
    OptionTexts texts;
    describe(app, options, texts);

    ParsedCommandLine parsed;
    // The catch order matters: CLI11's ValidationError and CallForHelp are both kinds of
    // ParseError. Catching them first keeps --help and the checks' own translated words.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // exitCode stays 0 and options stays empty, so the caller only prints the manual.
        parsed.out = manualText();
        return parsed;
    } catch (const CLI::ValidationError& error) {
        // "--opacity: " and our own check's words.
        parsed.exitCode = 2;
        parsed.err = usageError(oneLine(error.what()));
        return parsed;
    } catch (const CLI::ParseError& error) {
        // CLI11's own words are English; a Chinese run says what kind of mistake it is.
        parsed.exitCode = 2;
        // Runs that are not in English get one translated sentence instead of CLI11's English
        // text.
        parsed.err = usageError(language == MessageLanguage::English
                                    ? oneLine(error.what())
                                    : std::string(tr("unknown option, missing value or extra argument")));
        return parsed;
    }
    // --version is looked at only after a parse without errors, so an error elsewhere on the same
    // line wins over it.
    if (texts.version) {
        parsed.out = versionText();
        return parsed;
    }
    // --files-from can stand in for input arguments, but a slot is always needed. With both
    // missing, the slot message is the one shown.
    if (texts.slots.empty() || (options.inputs.empty() && texts.filesFrom.empty())) {
        parsed.exitCode = 2;
        parsed.err = usageError(texts.slots.empty() ? tr("at least one --slot N=PICTURE is needed")
                                                    : tr("no image or folder given"));
        return parsed;
    }
    for (const std::string& text : texts.slots) {
        // The --slot check already ran parseSlot on each value, so this parse cannot come back
        // empty.
        const auto [slot, picture] = *parseSlot(text);
        // emplace refuses a slot number that is already in the map. Example: "--slot 2=a.png
        // --slot 2=b.png" ends with "--slot 2 given twice" and exit code 2, even when both
        // pictures are the same.
        if (!options.slots.emplace(slot, picture).second) {
            char what[128];
            std::snprintf(what, sizeof what, tr("--slot %d given twice"), slot);
            parsed.exitCode = 2;
            parsed.err = usageError(what);
            return parsed;
        }
    }
    options.format = formatNamed(texts.format);
    // With "source", quality keeps kDefaultJpegQuality, which is the quality for photos that are
    // not JPEG.
    options.sourceQuality = texts.quality == "source";
    if (!options.sourceQuality) options.quality = *parsePercent(texts.quality);
    // An empty text means the option was not given, so an empty --output-dir counts as absent.
    if (!texts.outputDir.empty()) options.outputDir = texts.outputDir;
    if (!texts.filesFrom.empty()) options.filesFrom = texts.filesFrom;
    // Without --shard, shard stays default-constructed.
    if (!texts.shard.empty()) options.shard = *parseShard(texts.shard);
    if (!texts.report.empty()) options.report = texts.report;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace zendavo
