// Profile (ini) files: entries written, replaced and removed, and texts with line breaks refused
// so that a value can never add a line of its own.
#include "win32profile.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <string>

// Runs the profile calls against a small ini file in a temporary folder and compares the whole
// text left behind, so that a line out of place counts as well as a wrong value. The first test
// chains changes on one file, each building on the last; the second restores the file before each
// refused change.
TEST(Profile, EntriesAreWrittenReplacedAndRemovedInTheirSection) {
    wytest::TempDir dir;
    const std::string file = dir.file("app.ini");
    wytest::writeFile(file, "[Other]\nName=x\n[Main]\nName=old\n");
    ASSERT_TRUE(WritePrivateProfileString("main", "name", "new", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Main", "Added", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Other", "Name", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Fresh", "Key", "v", file.c_str()));
    // The replaced entry takes the caller's spelling, "name", while the header stays "[Main]";
    // "Added" stands directly under its header, and the emptied "[Other]" remains.
    EXPECT_EQ(wytest::readFile(file), "[Other]\n[Main]\nAdded=1\nname=new\n[Fresh]\nKey=v\n");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("MAIN", "NAME", "d", buffer, sizeof buffer, file.c_str()), 3u);
    EXPECT_STREQ(buffer, "new");
    EXPECT_EQ(GetPrivateProfileInt("Main", "Added", 9, file.c_str()), 1u);
    // The entry was removed above, so the default, 9, comes back.
    EXPECT_EQ(GetPrivateProfileInt("Other", "Name", 9, file.c_str()), 9u);
}

TEST(Profile, ALineBreakInASectionKeyOrValueIsRefused) {
    wytest::TempDir dir;
    const std::string file = dir.file("app.ini");
    const std::string before = "[Main]\nName=kept\n[Other]\nKey=v\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"Main", "Name", "x\n[Other]\nKey=moved"}, Case{"Main", "Name", "x\ry"},
                          Case{"Main", "Na\nme", "x"}, Case{"Main\n", "Name", "x"}, Case{"Main", "Name\r\n", nullptr}}) {
        SCOPED_TRACE(c.value ? c.value : "(removal)");
        wytest::writeFile(file, before);
        // Cleared so that an error code from the case before cannot satisfy the check below.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(wytest::readFile(file), before);
    }
}
