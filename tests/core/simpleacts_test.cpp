// Typed simple actions: stored records of every kind parsed into their classes and written back
// byte for byte, new actions with their defaults and exact records, conversions and copies,
// message parts, field values, and records whose lengths lie.
#include "wyapi20.h"
#include "storedlist.h"
#include "wylibtest.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using wytest::bytesOf;
using wytest::thrown;

namespace {

class SimpleActsTest : public wytest::SessionTest {};

using Stored = wytest::StoredActions;

// The record a single action writes, through a list of its own.
std::string recordOf(const WYSimpleAction& action) {
    // The list writes its two-byte header before the first record, so the result starts at offset
    // 2. A pad byte after an odd record stays in the result, and callers have to expect it.
    Stored list;
    EXPECT_EQ(list.Append(action), 0UL);
    return list.stored().substr(2);
}

// Low byte first: 0xFF87 becomes the bytes 87 FF. The braces pick the character-list constructor,
// so the result is two bytes long even when one of them is zero.
std::string w16(unsigned value) { return std::string{char(value & 0xFF), char(value >> 8)}; }
// Low word first, each word low byte first: 0x1234 becomes 34 12 00 00.
std::string w32(unsigned long value) { return w16(value & 0xFFFF) + w16(value >> 16); }

// Every stored list opens with these two bytes. On their own they parse as an empty list.
const std::string kListHeader = "\x81\x02";

// A record: signature, a length word counting the bytes given, then the bytes (the trailing pad
// byte of an odd record is not counted).
std::string record(unsigned signature, const std::string& rest) {
    // The 4 stands for the signature and length words themselves: a record with 8 bytes after them
    // carries 12.
    return w16(signature) + w16(static_cast<unsigned>(4 + rest.size())) + rest;
}

// Records in a list start at even offsets, so an odd one is followed by a zero byte that belongs
// to no record.
std::string padded(const std::string& r) { return r.size() & 1 ? r + std::string(1, '\0') : r; }

// The status is checked with EXPECT because an ASSERT returns without a value and cannot stand in
// a function that returns the list. Callers index the temporary result at once and keep a typed
// handle, whose conversion copies the action, so the handle outlives the list.
WYSimpleActions parse(const std::string& data, unsigned long expected = 0) {
    WYSimpleActions list;
    EXPECT_EQ(list.ParseSimpleActions(data.data(), static_cast<unsigned long>(data.size())), expected);
    return list;
}

}  // namespace

