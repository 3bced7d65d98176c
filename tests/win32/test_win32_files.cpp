// The file service on Windows' disk: data files only when they are files on a disk within
// their cap, the settings file replaced in one step (ReplaceFileW over an old one), a copy
// that cannot be written (read-only, a directory in its place, a full disk) leaving the
// settings to the other place and the old bytes as they were, and paths in Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/system_disk.h"
#include "platform/win32/disk/utf16.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

namespace {

using Bytes = std::vector<uint8_t>;
using platform::FileFault;
using platform::win32::utf8;
using platform::win32::wide;

// The helpers here and the DiskFiles under test go through this one disk, so what a test prepares
// and what the service sees come from the same implementation.
platform::Disk& disk() {
    return platform::system_disk();
}

// A fresh folder for the test under way, named for it and the process; removed afterwards.
class Folder {
  public:
    // The process id keeps test programs running side by side apart, and the leaf keeps two
    // folders of one test apart. It reads the current test's name, so a Folder can be made only
    // while a test is running.
    explicit Folder(const std::string& leaf) {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = disk().join(utf8(tmp), "hg-" + std::to_string(GetCurrentProcessId()) + "-" +
                                           t->name() + "-" + leaf);
        // A run that was cut short may have left a folder of this name, as process ids come round
        // again. Its files would show up in the names a test compares.
        remove_tree(wide(path_));
        // An ASSERT_ macro returns from its function and so cannot stand in a constructor. A
        // failure is recorded here and the test goes on.
        EXPECT_TRUE(disk().make_dirs(path_)) << path_;
    }
    // Each Folder owns its directory. A copy's destructor would delete the tree while the other
    // object still used it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { remove_tree(wide(path_)); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return disk().join(path_, name); }

  private:
    // Deletes depth first, because RemoveDirectoryW takes only an empty directory. For a missing
    // directory the search finds nothing and the last call fails without harm, so it may be called
    // before the folder exists.
    static void remove_tree(const std::wstring& dir) {
        WIN32_FIND_DATAW d;
        const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &d);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = d.cFileName;
                // Following ".." would climb out of the test's folder and delete its neighbours,
                // and following "." would never end.
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring p = dir + L"\\" + name;
                // DeleteFileW refuses a read-only file, and one test leaves such a copy. The
                // directory bit tested next comes from the search result, so this call does not
                // change it.
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    remove_tree(p);
                } else {
                    DeleteFileW(p.c_str());
                }
            } while (FindNextFileW(find, &d) != 0);
            // The search handle has to be closed first: while it is open, the directory cannot go
            // away.
            FindClose(find);
        }
        RemoveDirectoryW(dir.c_str());
    }
    std::string path_;
};

// Makes the file or empties an old one, going straight to Windows so that preparing a file does
// not depend on the writing under test. A failed ASSERT_ leaves only this helper; the calling test
// carries on.
void put(const std::string& path, const Bytes& b) {
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD n = 0;
    WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
    // Closed before the count is checked, so that a short write does not leave the handle open and
    // the file locked.
    CloseHandle(h);
    ASSERT_EQ(n, b.size());
}

// A file that cannot be read fails the test here instead of passing for an empty one. Callers for
// whom a missing copy is a valid outcome ask exists() first.
Bytes get(const std::string& path) {
    Bytes b;
    EXPECT_EQ(disk().read_regular(path, 1 << 20, &b), FileFault::None) << path;
    return b;
}

// The names in a folder: a write must leave no temporary behind.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const platform::DirEntry& e : disk().entries(dir)) {
        // The dot entries are dropped if the disk lists them, so callers compare against real
        // names alone.
        if (e.name != "." && e.name != "..") {
            names.push_back(e.name);
        }
    }
    return names;
}

// The run folder comes first and the settings folder second. Both are std::string paths, so
// swapping them would compile and turn the expectations round.
platform::DiskFiles files_of(const Folder& run, const Folder& settings) {
    return platform::DiskFiles(
        {run.path(), settings.path(), platform::SettingsPlaces::RunAndSettingsDir, ""}, disk());
}

