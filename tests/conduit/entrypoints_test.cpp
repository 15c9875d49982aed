// The plug-in's fixed answers.
#include <gtest/gtest.h>

#include <cstdint>

extern "C" std::uint32_t GetConduitVersion();

TEST(ConduitEntryPoints, VersionIs0x101)
{
    EXPECT_EQ(GetConduitVersion(), 0x101u);
}
