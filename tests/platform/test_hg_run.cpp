// hg-run as its users drive it: exit codes, the trace, frames, audio and lock-step input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const data_files[] = {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"};

// A newline at the end does not add an empty last line, so the size is the number of trace lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class HgRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(hg_run)) {
            GTEST_SKIP() << "hg-run was not built";
        }
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        top_ = fs::temp_directory_path() /
               ("hg-run-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(top_);
        fs::create_directories(top_ / "run");
        for (const char* f : data_files) {
            const fs::path from = fs::path(HG_SOURCE_DIR) / "data" / f;
            if (!fs::exists(from)) {
                GTEST_SKIP() << "no " << from;
            }
            fs::copy_file(from, top_ / "run" / f);
        }
    }
    void TearDown() override {
        // TearDown also runs after a skip, and top_ is still empty if hg-run was not found.
        if (!top_.empty()) {
            fs::remove_all(top_);
        }
    }

    // Runs hg-run with the arguments in the run directory; its exit code. Without
    // named, args is the whole shell command after the change of directory.
    int run(const std::string& args, const std::string& redirect = "", bool named = true) {
        const std::string program = named ? "'" + hg_run.string() + "' " : "";
        const std::string command = "cd '" + (top_ / "run").string() + "' && " + program + args +
                                    " " + redirect + " 2>'" + (top_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path top_;
};

TEST_F(HgRun, RefusesABadCommandLineWithExitCode2) {
    // In turn: an unknown option, a bad number, a missing value, an unknown answer, an interval of
    // zero, two sources of keys at once, and a list with an empty item.
    for (const char* args : {"--bogus", "--ticks x", "--ticks", "--answer maybe", "--every 0",
                             "--keys a --lockstep", "--refuse-rows 2,,3"}) {
        EXPECT_EQ(run(args), 2) << args;
        EXPECT_NE(read_text(top_ / "stderr").find("usage"), std::string::npos) << args;
    }
}

TEST_F(HgRun, NamesABadKeyLine) {
    std::ofstream(top_ / "keys") << "# start\n0 S\n4 SPCAE\n";
    EXPECT_EQ(run("--keys ../keys"), 2);
    EXPECT_NE(read_text(top_ / "stderr").find("line 3"), std::string::npos);
}

// An input that is no regular file is refused, not waited for nor read without end; a
// refused run leaves the file it would have traced into as it was.
TEST_F(HgRun, RefusesAnInputThatIsNoRegularFileAndTracesOnlyARunItTakes) {
    ASSERT_EQ(mkfifo((top_ / "fifo").c_str(), 0600), 0);
    fs::create_directories(top_ / "dir");
    for (const char* args :
         {"--keys ../dir", "--keys /dev/zero", "--replay ../fifo", "--replay /dev/zero"}) {
        EXPECT_EQ(run(std::string(args) + " --ticks 5 --no-settings"), 2) << args;
        EXPECT_NE(read_text(top_ / "stderr").find("cannot read"), std::string::npos) << args;
    }
    std::ofstream(top_ / "not-a-replay") << "kept";
    for (const char* args : {"--replay ../not-a-replay --trace ../not-a-replay",
                             "--dir ../nowhere --trace ../not-a-replay"}) {
        EXPECT_EQ(run(args), 2) << args;
        EXPECT_EQ(read_text(top_ / "not-a-replay"), "kept") << args;
    }
}

// An output that is no regular file is refused before the run, not written into: a FIFO
// would hold the run until someone reads it, a device would swallow what it was given. Each
// run is held to a time limit, so that a run that waits shows as a failure.
TEST_F(HgRun, RefusesAnOutputThatIsNoRegularFile) {
    ASSERT_EQ(mkfifo((top_ / "fifo").c_str(), 0600), 0);
    fs::create_directories(top_ / "frames");
    ASSERT_EQ(mkfifo((top_ / "frames" / "frame-000002.png").c_str(), 0600), 0);
    struct Case {
        const char* args;
        int exit_code;
        const char* message;
    } cases[] = {
        {"--trace ../fifo", 2, "../fifo: not a regular file"},
        {"--wav ../fifo", 2, "../fifo: not a regular file"},
        {"--record ../fifo", 2, "../fifo: not a regular file"},
        {"--trace /dev/null", 2, "/dev/null: not a regular file"},
        {"--wav /dev/null", 2, "/dev/null: not a regular file"},
        {"--frames ../fifo", 2, "cannot make ../fifo"},
        {"--frames ../frames", 1, "cannot write frame 2: not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("timeout 20 '") + hg_run.string() + "' --ticks 5 --no-settings " +
                          c.args,
                      "", false),
                  c.exit_code)
            << c.args;
        EXPECT_NE(read_text(top_ / "stderr").find(c.message), std::string::npos)
            << c.args << ": " << read_text(top_ / "stderr");
    }
    EXPECT_TRUE(fs::is_fifo(top_ / "fifo"));
    EXPECT_TRUE(fs::is_fifo(top_ / "frames" / "frame-000002.png"));
}

