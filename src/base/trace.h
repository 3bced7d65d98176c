// The per-frame trace that the headless runner writes: effects asked for and mixed, music
// hits, message boxes. A run that wants one gives the game a log (Game::trace, which the
// sound record also keeps); the game itself never does, so every hook is one test of a
// null pointer.
#pragma once

#include <string>

struct TraceLog {
    std::string events;  // " req=NAME sound=NAME box=TEXT ..." of the frame under way
    int music = 0;       // music hits mixed in the frame under way
};

inline void trace_event(TraceLog* log, const char* key, const char* value) {
    if (log != nullptr) {
        log->events += ' ';
        log->events += key;
        log->events += '=';
        log->events += value;
    }
}

inline void trace_music_hit(TraceLog* log) {
    if (log != nullptr) {
        ++log->music;
    }
}

// A message box's text as one trace value: quoted, with \, " and line breaks escaped.
inline std::string quoted_trace_text(const char* text) {
    std::string q = "\"";
    for (const char* p = text; *p != 0; ++p) {
        switch (*p) {
            case '\\':
                q += "\\\\";
                break;
            case '"':
                q += "\\\"";
                break;
            case '\n':
                q += "\\n";
                break;
            case '\r':
                q += "\\r";
                break;
            case '\t':
                q += "\\t";
                break;
            default:
                q += *p;
        }
    }
    return q + "\"";
}
