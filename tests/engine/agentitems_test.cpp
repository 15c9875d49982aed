// Engine calls for agents' design notes: numbers read as integers, items made from memory
// blocks, the plain text of composite values, the ID's user name, objects given a new size, and
// the lengths of the agents' stored structures.
#include "storage_fixture.h"

#include <cmath>

using EngineAgentItems = EngineStorage;

namespace {

std::string memText(MEMHANDLE h, DWORD length) {
    std::string out(static_cast<const char*>(EngMemLock(h)), length);
    EngMemUnlock(h);
    return out;
}

void putWord(std::string& out, WORD v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// A text run record (0xFF85) with its pad byte.
std::string textRun(const std::string& text) {
    std::string r;
    putWord(r, 0xFF85);
    putWord(r, static_cast<WORD>(8 + text.size()));
    r.append("\x01\x00\x00\x0A", 4);
    r += text;
    if (r.size() % 2) r += '\0';
    return r;
}

std::string paragraph() { return std::string("\x81\x02", 2); }

}  // namespace

TEST_F(EngineAgentItems, StructureLengthsOfAgents) {
    const std::pair<WORD, WORD> lengths[] = {{314, 6},  {315, 48}, {318, 102}, {326, 40}, {333, 12}, {334, 48},
                                             {373, 12}, {374, 8},  {375, 8},   {413, 10}, {423, 8},  {562, 18}};
    for (const auto& l : lengths) EXPECT_EQ(ODSLength(l.first), l.second) << l.first;
    EXPECT_EQ(ODSLength(316), 2);  // the older table still answers
}

TEST_F(EngineAgentItems, NumberOfAnItem) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    notes_.push_back(n);
    const double one = 65412.0, negative = -1.9, huge = 1e12;
    ASSERT_EQ(EngItemAppend(n, 0, "One", 3, TYPE_NUMBER, &one, 8), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "Neg", 3, TYPE_NUMBER, &negative, 8), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "Huge", 4, TYPE_NUMBER, &huge, 8), 0);
    std::string list;
    putWord(list, 2);
    putWord(list, 0);
    const double values[2] = {7.0, 8.0};
    list.append(reinterpret_cast<const char*>(values), sizeof values);
    ASSERT_EQ(EngItemAppend(n, 0, "List", 4, TYPE_NUMBER_RANGE, list.data(), static_cast<DWORD>(list.size())), 0);
    ASSERT_EQ(EngItemSetText(n, "Text", "12", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngItemGetNumber(n, "One", 0), 65412);
    EXPECT_EQ(EngItemGetNumber(n, "Neg", 0), -1);
    EXPECT_EQ(EngItemGetNumber(n, "Huge", 0), INT32_MAX);
    EXPECT_EQ(EngItemGetNumber(n, "List", 0), 7);
    EXPECT_EQ(EngItemGetNumber(n, "Text", 5), 5);      // not a number
    EXPECT_EQ(EngItemGetNumber(n, "Missing", -3), -3);
    EXPECT_EQ(EngItemGetNumber(NULLHANDLE, "One", 9), 9);
}

TEST_F(EngineAgentItems, ItemFromAMemoryBlock) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    notes_.push_back(n);
    MEMHANDLE h = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, 8, &h), 0);
    auto* p = static_cast<char*>(EngMemLock(h));
    std::memcpy(p, "\x00\x05" "abcdef", 8);  // type word 0x500, then the text
    EngMemUnlock(h);
    // Copied: the caller keeps the block and frees it.
    ASSERT_EQ(EngItemAppendFromHandle(n, 0, "Copied", 6, h, 5, FALSE), 0);
    EXPECT_EQ(text(n, "Copied"), "abc");
    // Taken over: the note owns the block, which can be neither freed nor taken over again.
    ASSERT_EQ(EngItemAppendFromHandle(n, 0, "Taken", 5, h, 8, TRUE), 0);
    EXPECT_EQ(text(n, "Taken"), "abcdef");
    EXPECT_EQ(EngItemAppendFromHandle(n, 0, "Again", 5, h, 8, TRUE), ERR_MEM_OWNED);
    EXPECT_NE(EngMemFree(h), 0);
    EXPECT_EQ(EngItemAppendFromHandle(n, 0, "Bad", 3, NULLHANDLE, 8, TRUE), ERR_BAD_HANDLE);
}

