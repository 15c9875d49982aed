// The handheld's category block and the byte helpers of handheld records.
#include <gtest/gtest.h>

#include "sync/almlink.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Pins down the byte layout the conduit shares with the handheld, on buffers built by hand. The
// category test reads a block into a table, changes two names and writes the table back into the
// same block, so its later checks depend on the earlier read. The other tests cover the big-endian
// record helpers and the in-place conversion of a position map.
TEST(CategoryBlock, ReadsRenamedBitsNamesAndSignedIdsAndWritesThemBackCleared)
{
    std::vector<std::uint8_t> block(800, 0);
    // The word is big-endian, so byte 0 carries bits 8 to 15 and byte 1 bits 0 to 7; bit n belongs
    // to category n.
    block[0] = 0x80;  // bit 15
    block[1] = 0x05;  // bits 0 and 2
    std::strcpy(reinterpret_cast<char*>(&block[2]), "Inbox");
    std::memcpy(&block[2 + 16], "ExactlySixteen!!", 16);  // no terminator inside its slot
    // The IDs follow the 16 name slots of 16 bytes, so they start at 2 + 256 = 258. 0x85 is 133,
    // which as a signed byte is 133 - 256 = -123.
    block[2 + 256 + 0] = 0;
    block[2 + 256 + 1] = 0x85;  // negative as a signed byte
    block[2 + 256 + 15] = 21;
    // The IDs end at byte 273. Each later byte gets the low byte of its own index, so a write past
    // the category block shows up at its exact place.
    for (std::size_t i = 274; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    AppInfoRecord record = {};
    record.m_TotalBytes = 800;
    record.m_pBytes = block.data();
    CAlmLink link;
    CategoryTable table;
    link.GetCategories(record, table);
    EXPECT_EQ(table.names[0], "Inbox");
    EXPECT_EQ(table.names[1], "ExactlySixteen!!");
    EXPECT_EQ(table.ids[1], -123);
    EXPECT_EQ(table.ids[15], 21);
    EXPECT_EQ(table.renamed[0], 1);
    EXPECT_EQ(table.renamed[1], 0);
    EXPECT_EQ(table.renamed[2], 1);
    EXPECT_EQ(table.renamed[15], 1);

    table.names[2] = "A name of twenty ch";   // 19 characters
    table.names[3] = "Fifteen chars!!";       // 15: kept whole
    // Writing keeps at most 15 characters, since the slot's last byte must hold the terminator.
    // The 16-character name that was read whole therefore loses its last "!".
    link.PutCategories(record, table);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[2 + 16])), "ExactlySixteen!");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[2 + 32])), "A name of twent");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[2 + 48])), "Fifteen chars!!");
    EXPECT_EQ(block[2 + 256 + 1], 0x85);
    for (std::size_t i = 274; i < block.size(); ++i)
        ASSERT_EQ(block[i], static_cast<std::uint8_t>(i)) << "byte " << i << " beyond the category block";
}

TEST(RecordBytes, HelpersKeepBigEndianWordsAndTerminatedTexts)
{
    std::uint8_t buffer[32] = {};
    std::uint32_t offset = 0;
    PutWordBE(buffer, 0x1234, &offset);
    PutByte(buffer, 0xAB, &offset);
    PutText(buffer, "", &offset);
    EXPECT_EQ(offset, 3u);
    // The offset moves by the characters alone: 3 + 2 = 5, with the terminator not counted.
    PutText(buffer, "hi", &offset);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x34);
    std::uint16_t word = 0;
    EXPECT_EQ(ReadWordBE(&word, buffer), 2u);
    EXPECT_EQ(word, 0x1234);
    char* text = nullptr;
    // Reading does count the terminator: 3 + 2 + 1 = 6. The text comes back in memory the caller
    // must free.
    EXPECT_EQ(ReadText(3, &text, buffer), 6u);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hi");
    std::free(text);
    // An empty text still uses its one zero byte, but yields a null pointer instead of an
    // allocated empty string.
    EXPECT_EQ(ReadText(6, &text, buffer), 7u);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(SwapDword(0x01020304u), 0x04030201u);
}

TEST(PositionMap, ConvertsEveryEntryReadOfAMapOfAnySize)
{
    // 20,000 records: more than a 16-bit byte count could hold.
    const std::uint32_t count = 20000;
    std::vector<std::uint32_t> ids(count);
    // Entries start byte-swapped, as 1 is stored as 0x01000000, so the conversion has to turn each
    // one back.
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = SwapDword(i + 1);
    PositionMapRecord map = {};
    map.m_MaxEntries = static_cast<std::uint16_t>(count);
    map.m_NumReadIn = static_cast<std::uint16_t>(count);
    map.m_TotalBytes = 4 * count;
    map.m_pBytes = ids.data();
    CAlmLink link;
    EXPECT_EQ(link.ConvertPositionMap(map), 0);
    EXPECT_EQ(ids.front(), 1u);
    // The last entry exposes a truncated size: 80,000 bytes cut to 16 bits is 14,464, which would
    // stop after 3,616 entries.
    EXPECT_EQ(ids.back(), count);
}
