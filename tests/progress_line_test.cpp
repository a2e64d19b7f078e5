// The progress line stays off output that is not a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/progress_line.h"

TEST(ProgressLine, WritesNothingIntoAFileEvenForALongJob) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        host::ProgressLine line(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        line.band(0, 3, 100, 599, 1);
        line.finish();
    }
    EXPECT_EQ(std::ftell(f), 0L);
    std::fclose(f);
}
