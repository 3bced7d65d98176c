// Bad data files: for each, the game either does what it defines for such a file or says
// in one line on standard error what it left out, and then plays on: the opening, the
// title and a race with its effects and music.
#include <cstring>
#include <set>

#include "game_run.h"
#include "shell/config.h"
#include "sound/bank.h"
#include "sound/music.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Where the used fields lie in the bank record image.
constexpr size_t BANK_POINTER = 264, BANK_BLK_CONT = 268, BANK_SND_MAX = 320, BANK_SND = 328;
constexpr size_t BANK_SND_BYTES = 28;
constexpr int STORED_EFFECTS = 31;
constexpr int QL8_STT = 3, QL8_RING = 5, KICK = 6;

// The title comes at tick 92; S then starts a race, which runs from tick 95 on and crosses
// the start line at tick 176.
constexpr int64_t RUN_TICKS = 200;
constexpr const char* RACE_KEYS = "93 S\n95 SPACE\n";

const Bytes& original(const char* name) {
    return shipped_data_file(name);
}

void put_le32(Bytes* b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        (*b)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
}

int32_t get_le32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

size_t entry(int i) {
    return BANK_SND + BANK_SND_BYTES * static_cast<size_t>(i);
}

Bytes text(const char* s) {
    return {s, s + std::strlen(s)};
}

// What one run showed.
struct Outcome {
    std::string err;
    std::set<std::string> sounded;  // effects mixed
    std::set<std::string> asked;    // effects asked for
    int music_hits = 0;
    bool raced = false;
};

class BadFiles : public GameRun {
  protected:
    // The four data files as shipped, and no settings file.
    void restore() {
        restore_data_files();
        files.settings.reset();
    }

    void put(const char* name, const Bytes& bytes) {
        if (std::strcmp(name, CONFIGFILE) == 0) {
            files.settings = bytes;
        } else {
            files.put(name, bytes);
        }
    }

    // Plays the opening, the title and a race to the end of the run.
    Outcome play() {
        platform::HeadlessOptions o;
        o.ticks = RUN_TICKS;
        o.keys = keys(RACE_KEYS);
        ::testing::internal::CaptureStderr();
        const int result = run(std::move(o));
        Outcome out;
        out.err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(frames.size(), static_cast<size_t>(2 * RUN_TICKS));
        out.raced = first_frame(MODE_RACE, SMODE_RUN) >= 0;
        for (const FrameRecord& f : frames) {
            collect(f.events, " sound=", &out.sounded);
            collect(f.events, " req=", &out.asked);
        }
        out.music_hits = trace.music;
        EXPECT_EQ(settings_file().size(), static_cast<size_t>(CONFIG_BYTES));
        return out;
    }

    static void collect(const std::string& events, const std::string& key,
                        std::set<std::string>* names) {
        for (size_t at = events.find(key); at != std::string::npos; at = events.find(key, at)) {
            at += key.size();
            names->insert(events.substr(at, events.find(' ', at) - at));
        }
    }
};

// The lines of standard error that name the bank or the music file.
std::string loader_lines(const std::string& err) {
    std::string lines;
    size_t at = 0;
    while (at < err.size()) {
        const size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end - at);
        if (line.starts_with(SOUNDFILE) || line.starts_with(BGMFILE)) {
            lines += line + "\n";
        }
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return lines;
}

// The loader's line for the fault, or no loader line at all when message is empty.
void expect_message(const Outcome& out, const std::string& message) {
    const std::string lines = loader_lines(out.err);
    if (message.empty()) {
        EXPECT_EQ(lines, "");
    } else {
        EXPECT_NE(lines.find(message + "\n"), std::string::npos) << lines;
    }
}

// Whether the effects the opening and the race ask for are mixed, and the music heard.
struct Heard {
    bool ring, stt, music;
};

void expect_heard(const Outcome& out, Heard h) {
    EXPECT_TRUE(out.raced);
    EXPECT_TRUE(out.asked.contains("QL8_RING"));
    EXPECT_TRUE(out.asked.contains("QL8_STT"));
    EXPECT_EQ(out.sounded.contains("QL8_RING"), h.ring);
    EXPECT_EQ(out.sounded.contains("QL8_STT"), h.stt);
    EXPECT_EQ(out.music_hits > 0, h.music) << out.music_hits;
}