TEST_F(EngineAgentItems, PlainTextOfACompositeValue) {
    std::string value;
    putWord(value, TYPE_COMPOSITE);
    value += paragraph() + textRun("Hello ") + textRun("world") + paragraph() + textRun("second line  ");
    MEMHANDLE h = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, static_cast<DWORD>(value.size()), &h), 0);
    std::memcpy(EngMemLock(h), value.data(), value.size());
    EngMemUnlock(h);
    struct Case {
        const char* delimiter;
        WORD width;
        BOOL strip;
        std::string expected;
    };
    const Case cases[] = {
        {"", 24, TRUE, "Hello worldsecond line"},
        {"\n", 0, TRUE, "Hello world\nsecond line"},
        {"\n", 0, FALSE, "Hello world\nsecond line  "},
        {"|", 5, TRUE, "Hello| worl|d|secon|d lin|e"},
    };
    for (const Case& c : cases) {
        MEMHANDLE out = NULLHANDLE;
        DWORD length = 0;
        ASSERT_EQ(EngItemConvertToText(BLOCKID{h, 0}, static_cast<DWORD>(value.size()), c.delimiter, c.width, &out,
                                       &length, c.strip),
                  0);
        EXPECT_EQ(memText(out, length), c.expected) << c.delimiter << c.width;
        EngMemFree(out);
    }
    // Rich text made by the library begins with its first run, not with a paragraph record:
    // its paragraphs are apart all the same.
    std::string made;
    putWord(made, TYPE_COMPOSITE);
    made += textRun("first") + paragraph() + textRun("second") + paragraph() + paragraph() + textRun("fourth");
    MEMHANDLE m = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, static_cast<DWORD>(made.size()), &m), 0);
    std::memcpy(EngMemLock(m), made.data(), made.size());
    EngMemUnlock(m);
    MEMHANDLE lines = NULLHANDLE;
    DWORD linesLength = 0;
    ASSERT_EQ(EngItemConvertToText(BLOCKID{m, 0}, static_cast<DWORD>(made.size()), "\n", 0, &lines, &linesLength,
                                   FALSE),
              0);
    EXPECT_EQ(memText(lines, linesLength), "first\nsecond\n\nfourth");
    EngMemFree(lines);
    EngMemFree(m);
    // A record whose length runs past the value, and a value of another type, are refused.
    MEMHANDLE out = NULLHANDLE;
    DWORD length = 0;
    EXPECT_EQ(EngItemConvertToText(BLOCKID{h, 0}, 12, "", 0, &out, &length, TRUE), ERR_CORRUPT);
    EXPECT_EQ(out, NULLHANDLE);
    EXPECT_EQ(EngItemConvertToText(BLOCKID{h, 2}, 8, "", 0, &out, &length, TRUE), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemConvertToText(BLOCKID{h, 0}, static_cast<DWORD>(value.size()) + 1, "", 0, &out, &length, TRUE),
              ERR_BAD_PARAM);
    EngMemFree(h);
}

TEST_F(EngineAgentItems, UserNameOfTheId) {
    EngTestSetUser("CN=Ann Lee/O=Acme");
    char name[MAXUSERNAME + 1];
    ASSERT_EQ(EngSecGetIdUserName(SEC_ID_USER_NAME, name, 0), 0);
    char expected[MAXUSERNAME + 1];
    ASSERT_EQ(EngNameGetUserName(expected), 0);
    EXPECT_STREQ(name, expected);
    EXPECT_STRNE(name, "");
    EXPECT_EQ(EngSecGetIdUserName(2, name, 0), ERR_BAD_PARAM);
    EXPECT_EQ(EngSecGetIdUserName(SEC_ID_USER_NAME, nullptr, 0), ERR_BAD_PARAM);
}

TEST_F(EngineAgentItems, ObjectGrowsAndShrinksUnderItsId) {
    DBHANDLE db = makeDb();
    // Sizes that keep the end inside a block, cross a block boundary and shrink back.
    const DWORD start = 70000;
    DWORD id = 0;
    ASSERT_EQ(EngObjectAlloc(db, start, 1, 0, &id), 0);
    std::string bytes(start, '\0');
    for (DWORD i = 0; i < start; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    MEMHANDLE h = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, start, &h), 0);
    std::memcpy(EngMemLock(h), bytes.data(), start);
    EngMemUnlock(h);
    ASSERT_EQ(EngObjectWrite(db, id, h, 0, start), 0);
    EngMemFree(h);

    auto contents = [&](DWORD* size) {
        EXPECT_EQ(EngObjectGetSize(db, id, OBJECT_ANY_CLASS, size, nullptr, nullptr), 0);
        MEMHANDLE data = NULLHANDLE;
        EXPECT_EQ(EngObjectRead(db, id, 0, *size, &data), 0);
        std::string out = memText(data, *size);
        EngMemFree(data);
        return out;
    };
    DWORD previous = start;
    for (DWORD size : {DWORD(140000), DWORD(65536), DWORD(10), DWORD(100)}) {
        ASSERT_EQ(EngObjectRealloc(db, id, size), 0) << size;
        DWORD got = 0;
        const std::string now = contents(&got);
        ASSERT_EQ(got, size);
        const DWORD kept = std::min(size, previous);
        EXPECT_EQ(now.substr(0, kept), bytes.substr(0, kept)) << size;
        EXPECT_EQ(now.substr(kept), std::string(size - kept, '\0')) << size;
        bytes = now;
        previous = size;
    }
    // The new size stays across closing and opening the database, and may be written whole.
    EngDbClose(db);
    dbs_.clear();
    db = openDb("test.qsf");
    DWORD got = 0;
    EXPECT_EQ(contents(&got), bytes);
    EXPECT_EQ(EngObjectRealloc(db, id + 100, 10), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(EngObjectRealloc(db, id, 0x80000000u), ERR_TOO_BIG);
}