// A key timeline comes from a regular file, a pipe (a FIFO, /dev/stdin of a pipeline) or
// standard input as -, and gives the same run each way; a stream past the cap is refused.
TEST_F(HgRun, TakesItsKeysFromAPipe) {
    const std::string keys = "3 S\n6\n8 SPACE\n";
    std::ofstream(top_ / "keys") << keys;
    ASSERT_EQ(mkfifo((top_ / "fifo").c_str(), 0600), 0);
    const std::string feed = "printf '" + std::string("3 S\\n6\\n8 SPACE\\n") + "' | ";
    struct Case {
        const char* what;
        std::string before;  // the shell's command before hg-run
        std::string keys;
    } cases[] = {
        {"a regular file", "", "../keys"},
        {"standard input", feed, "-"},
        {"/dev/stdin", feed, "/dev/stdin"},
        {"a FIFO", "(printf '3 S\\n6\\n8 SPACE\\n' >../fifo &) && ", "../fifo"},
    };
    std::string traces[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(run(c.before + "timeout 20 '" + hg_run.string() + "' --ticks 20 --no-settings " +
                          "--trace ../trace --keys " + c.keys,
                      "", false),
                  0)
            << c.what << ": " << read_text(top_ / "stderr");
        traces[i] = read_text(top_ / "trace");
        EXPECT_EQ(traces[i], traces[0]) << c.what;
    }
    EXPECT_NE(traces[0].find(" mode=3 s_mode=1 "), std::string::npos);
    EXPECT_EQ(run("--ticks 5 --no-settings --keys - </dev/zero"), 2);
    EXPECT_NE(read_text(top_ / "stderr").find("-: larger than 16777216 bytes"), std::string::npos)
        << read_text(top_ / "stderr");
}

TEST_F(HgRun, WritesEveryFrameTheSameWayTwice) {
    std::ofstream(top_ / "keys") << "3 S\n6\n";
    const std::string args =
        "--ticks 40 --keys ../keys --settings-dir ../settings --trace ../trace-%d --wav "
        "../audio-%d.wav";
    std::string traces[2], audio[2];
    for (int i = 0; i < 2; ++i) {
        std::string a = args;
        // Puts the number of the run in place of every %d, so that the two runs write separate
        // traces and sound files.
        for (size_t at; (at = a.find("%d")) != std::string::npos;) {
            a.replace(at, 2, std::to_string(i));
        }
        ASSERT_EQ(run(a), 0) << read_text(top_ / "stderr");
        traces[i] = read_text(top_ / ("trace-" + std::to_string(i)));
        audio[i] = read_text(top_ / ("audio-" + std::to_string(i) + ".wav"));
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(audio[0], audio[1]);
    const std::vector<std::string> lines = lines_of(traces[0]);
    // Each tick draws two frames, so 40 ticks give 80 lines, and frame n belongs to tick n / 2.
    ASSERT_EQ(lines.size(), 80u);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string head =
            "frame=" + std::to_string(n) + " tick=" + std::to_string(n / 2) + " mode=";
        ASSERT_EQ(lines[n].rfind(head, 0), 0u) << lines[n];
    }
    // S held from tick 3: its first frame leaves the opening, its second prepares the race.
    EXPECT_NE(lines[7].find(" mode=3 s_mode=0 "), std::string::npos) << lines[7];
    EXPECT_NE(lines[79].find(" music="), std::string::npos);
    EXPECT_EQ(audio[0].compare(0, 4, "RIFF"), 0);
    // After the 44-byte header the sound consists of whole blocks of 2,048 samples, one byte each.
    EXPECT_EQ((audio[0].size() - 44) % 2048, 0u);
    EXPECT_GT(audio[0].size(), 44u);
    EXPECT_EQ(fs::file_size(top_ / "run" / "quorl008.cfg"), 12u);
}