// Each row is parsed twice over in one list and must come back unchanged, including bytes the
// getters never show, such as the "TT" and "tr" tails. After the loop, typed handles check that
// the same bytes are read as the right fields.
TEST_F(SimpleActsTest, EveryKindParsesIntoItsClassAndWritesBackByteForByte) {
    const WYFormula formula("1 + 2");
    // Compiled code is taken by pointer and length, so the copy does not depend on where a zero
    // byte may fall.
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // Field entry: total 12 + 4 + 4 + 2 trailing bytes, operator 1, name "Name", a 4-byte text value.
    const std::string entry = w16(22) + w16(1) + w16(4) + w16(4) + w16(7) + w16(9) + "Name" + w16(0x500) + "ab" + "XY";
    // The checks after the loop pick rows by index (0, 1, 4, 6, 7, 8 and 9), so new rows belong at
    // the end. Rows built without record() have a one-byte signature and a one-byte length that
    // counts both: 9 is 2 + 4 + 3 for the row ending in "xyz".
    struct Case {
        const char* name;
        std::string record;
        WYSIMPLEACTIONTYPE type;
    } cases[] = {
        {"Database", record(0xFF87, w32(0x11) + w16(3) + w16(6) + "srvdb.qsf" + "TT"), WYSIMPLEACTIONTYPE_DATABASE},
        {"Folder8C", record(0xFF8C, w32(2) + w16(4) + w16(0x77) + "Mail"), WYSIMPLEACTIONTYPE_FOLDER_8C},
        {"ModifyField", record(0xFF82, w32(1) + w16(7) + w16(3) + "Subjectabc"), WYSIMPLEACTIONTYPE_MODIFY_FIELD},
        {"RunAgent", record(0xFF90, w32(0) + w16(5) + w16(0) + "Agent"), WYSIMPLEACTIONTYPE_RUN_AGENT},
        {"RunFormulaOld", record(0xFF92, w32(3) + w16(static_cast<unsigned>(code.size())) + code),
         WYSIMPLEACTIONTYPE_RUN_FORMULA},
        {"Reply", record(0xFF83, w32(0x18) + w16(3) + "Thx"), WYSIMPLEACTIONTYPE_SEND_REPLY},
        // Text parts: "ab" takes 4 bytes; a subject part keeps bytes after its zero byte.
        {"SendMail",
         record(0xFF86, w32(0x05) + w16(4) + w16(0) + w16(0) + w16(6) + w16(2) + std::string("ab\0\0", 4) + std::string("Hi\0zz\0", 6) +
                            std::string(2, '\0')),
         WYSIMPLEACTIONTYPE_SEND_MAIL},
        // An odd view name: the first part starts at an odd offset.
        {"Newsletter",
         record(0xFF8F, w32(0x03) + w32(7) + w16(3) + w16(0) + w16(static_cast<unsigned>(code.size())) + w16(0) + w16(0) +
                            w16(0) + w16(2) + "All" + code + std::string(2, '\0')),
         WYSIMPLEACTIONTYPE_SEND_NEWSLETTER},
        {"FieldsInForm", record(0xFF89, w32(0) + w16(1) + w16(4) + entry + "Memo"), WYSIMPLEACTIONTYPE_FIELDS_IN_FORM},
        // An entry without value; an entry whose fixed part, name and value are odd, followed by
        // bytes its total length counts.
        {"FieldsInFormOddAndEmpty",
         record(0xFF89, w32(0) + w16(2) + w16(2) + w16(12) + w16(4) + w16(0) + w16(0) + w16(0) + w16(0) + w16(21) + w16(3) +
                            w16(3) + w16(4) + w16(0) + w16(0) + "Sub" + w16(0x500) + "ab" + "XY" + std::string(1, '\0') + "Fm"),
         WYSIMPLEACTIONTYPE_FIELDS_IN_FORM},
        {"PlainWithTrailing", std::string("\x8B\x09", 2) + std::string(4, '\0') + "xyz", WYSIMPLEACTIONTYPE_PLAIN_8B},
        {"Plain88", std::string("\x88\x06", 2) + w32(0x1234), WYSIMPLEACTIONTYPE_PLAIN_88},
        {"Plain8A", std::string("\x8A\x06", 2) + w32(1), WYSIMPLEACTIONTYPE_PLAIN_8A},
        {"Plain91", std::string("\x91\x06", 2) + w32(0), WYSIMPLEACTIONTYPE_PLAIN_91},
        {"Folder8D", record(0xFF8D, w32(1) + w16(1) + w16(0) + "F"), WYSIMPLEACTIONTYPE_FOLDER_8D},
        {"Folder8E", record(0xFF8E, w32(0) + w16(0) + w16(0)), WYSIMPLEACTIONTYPE_FOLDER_8E},
        {"RunFormula", record(0xFF84, w32(1) + w16(static_cast<unsigned>(code.size())) + code + "tr"),
         WYSIMPLEACTIONTYPE_RUN_FORMULA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The newsletter's formula bit for To.
        std::string stored = c.record;
        // Byte 4 is the low byte of the flags, right after the signature and length words. It goes
        // from 03 to 0B in the copy only; the table row keeps 03.
        if (c.type == WYSIMPLEACTIONTYPE_SEND_NEWSLETTER) stored[4] = char(0x03 | 0x08);
        // Two copies make the parser find the second record behind the pad byte of the first. The
        // database record is 23 bytes long, so its twin starts at offset 2 + 24 = 26.
        const std::string data = kListHeader + padded(stored) + padded(stored);
        Stored list;
        ASSERT_EQ(list.ParseSimpleActions(data.data(), static_cast<unsigned long>(data.size())), 0UL);
        ASSERT_EQ(list.GetCount(), 2UL);
        EXPECT_EQ(list[0].GetSimpleActionType(), c.type);
        // The record with signature 0xFF92 must keep that signature here, although the list
        // classifies it by 0xFF84.
        EXPECT_EQ(list.stored(), data);
        // The size covers the header and the pad bytes, not just the lengths the records state.
        EXPECT_EQ(list.GetSize(), data.size());
    }

    // The typed handles read the fields.
    const WYSimpleDatabaseAction database = parse(kListHeader + cases[0].record)[0];
    // The two strings lie end to end without a terminator; the lengths 3 and 6 cut "srvdb.qsf"
    // into "srv" and "db.qsf".
    EXPECT_EQ(bytesOf(database.GetServerName()), "srv");
    EXPECT_EQ(bytesOf(database.GetDatabasePathname()), "db.qsf");
    EXPECT_EQ(database.GetDeleteFromSource(), 1);
    const WYSimpleFolderAction folder = parse(kListHeader + cases[1].record)[0];
    EXPECT_EQ(bytesOf(folder.GetFolderName()), "Mail");
    EXPECT_EQ(folder.GetPrivateFolder(), 1);
    EXPECT_EQ(folder.GetCreateNewFolder(), 0);
    // An older run-formula record classifies a list by the kind's own signature.
    const WYSimpleActions old = parse(kListHeader + cases[4].record);
    EXPECT_EQ(static_cast<WYSimpleActionsBody*>(old.GetBody())->GetFirstActionSignature(), 0xFF84L);
    // An empty list has no first action and answers -1. The temporary list lives until the end of
    // the full expression, so its body can still be read here.
    EXPECT_EQ(static_cast<WYSimpleActionsBody*>(parse(kListHeader).GetBody())->GetFirstActionSignature(), -1L);
    const WYSimpleRunFormulaAction run = old[0];
    WYFormula read;
    ASSERT_EQ(run.GetFormula(&read), 0UL);
    EXPECT_EQ(std::string(read.GetCode(), read.GetCodeLength()), code);
    // The five length words stand for To, CC, BCC, subject and body, in that order. The subject
    // part is 6 bytes long, but its text ends at the first zero byte, which gives "Hi"; a length
    // of 0, as for CC, means the field is absent.
    const WYSimpleSendMailAction mail = parse(kListHeader + padded(cases[6].record))[0];
    EXPECT_EQ(bytesOf(mail.GetToString()), "ab");
    EXPECT_EQ(bytesOf(mail.GetSubjectString()), "Hi");
    EXPECT_EQ(mail.HasCCField(), 0);
    EXPECT_EQ(mail.GetIncludeDocument(), 1);
    EXPECT_EQ(mail.GetSaveMessage(), 1);
    std::string news = cases[7].record;
    // The same change as in the loop, made again because the table row lacks the bit. Without it
    // the To part would not count as a formula.
    news[4] = char(0x03 | 0x08);
    const WYSimpleSendNewsletterAction newsletter = parse(kListHeader + padded(news))[0];
    EXPECT_EQ(bytesOf(newsletter.GetViewName()), "All");
    EXPECT_EQ(newsletter.IsToFormula(), 1);
    EXPECT_EQ(newsletter.GetGatherCount(), 7UL);
    // The body part is two zero bytes: it is present, but its text is empty.
    EXPECT_EQ(bytesOf(newsletter.GetMessageBody()), "");
    const WYSimpleFieldsInFormAction fields = parse(kListHeader + cases[8].record)[0];
    EXPECT_EQ(bytesOf(fields.GetFormName()), "Memo");
    ASSERT_EQ(fields.GetFieldCount(), 1UL);
    EXPECT_EQ(bytesOf(fields[0].GetFieldName()), "Name");
    EXPECT_EQ(fields[0].GetActionOperator(), 1);
    // Both operators come from the one stored code: 1 reads as action operator 1 and as search
    // operator 11.
    EXPECT_EQ(fields[0].GetSearchOperator(), 11);
    // The stored type word is 0x500; the getter reports it with the low bit set.
    EXPECT_EQ(fields[0].GetValueItemType(), 0x501UL);
    // An entry written without value reads back as one without value.
    const WYSimpleFieldsInFormAction odd = parse(kListHeader + padded(cases[9].record))[0];
    ASSERT_EQ(odd.GetFieldCount(), 2UL);
    EXPECT_EQ(bytesOf(odd[0].GetFieldName()), "");
    // 0x80000000 is the type reported for an entry that has no value. Its total is 12, the fixed
    // part alone.
    EXPECT_EQ(odd[0].GetValueItemType(), 0x80000000UL);
    EXPECT_EQ(bytesOf(odd[1].GetFieldName()), "Sub");
    EXPECT_EQ(odd[1].GetSearchOperator(), 10);
    // The second entry counts 12 + 3 + 4 + 2 = 21 bytes, and its pad byte is outside that total.
    // The form name is found only if the parser steps over the pad.
    EXPECT_EQ(bytesOf(odd.GetFormName()), "Fm");
}

// A sound record stands in front of each bad one. Parsing must stop at the bad record with its
// status and keep what it has already read.
TEST_F(SimpleActsTest, RecordsWhoseLengthsLieAreRefusedAndTheActionsBeforeStay) {
    const std::string good = std::string("\x88\x06", 2) + std::string(4, '\0');
    // Each length claims more than is there: a string of 40 bytes where 3 follow, a form name of 9
    // where 2 follow. In the entry rows the total disagrees with its content: a value of 30 bytes
    // inside a total of 20, or a total of 40 with only 14 bytes present. Signature 0xFF93 gets a
    // status of its own, whatever its length.
    struct Case {
        const char* name;
        std::string record;
        unsigned long status;
    } cases[] = {
        {"ShorterThanFixedPart", record(0xFF84, w32(0)), 0xC000009DUL},
        {"StringPastRecord", record(0xFF87, w32(0) + w16(40) + w16(0) + "abc"), 0xC000009DUL},
        {"CodePastRecord", record(0xFF84, w32(0) + w16(90) + "ab"), 0xC000009DUL},
        {"PartPastRecord", record(0xFF86, w32(0) + w16(30) + w16(0) + w16(0) + w16(0) + w16(0) + "ab"), 0xC000009DUL},
        {"FormNamePastRecord", record(0xFF89, w32(0) + w16(0) + w16(9) + "Me"), 0xC000009DUL},
        {"EntryValuePastRecord",
         record(0xFF89, w32(0) + w16(1) + w16(0) + w16(20) + w16(0) + w16(0) + w16(30) + w16(0) + w16(0) + "ab"), 0xC000009DUL},
        {"EntryTrailingPastRecord",
         record(0xFF89, w32(0) + w16(1) + w16(0) + w16(40) + w16(0) + w16(0) + w16(2) + w16(0) + w16(0) + "ab"), 0xC000009DUL},
        {"JavaRecord", record(0xFF93, ""), 0xC000009CUL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stored list;
        const std::string data = kListHeader + good + padded(c.record);
        EXPECT_EQ(list.ParseSimpleActions(data.data(), static_cast<unsigned long>(data.size())), c.status);
        EXPECT_EQ(list.GetCount(), 1UL);
        // Nothing of the refused record may reach the list: it writes back the header and the
        // first record only.
        EXPECT_EQ(list.stored(), kListHeader + good);
    }
}

TEST_F(SimpleActsTest, NewActionsWriteTheirDefaultsAndExactRecords) {
    WYSimpleDatabaseAction database;
    // A new database action has no body until a setter makes one, so the getter throws. After the
    // first setter the other fields answer with their defaults.
    EXPECT_EQ(thrown([&] { database.GetServerName(); }), 0xC000001EUL);
    ASSERT_EQ(database.SetServerName(WYString("abc")), 0UL);
    EXPECT_EQ(bytesOf(database.GetDatabasePathname()), "");
    EXPECT_EQ(database.GetDeleteFromSource(), 0);
    // Any nonzero argument counts as true: 5 reads back as 1 and is written as 1.
    ASSERT_EQ(database.SetDeleteFromSource(5), 0UL);
    EXPECT_EQ(database.GetDeleteFromSource(), 1);
    // The bytes add up to 4 + 4 + 2 + 2 + 3 = 15, yet the length word is 16: a new database record
    // counts its pad byte.
    EXPECT_EQ(recordOf(database), w16(0xFF87) + w16(16) + w32(1) + w16(3) + w16(0) + "abc" + std::string(1, '\0'));

    WYSimpleFolderAction noFolder;
    // There are three folder kinds, so a folder action made without one has no body, and a setter
    // cannot choose a kind for it.
    EXPECT_EQ(noFolder.SetFolderName(WYString("x")), 0xC000001EUL);
    EXPECT_EQ(thrown([] { WYSimpleFolderAction bad(WYSIMPLEACTIONTYPE_DATABASE); }), 0xC0000019UL);
    // A kind given to the constructor makes the body at once, so the action can be written before
    // any setter runs.
    const WYSimpleFolderAction folder(WYSIMPLEACTIONTYPE_FOLDER_8C);
    EXPECT_EQ(recordOf(folder), w16(0xFF8C) + w16(12) + w32(0) + w16(0) + w16(0));

    WYSimpleSendMailAction mail;
    ASSERT_EQ(mail.SetToString(WYString("abc")), 0UL);
    ASSERT_EQ(mail.SetCCString(WYString("abcd")), 0UL);
    // Setting an empty subject differs from not setting one. It takes two bytes, a terminator and
    // its pad, so its length word is 2 and the field counts as present.
    ASSERT_EQ(mail.SetSubjectString(WYString("")), 0UL);
    EXPECT_EQ(mail.HasSubjectField(), 1);
    EXPECT_EQ(bytesOf(mail.GetSubjectString()), "");
    // Each text part has a terminator and is padded to an even size: "abc" takes 4 bytes, "abcd" 6
    // and the empty subject 2. With the fixed 18 bytes that makes 30.
    EXPECT_EQ(recordOf(mail), w16(0xFF86) + w16(30) + w32(0) + w16(4) + w16(6) + w16(0) + w16(2) + w16(0) +
                                  std::string("abc\0abcd\0\0\0\0", 12));

    WYSimpleSendNewsletterAction newsletter;
    ASSERT_EQ(newsletter.SetViewName(WYString("V")), 0UL);
    EXPECT_EQ(newsletter.GetIncludeSummary(), 1);
    EXPECT_EQ(newsletter.HasGatherCount(), 0);
    // The count is optional. Reading it while there is none throws, and setting 0 takes it away
    // again.
    EXPECT_EQ(thrown([&] { newsletter.GetGatherCount(); }), 0xC00000F2UL);
    ASSERT_EQ(newsletter.SetGatherCount(5), 0UL);
    EXPECT_EQ(newsletter.GetGatherCount(), 5UL);
    ASSERT_EQ(newsletter.SetGatherCount(0), 0UL);
    EXPECT_EQ(newsletter.HasGatherCount(), 0);

    WYSimpleSendReplyAction reply;
    ASSERT_EQ(reply.SetMessageBody(WYString("ok")), 0UL);
    EXPECT_EQ(reply.GetReplyToAgents(), 0);
    ASSERT_EQ(reply.SetReplyToAgents(1), 0UL);
    EXPECT_EQ(reply.GetReplyToAgents(), 1);
    // Replying to agents, although set to 1 above, is written as a flags word of 0, so this
    // setting is not a set bit in the record.
    EXPECT_EQ(recordOf(reply), w16(0xFF83) + w16(12) + w32(0) + w16(2) + "ok");

    // A run-formula action needs its formula before it can be written.
    WYSimpleRunFormulaAction run;
    // This setter makes the body but leaves the formula out. GetFormula then succeeds and leaves
    // its argument null.
    ASSERT_EQ(run.SetSelectDocuments(1), 0UL);
    WYFormula none;
    ASSERT_EQ(run.GetFormula(&none), 0UL);
    EXPECT_TRUE(none.IsNull());
    Stored list;
    ASSERT_EQ(list.Append(run), 0UL);
    // Append accepts the unfinished action; the failure comes when the list has to work out the
    // record's size.
    EXPECT_EQ(thrown([&] { list.GetSize(); }), 0xC000001EUL);
    const WYFormula formula("1");
    ASSERT_EQ(run.SetFormula(formula), 0UL);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // The list shares the body the typed handle changed.
    EXPECT_EQ(list.stored(), kListHeader + padded(record(0xFF84, w32(1) + w16(static_cast<unsigned>(code.size())) + code)));

    // A record past 0xFFFF bytes is refused and nothing changes.
    WYSimpleRunAgentAction agent;
    ASSERT_EQ(agent.SetAgentName(WYString("A")), 0UL);
    // The name alone is within what a string can hold, but the 12 fixed bytes of the record bring
    // it to 0xFFF8 + 12 = 0x10004, past what a 16-bit length word can tell.
    const std::string huge(0xFFF8, 'x');
    EXPECT_EQ(agent.SetAgentName(WYString(reinterpret_cast<const int*>(huge.data()), static_cast<unsigned long>(huge.size()))),
              0xC00000EEUL);
    EXPECT_EQ(bytesOf(agent.GetAgentName()), "A");
}

TEST_F(SimpleActsTest, ConversionsCopyBodiesAndRefuseOtherKinds) {
    WYSimpleRunAgentAction agent;
    ASSERT_EQ(agent.SetAgentName(WYString("First")), 0UL);
    const WYSimpleAction plain = agent;
    // A constructor has no status to return, so a refusal is thrown. 0xC0000021 stands for an
    // action of another kind.
    EXPECT_EQ(thrown([&] { WYSimpleDatabaseAction d(plain); }), 0xC0000021UL);
    // The braces matter: with parentheses this line, like the ones below, would declare a function
    // instead of building an action.
    EXPECT_EQ(thrown([] { WYSimpleDatabaseAction d{WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)}; }), 0xC0000021UL);
    // Without body: database, folder, reply and mail refuse; the others make a new body.
    EXPECT_EQ(thrown([] { WYSimpleDatabaseAction d{WYSimpleAction()}; }), 0xC000001EUL);
    EXPECT_EQ(thrown([] { WYSimpleSendReplyAction r{WYSimpleAction()}; }), 0xC000001EUL);
    const WYSimpleModifyFieldAction fresh{WYSimpleAction()};
    EXPECT_EQ(fresh.GetSimpleActionType(), WYSIMPLEACTIONTYPE_MODIFY_FIELD);
    // Converting an empty WYSimpleAction makes a new body, as above, but copying an empty action
    // of the same class throws.
    EXPECT_EQ(thrown([] {
                  WYSimpleModifyFieldAction none;
                  WYSimpleModifyFieldAction copy(none);
              }),
              0xC000001EUL);

    // Copies and conversions are independent of their source.
    WYSimpleRunAgentAction converted(plain);
    ASSERT_EQ(converted.SetAgentName(WYString("Second")), 0UL);
    EXPECT_EQ(bytesOf(agent.GetAgentName()), "First");
    WYSimpleRunAgentAction assigned;
    assigned = agent;
    // The source is changed after the assignment, to show that the assigned action kept a body of
    // its own.
    ASSERT_EQ(agent.SetAgentName(WYString("Third")), 0UL);
    EXPECT_EQ(bytesOf(assigned.GetAgentName()), "First");

    // A folder kind survives conversion and copy.
    const WYSimpleAction folderPlain = WYSimpleFolderAction(WYSIMPLEACTIONTYPE_FOLDER_8D);
    const WYSimpleFolderAction folder(folderPlain);
    const WYSimpleFolderAction folderCopy(folder);
    EXPECT_EQ(folderCopy.GetSimpleActionType(), WYSIMPLEACTIONTYPE_FOLDER_8D);
    EXPECT_EQ(recordOf(folderCopy).substr(0, 2), w16(0xFF8D));
}

TEST_F(SimpleActsTest, MessagePartsSwitchBetweenTextAndFormula) {
    WYSimpleSendMailAction mail;
    WYFormula formula;
    // Two different failures: here the action has no body at all, while after the next setter it
    // has a body but no such part, which gives 0xC00000EF. The string getters throw the status
    // because they return the text; the formula getters return it.
    EXPECT_EQ(mail.GetBCCFormula(&formula), 0xC000001EUL);
    ASSERT_EQ(mail.SetIncludeDoclink(1), 0UL);
    EXPECT_EQ(thrown([&] { mail.GetBCCString(); }), 0xC00000EFUL);
    EXPECT_EQ(mail.GetBCCFormula(&formula), 0xC00000EFUL);

    const WYFormula cc("\"a\" + \"b\"");
    ASSERT_EQ(mail.SetCCFormula(cc), 0UL);
    EXPECT_EQ(mail.IsCCFormula(), 1);
    // Each getter refuses the other form of a part: text asked of a formula gives 0xC00000F1, a
    // formula asked of text gives 0xC00000F0.
    EXPECT_EQ(thrown([&] { mail.GetCCString(); }), 0xC00000F1UL);
    ASSERT_EQ(mail.GetCCFormula(&formula), 0UL);
    EXPECT_EQ(formula.GetCodeLength(), cc.GetCodeLength());
    const std::string code(cc.GetCode(), cc.GetCodeLength());
    // The fixed part is 4 + 4 + 5 * 2 = 18 bytes. The CC length word holds the bare code size,
    // while the record length also counts the pad byte of odd code. The flags 0x12 hold one bit
    // for the doclink and one for the CC formula.
    EXPECT_EQ(recordOf(mail), padded(w16(0xFF86) + w16(static_cast<unsigned>(18 + code.size() + (code.size() & 1))) +
                                     w32(0x12) + w16(0) + w16(static_cast<unsigned>(code.size())) + w16(0) + w16(0) +
                                     w16(0) + code));

    // Setting text replaces the code and also drops the mark that made the part a formula;
    // otherwise the text would be read as code.
    ASSERT_EQ(mail.SetCCString(WYString("x")), 0UL);
    EXPECT_EQ(mail.IsCCFormula(), 0);
    EXPECT_EQ(mail.GetCCFormula(&formula), 0xC00000F0UL);
    // A formula without code is refused and the part stays as it was.
    ASSERT_EQ(mail.SetToString(WYString("to")), 0UL);
    const std::string before = recordOf(mail);
    // The refusal must come before the old part is touched. The whole record is compared, as the
    // flags and lengths could change even when the text does not.
    EXPECT_EQ(thrown([&] { mail.SetToFormula(WYFormula()); }), 0xC000001EUL);
    EXPECT_EQ(mail.IsToFormula(), 0);
    EXPECT_EQ(bytesOf(mail.GetToString()), "to");
    EXPECT_EQ(recordOf(mail), before);
    WYSimpleSendNewsletterAction newsletter;
    // On a new newsletter the failed call must not leave a formula mark behind for a subject that
    // does not exist.
    EXPECT_EQ(thrown([&] { newsletter.SetSubjectFormula(WYFormula()); }), 0xC000001EUL);
    EXPECT_EQ(newsletter.HasSubjectField(), 0);
    EXPECT_EQ(newsletter.IsSubjectFormula(), 0);

    WYSimpleRunFormulaAction run;
    ASSERT_EQ(run.SetFormula(cc), 0UL);
    EXPECT_EQ(thrown([&] { run.SetFormula(WYFormula()); }), 0xC000001EUL);
    WYFormula kept;
    ASSERT_EQ(run.GetFormula(&kept), 0UL);
    EXPECT_EQ(std::string(kept.GetCode(), kept.GetCodeLength()), code);
}

TEST_F(SimpleActsTest, FieldValuesAndTheFieldsInFormList) {
    WYSimpleFieldValue value;
    WYText item;
    ASSERT_EQ(item.SetValue(WYString("Draft")), 0UL);
    // The field name comes first: until it is set the value has no body, and a refused item must
    // not create one.
    EXPECT_EQ(value.SetValueItem(item), 0xC000001EUL);
    EXPECT_TRUE(value.IsNull());
    ASSERT_EQ(value.SetFieldName(WYString("Status")), 0UL);
    EXPECT_EQ(value.GetValueItemType(), 0x80000000UL);
    // Operators outside the known range, here 4 and 13, are refused instead of being stored.
    EXPECT_EQ(value.SetActionOperator(static_cast<WYSIMPLEACTIONOPERATOR>(4)), 0xC0000019UL);
    EXPECT_EQ(value.SetSearchOperator(static_cast<WYSIMPLESEARCHOPERATOR>(13)), 0xC0000019UL);
    ASSERT_EQ(value.SetValueItem(item), 0UL);
    EXPECT_EQ(value.GetValueItemType(), 0x501UL);
    WYItem back;
    ASSERT_EQ(value.GetValueItem(&back), 0UL);
    // The sizes are asserted before the buffers are made, so the two reads cover the same range.
    ASSERT_EQ(back.GetValueSize(), item.GetValueSize());
    std::string a(item.GetValueSize(), '\0'), b(back.GetValueSize(), '\0');
    ASSERT_EQ(item.Read(0, static_cast<unsigned long>(a.size()), &a[0]), 0UL);
    ASSERT_EQ(back.Read(0, static_cast<unsigned long>(b.size()), &b[0]), 0UL);
    EXPECT_EQ(a, b);
    // An entry is its 12-byte fixed part, the name "Status" and the value.
    const unsigned long entry = 12 + 6 + item.GetValueSize();

    WYSimpleFieldsInFormAction action;
    // Insert needs an existing entry at its index, so an empty list takes its first entry through
    // Append.
    EXPECT_EQ(action.Insert(0, value), 0xC000001BUL);
    ASSERT_EQ(action.SetFormName(WYString("Memo")), 0UL);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(action.Append(value), 0UL);
    // A value taken out is a copy.
    WYSimpleFieldValue first = action[0];
    ASSERT_EQ(first.SetFieldName(WYString("Other")), 0UL);
    EXPECT_EQ(bytesOf(action[0].GetFieldName()), "Status");

    // Only two entries follow index 0. Both are deleted, and the status is a warning that fewer
    // than five were there.
    EXPECT_EQ(action.Delete(1, 5), 0xD000010CUL);
    EXPECT_EQ(action.GetFieldCount(), 1UL);
    const std::string written = recordOf(action);
    // The record's fixed part is 12 bytes: signature, length, flags, entry count and form name
    // length. The padded entry and "Memo" follow.
    const unsigned long size = 12 + entry + (entry & 1) + 4;
    EXPECT_EQ(written.size(), size + (size & 1));
    EXPECT_EQ(written.substr(2, 2), w16(static_cast<unsigned>(size + (size & 1))));
    // Offset 8 lies behind the signature, length and flags words: one entry, then a form name of 4
    // bytes.
    EXPECT_EQ(written.substr(8, 4), w16(1) + w16(4));
    // Read back, it is the same action.
    const WYSimpleFieldsInFormAction reread = parse(kListHeader + written)[0];
    EXPECT_EQ(bytesOf(reread[0].GetFieldName()), "Status");
    EXPECT_EQ(recordOf(reread), written);
    // The source has no body, but its class already says another kind, so the status is the one
    // for a wrong kind and no new body is made.
    EXPECT_EQ(thrown([] { WYSimpleFieldsInFormAction f{WYSimpleDatabaseAction()}; }), 0xC0000021UL);
}

TEST_F(SimpleActsTest, OperatorsSetByAProgramAreStoredAndReadBack) {
    WYText item;
    ASSERT_EQ(item.SetValue(WYString("x")), 0UL);
    // Each operator, set through its setter, is stored as the code that reads back as it; the
    // other operator then says what that code means.
    struct Case {
        // Chooses which of the two setters receives op.
        bool search;
        int op;
        unsigned code;
        // An action operator of 0 means the code has no action meaning: search operator 7 is
        // stored as code 4 and reads back as action 0, search 7.
        int action;
        int searchOp;
    } cases[] = {
        {false, 1, 1, 1, 11}, {false, 2, 2, 2, 12}, {false, 3, 3, 3, 10}, {true, 11, 1, 1, 11}, {true, 10, 3, 3, 10},
        {true, 7, 4, 0, 7},   {true, 9, 6, 0, 9},   {true, 1, 7, 0, 1},   {true, 6, 11, 0, 6},  {true, 2, 12, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.search) + "/" + std::to_string(c.op));
        WYSimpleFieldValue value;
        ASSERT_EQ(value.SetFieldName(WYString("F")), 0UL);
        ASSERT_EQ(value.SetValueItem(item), 0UL);
        ASSERT_EQ(c.search ? value.SetSearchOperator(static_cast<WYSIMPLESEARCHOPERATOR>(c.op))
                           : value.SetActionOperator(static_cast<WYSIMPLEACTIONOPERATOR>(c.op)),
                  0UL);
        EXPECT_EQ(value.GetActionOperator(), c.action);
        EXPECT_EQ(value.GetSearchOperator(), c.searchOp);
        WYSimpleFieldsInFormAction action;
        ASSERT_EQ(action.Append(value), 0UL);
        const std::string written = recordOf(action);
        // The form name is not set, so the entry starts at offset 12; its operator word follows
        // the two-byte total.
        EXPECT_EQ(written.substr(12 + 2, 2), w16(c.code));
        const WYSimpleFieldValue back = WYSimpleFieldsInFormAction(parse(kListHeader + written)[0])[0];
        EXPECT_EQ(back.GetActionOperator(), c.action);
        EXPECT_EQ(back.GetSearchOperator(), c.searchOp);
    }
}

