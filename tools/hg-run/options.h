// hg-run's command line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/disk/disk.h"
#include "platform/headless/headless.h"

struct RunOptions {
    std::string dir;         // run directory; empty: the current one
    std::string keys_file;   // key timeline
    bool lockstep = false;   // keys from standard input, tick by tick
    std::string frames_dir;  // PNG frames
    int64_t every = 1;
    int64_t from = 0;
    std::string wav_file;
    std::string trace_file;
    bool ticks_given = false;
    std::string replay_file;           // play this recording instead of keys
    bool verify = false;               // with replay_file: lap times, state hash, divergence
    std::string record_file;           // write the run's recording here
    bool keep_races = false;           // keep the races beside the settings, as the desktop does
    int64_t abort_at = -1;             // end the process at the start of this tick, unsaved
    bool paced = false;                // each tick in real time, tick_ms after the one before
    platform::DiskFilesOptions files;  // run_dir from dir; the settings file's places
    platform::HeadlessOptions headless;
};

// Parses argv; on a bad command line returns false with a message.
bool parse_run_options(int argc, char** argv, RunOptions* options, std::string* error);

extern const char* const hg_run_usage;