// Both are 12 bytes long, the cap the tests give read_settings, and they differ, so the bytes read
// tell which copy they came from.
const Bytes OLD = {1, 0, 0, 0, 0, 0, 0, 0, 0x20, 0xA3, 0x5A, 0};
const Bytes NEW = {0, 0, 0, 0, 1, 0, 0, 0, 0xFA, 0x45, 0x01, 0};

TEST(Win32DataFiles, OnlyAFileOnADiskWithinItsCapIsRead) {
    const Folder run("data");
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\hg-test-" + std::to_wstring(GetCurrentProcessId());
    // The pipe has to exist while the cases run, or its path would count as missing instead of not
    // regular. It is closed only after the loop.
    const HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                         512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        std::string path;
        std::function<void(const std::string&)> make;
        // Expected from check_regular and read_regular alike. The cap is 10 in each case, so 10
        // bytes pass and 11 are too large.
        FileFault fault;
    } cases[] = {
        {"a file", run / "bgm.drm", [](const std::string& p) { put(p, Bytes(10, 7)); },
         FileFault::None},
        {"no file", run / "bgm.drm", [](const std::string&) {}, FileFault::Missing},
        {"no folder", run / "none\\bgm.drm", [](const std::string&) {}, FileFault::Missing},
        {"a file one byte over the cap", run / "bgm.drm",
         [](const std::string& p) { put(p, Bytes(11, 7)); }, FileFault::TooLarge},
        {"a folder", run / "bgm.drm", [](const std::string& p) { disk().make_dirs(p); },
         FileFault::NotRegular},
        {"the NUL device", "NUL", [](const std::string&) {}, FileFault::NotRegular},
        {"a named pipe", utf8(pipe_name), [](const std::string&) {}, FileFault::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateDirectoryW(wide(run.path()).c_str(), nullptr);
        c.make(c.path);
        // Filled beforehand, so that the comparison below shows a failed read emptying the buffer
        // rather than leaving old bytes in it.
        Bytes bytes = {1, 2, 3};
        EXPECT_EQ(disk().check_regular(c.path, 10), c.fault);
        EXPECT_EQ(disk().read_regular(c.path, 10, &bytes), c.fault);
        EXPECT_EQ(bytes, c.fault == FileFault::None ? Bytes(10, 7) : Bytes{});
        // A case may have made a folder, a file or nothing, so both calls are made and the one
        // that does not fit simply fails. Several cases share the path bgm.drm and need it free.
        RemoveDirectoryW(wide(c.path).c_str());
        DeleteFileW(wide(c.path).c_str());
    }
    CloseHandle(pipe);
}

