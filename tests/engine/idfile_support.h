// Reading an ID file's public information in tests: its name and its yes/no answers.
#pragma once

#include "npendrel.h"

#include <gtest/gtest.h>

#include <string>

inline std::string idInfoName(const std::string& path) {
    char buf[SEC_NAME_SIZE] = {};
    WORD length = 0;
    EXPECT_EQ(EngSecGetIdFileInfo(path.c_str(), IDFILE_USER_NAME, buf, sizeof buf, &length), 0) << path;
    return std::string(buf, length);
}

inline DWORD idInfoFlag(const std::string& path, WORD selector) {
    DWORD value = 99;
    EXPECT_EQ(EngSecGetIdFileInfo(path.c_str(), selector, &value, sizeof value, nullptr), 0) << path;
    return value;
}
