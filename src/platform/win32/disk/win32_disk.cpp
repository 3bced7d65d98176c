// The disk of Windows: every path goes to the wide calls in UTF-16; a file is read only when
// it is a file on a disk (not a directory, a pipe or a device such as NUL or CON); a write
// goes to a temporary file, flushed and then put in the old file's place with ReplaceFileW
// (MoveFileExW where there is no old file: msvcrt's rename replaces nothing); LockFileEx on
// a lock file that goes with its last handle holds a directory against other runs. A link
// is not followed: Windows opens through it, and a write replaces the link itself. Every
// copy counts as the player's: a user's own files are not told from another's here.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/disk/system_disk.h"
#include "platform/log.h"
#include "platform/win32/disk/utf16.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros; windows.h
// first among the system's, which build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace platform {

namespace {

using win32::utf8;
using win32::wide;

constexpr int LOCK_POLL_MS = 10;
constexpr size_t READ_PIECE = 65536;
// A killed write leaves "NAME.XXXXXX" behind, as on every system.
constexpr int TEMPORARY_TRIES = 100;
constexpr const char* LOCK_FILE = "hoxen-glimp.lock";

// A handle that closes itself.
class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            close();
            h_ = o.release();
        }
        return *this;
    }
    ~Handle() { close(); }
    HANDLE release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Closes now; false when closing failed (the last bytes may not have been written).
    bool close() {
        const bool closed = !ok() || CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

int64_t time_of(const FILETIME& t) {
    return static_cast<int64_t>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

FILETIME filetime_of(int64_t t) {
    return {static_cast<DWORD>(static_cast<uint64_t>(t)),
            static_cast<DWORD>(static_cast<uint64_t>(t) >> 32)};
}

bool separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool missing_error(DWORD e) {
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
           e == ERROR_BAD_NETPATH;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// path named in full, from the drive on, with backslashes; path itself when that fails.
std::wstring full_path(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return path;
    }
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) {
        return path;
    }
    full.resize(got);
    return full;
}

// Opens path for reading and checks that it is a regular file of at most cap bytes.
FileFault open_regular(const std::string& path, size_t cap, Handle* h) {
    const std::wstring w = wide(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (missing_error(e)) {
            return FileFault::Missing;
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileFault::NotRegular;
    }
    Handle opened(CreateFileW(w.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.ok()) {
        const DWORD e = GetLastError();
        if (e == ERROR_PIPE_BUSY) {
            return FileFault::NotRegular;  // a pipe whose one instance another has open
        }
        return missing_error(e) ? FileFault::Missing : FileFault::Unreadable;
    }
    // A pipe or a character device (NUL, CON, a serial port) is no file on a disk.
    if (GetFileType(opened.get()) != FILE_TYPE_DISK) {
        return FileFault::NotRegular;
    }
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(opened.get(), &size) == 0) {
        return FileFault::Unreadable;
    }
    if (static_cast<uint64_t>(size.QuadPart) > cap) {
        return FileFault::TooLarge;
    }
    *h = std::move(opened);
    return FileFault::None;
}

// Reads to the end, but never more than cap bytes: a file that grows past its cap while it
// is read is refused as too large. A pipe whose writer has gone ends as a file does. On a
// fault nothing is kept.
FileFault read_to_end(HANDLE h, size_t cap, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> piece(READ_PIECE);
    for (;;) {
        DWORD n = 0;
        if (ReadFile(h, piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr) == 0 &&
            GetLastError() != ERROR_BROKEN_PIPE) {
            bytes->clear();
            return FileFault::Unreadable;
        }
        if (n == 0) {
            return FileFault::None;
        }
        if (bytes->size() + n > cap) {
            bytes->clear();
            return FileFault::TooLarge;
        }
        bytes->insert(bytes->end(), piece.begin(), piece.begin() + n);
    }
}

// Up to max of the file's first bytes; false on a read error.
bool read_first(HANDLE h, size_t max, std::vector<uint8_t>* bytes) {
    bytes->assign(max, 0);
    size_t got = 0;
    while (got < max) {
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(max - got, READ_PIECE));
        if (ReadFile(h, bytes->data() + got, want, &n, nullptr) == 0) {
            bytes->clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes->resize(got);
    return true;
}

bool write_all(HANDLE h, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 20));
        if (WriteFile(h, bytes.data() + at, want, &n, nullptr) == 0 || n == 0) {
            return false;
        }
        at += n;
    }
    return true;
}

// Six letters and digits that no other write of this run or another has in use now.
std::string temporary_suffix(uint32_t seed) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += letters[seed % 62];
        seed /= 62;
    }
    return s;
}

