// The disk as the tests that use it see it: a fresh directory for the test under way, named
// for it and the process, so that tests running side by side never share one; a file's text;
// the hg-run built beside the tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

inline std::filesystem::path fresh_test_dir(const char* what) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("hg-") + what + "-" + std::to_string(getpid()) + "-" + t->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole file; empty if it cannot be read.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::filesystem::path hg_run = std::filesystem::path(HG_BINARY_DIR) / "hg-run";
