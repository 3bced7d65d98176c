// The sound set-up at start-up and its shut-down at exit.
#pragma once

#include "platform/files.h"
#include "platform/platform.h"
#include "sound/soundwork.h"

// The whole sound set-up: bank record, music text, ring, start values, sample store, output
// buffers and device (snd_hard_f = 1 when hw opened). hw may be null. The data files come
// from files; one that cannot be had counts as missing.
void sound_setup(SOUNDWORK* sp, platform::WaveOut* hw, platform::Files& files);
// Stops and closes the device if it was opened, then frees the ring, store and text.
void sound_shutdown(SOUNDWORK* sp);
