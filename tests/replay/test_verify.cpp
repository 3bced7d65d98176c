// hg-run --verify on damaged recordings: each damage sealed again with a good check sum, as
// a forger would seal it, and each refused with exit code 1 and a line that names the tick
// and the cause; hg-run's exit code is its own, never the recording's.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/checksums.h"
#include "platform/headless/headless.h"
#include "replay/recording.h"
#include "replay/replay_file.h"
#include "scratch_dir.h"
#include "shell/game_run.h"
#include "watch/watch.h"

namespace {

namespace fs = std::filesystem;
using replay::ReplayFile;
using replay::Tag;

// Where an event of the stream starts, and the tick it belongs to.
struct EventAt {
    // Offset of the event's tag byte. The payload begins one byte later, which is where the
    // damages below write.
    size_t at;
    uint8_t tag;
    // -1 for an event that comes before the first Timer.
    int64_t tick;
};

// Walks the stream from its start, since events differ in length and one is found only by skipping
// those before it. A tag of 0 from the reader ends the walk, so no stored event has tag 0.
std::vector<EventAt> events_of(const ReplayFile& file) {
    std::vector<EventAt> out;
    replay::EventReader r(&file.events);
    int64_t tick = -1;
    while (!r.at_end()) {
        const size_t at = r.position();
        const uint8_t tag = r.skip_event();
        if (tag == 0) {
            break;
        }
        // Counted before the event is stored, so a Timer belongs to the tick it opens: the first
        // Timer is tick 0, and so is what follows it up to the second.
        tick += tag == static_cast<uint8_t>(Tag::Timer) ? 1 : 0;
        out.push_back({at, tag, tick});
    }
    return out;
}

// The last event with this tag, or the first at or after from_tick.
EventAt last_event(const ReplayFile& file, Tag tag) {
    // Tag 0 stands for "none found". The check below does not stop the caller, who then gets
    // offset 0.
    EventAt found{0, 0, -1};
    for (const EventAt& e : events_of(file)) {
        if (e.tag == static_cast<uint8_t>(tag)) {
            found = e;
        }
    }
    EXPECT_NE(found.tag, 0) << "no such event";
    return found;
}

EventAt first_event_from(const ReplayFile& file, Tag tag, int64_t from_tick) {
    for (const EventAt& e : events_of(file)) {
        if (e.tag == static_cast<uint8_t>(tag) && e.tick >= from_tick) {
            return e;
        }
    }
    ADD_FAILURE() << "no such event";
    return {0, 0, -1};
}

// SetUp plays the game in this process and keeps the recording in good_. A test alters a copy of
// it, and verify() encodes that copy and has a separate hg-run play it back.
class DamagedRecordings : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skipped test leaves top_ empty, and TearDown still runs, hence its check before it
        // removes anything.
        if (!fs::exists(hg_run)) {
            GTEST_SKIP() << "hg-run was not built";
        }
        top_ = fs::temp_directory_path() /
               ("hg-verify-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(top_);
        fs::create_directories(top_ / "run");
        // The files go to two places: on disk for the hg-run process, and in memory for record(),
        // which also puts their hash in the recording. Both must hold the same bytes.
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            fs::copy_file(fs::path(HG_SOURCE_DIR) / "data" / f, top_ / "run" / f);
            files_.put(f, shipped_data_file(f));
        }
        good_ = record();
    }
    void TearDown() override {
        if (!top_.empty()) {
            fs::remove_all(top_);
        }
    }

    // A race flown for a while and the run ended by its last tick: the whole run, with
    // state checks up to tick 384 and a Quit at its end.
    ReplayFile record() {
        replay::Recorder recorder;
        platform::HeadlessOptions o;
        o.files = &files_;
        o.ticks = 420;
        o.keys = key_timeline("93 S\n95 SPACE\n300 SPACE UP\n330 SPACE\n400 SPACE DOWN\n");
        platform::HeadlessPlatform headless(std::move(o));
        replay::RecordingPlatform plat(headless, recorder);
        TraceLog log;
        Game g;
        g.trace = &log;
        g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
            recorder.frame(game, mode, s_mode, log);
            // g.trace keeps pointing at this object, so it is emptied in place after each frame;
            // otherwise the next frame would hand over the earlier lines again.
            log = TraceLog();
        };
        WinMain(g, plat);
        recorder.data_hash(replay::data_files_hash(files_));
        return recorder.file(93, recorder.tick());
    }

    // hg-run --verify on the file; its exit code, with what it printed in out_.
    int verify(const ReplayFile& file) {
        // One name serves each call, so a second verify() overwrites the file of the first.
        const fs::path path = top_ / "damaged.hgr";
        const std::vector<uint8_t> bytes = replay::encode_replay(file);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // hg-run opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Standard output is redirected first and standard error then joined to it, so out_ holds
        // both. The quotes keep a path with spaces in one piece.
        const std::string command = "'" + hg_run.string() + "' --dir '" + (top_ / "run").string() +
                                    "' --replay '" + path.string() + "' --verify --no-settings >'" +
                                    (top_ / "out").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        out_ = read_text(top_ / "out");
        // -1 matches no exit code a test expects, so an abnormal end cannot pass for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    platform::MemoryFiles files_;
    ReplayFile good_;
    fs::path top_;
    std::string out_;
};

