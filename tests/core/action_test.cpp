// Scripts and simple-action lists: a script's two parts and its copy on write, reading object
// code in pieces, and stored lists parsed and written back byte for byte, with the records a
// list refuses.
#include "wyapi20.h"
#include "storedlist.h"
#include "wylibtest.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using wytest::bytesOf;
using wytest::thrown;

namespace {

class ActionTest : public wytest::SessionTest {};

using wytest::StoredActions;

const std::string kHeader = "\x81\x02";
const std::string kPlain88 = std::string("\x88\x06", 2) + std::string(4, '\0');
// A run-agent record of odd length (agent name "A"), its pad byte, then a plain 0x8A record.
const std::string kOdd = std::string("\x90\xFF\x0D\x00\0\0\0\0\x01\0\0\0A\0", 14) + std::string("\x8A\x06", 2) +
                         std::string(4, '\0');

}  // namespace

TEST_F(ActionTest, ScriptPartsAndCopyOnWrite) {
    WYMivoraScript none;
    EXPECT_EQ(none.HasSource(), 0);
    EXPECT_EQ(none.HasObjectCode(), 0);
    EXPECT_EQ(thrown([&] { none.GetSourceCodeLength(); }), 0xC000001EUL);

    WYMivoraScript script(WYString("Sub Click"));
    EXPECT_EQ(script.HasObjectCode(), 0);
    EXPECT_EQ(script.GetObjectCode(), nullptr);
    char buffer[8] = {};
    EXPECT_EQ(script.ReadObjectCode(0, buffer, 1), 0xC000001AUL);

    ASSERT_EQ(script.SetObjectCode("0123456789", 10), 0UL);
    EXPECT_EQ(script.ReadObjectCode(8, buffer, 5), 0xD000010CUL);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(script.ReadObjectCode(10, buffer, 1), 0xC000001AUL);
    EXPECT_EQ(script.ReadObjectCode(4, buffer, 0), 0UL);
    EXPECT_EQ(thrown([&] { script.SetObjectCode("x", 0); }), 0xC000001AUL);
    EXPECT_EQ(script.GetObjectCodeLength(), 10UL);

    // A change through a copy leaves the other handle as it was.
    WYMivoraScript copy = script;
    ASSERT_EQ(copy.WriteObjectCode(4, "abcdefgh", 8), 0UL);
    ASSERT_EQ(copy.SetSource(WYString("Sub Other")), 0UL);
    EXPECT_EQ(std::string(copy.GetObjectCode(), copy.GetObjectCodeLength()), "0123abcdefgh");
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "0123456789");
    EXPECT_EQ(bytesOf(script.GetSource()), "Sub Click");
    ASSERT_EQ(copy.SetObjectCodeLength(0), 0UL);
    EXPECT_EQ(copy.HasObjectCode(), 0);
    EXPECT_EQ(thrown([] { WYMivoraScript(WYString("s"), "x", 0); }), 0xC000001AUL);

    // Source and object code both from bytes: the source is its first bytes only.
    const WYMivoraScript bytes("Sub Run trailing", 7, "\x01\x02\x03", 3);
    EXPECT_EQ(bytesOf(bytes.GetSource()), "Sub Run");
    EXPECT_EQ(std::string(bytes.GetObjectCode(), bytes.GetObjectCodeLength()), "\x01\x02\x03");
    EXPECT_EQ(thrown([] { WYMivoraScript("s", 1, "x", 0); }), 0xC000001AUL);
    EXPECT_EQ(thrown([] { WYMivoraScript(std::string(0xFFFF, 's').c_str(), 0xFFFF, "x", 1); }), 0xC0000026UL);
}