// Creates "path.XXXXXX" for writing; its name in *tmp.
Handle create_temporary(const std::string& path, std::string* tmp) {
    static uint32_t counter = 0;
    for (int i = 0; i < TEMPORARY_TRIES; ++i) {
        const uint32_t seed =
            GetCurrentProcessId() * 2654435761u + GetTickCount() * 40503u + ++counter * 97u;
        *tmp = path + "." + temporary_suffix(seed);
        Handle h(CreateFileW(wide(*tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (h.ok() || GetLastError() != ERROR_FILE_EXISTS) {
            return h;
        }
    }
    return Handle();
}

// The lock file of a directory, gone with the last handle on it.
class LockedDir final : public DirLock {
  public:
    explicit LockedDir(HANDLE h) : h_(h) {}
    ~LockedDir() override {
        OVERLAPPED at = {};
        UnlockFileEx(h_, 0, 1, 0, &at);
        CloseHandle(h_);
    }
    LockedDir(const LockedDir&) = delete;
    LockedDir& operator=(const LockedDir&) = delete;

  private:
    HANDLE h_;
};

std::string known_folder(const KNOWNFOLDERID& id) {
    PWSTR p = nullptr;
    std::string dir;
    if (SHGetKnownFolderPath(id, 0, nullptr, &p) == S_OK) {
        dir = utf8(p);
    }
    CoTaskMemFree(p);
    return dir;
}

class Win32Disk final : public Disk {
  public:
    FileFault check_regular(const std::string& path, size_t cap) override {
        Handle h;
        return open_regular(path, cap, &h);
    }

    FileFault read_regular(const std::string& path, size_t cap,
                           std::vector<uint8_t>* bytes) override {
        bytes->clear();
        Handle h;
        const FileFault fault = open_regular(path, cap, &h);
        return fault == FileFault::None ? read_to_end(h.get(), cap, bytes) : fault;
    }

    SettingsCopy look_at(const std::string& path, size_t max, bool /*players_only*/) override {
        SettingsCopy c;
        c.path = path;
        c.target = path;
        if (path.empty()) {
            return c;
        }
        Handle h;
        c.fault = open_regular(path, SIZE_MAX, &h);
        FILETIME written = {};
        if (c.fault == FileFault::Missing) {
            c.state = CopyState::Absent;
            return c;
        }
        if (c.fault != FileFault::None || GetFileTime(h.get(), nullptr, nullptr, &written) == 0) {
            c.state = CopyState::Unusable;
            return c;
        }
        // Only the first max bytes count; a longer file is still a usable copy.
        if (!read_first(h.get(), max, &c.bytes)) {
            c.state = CopyState::Unusable;
            c.fault = FileFault::Unreadable;
            return c;
        }
        c.state = CopyState::Usable;
        c.written = time_of(written);
        return c;
    }

    bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) override {
        std::string tmp;
        Handle h = create_temporary(path, &tmp);
        if (!h.ok()) {
            return false;
        }
        const bool ok = write_all(h.get(), bytes) && FlushFileBuffers(h.get()) != 0;
        const std::wstring wtmp = wide(tmp), wpath = wide(path);
        if (!h.close() || !ok || !replace(wpath, wtmp)) {
            DeleteFileW(wtmp.c_str());
            return false;
        }
        return true;
    }

    bool write_new(const std::string& path, const std::vector<uint8_t>& bytes) override {
        const std::wstring w = wide(path);
        Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok()) {
            return false;
        }
        if (!write_all(h.get(), bytes) || !h.close()) {
            DeleteFileW(w.c_str());
            return false;
        }
        return true;
    }

    bool exists(const std::string& path) override {
        return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool remove(const std::string& path) override { return DeleteFileW(wide(path).c_str()) != 0; }

    bool make_dirs(const std::string& dir) override {
        const std::wstring w = wide(dir);
        for (size_t i = first_creatable(w); i <= w.size(); ++i) {
            if (i < w.size() && !separator(w[i])) {
                continue;
            }
            const std::wstring part = w.substr(0, i);
            if (part.empty() || CreateDirectoryW(part.c_str(), nullptr) != 0) {
                continue;
            }
            const DWORD attributes = GetFileAttributesW(part.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES ||
                (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return false;
            }
        }
        return true;
    }

    int64_t written(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) == 0) {
            return 0;
        }
        return time_of(data.ftLastWriteTime);
    }

    bool set_written(const std::string& path, int64_t t) override {
        const Handle h(CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, SHARE_ALL, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const FILETIME ft = filetime_of(t);
        return h.ok() && SetFileTime(h.get(), nullptr, nullptr, &ft) != 0;
    }

    int64_t now() override {
        FILETIME t = {};
        GetSystemTimeAsFileTime(&t);
        return time_of(t);
    }

    std::vector<DirEntry> entries(const std::string& dir) override {
        std::vector<DirEntry> found;
        WIN32_FIND_DATAW data = {};
        const HANDLE find = FindFirstFileW(wide(join(dir, "*")).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            return found;
        }
        do {
            const bool regular = (data.dwFileAttributes &
                                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
            found.push_back({utf8(data.cFileName), regular, time_of(data.ftLastWriteTime)});
        } while (FindNextFileW(find, &data) != 0);
        FindClose(find);
        return found;
    }

    std::string identity(const std::string& dir) override {
        const Handle h(CreateFileW(wide(dir).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info = {};
        if (!h.ok() || GetFileInformationByHandle(h.get(), &info) == 0 ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return "";
        }
        return std::to_string(info.dwVolumeSerialNumber) + ":" +
               std::to_string(static_cast<uint64_t>(info.nFileIndexHigh) << 32 |
                              info.nFileIndexLow);
    }

    // A directory is held through its lock file. The file goes when the last run that has it
    // open closes it, so that no directory keeps one.
    std::unique_ptr<DirLock> lock(const std::string& dir, int wait_ms) override {
        const std::wstring path = wide(join(dir, LOCK_FILE));
        for (int waited = 0;; waited += LOCK_POLL_MS) {
            const HANDLE h = CreateFileW(
                path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            // A lock file being deleted cannot be opened until its last handle is gone.
            const bool busy_file =
                h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
            if (h == INVALID_HANDLE_VALUE && !busy_file) {
                return nullptr;
            }
            if (h != INVALID_HANDLE_VALUE) {
                OVERLAPPED at = {};
                if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                               &at) != 0) {
                    return std::make_unique<LockedDir>(h);
                }
                CloseHandle(h);
            }
            if (waited >= wait_ms) {
                return nullptr;
            }
            Sleep(LOCK_POLL_MS);
        }
    }

    std::string join(const std::string& dir, const std::string& name) override {
        if (dir.empty()) {
            return name;
        }
        return dir.back() == '\\' || dir.back() == '/' ? dir + name : dir + "\\" + name;
    }

    std::string parent_dir(const std::string& path) override {
        const size_t slash = path.find_last_of("\\/");
        if (slash == std::string::npos) {
            return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
        }
        // A drive's root keeps its separator: the parent of C:\x is C:\, not C:.
        if (slash == 0 || (slash == 2 && path[1] == ':')) {
            return path.substr(0, slash + 1);
        }
        return path.substr(0, slash);
    }

    std::string leaf(const std::string& path) override {
        const size_t slash = path.find_last_of("\\/:");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

  private:
    // The new file takes the old one's place in one step; ReplaceFileW keeps the old file's
    // attributes and permissions, and wants an old file to be there.
    // Both are named in full: wine's ReplaceFileW finds no folder in a bare name or in one
    // with forward slashes (ERROR_DIRECTORY), which Windows itself takes.
    static bool replace(const std::wstring& path, const std::wstring& tmp) {
        if (ReplaceFileW(full_path(path).c_str(), full_path(tmp).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0) {
            return true;
        }
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return false;
        }
        return MoveFileExW(tmp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    // Where the directories that can be made start: after a drive ("C:\") or a network
    // share ("\\server\share\").
    static size_t first_creatable(const std::wstring& w) {
        if (w.size() >= 2 && w[1] == L':') {
            return w.size() >= 3 && separator(w[2]) ? 3 : 2;
        }
        if (w.size() >= 2 && separator(w[0]) && separator(w[1])) {
            size_t parts = 0, i = 2;
            for (; i < w.size() && parts < 2; ++i) {
                parts += separator(w[i]) ? 1 : 0;
            }
            return i;
        }
        return 1;
    }
};

}  // namespace

Disk& system_disk() {
    static Win32Disk disk;
    return disk;
}

// The roaming application data folder (%APPDATA%), which goes with the user from machine to
// machine.
std::string system_settings_dir() {
    const std::string appdata = known_folder(FOLDERID_RoamingAppData);
    return appdata.empty() ? "" : system_disk().join(appdata, "hoxen-glimp");
}

std::string take_screenshot(const Picture& picture) {
    const std::string pictures = known_folder(FOLDERID_Pictures);
    const std::string dir = pictures.empty() ? "" : system_disk().join(pictures, "hoxen-glimp");
    return take_screenshot_into(system_disk(), picture, dir, std::time(nullptr),
                                "a pictures folder (none is known)");
}

namespace {

// Opens path to be written, refusing anything but a file on a disk before a byte goes to
// it; the file is emptied.
Handle open_output_handle(const std::string& path, std::string* why) {
    const std::wstring w = wide(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *why = "not a regular file";
        return Handle();
    }
    Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) {
        *why = "cannot be opened for writing";
        return Handle();
    }
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        *why = "not a regular file";
        return Handle();
    }
    if (SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        SetEndOfFile(h.get()) == 0) {
        *why = "cannot be emptied";
        return Handle();
    }
    return h;
}

}  // namespace

FileFault read_input(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (path != "-") {
        Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok() || GetFileType(h.get()) != FILE_TYPE_PIPE) {
            return system_disk().read_regular(path, cap, bytes);
        }
        return read_to_end(h.get(), cap, bytes);
    }
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || in == nullptr) {
        return FileFault::Unreadable;
    }
    return read_to_end(in, cap, bytes);
}

std::FILE* open_output(const std::string& path, std::string* why) {
    Handle h = open_output_handle(path, why);
    if (!h.ok()) {
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), 0);
    if (fd < 0) {
        *why = "cannot be opened for writing";
        return nullptr;
    }
    h.release();
    std::FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) {
        _close(fd);
        *why = "cannot be opened for writing";
    }
    return f;
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    Handle h = open_output_handle(path, why);
    if (!h.ok()) {
        return false;
    }
    if (!write_all(h.get(), bytes) || !h.close()) {
        *why = "cannot be written";
        return false;
    }
    return true;
}

void binary_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace platform
