/*
 * Turns hg-run's command line into a RunOptions and refuses combinations that cannot work
 * together. parse_run_options walks the arguments with an ArgReader and hands each one to
 * apply_option, which stores its value through the small parsers above it. Rules between options
 * wait until the whole line is read, so they hold whatever order the options came in; the one
 * exception is a second choice of settings place, refused on the spot. On failure the options stay
 * partly filled, so the caller must use them only after a true result.
 */
#include "options.h"

#include <charconv>
#include <limits>
#include <string_view>

const char* const hg_run_usage =
    "usage: hg-run [--dir DIR] [--ticks N] [--tick-ms M] [--clock-start MS]\n"
    "              [--keys FILE | --lockstep] [--frames OUTDIR] [--every K] [--from F]\n"
    "              [--wav FILE] [--no-audio-device] [--no-fullscreen] [--refuse-rows LIST]\n"
    "              [--timer-fail N] [--about-ticks N] [--answer retry|cancel|ok]\n"
    "              [--settings-dir DIR | --settings FILE | --no-settings] [--trace FILE]\n"
    "              [--record FILE | --keep-races] [--replay FILE [--verify]]\n"
    "              [--paced] [--abort-at TICK]\n"
    "Without --settings or --no-settings the settings file is read from and written to the\n"
    "run directory (and DIR of --settings-dir), so a second run starts from the first's.\n"
    "--keys FILE takes a regular file, a pipe, or - for standard input.\n"
    "--keep-races keeps quorl008-best.hgr and quorl008-last.hgr beside the settings file, as\n"
    "the game on the desktop does; --paced runs each tick in real time (--tick-ms, 24 ms);\n"
    "--abort-at TICK ends the process as TICK begins, with nothing saved (exit code 3).\n";

namespace {

// The whole text must be one number within low..high: "12x" stops short of the end, and an empty
// text or a leading space or '+' does not parse at all. A number outside the bounds is still
// stored in *value before false comes back.
template <typename T>
bool parse_number(std::string_view text, T low, T high, T* value) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && p == end && *value >= low && *value <= high;
}

// "3,7" inserts 3, cuts the list to "7", finds no further comma and ends. An empty item, as in
// "3," or "3,,7", fails as a number, with the rows before it already inserted. Repeating the
// option adds to the same set, where duplicates merge.
bool parse_rows(std::string_view list, std::set<int32_t>* rows) {
    while (true) {
        const size_t comma = list.find(',');
        int32_t row = 0;
        if (!parse_number<int32_t>(list.substr(0, comma), 0, std::numeric_limits<int32_t>::max(),
                                   &row)) {
            return false;
        }
        rows->insert(row);
        if (comma == std::string_view::npos) {
            return true;
        }
        list = list.substr(comma + 1);
    }
}

bool parse_answer(std::string_view text, int* answer) {
    if (text == "ok") {
        *answer = platform::IDOK;
    } else if (text == "retry") {
        *answer = platform::IDRETRY;
    } else if (text == "cancel") {
        *answer = platform::IDCANCEL;
    } else {
        return false;
    }
    return true;
}

// Takes the value of an option with one, as the next argument or after '='.
struct ArgReader {
    int argc;
    char** argv;
    int i = 1;
    // These views point into argv, so nothing is copied until an option stores its value.
    std::string_view name;
    std::string_view inline_value;
    // Tells "--dir=" (a value that is empty) from "--dir" (the value is the next argument).
    bool has_inline = false;

    bool value(std::string_view* v) {
        if (has_inline) {
            *v = inline_value;
            return true;
        }
        // The next argument is taken whatever it looks like: "--trace --paced" names a file
        // "--paced", and "--keys -" passes the dash through. Advancing i here makes the loop in
        // parse_run_options skip the value.
        if (i + 1 >= argc) {
            return false;
        }
        *v = argv[++i];
        return true;
    }
};