struct FileCase {
    const char* what;
    const char* file;
    Bytes (*make)(Bytes shipped);
    std::string message;  // the loader's line, or "" for none
    Heard heard;
};

Bytes with_field(Bytes b, size_t at, int32_t v) {
    put_le32(&b, at, v);
    return b;
}

TEST_F(BadFiles, DataFilesThatAreEmptyOrOutOfRange) {
    const FileCase cases[] = {
        {"shipped files", SOUNDFILE, [](Bytes b) { return b; }, "", {true, true, true}},
        {"empty bank", SOUNDFILE, [](Bytes) { return Bytes{}; }, "", {false, false, false}},
        // A store the file does not fill stays at 0x80: the clips are still mixed.
        {"empty sample store", WAVFILE, [](Bytes) { return Bytes{}; }, "", {true, true, true}},
        {"short sample store",
         WAVFILE,
         [](Bytes b) {
             b.resize(1000);
             return b;
         },
         "",
         {true, true, true}},
        {"empty document", "quorl008.wri", [](Bytes) { return Bytes{}; }, "", {true, true, true}},
        {"33 effects",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_SND_MAX, 33); },
         "ql8_snd.dat: number of effects 33 out of 0..32, taken as 32",
         {true, true, true}},
        {"-1 effects",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_SND_MAX, -1); },
         "ql8_snd.dat: number of effects -1 out of 0..32, taken as 0",
         {false, false, false}},
        {"first block 64",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_BLK_CONT, 64); },
         "ql8_snd.dat: first block 64 out of 0..63, taken as 0",
         {true, true, true}},
        {"first block -1",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_BLK_CONT, -1); },
         "ql8_snd.dat: first block -1 out of 0..63, taken as 0",
         {true, true, true}},
        {"a clip reaching past the store",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, entry(QL8_STT), get_le32(b, BANK_POINTER) - 100); },
         "ql8_snd.dat: effect 3: clip of 4630 bytes at 318051 outside the 318151-byte sample "
         "store, left out",
         {true, false, true}},
        // The opening's ring ends at byte 50,107 of the store and the first drum after it.
        {"a store shorter than its table",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_POINTER, 50000); },
         "ql8_snd.dat: effect 5: clip of 20948 bytes at 29159 outside the 50000-byte sample "
         "store, left out",
         {false, true, false}},
        {"a negative store size",
         SOUNDFILE,
         [](Bytes b) { return with_field(b, BANK_POINTER, -1); },
         "ql8_snd.dat: sample store size -1 out of 0..16777216, taken as 0",
         {false, false, false}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        put(c.file, c.make(original(c.file)));
        const Outcome out = play();
        expect_message(out, c.message);
        expect_heard(out, c.heard);
    }
}

// Cut at a field boundary, the bank keeps every effect whose entry is whole; the first entry
// whose length is missing is the first one reported.
TEST_F(BadFiles, TheBankRecordCutAtItsFieldBoundaries) {
    std::vector<size_t> cuts = {BANK_POINTER, BANK_BLK_CONT, BANK_BLK_CONT + 4, BANK_SND_MAX,
                                BANK_SND_MAX + 4};
    for (size_t at : {0, 4, 8, 12, 16, 20}) {
        cuts.push_back(entry(QL8_STT) + at);
    }
    for (int e : {QL8_RING, KICK, KICK + 1, STORED_EFFECTS}) {
        cuts.push_back(entry(e));
    }
    cuts.push_back(SOUND_BANK_BYTES - 1);
    for (const size_t cut : cuts) {
        SCOPED_TRACE(cut);
        restore();
        Bytes bank = original(SOUNDFILE);
        bank.resize(cut);
        put(SOUNDFILE, bank);
        const Outcome out = play();
        const auto whole = [cut](int e) { return cut >= entry(e + 1); };
        std::string message;
        if (cut >= BANK_SND_MAX + 4) {
            const size_t into = cut > BANK_SND ? cut - BANK_SND : 0;
            const size_t k = into / BANK_SND_BYTES;
            const size_t first = into % BANK_SND_BYTES <= 4 ? k : k + 1;
            if (first < STORED_EFFECTS) {
                message = "ql8_snd.dat: effect " + std::to_string(first) +
                          ": length 0 out of 1..131072, left out";
            }
        }
        expect_message(out, message);
        expect_heard(out, {whole(QL8_RING), whole(QL8_STT), whole(KICK)});
    }
}