TEST_F(DamagedRecordings, EachDamageFailsTheVerifyNamingItsTickAndCause) {
    // The undamaged recording must pass first, or a refusal below would prove nothing about the
    // damage.
    ASSERT_EQ(verify(good_), 0) << out_;
    ASSERT_NE(out_.find("after 420 ticks"), std::string::npos) << out_;
    struct Case {
        const char* what;
        std::function<void(ReplayFile*)> damage;
        const char* cause;
    } cases[] = {
        {"the events cut at tick 200",
         [](ReplayFile* f) { f->events.resize(first_event_from(*f, Tag::Timer, 200).at); },
         "end before its last tick, 419"},
        {"the events cut within an event",
         [](ReplayFile* f) { f->events.resize(first_event_from(*f, Tag::Clock, 200).at + 1); },
         "past the end of its events"},
        {"a held-keys count of 2^63",
         [](ReplayFile* f) {
             // The offset is kept rather than an iterator, because erase and insert invalidate
             // iterators. One byte, the old count, is taken out and the longer encoding of 2^63
             // goes in at the same place; the keys after it stay as they were.
             const size_t at = first_event_from(*f, Tag::Held, 150).at;
             std::vector<uint8_t> count;
             replay::put_varint(&count, uint64_t{1} << 63);
             f->events.erase(f->events.begin() + static_cast<ptrdiff_t>(at) + 1);
             f->events.insert(f->events.begin() + static_cast<ptrdiff_t>(at) + 1, count.begin(),
                              count.end());
         },
         "past the end of its events"},
        {"a held-keys count byte of 0x81",
         [](ReplayFile* f) { f->events[first_event_from(*f, Tag::Held, 150).at + 1] = 0x81; },
         "past the end of its events"},
        {"a tick more than its header holds",
         [](ReplayFile* f) {
             // The new Timer goes in before the closing message of tick 419. It is a bare tag byte
             // and opens tick 420, while the header still ends the run at 419.
             const EventAt close = first_event_from(*f, Tag::Message, 419);
             f->events.insert(f->events.begin() + static_cast<ptrdiff_t>(close.at),
                              static_cast<uint8_t>(Tag::Timer));
         },
         "go on after its last tick, 419"},
        {"bytes after the game's end",
         [](ReplayFile* f) {
             f->events.insert(f->events.end(), {0xEE, 0xEE});
         },
         "go on after the game has ended"},
        {"a clock reading changed after the last check",
         [](ReplayFile* f) {
             // The last check is at tick 384, so the search begins at 389. No check follows the
             // changed reading, which leaves only the final state hash to show it.
             const int64_t last_check = last_event(*f, Tag::Check).tick;
             f->events[first_event_from(*f, Tag::Clock, last_check + 5).at + 1] += 2;
         },
         "the state hash after its last tick"},
        {"a Quit with exit code 77",
         [](ReplayFile* f) {
             // The Quit is the last message of the stream: its kind is at offset 1 and its exit
             // code at offset 2. The assertion guards that layout before the byte is overwritten.
             // verify() must still give 1, not 77.
             const EventAt quit = last_event(*f, Tag::Message);
             ASSERT_EQ(f->events[quit.at + 1], static_cast<uint8_t>(platform::Msg::Quit));
             f->events[quit.at + 2] = 77;
         },
         "exit code 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damages do not add up.
        ReplayFile bad = good_;
        c.damage(&bad);
        EXPECT_EQ(verify(bad), 1) << out_;
        EXPECT_NE(out_.find("replay: diverges at tick "), std::string::npos) << out_;
        EXPECT_NE(out_.find(c.cause), std::string::npos) << out_;
    }
}

// The recording of a lap in the tree: its state hashes are pinned here. The hashed state
// belongs to the format, and this run's hash has stayed the same since the first version.
TEST_F(DamagedRecordings, TheLapInTheTreeVerifiesWithItsPinnedHash) {
    const fs::path lap = fs::path(HG_SOURCE_DIR) / "tools/targets/lap.hgr";
    std::ifstream in(lap, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ReplayFile file;
    std::string why;
    ASSERT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &file, &why)) << why;
    EXPECT_EQ(file.header.final_hash, 0xe89c95b834738182u);
    EXPECT_EQ(verify(file), 0) << out_;
    // The whole output is compared, standard error included, so one extra warning fails the test
    // too.
    EXPECT_EQ(out_,
              "lap 1: 39160 ms (0'39\"160)\n"
              "state hash e89c95b834738182 after 1194 ticks, 18 checks passed\n");
    // The same file in the first version's number: refused, naming its version.
    std::vector<uint8_t> old = bytes;
    // Byte 8 holds the format version. The last four bytes are the check sum, which is cut off,
    // computed again over the rest and put back low byte first: 0x11223344 would go in as 44 33 22
    // 11. With a stale sum the refusal might not be about the version.
    old[8] = 1;
    old.resize(old.size() - 4);
    const uint32_t crc = crc32(old.data(), old.size());
    for (int i = 0; i < 4; ++i) {
        old.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    }
    const fs::path path = top_ / "old.hgr";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    // Run by hand because verify() takes a decoded ReplayFile and these are raw bytes. Only
    // standard error is kept, so the message must appear there. Exit code 2 sets a file that
    // cannot be played apart from a divergence, which is 1.
    const int status = std::system(("'" + hg_run.string() + "' --dir '" + (top_ / "run").string() +
                                    "' --replay '" + path.string() +
                                    "' --verify --no-settings 2>'" + (top_ / "err").string() + "'")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(read_text(top_ / "err").find("format version 1, which this build does not play"),
              std::string::npos)
        << read_text(top_ / "err");
}

// What the file holds as text is printed with its control characters escaped.
TEST_F(DamagedRecordings, AForeignBuildIsNamedWithItsControlCharactersEscaped) {
    ReplayFile foreign = good_;
    // Only the header's build name changes, not the events, so the run still verifies with exit
    // code 0.
    foreign.header.build = "evil \x1b]0;owned\x07\x1b[2J";
    EXPECT_EQ(verify(foreign), 0) << out_;
    EXPECT_NE(out_.find("was recorded by evil \\x1B]0;owned\\x07\\x1B[2J"), std::string::npos)
        << out_;
    // No raw escape byte may be left anywhere in the output, not just in the line matched above.
    EXPECT_EQ(out_.find('\x1b'), std::string::npos);
}

}  // namespace
