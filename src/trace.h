// The per-frame trace that the headless runner writes: effects asked for and mixed, music
// hits, message boxes. The game itself never installs a log, so every hook is one test of
// a null pointer.
#pragma once

#include <string>

struct TraceLog {
    std::string events;  // " req=NAME sound=NAME box=TEXT ..." of the frame under way
    int music = 0;       // music hits mixed in the frame under way
};

inline TraceLog* g_trace = nullptr;

inline void trace_event(const char* key, const char* value) {
    if (g_trace != nullptr) {
        g_trace->events += ' ';
        g_trace->events += key;
        g_trace->events += '=';
        g_trace->events += value;
    }
}

inline void trace_music_hit() {
    if (g_trace != nullptr) {
        ++g_trace->music;
    }
}