TEST_F(ActionTest, StoredListsWriteBackAndRefuseWhatTheyDoNotKnow) {
    struct Case {
        const char* name;
        std::string data;
        unsigned long status;
        unsigned long count;
        std::string written;  // what the list writes afterwards
    } cases[] = {
        {"HeaderOnly", kHeader, 0, 0, kHeader},
        {"OddRecordPadded", kHeader + kOdd, 0, 2, kHeader + kOdd},
        {"RecordPastTheEnd", kHeader + kPlain88 + std::string("\x8A\x09", 2) + std::string(4, '\0'), 0xD000010BUL, 1,
         kHeader + kPlain88},
        {"ScriptRecordRefused", kHeader + kPlain88 + std::string("\x85\xFF\x04\x00", 4), 0xC000009CUL, 1,
         kHeader + kPlain88},
        {"UnknownByteRecordRefused", kHeader + std::string("\x89\x02", 2), 0xC000009CUL, 0, kHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredActions list;
        EXPECT_EQ(list.ParseSimpleActions(c.data.data(), static_cast<unsigned long>(c.data.size())), c.status);
        EXPECT_EQ(list.GetCount(), c.count);
        EXPECT_EQ(list.stored(), c.written);
        EXPECT_EQ(list.GetSize(), c.written.size());
    }
    StoredActions odd;
    ASSERT_EQ(odd.ParseSimpleActions((kHeader + kOdd).data(), static_cast<unsigned long>(kHeader.size() + kOdd.size())), 0UL);
    EXPECT_EQ(odd[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_RUN_AGENT);
    EXPECT_EQ(odd[1].GetSimpleActionType(), WYSIMPLEACTIONTYPE_PLAIN_8A);
    EXPECT_EQ(thrown([&] { odd[2]; }), 0xC000001BUL);

    // A list takes more records, but no second header; a null list needs one.
    EXPECT_EQ(odd.ParseSimpleActions(kPlain88.data(), 6), 0UL);
    EXPECT_EQ(odd.GetCount(), 3UL);
    EXPECT_EQ(odd.ParseSimpleActions(kHeader.data(), 2), 0xC000009CUL);
    StoredActions headless;
    EXPECT_EQ(headless.ParseSimpleActions(kPlain88.data(), 6), 0xC000009CUL);
    EXPECT_EQ(thrown([&] { headless.GetCount(); }), 0xC000001EUL);
    EXPECT_EQ(headless.ParseSimpleActions(kHeader.data(), 1), 0xC000009DUL);
}

TEST_F(ActionTest, NewActionsAndCopiesOfLists) {
    EXPECT_EQ(thrown([] { WYSimpleAction a{WYSIMPLEACTIONTYPE_DATABASE}; }), 0xC0000019UL);
    EXPECT_EQ(thrown([] { WYSimpleAction a{WYSIMPLEACTIONTYPE_JAVA}; }), 0xC0000019UL);
    StoredActions list;
    EXPECT_EQ(list.Append(WYSimpleAction()), 0xC0000017UL);
    ASSERT_EQ(list.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)), 0UL);
    EXPECT_EQ(list.stored(), kHeader + kPlain88);

    // A copy is a list of its own.
    WYSimpleActions copy = list;
    ASSERT_EQ(copy.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_91)), 0UL);
    EXPECT_EQ(copy.GetCount(), 2UL);
    EXPECT_EQ(list.GetCount(), 1UL);

    // From an engine memory block; a range outside the block is refused.
    const std::string data = std::string(3, 'x') + kHeader + kPlain88;
    MEMHANDLE block = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, static_cast<DWORD>(data.size()), &block), 0);
    std::memcpy(EngMemLock(block), data.data(), data.size());
    ASSERT_EQ(EngMemUnlock(block), 0);
    void* memory = reinterpret_cast<void*>(static_cast<std::uintptr_t>(block));
    WYSimpleActions fromBlock;
    EXPECT_EQ(fromBlock.ParseSimpleActions(memory, 3, static_cast<unsigned long>(data.size() + 1)), 0xC0000019UL);
    EXPECT_EQ(fromBlock.ParseSimpleActions(memory, 3, static_cast<unsigned long>(data.size() - 3)), 0UL);
    EXPECT_EQ(fromBlock.GetCount(), 1UL);
    EXPECT_EQ(EngMemFree(block), 0);
}