TEST(Win32Settings, WritingReplacesAndLeavesNoTemporary) {
    const Folder run("run"), settings("settings");
    platform::DiskFiles files = files_of(run, settings);
    // The run folder's copy is written in each case, the settings folder's only where one was
    // there already. With no copies beforehand, one file results; with two, both hold NEW.
    struct Case {
        const char* what;
        std::function<void()> before;
        Bytes run_copy;       // afterwards; empty: none
        Bytes settings_copy;  // afterwards; empty: none
    } cases[] = {
        {"no copy yet: the run folder's is made", [] {}, NEW, {}},
        {"an old copy in the run folder is replaced",
         [&] { put(run / "quorl008.cfg", OLD); },
         NEW,
         {}},
        {"both copies are replaced",
         [&] {
             put(run / "quorl008.cfg", OLD);
             put(settings / "quorl008.cfg", OLD);
         },
         NEW, NEW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share both folders, so the copies of the case before have to go first.
        // Otherwise "no copy yet" would hold only for the first.
        DeleteFileW(wide(run / "quorl008.cfg").c_str());
        DeleteFileW(wide(settings / "quorl008.cfg").c_str());
        c.before();
        ASSERT_TRUE(files.write_settings("quorl008.cfg", NEW, nullptr));
        // get() reports a missing file as a failure, so an absent copy is turned into empty bytes
        // to match the table.
        EXPECT_EQ(disk().exists(run / "quorl008.cfg") ? get(run / "quorl008.cfg") : Bytes{},
                  c.run_copy);
        EXPECT_EQ(
            disk().exists(settings / "quorl008.cfg") ? get(settings / "quorl008.cfg") : Bytes{},
            c.settings_copy);
        EXPECT_EQ(names_in(run.path()), std::vector<std::string>{"quorl008.cfg"});
        Bytes read;
        ASSERT_TRUE(files.read_settings("quorl008.cfg", 12, &read));
        EXPECT_EQ(read, NEW);
    }
}

// Only a copy's first 12 bytes count, as on Linux: a longer file is read for them.
TEST(Win32Settings, ALongerCopyIsReadForItsFirstBytes) {
    // Only the settings folder gets a copy, so this also covers reading from there when the run
    // folder has none.
    const Folder run("run"), settings("settings");
    platform::DiskFiles files = files_of(run, settings);
    Bytes longer = NEW;
    // 12 bytes become 15. With a cap of 12 the read succeeds and drops the three nines, whereas a
    // data file over its cap is refused as too large.
    longer.insert(longer.end(), {9, 9, 9});
    put(settings / "quorl008.cfg", longer);
    Bytes read;
    ASSERT_TRUE(files.read_settings("quorl008.cfg", 12, &read));
    EXPECT_EQ(read, NEW);
}

// A path as a tool's command line gives it: relative, with forward slashes (wine's
// ReplaceFileW took no such path, and the old settings stayed).
TEST(Win32Settings, AnOldFileNamedWithForwardSlashesIsReplaced) {
    // Folder would give an absolute path under the temporary directory. This one has to stay
    // relative, so it is made in the current directory and removed by hand at the end.
    const std::string dir = "hg-" + std::to_string(GetCurrentProcessId()) + "-slashes";
    const std::string chosen = dir + "/my.cfg";
    ASSERT_TRUE(disk().make_dirs(dir));
    put(chosen, OLD);
    // With OneFile the chosen path is used and the name passed to write_settings is not: the
    // folder ends up holding my.cfg and no quorl008.cfg.
    platform::DiskFiles one({dir, "", platform::SettingsPlaces::OneFile, chosen}, disk());
    EXPECT_TRUE(one.write_settings("quorl008.cfg", NEW, nullptr));
    EXPECT_EQ(get(chosen), NEW);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"my.cfg"});
    DeleteFileW(wide(chosen).c_str());
    RemoveDirectoryW(wide(dir).c_str());
}