// A note owns the run-information object its "$AssistRunInfo" names: the first note stored
// naming it. One whose value names another note's object, or one that is gone, is stored naming
// a new one of its own (laid out as a new agent's). Each goes with its note, never another's. A
// value of the same shape under another name is stored as it was written.
TEST_F(EngineAgentItems, EachAgentOwnsItsRunInformationAndTakesItAlong) {
    DBHANDLE db = makeDb();
    const std::string bytes(100, 'k');
    DWORD id = 0;
    ASSERT_EQ(EngObjectAlloc(db, static_cast<DWORD>(bytes.size()), 1, 0, &id), 0);
    MEMHANDLE h = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h), 0);
    std::memcpy(EngMemLock(h), bytes.data(), bytes.size());
    EngMemUnlock(h);
    ASSERT_EQ(EngObjectWrite(db, id, h, 0, static_cast<DWORD>(bytes.size())), 0);
    EngMemFree(h);
    auto naming = [&](WORD noteClass, DWORD object) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
        EXPECT_EQ(EngItemSetText(n, "$TITLE", "Agent", TEXT_NUL_TERMINATED), 0);
        std::string descriptor;
        putWord(descriptor, 8);
        descriptor.append(reinterpret_cast<const char*>(&object), sizeof object);
        EXPECT_EQ(EngItemAppend(n, 0, "$AssistRunInfo", 14, TYPE_OBJECT, descriptor.data(), 6), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID note = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &note);
        EngNoteClose(n);
        return note;
    };
    // The object the stored note's value names.
    auto named = [&](NOTEID note) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, note, 0, &n), 0);
        BLOCKID value{};
        DWORD length = 0, object = 0;
        EXPECT_EQ(EngItemFind(n, "$AssistRunInfo", 14, nullptr, nullptr, &value, &length), 0);
        if (length >= 8) std::memcpy(&object, static_cast<const char*>(EngMemLock(value.pool)) + value.block + 4, 4);
        EngMemUnlock(value.pool);
        EngNoteClose(n);
        return object;
    };
    auto contents = [&](DWORD object) {
        DWORD size = 0;
        WORD cls = 0;
        if (EngObjectGetSize(db, object, OBJECT_ANY_CLASS, &size, &cls, nullptr)) return std::string("none");
        MEMHANDLE data = NULLHANDLE;
        EXPECT_EQ(EngObjectRead(db, object, 0, size, &data), 0);
        std::string out = std::to_string(cls) + ":" + memText(data, size);
        EngMemFree(data);
        return out;
    };
    std::string fresh(16, '\0');
    fresh[4] = 1;
    const NOTEID first = naming(NOTE_CLASS_AGENT, id);
    const NOTEID second = naming(NOTE_CLASS_AGENT, id);
    const NOTEID mine = naming(NOTE_CLASS_AGENT | NOTE_CLASS_PRIVATE, id);
    const NOTEID document = naming(NOTE_CLASS_DOCUMENT, id);
    EXPECT_EQ(named(first), id);
    const DWORD others[] = {named(second), named(mine), named(document)};
    for (DWORD other : others) EXPECT_NE(other, id);
    EXPECT_EQ(contents(others[0]), "1:" + fresh);
    EXPECT_EQ(contents(others[1]), "4608:" + fresh);  // a private agent's class
    ASSERT_EQ(EngNoteDelete(db, first, 0), 0);
    EXPECT_EQ(contents(id), "none");
    for (DWORD other : others) EXPECT_NE(contents(other), "none");
    // A value naming an object that is gone is stored naming a new one too.
    const NOTEID late = naming(NOTE_CLASS_AGENT, id);
    EXPECT_NE(named(late), id);
    EXPECT_EQ(contents(named(late)), "1:" + fresh);
    // Under another name the same value is one like any other: naming an object that is gone,
    // it is refused, not given one.
    {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        std::string descriptor;
        putWord(descriptor, 8);
        descriptor.append(reinterpret_cast<const char*>(&id), sizeof id);
        EXPECT_EQ(EngItemAppend(n, 0, "Data", 4, TYPE_OBJECT, descriptor.data(), 6), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), ERR_OBJECT_NOT_FOUND);
        EngNoteClose(n);
    }
    for (NOTEID note : {second, mine, document}) ASSERT_EQ(EngNoteDelete(db, note, 0), 0);
    for (DWORD other : others) EXPECT_EQ(contents(other), "none");
}