TEST_F(HgRun, TheSettingsComeFromTheRunDirectoryFromOneFileOrFromNowhere) {
    // M at tick 3 switches the sound off: a run that starts from the saved settings of the
    // one before starts with the sound off.
    std::ofstream(top_ / "keys") << "3 M\n5\n";
    const fs::path in_run_dir = top_ / "run" / "quorl008.cfg";
    const fs::path chosen = top_ / "chosen.cfg";
    struct Case {
        const char* options;
        bool second_run_same;  // the second run's trace equals the first's
        bool run_dir_file, chosen_file;
    } cases[] = {
        {"", false, true, false},
        {"--no-settings", true, false, false},
        {"--settings ../chosen.cfg", false, false, true},
    };
    for (const Case& c : cases) {
        // Both files must be gone before each case, or its first run would start from settings
        // saved by the case before.
        fs::remove(in_run_dir);
        fs::remove(chosen);
        std::string traces[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(run(std::string("--ticks 10 --keys ../keys --trace ../trace ") + c.options),
                      0)
                << read_text(top_ / "stderr");
            traces[i] = read_text(top_ / "trace");
        }
        // With settings in use, the second run starts with the sound off, so its trace differs.
        // With --no-settings nothing is carried over and both runs are equal.
        EXPECT_EQ(traces[0] == traces[1], c.second_run_same) << c.options;
        EXPECT_NE(lines_of(traces[0]).at(0).find(" f_snd=1 "), std::string::npos) << c.options;
        EXPECT_EQ(fs::exists(in_run_dir), c.run_dir_file) << c.options;
        EXPECT_EQ(fs::exists(chosen), c.chosen_file) << c.options;
    }
    // Options that name different places for the settings exclude each other.
    EXPECT_EQ(run("--settings a --no-settings"), 2);
    EXPECT_EQ(run("--settings-dir a --settings b"), 2);
}

TEST_F(HgRun, APadDrivenRaceEqualsTheKeyDrivenOne) {
    // Each line has a partner for the same tick in the key file below: PAD_START is S, PAD_A is
    // SPACE, PAD_B is N, PAD_Y is Y and PAD_BACK is Q. Pad and stick directions both stand for the
    // arrow keys.
    std::ofstream(top_ / "pad") << "3 PAD_START\n5\n8 PAD_A\n30 PAD_A PAD_UP\n45 PAD_A\n"
                                   "55 PAD_A STICK_DOWN\n80 PAD_A STICK_UP\n95 PAD_A PAD_DOWN\n"
                                   "110 PAD_A PAD_B\n115 PAD_A PAD_Y\n120 PAD_A PAD_BACK\n130\n";
    std::ofstream(top_ / "keys") << "3 S\n5\n8 SPACE\n30 SPACE UP\n45 SPACE\n"
                                    "55 SPACE DOWN\n80 SPACE UP\n95 SPACE DOWN\n"
                                    "110 SPACE N\n115 SPACE Y\n120 SPACE Q\n130\n";
    std::string traces[2];
    const char* files[] = {"pad", "keys"};
    // Both runs share the run directory, so the second starts from the settings the first one
    // saved. The script must therefore leave the settings unchanged, or the traces would differ.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(
            run(std::string("--ticks 140 --keys ../") + files[i] + " --trace ../trace-" + files[i]),
            0)
            << read_text(top_ / "stderr");
        traces[i] = read_text(top_ / (std::string("trace-") + files[i]));
    }
    EXPECT_EQ(traces[0], traces[1]);
    // A race was flown and left with Back and A, as with Q and Space.
    EXPECT_NE(traces[0].find(" mode=3 s_mode=1 "), std::string::npos);
    EXPECT_NE(lines_of(traces[0]).back().find(" mode=1 "), std::string::npos);
}