TEST(Win32Settings, ACopyThatCannotBeWrittenLeavesTheSettingsToTheOtherPlace) {
    struct Case {
        const char* what;
        std::function<void(const std::string& copy)> block;  // the run folder's copy
        bool readable;                                       // the blocked copy is still read
    } cases[] = {
        {"a read-only copy",
         [](const std::string& p) {
             put(p, OLD);
             // Set after the file is written, since a read-only file cannot be opened for writing.
             SetFileAttributesW(wide(p).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         true},
        {"a folder in the copy's place", [](const std::string& p) { disk().make_dirs(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a blocked copy does not reach the next one. The destructor
        // clears the read-only mark before deleting.
        const Folder run("run"), settings("settings");
        platform::DiskFiles files = files_of(run, settings);
        c.block(run / "quorl008.cfg");
        ASSERT_TRUE(files.write_settings("quorl008.cfg", NEW, nullptr));
        EXPECT_EQ(get(settings / "quorl008.cfg"), NEW);
        if (c.readable) {
            EXPECT_EQ(get(run / "quorl008.cfg"), OLD);  // left as it was
        }
        // In the read-only case the run folder still holds a readable OLD, so taking the first
        // copy that opens would bring back the old settings.
        Bytes read;
        ASSERT_TRUE(files.read_settings("quorl008.cfg", 12, &read));
        EXPECT_EQ(read, NEW) << "the next start reads the settings just written";
        // The one name is the blocking file or folder itself; a temporary left by the failed
        // attempt would be a second.
        EXPECT_EQ(names_in(run.path()), std::vector<std::string>{"quorl008.cfg"});
    }
}

TEST(Win32Settings, NowhereToWriteIsSaidAndKeepsWhatWasThere) {
    const Folder run("run"), parent("parent");
    // Both places are blocked: a folder stands where the run folder's copy would go, and a file
    // stands where the settings folder would.
    disk().make_dirs(run / "quorl008.cfg");
    put(parent / "hoxen-glimp", OLD);  // a file where the settings folder should be made
    platform::DiskFiles files(
        {run.path(), parent / "hoxen-glimp", platform::SettingsPlaces::RunAndSettingsDir, ""},
        disk());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(files.write_settings("quorl008.cfg", NEW, nullptr));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("quorl008.cfg: cannot be written anywhere"), std::string::npos) << said;
    EXPECT_EQ(get(parent / "hoxen-glimp"), OLD);
}

TEST(Win32Settings, PathsInJapaneseWork) {
    const Folder base("日本語");
    const std::string run = base / "ゲーム", settings = base / "ユーザー\\設定";
    // Only the run folder is made here. The settings folder, two levels further down, is left for
    // write_beside_settings to create.
    ASSERT_TRUE(disk().make_dirs(run));
    for (const char* name : {"bgm.drm", "ql8_snd.dat"}) {
        put(disk().join(run, name), Bytes(5, 9));
    }
    platform::DiskFiles files({run, settings, platform::SettingsPlaces::RunAndSettingsDir, ""},
                              disk());
    EXPECT_EQ(files.check_data_file("bgm.drm", 5), FileFault::None);
    Bytes bytes;
    EXPECT_EQ(files.read_data_file("ql8_snd.dat", 5, &bytes), FileFault::None);
    EXPECT_EQ(bytes, Bytes(5, 9));
    ASSERT_TRUE(files.write_beside_settings("quorl008-last.hgr", NEW));
    EXPECT_EQ(get(disk().join(settings, "quorl008-last.hgr")), NEW);
    ASSERT_TRUE(files.write_settings("quorl008.cfg", NEW, nullptr));
    // Asks Windows directly by the wide name, so a name garbled the same way in writing and
    // reading would show. For a missing file the call returns all bits set, which fails this test
    // too.
    EXPECT_EQ(
        GetFileAttributesW((wide(run) + L"\\quorl008.cfg").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    ASSERT_TRUE(files.read_settings("quorl008.cfg", 12, &bytes));
    EXPECT_EQ(bytes, NEW);
    EXPECT_TRUE(files.remove_beside_settings("quorl008-last.hgr"));
    EXPECT_FALSE(disk().exists(disk().join(settings, "quorl008-last.hgr")));
}

// A disk that is full (HG_FULL_DISK, a folder on a small file system the test run made):
// the write fails, leaves no temporary and the old copy as it was.
TEST(Win32Settings, AFullDiskKeepsTheOldSettings) {
    const char* full = std::getenv("HG_FULL_DISK");
    if (full == nullptr || *full == 0) {
        GTEST_SKIP() << "no small file system to fill (HG_FULL_DISK)";
    }
    const std::string dir = disk().join(full, "run");
    ASSERT_TRUE(disk().make_dirs(dir));
    const std::string copy = disk().join(dir, "quorl008.cfg");
    // Written while there is still room; it is the copy that has to survive.
    put(copy, OLD);
    // Fill what is left, in ever smaller pieces.
    const std::string filler = disk().join(dir, "filler");
    const HANDLE h = CreateFileW(wide(filler).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // From 65536 bytes down to 1, halving each time. A full disk shows as a failed call or a short
    // count, and either one moves on to the next smaller piece.
    for (DWORD piece = 1 << 16; piece > 0; piece /= 2) {
        const Bytes b(piece, 0);
        DWORD n = 0;
        while (WriteFile(h, b.data(), piece, &n, nullptr) != 0 && n == piece) {
        }
    }
    // Pushes buffered bytes out to the disk, so the space is really taken before the write under
    // test.
    FlushFileBuffers(h);
    CloseHandle(h);
    platform::DiskFiles files({dir, "", platform::SettingsPlaces::RunAndSettingsDir, ""}, disk());
    ::testing::internal::CaptureStderr();
    // 4096 bytes need more room than the 12 of the old copy.
    const bool written = files.write_settings("quorl008.cfg", Bytes(4096, 1), nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_EQ(get(copy), OLD);
    std::vector<std::string> names = names_in(dir);
    // The order of a directory listing depends on the file system, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "quorl008.cfg"}));
    DeleteFileW(wide(filler).c_str());
    DeleteFileW(wide(copy).c_str());
    RemoveDirectoryW(wide(dir).c_str());
}

}  // namespace
