// The file services: only regular files within their cap are read, never blocking, and
// whatever is refused is named on standard error in one line.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_files.h"
#include "platform/posix/posix_files.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFault;

// Gives each test an empty directory of its own and removes it afterwards, so that files, links
// and FIFOs of one test cannot change the outcome of another.
class PosixDataFiles : public ::testing::Test {
  protected:
    void SetUp() override { dir = fresh_test_dir("files"); }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
};

TEST_F(PosixDataFiles, OnlyARegularFileWithinItsCapIsRead) {
    // Each case builds bgm.drm in its own way and is then checked and read with a cap of 10 bytes.
    // Ten bytes pass and eleven are TooLarge, so the cap itself is allowed. A missing file is a
    // fault without a line on standard error, unlike the other faults.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        FileFault fault;
        const char* line;  // on standard error
    } cases[] = {
        {"a regular file", [](const fs::path& p) { std::ofstream(p) << "0123456789"; },
         FileFault::None, ""},
        {"no file", [](const fs::path&) {}, FileFault::Missing, ""},
        {"a file one byte over the cap",
         [](const fs::path& p) { std::ofstream(p) << "0123456789!"; }, FileFault::TooLarge,
         "bgm.drm: larger than 10 bytes, not read\n"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, FileFault::NotRegular,
         "bgm.drm: not a regular file, not read\n"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         FileFault::NotRegular, "bgm.drm: not a regular file, not read\n"},
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         FileFault::NotRegular, "bgm.drm: not a regular file, not read\n"},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         FileFault::Unreadable, "bgm.drm: cannot be read\n"},
        {"a link to a regular file",
         [](const fs::path& p) {
             std::ofstream(p.parent_path() / "real") << "0123456789";
             // The relative target is resolved from the link's own directory, so it finds the file
             // written just above.
             fs::create_symlink("real", p);
         },
         FileFault::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the bgm.drm of the case before, which would make mkfifo or create_symlink fail.
        // remove_all deletes a link itself and does not follow it, so /dev/zero is not touched.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(dir / "bgm.drm");
        platform::PosixFiles files({dir.string(), "", platform::SettingsPlaces::None, ""});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(files.check_data_file("bgm.drm", 10), c.fault);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        // Starts with stale bytes: a refused read must leave the vector empty, and a good one must
        // replace them rather than append.
        std::vector<uint8_t> bytes = {1, 2, 3};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(files.read_data_file("bgm.drm", 10, &bytes), c.fault);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        const std::string expected = c.fault == FileFault::None ? "0123456789" : "";
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
}

TEST_F(PosixDataFiles, AnUnreadableFileIsRefused) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    write("ql8_wav.dat", "x");
    // Mode 0 shuts out the owner too. TearDown can still delete the file, because that needs write
    // permission on the directory, not on the file.
    chmod((dir / "ql8_wav.dat").c_str(), 0);
    platform::PosixFiles files({dir.string(), "", platform::SettingsPlaces::None, ""});
    std::vector<uint8_t> bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(files.read_data_file("ql8_wav.dat", 100, &bytes), FileFault::Unreadable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ql8_wav.dat: cannot be read\n");
}

TEST_F(PosixDataFiles, ASettingsFileThatIsNotARegularFileIsNotRead) {
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(mkfifo((dir / "quorl008.cfg").c_str(), 0644), 0);
    platform::PosixFiles files({dir.string(), "", platform::SettingsPlaces::RunAndSettingsDir, ""});
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(files.read_settings("quorl008.cfg", 12, &bytes));
}

TEST_F(PosixDataFiles, OneSettingsFileOrNone) {
    const std::string chosen = (dir / "elsewhere" / "my.cfg").string();
    fs::create_directories(dir / "elsewhere");
    // With OneFile, the chosen path replaces the name passed in: what is written as quorl008.cfg
    // lands in my.cfg, and no quorl008.cfg appears in the directory. The first read fails because
    // my.cfg does not exist yet.
    platform::PosixFiles one({dir.string(), "", platform::SettingsPlaces::OneFile, chosen});
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(one.read_settings("quorl008.cfg", 12, &bytes));
    EXPECT_TRUE(one.write_settings("quorl008.cfg", {1, 2, 3}, nullptr));
    // For settings the size is a limit on what is returned, not a cap that refuses the file: of
    // the three bytes written, a limit of 2 gives {1, 2}. A data file over its cap is refused
    // instead.
    EXPECT_TRUE(one.read_settings("quorl008.cfg", 2, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(fs::exists(dir / "quorl008.cfg"));

    platform::PosixFiles none({dir.string(), "", platform::SettingsPlaces::None, ""});
    // Exactly 12 bytes under the expected name, so the read below fails because of
    // SettingsPlaces::None and not for lack of a usable file. The final check shows that the
    // refused write left the contents alone.
    write("quorl008.cfg", "abcdefghijkl");
    EXPECT_FALSE(none.read_settings("quorl008.cfg", 12, &bytes));
    EXPECT_FALSE(none.write_settings("quorl008.cfg", {1}, nullptr));
    std::ifstream in(dir / "quorl008.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcdefghijkl");
}

TEST(MemoryFiles, RefuseAsTheDiskDoes) {
    platform::MemoryFiles files;
    // Eleven bytes fail under a cap of 10 and are read in full under a cap of 11, so a refusal
    // does not harm the stored file.
    files.put("ql8_snd.dat", std::vector<uint8_t>(11, 7));
    files.refuse("bgm.drm", FileFault::NotRegular);
    std::vector<uint8_t> bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(files.read_data_file("ql8_snd.dat", 10, &bytes), FileFault::TooLarge);
    EXPECT_EQ(files.check_data_file("bgm.drm", 10), FileFault::NotRegular);
    // Missing adds no text to the captured output, which is why three refusals give two lines.
    EXPECT_EQ(files.check_data_file("ql8_wav.dat", 10), FileFault::Missing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ql8_snd.dat: larger than 10 bytes, not read\n"
              "bgm.drm: not a regular file, not read\n");
    EXPECT_EQ(files.read_data_file("ql8_snd.dat", 11, &bytes), FileFault::None);
    EXPECT_EQ(bytes.size(), 11u);
}

}  // namespace