TEST_F(HgRun, WritesTheChosenFrames) {
    // Of frames 0 to 39, those written are the multiples of 10 from frame 5 on: 10, 20 and 30. The
    // interval is counted from frame 0, so 5 and 15 are not among them.
    ASSERT_EQ(run("--ticks 20 --frames ../frames --every 10 --from 5"), 0)
        << read_text(top_ / "stderr");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(top_ / "frames")) {
        names.push_back(e.path().filename().string());
    }
    // A directory is listed in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000020.png",
                                               "frame-000030.png"}));
    const std::string png = read_text(top_ / "frames" / "frame-000010.png");
    // The name PNG follows a first byte of 0x89, hence the offset of 1.
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
}

TEST_F(HgRun, ARunThatDidNotHappenOrLostItsFramesFails) {
    fs::create_directories(top_ / "empty");
    EXPECT_EQ(run("--dir ../empty --ticks 10 --no-settings"), 1);
    EXPECT_NE(read_text(top_ / "stderr").find("the game ended before it ran"), std::string::npos)
        << read_text(top_ / "stderr");
    EXPECT_EQ(run("--ticks 4 --no-settings --frames /proc/self"), 1);
    EXPECT_NE(read_text(top_ / "stderr").find("cannot write frame"), std::string::npos);
    // Escape at the opening: a whole run, ended as the player ends it.
    std::ofstream(top_ / "keys") << "3 ESC\n";
    EXPECT_EQ(run("--ticks 30 --keys ../keys --no-settings"), 0) << read_text(top_ / "stderr");
}

TEST_F(HgRun, ARecordingWithAnAboutBoxBeforeItsRacePlaysBack) {
    // The about box takes ticks of the run that the recording does not hold.
    std::ofstream(top_ / "keys") << "10 F1\n400 S\n";
    ASSERT_EQ(run("--ticks 500 --keys ../keys --about-ticks 300 --no-settings --record ../a.hgr"),
              0)
        << read_text(top_ / "stderr");
    EXPECT_EQ(run("--replay ../a.hgr --verify", ">'" + (top_ / "out").string() + "'"), 0)
        << read_text(top_ / "stderr");
    EXPECT_NE(read_text(top_ / "out").find("checks passed"), std::string::npos);
}

TEST_F(HgRun, LockStepAnswersEachInputLineWithTheLastTicksFrames) {
    // Every input line, even an empty one, is one tick. Here four lines can be read and the fifth
    // cannot; the short file simply ends after three, which is a normal end with exit code 0.
    std::ofstream(top_ / "input") << "\n\nS\n\nbogus-but-after-the-end\n";
    std::ofstream(top_ / "short") << "\n\nS\n";
    ASSERT_EQ(run("--lockstep", "<../short >../out"), 0) << read_text(top_ / "stderr");
    const std::vector<std::string> lines = lines_of(read_text(top_ / "out"));
    // Three ticks of two frames each. S is on the third line, so it acts in tick 2, whose second
    // frame is frame 5.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5].rfind("frame=5 tick=2 mode=3 s_mode=0 ", 0), 0u) << lines[5];
    // A line that cannot be read ends the run with exit code 2, after the shut-down.
    EXPECT_EQ(run("--lockstep", "<../input >../out"), 2);
    // The four ticks before the unreadable line are still answered in full, with two frames each.
    EXPECT_EQ(lines_of(read_text(top_ / "out")).size(), 8u);
    EXPECT_EQ(fs::file_size(top_ / "run" / "quorl008.cfg"), 12u);
}

}  // namespace
