/*
 * Hands the wave output's calls to the page's JavaScript, turning its integer answers into bool.
 */
#include "platform/web/web_audio.h"

#include "platform/web/web_js.h"

namespace platform {

bool WebWaveOut::open_device() {
    return hg_js_audio_open() != 0;
}

void WebWaveOut::write(int slot, const uint8_t* samples) {
    if (slot == 0 || slot == 1) {
        hg_js_audio_write(slot, samples);
    }
}

// A slot other than 0 or 1 counts as done, since write queues nothing for it.
bool WebWaveOut::done(int slot) {
    return slot != 0 && slot != 1 ? true : hg_js_audio_done(slot) != 0;
}

void WebWaveOut::reset() {
    hg_js_audio_reset();
}

void WebWaveOut::close_device() {
    hg_js_audio_close();
}

}  // namespace platform