bool apply_option(ArgReader& r, RunOptions* o) {
    constexpr int64_t MAX64 = std::numeric_limits<int64_t>::max();
    constexpr int32_t MAX32 = std::numeric_limits<int32_t>::max();
    platform::HeadlessOptions& h = o->headless;
    const std::string_view n = r.name;
    std::string_view v;
    // A switch takes no value, so "--paced=1" is refused.
    const auto flag = [&](bool* f) {
        *f = true;
        return !r.has_inline;
    };
    if (n == "--lockstep") {
        return flag(&o->lockstep);
    }
    if (n == "--no-audio-device") {
        return flag(&h.no_audio_device);
    }
    if (n == "--no-fullscreen") {
        return flag(&h.no_fullscreen);
    }
    if (n == "--verify") {
        return flag(&o->verify);
    }
    if (n == "--keep-races") {
        return flag(&o->keep_races);
    }
    if (n == "--paced") {
        return flag(&o->paced);
    }
    // Read before this option changes places, so a second --settings or --no-settings is refused,
    // even a repeat of the first.
    const bool settings_chosen = o->files.places != platform::SettingsPlaces::RunAndSettingsDir;
    if (n == "--no-settings") {
        o->files.places = platform::SettingsPlaces::None;
        return !r.has_inline && !settings_chosen;
    }
    // The options from here on need a value. An unknown name gets here too and may consume the
    // next argument, but it ends in false and parsing stops.
    if (!r.value(&v)) {
        return false;
    }
    if (n == "--dir") {
        o->dir = v;
        return !v.empty();
    }
    if (n == "--ticks") {
        o->ticks_given = true;
        return parse_number<int64_t>(v, 0, MAX64, &h.ticks);
    }
    if (n == "--tick-ms") {
        return parse_number<uint32_t>(v, 1, 1000000, &h.tick_ms);
    }
    if (n == "--clock-start") {
        return parse_number<uint32_t>(v, 0, std::numeric_limits<uint32_t>::max(), &h.clock_start);
    }
    if (n == "--keys") {
        o->keys_file = v;
        return !v.empty();
    }
    if (n == "--frames") {
        o->frames_dir = v;
        return !v.empty();
    }
    if (n == "--every") {
        // At least 1, because on_frame divides the frame number by it.
        return parse_number<int64_t>(v, 1, MAX64, &o->every);
    }
    if (n == "--from") {
        return parse_number<int64_t>(v, 0, MAX64, &o->from);
    }
    if (n == "--wav") {
        o->wav_file = v;
        return !v.empty();
    }
    if (n == "--refuse-rows") {
        return parse_rows(v, &h.refuse_rows);
    }
    if (n == "--timer-fail") {
        return parse_number<int32_t>(v, 0, MAX32, &h.timer_fail);
    }
    if (n == "--about-ticks") {
        return parse_number<int32_t>(v, 0, MAX32, &h.about_ticks);
    }
    if (n == "--answer") {
        return parse_answer(v, &h.answer);
    }
    if (n == "--settings-dir") {
        o->files.settings_dir = v;
        return !v.empty();
    }
    if (n == "--settings") {
        o->files.places = platform::SettingsPlaces::OneFile;
        o->files.settings_file = v;
        return !v.empty() && !settings_chosen;
    }
    if (n == "--trace") {
        o->trace_file = v;
        return !v.empty();
    }
    if (n == "--replay") {
        o->replay_file = v;
        return !v.empty();
    }
    if (n == "--record") {
        o->record_file = v;
        return !v.empty();
    }
    if (n == "--abort-at") {
        return parse_number<int64_t>(v, 0, MAX64, &o->abort_at);
    }
    return false;
}

}  // namespace

bool parse_run_options(int argc, char** argv, RunOptions* options, std::string* error) {
    ArgReader r{argc, argv, 1, {}, {}, false};
    for (; r.i < argc; ++r.i) {
        const std::string_view arg = argv[r.i];
        // Only the first '=' splits: "--keys=a=b" gives the name "--keys" and the value "a=b".
        // Without one, substr takes the whole argument as the name.
        const size_t eq = arg.find('=');
        r.name = arg.substr(0, eq);
        r.has_inline = eq != std::string_view::npos;
        r.inline_value = r.has_inline ? arg.substr(eq + 1) : std::string_view();
        // An unknown name, a missing value and a bad value share one message, which quotes only
        // the option's argument: "--every 0" reports "--every".
        if (!apply_option(r, options)) {
            *error = "bad option or value: " + std::string(arg);
            return false;
        }
    }
    if (options->lockstep && !options->keys_file.empty()) {
        *error = "--keys and --lockstep exclude each other";
        return false;
    }
    if (!options->replay_file.empty() &&
        (options->lockstep || !options->keys_file.empty() || !options->record_file.empty())) {
        *error = "--replay excludes --keys, --lockstep and --record";
        return false;
    }
    // --abort-at accepts 0 and up, so a negative abort_at means the option was not given.
    if (!options->replay_file.empty() &&
        (options->keep_races || options->paced || options->abort_at >= 0)) {
        *error = "--replay excludes --keep-races, --paced and --abort-at";
        return false;
    }
    if (options->keep_races && (!options->record_file.empty() ||
                                options->files.places == platform::SettingsPlaces::None)) {
        *error = "--keep-races needs a settings file, and excludes --record";
        return false;
    }
    if (options->verify && options->replay_file.empty()) {
        *error = "--verify needs --replay";
        return false;
    }
    // An explicit --ticks still limits the playback. The -1 cannot come from the command line,
    // since --ticks starts at 0.
    if (!options->replay_file.empty() && !options->ticks_given) {
        options->headless.ticks = -1;  // a recording runs until it ends
    }
    const platform::DiskFilesOptions& f = options->files;
    // --settings-dir leaves places alone, so its clash with the other two shows only here, in
    // either order.
    if (f.places != platform::SettingsPlaces::RunAndSettingsDir && !f.settings_dir.empty()) {
        *error = "--settings-dir, --settings and --no-settings exclude each other";
        return false;
    }
    if (options->lockstep && !options->ticks_given) {
        options->headless.ticks = -1;  // lock-step input runs until it ends
    }
    return true;
}
