// Library utilities: the scratch byte buffer and the file name of a path.
#include "wyapi20.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ByteBuffer, AllocateResizeAndFree) {
    try {
        // A zero size is refused by throwing the status as an unsigned long, so FAIL is reached
        // only when nothing is thrown.
        WYByteBuffer zero(0);
        FAIL() << "expected 0xC000001A";
    } catch (unsigned long status) {
        EXPECT_EQ(status, 0xC000001AUL);
    }
    WYByteBuffer b(8);
    ASSERT_NE(b.Buffer, nullptr);
    EXPECT_EQ(b.Size, 8u);
    std::memcpy(b.Buffer, "abcdefgh", 8);
    char* same = b.Buffer;
    EXPECT_EQ(b.Resize(8, 0), same);  // same size: nothing happens
    // With 1 as the second argument the content is carried over: shrinking from 8 to 3 bytes keeps
    // "abc".
    EXPECT_EQ(std::string(b.Resize(3, 1), 3), "abc");
    EXPECT_EQ(b.Size, 3u);
    b.Resize(6, 1);
    // Only the three bytes that existed before growing to 6 are compared.
    EXPECT_EQ(std::string(b.Buffer, 3), "abc");
    try {
        b.Resize(0, 1);
        FAIL() << "expected 0xC000001A";
    } catch (unsigned long status) {
        EXPECT_EQ(status, 0xC000001AUL);
    }
    // The refused resize to 0 leaves the size from the last successful call.
    EXPECT_EQ(b.Size, 6u);
    b.Free();
    b.Free();
    EXPECT_EQ(b.Buffer, nullptr);
    EXPECT_EQ(b.Size, 0u);
    EXPECT_NE(b.Resize(4, 1), nullptr);  // a freed buffer can be given a block again
}

TEST(FileNameFromPath, LastComponent) {
    // Declared before the session, so it is destroyed after it.
    wytest::TestEnv env;
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL);
    struct Case {
        // Backslash, slash and colon all separate, and the last one wins: "a/b:c" gives "c". A
        // lone "." or ".." is returned unchanged, but after a separator it gives an empty name.
        const char *path, *name;
    } cases[] = {
        {"C:\\mail\\archive\\old.qsf", "old.qsf"},
        {"srv:dir/sub\\file.txt", "file.txt"},
        {"a/b:c", "c"},
        {"plain.qsf", "plain.qsf"},
        {".", "."},
        {"..", ".."},
        {"", ""},
        {"dir\\", ""},
        {"dir/.", ""},
        {"dir\\..", ""},
        {"d\xC3\xA9j\xC3\xA0/\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
    };
    for (const auto& c : cases) {
        WYString name = WYGetFileNameFromPath(WYString(c.path));
        EXPECT_EQ(std::string(name.GetBuf(), name.GetBufLength()), c.name) << c.path;
    }
    EXPECT_EQ(session.Term(1), 0UL);
}
