// A folder of one test's own under the system's temporary folder, named after the
// process and the test so that parallel runs never share one, and removed with it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

struct ScratchDir {
    std::filesystem::path path;

    // `made` false leaves the folder to be made by the code under test.
    explicit ScratchDir(const std::string& prefix, bool made = true) {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        path = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(path);
        if (made) std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};