TEST_F(SimpleActsTest, AFieldValueArrayHoldsCopiesAndWritesEveryEntryPadded) {
    WYText item;
    ASSERT_EQ(item.SetValue(WYString("abcd")), 0UL);  // a 6-byte value: entries of odd length
    // The lambda returns a value, so it checks with EXPECT; ASSERT needs a void function.
    auto value = [&](const char* name) {
        WYSimpleFieldValue v;
        EXPECT_EQ(v.SetFieldName(WYString(name)), 0UL);
        EXPECT_EQ(v.SetValueItem(item), 0UL);
        return v;
    };
    WYSimpleFieldValueArray array;
    EXPECT_EQ(array.GetClassID(), WYCLASSID_WYSIMPLEFIELDVALUEARRAY);
    EXPECT_EQ(array.GetCount(), 0UL);
    EXPECT_EQ(array.Insert(0, value("A")), 0xC000001BUL);
    EXPECT_EQ(array.Append(WYSimpleFieldValue()), 0xC000001EUL);
    // B and D are appended, then A goes in at 0 and C at 2, which gives A, B, C, D. This covers an
    // insert at the front and one in the middle.
    for (const char* name : {"B", "D"}) ASSERT_EQ(array.Append(value(name)), 0UL);
    ASSERT_EQ(array.Insert(0, value("A")), 0UL);
    ASSERT_EQ(array.Insert(2, value("C")), 0UL);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(array.Append(value("E")), 0UL);  // past the first ten
    ASSERT_EQ(array.GetCount(), 13UL);
    // With 13 entries the last index is 12, so 13 is the first one refused.
    EXPECT_EQ(thrown([&] { array[13]; }), 0xC000001BUL);
    std::string names;
    for (unsigned long i = 0; i < 4; ++i) names += bytesOf(array[i]->GetFieldName());
    EXPECT_EQ(names, "ABCD");

    // Entries are copies: neither the value appended nor a copy of the array shares them.
    WYSimpleFieldValue kept = value("K");
    ASSERT_EQ(array.Append(kept), 0UL);
    ASSERT_EQ(kept.SetFieldName(WYString("Changed")), 0UL);
    EXPECT_EQ(bytesOf(array[13]->GetFieldName()), "K");
    WYSimpleFieldValueArray copy(array);
    // Indexing gives a pointer to the entry inside the array, so this changes the copy in place.
    // The original still shows "A".
    ASSERT_EQ(copy[0]->SetFieldName(WYString("Z")), 0UL);
    EXPECT_EQ(bytesOf(array[0]->GetFieldName()), "A");

    EXPECT_EQ(array.Delete(14, 1), 0xC000001BUL);
    // Of the 14 entries, 10 stand from index 4 on. All of them go, and the warning tells that 20
    // were asked for.
    EXPECT_EQ(array.Delete(4, 20), 0xD000010CUL);
    ASSERT_EQ(array.GetCount(), 4UL);
    ASSERT_EQ(array.Delete(1, 1), 0UL);
    names.clear();
    for (unsigned long i = 0; i < array.GetCount(); ++i) names += bytesOf(array[i]->GetFieldName());
    EXPECT_EQ(names, "ACD");

    // GetSize is what Update writes: each odd entry is followed by its pad byte.
    const unsigned long entry = 12 + 1 + item.GetValueSize();
    ASSERT_EQ(entry & 1, 1UL);
    EXPECT_EQ(array.GetSize(), 3 * (entry + 1));
    // The filler is not zero, so a pad byte that Update fails to write would show. The spare bytes
    // leave room to move the start to an even address.
    std::string out(array.GetSize() + 4, '\x7F');
    char* start = &out[0];
    if (reinterpret_cast<std::uintptr_t>(start) & 1) ++start;
    char* next = nullptr;
    // Update refuses an odd address, one past the aligned start.
    EXPECT_EQ(array.Update(start + 1, &next), 0xC0000019UL);
    ASSERT_EQ(array.Update(start, &next), 0UL);
    EXPECT_EQ(static_cast<unsigned long>(next - start), array.GetSize());
    EXPECT_EQ(start[entry], '\0');
    EXPECT_EQ(std::string(start + 12, 1), "A");
    // The second entry begins at 19 + 1 = 20, and its name follows 12 bytes later, at offset 32.
    EXPECT_EQ(std::string(start + entry + 1 + 12, 1), "C");
}