TEST_F(BadFiles, MusicTexts) {
    struct Case {
        const char* what;
        const char* text;
        std::string message;
        bool music;
    };
    const Case cases[] = {
        {"empty", "", "", false},
        {"no ']'", "OPENING { KICK @...@... } PLAY { KICK @.@.@.@. }", "", true},
        {"no '}'", "PLAY {\n KICK @...@...\n SNARE ....@...\n", "", true},
        // KICK is not in the repeat: after its intro it ends, and the hats go round alone.
        {"an instrument missing from its repeat", "PLAY { KICK @... ( HATC @.@. ) } ]", "", true},
        {"17 instruments",
         "PLAY { KICK @ SNARE . CLAP . HATC . HATO . BS_A2 . BS_A3 . BS_F2 . BS_C3 . BS_G2 . "
         "BS_G3 . BS_E2 . ST_AM . ST_F . ST_C . ST_G . PAD_AM @ } ]",
         "bgm.drm: title PLAY: more than 16 instruments, the rest left out", true},
        {"only the 17th instrument plays",
         "PLAY { KICK . SNARE . CLAP . HATC . HATO . BS_A2 . BS_A3 . BS_F2 . BS_C3 . BS_G2 . "
         "BS_G3 . BS_E2 . ST_AM . ST_F . ST_C . ST_G . PAD_AM @ } ]",
         "bgm.drm: title PLAY: more than 16 instruments, the rest left out", false},
        {"a word run on for ever", "PLAY { KICKKICKKICKKICK @@@@ } ]",
         "bgm.drm: title PLAY: instrument name longer than 11 characters, cut", false},
        {"nothing but an end", "]", "", false},
        {"only a brace", "{", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        put(BGMFILE, text(c.text));
        const Outcome out = play();
        expect_message(out, c.message);
        expect_heard(out, {true, true, c.music});
    }
}

// A short settings file fills only the bytes it has, the rest of the record staying 0; the
// file written at exit is always 12 bytes. Bytes 2 and 3 come back unchanged.
TEST_F(BadFiles, SettingsFilesOfAnyLength) {
    CONFIGWORK stored = {1, {0xAB, 0xCD}, 1, 83450};
    uint8_t image[CONFIG_BYTES];
    encode_config(&stored, image);
    for (size_t n = 0; n <= CONFIG_BYTES + 1; ++n) {
        SCOPED_TRACE(n);
        restore();
        Bytes cfg(image, image + std::min<size_t>(n, CONFIG_BYTES));
        if (n > CONFIG_BYTES) {
            cfg.push_back(0x5A);
        }
        put(CONFIGFILE, cfg);
        const Outcome out = play();
        EXPECT_TRUE(out.raced);
        Bytes expected(image, image + std::min<size_t>(n, CONFIG_BYTES));
        expected.resize(CONFIG_BYTES, 0);
        EXPECT_EQ(settings_file(), expected);
        EXPECT_EQ(frames.back().d_mode, n >= 5 ? 1 : 0);
        EXPECT_EQ(frames.back().f_snd, n >= 1 ? 1 : 0);
    }
}

TEST_F(BadFiles, ASettingsRowOutsideTheTableIsRowZero) {
    for (const int32_t row : {6, -1}) {
        SCOPED_TRACE(row);
        restore();
        CONFIGWORK stored = {1, {0x12, 0x34}, row, 83450};
        uint8_t image[CONFIG_BYTES];
        encode_config(&stored, image);
        put(CONFIGFILE, Bytes(image, image + CONFIG_BYTES));
        const Outcome out = play();
        EXPECT_TRUE(out.raced);
        EXPECT_EQ(frames.front().d_mode, 0);
        EXPECT_EQ(frames.back().client_width, 320);
        stored.d_mode = 0;
        encode_config(&stored, image);
        EXPECT_EQ(settings_file(), Bytes(image, image + CONFIG_BYTES));
    }
}

}  // namespace
