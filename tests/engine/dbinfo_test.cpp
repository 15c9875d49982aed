// Database information: the information text and its fields, replica settings, options,
// identity, times, space and type, and refusals below the level each change needs.
#include "server_fixture.h"

namespace {

// The class adds nothing to EngineServerDb. It only gives these tests a suite name of their own.
class EngineDbInfo : public EngineServerDb {};

TEST_F(EngineDbInfo, InformationFieldsRoundTripThroughTheDatabase) {
    DBHANDLE db = makeDb("info.qsf");
    char info[DBINFO_SIZE] = {};
    ASSERT_EQ(EngDbGetInfo(db, info), 0);
    EXPECT_STREQ(info, "");
    // The information is one text whose fields are told apart by position, split by newlines.
    // Setting the categories while the title is empty must still leave the title's separator, so
    // the text begins with a newline.
    ASSERT_EQ(EngDbInfoSetField(info, INFOPARSE_CATEGORIES, "Sales,East"), 0);
    EXPECT_STREQ(info, "\nSales,East");
    ASSERT_EQ(EngDbInfoSetField(info, INFOPARSE_TITLE, "Orders"), 0);
    ASSERT_EQ(EngDbInfoSetField(info, INFOPARSE_DESIGN_CLASS, "StdOrders"), 0);
    // The class was never set, yet its empty place must stay: the two newlines in a row keep
    // "StdOrders" in the fourth position instead of the third.
    EXPECT_STREQ(info, "Orders\nSales,East\n\nStdOrders");
    ASSERT_EQ(EngDbSetInfo(db, info), 0);

    // A second buffer is used so that the match with info can only come from what the database
    // returned.
    char back[DBINFO_SIZE] = {};
    ASSERT_EQ(EngDbGetInfo(db, back), 0);
    EXPECT_STREQ(back, info);
    // Two rows expect empty text for different reasons: the class has a place in the text but no
    // content, while selector 9 finds no field at all.
    const struct {
        WORD selector;
        const char* text;
    } fields[] = {{INFOPARSE_TITLE, "Orders"},
                  {INFOPARSE_CATEGORIES, "Sales,East"},
                  {INFOPARSE_CLASS, ""},
                  {INFOPARSE_DESIGN_CLASS, "StdOrders"},
                  {9, ""}};
    for (const auto& f : fields) {
        // The buffer starts as "x", so a call that left it untouched would fail the rows that
        // expect empty text.
        char field[DBINFO_SIZE] = "x";
        EngDbInfoGetField(back, f.selector, field, sizeof field);
        EXPECT_STREQ(field, f.text) << f.selector;
    }
    // Clearing the last field drops the separators it needed.
    ASSERT_EQ(EngDbInfoSetField(back, INFOPARSE_DESIGN_CLASS, ""), 0);
    EXPECT_STREQ(back, "Orders\nSales,East");

    // A cut field ends at a character boundary; an unterminated value is read within its size.
    char small[4] = {};
    // The text is two characters of two bytes each. With size 4 there is room for three bytes and
    // the terminator, which would split the second character, so only the first comes back.
    EngDbInfoGetField("\xC3\xA9\xC3\xA9", INFOPARSE_TITLE, small, sizeof small);
    EXPECT_STREQ(small, "\xC3\xA9");
    const char unterminated[3] = {'a', 'b', 'c'};
    char three[8] = {};
    // The size passed is 3 although the buffer holds 8, so it is the argument that limits the
    // result: two characters and the terminator, "ab". The source has no terminator, so reading
    // must stop within that size too.
    EngDbInfoGetField(unterminated, INFOPARSE_TITLE, three, 3);
    EXPECT_STREQ(three, "ab");
}

TEST_F(EngineDbInfo, BadFieldsAndOversizedTextsLeaveEverythingAsItWas) {
    DBHANDLE db = makeDb("info.qsf");
    char info[DBINFO_SIZE] = "Title";
    // A newline separates fields, so accepting it in a title would push "lines" into the place of
    // the categories.
    EXPECT_EQ(EngDbInfoSetField(info, INFOPARSE_TITLE, "two\nlines"), ERR_BAD_PARAM);
    EXPECT_EQ(EngDbInfoSetField(info, INFOPARSE_DESIGN_CLASS + 1, "x"), ERR_BAD_PARAM);
    // The value alone has DBINFO_SIZE characters, which leaves no room for the title, the
    // separator or the terminator.
    EXPECT_EQ(EngDbInfoSetField(info, INFOPARSE_CATEGORIES, std::string(DBINFO_SIZE, 'c').c_str()), ERR_TOO_BIG);
    EXPECT_STREQ(info, "Title");
    ASSERT_EQ(EngDbSetInfo(db, info), 0);
    // The array is one byte longer than the limit and has no terminator, so the call must decide
    // that it is too long without looking for an end.
    char full[DBINFO_SIZE + 1];
    std::memset(full, 'x', sizeof full);
    EXPECT_EQ(EngDbSetInfo(db, full), ERR_TOO_BIG);
    char back[DBINFO_SIZE] = {};
    ASSERT_EQ(EngDbGetInfo(db, back), 0);
    EXPECT_STREQ(back, "Title");
}

TEST_F(EngineDbInfo, ADamagedInformationRecordIsReportedAndTheNotesStay) {
    DBHANDLE db = makeDb("info.qsf");
    const NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "kept"}});
    // The database is closed before its file is changed through SQL, and dbs_ is emptied along
    // with it because its handle is no longer open. The end of each round does the same.
    EngDbClose(db);
    dbs_.clear();
    // The stored value is replaced by one of the wrong SQL type, then by 200 zero bytes, then by a
    // blob repeating a single byte value. Each must be reported as corrupt, not returned as text.
    const struct {
        const char* sql;
    } damages[] = {{"UPDATE meta SET value = 'text' WHERE key = 'info'"},
                   {"UPDATE meta SET value = zeroblob(200) WHERE key = 'info'"},
                   {"UPDATE meta SET value = x'41414141414141414141414141414141414141414141414141414141414141414141414141414141"
                    "41414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141"
                    "414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141'"
                    " WHERE key = 'info'"}};
    for (const auto& d : damages) {
        sqlExec(env_.file("info.qsf"), d.sql);
        db = openDb("info.qsf");
        char info[DBINFO_SIZE] = "x";
        EXPECT_EQ(EngDbGetInfo(db, info), ERR_CORRUPT) << d.sql;
        // A failed read must also empty the caller's buffer, which held "x" before the call.
        EXPECT_STREQ(info, "");
        NOTEHANDLE n = open(db, id);
        EXPECT_EQ(text(n, "Subject"), "kept");
        // Writing the record again mends it.
        EXPECT_EQ(EngDbSetInfo(db, "Mended"), 0);
        ASSERT_EQ(EngDbGetInfo(db, info), 0);
        EXPECT_STREQ(info, "Mended");
        EngNoteClose(n);
        notes_.clear();
        EngDbClose(db);
        dbs_.clear();
    }
}

TEST_F(EngineDbInfo, ReplicaSettingsOptionsIdentityAndType) {
    DBHANDLE db = makeDb("one.qsf");
    DBHANDLE other = makeDb("two.qtf");
    DBREPLICAINFO r{}, r2{};
    ASSERT_EQ(EngDbGetReplicaInfo(db, &r), 0);
    ASSERT_EQ(EngDbGetReplicaInfo(other, &r2), 0);
    EXPECT_NE(std::memcmp(&r.ReplicaID, &r2.ReplicaID, sizeof r.ReplicaID), 0);
    r.Flags = REPLICA_DISABLED | REPLICA_PRIORITY_HIGH;
    r.RemoveOldDays = 90;
    // A reserved byte is set as well, so the comparison of whole structures below shows that the
    // settings come back byte for byte, not just the named fields.
    r.Reserved[7] = 0x5A;
    ASSERT_EQ(EngDbSetReplicaInfo(db, &r), 0);
    DBREPLICAINFO back{};
    ASSERT_EQ(EngDbGetReplicaInfo(db, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    DWORD options = 1;
    ASSERT_EQ(EngDbGetOptions(db, &options), 0);
    EXPECT_EQ(options, 0u);
    // The second value is a mask of the bits that may change. All bits are offered here but only
    // the two in the mask are set; the next call clears 0x1 alone, which leaves
    // DBOPTION_NO_BACKGROUND_AGENTS.
    ASSERT_EQ(EngDbSetOptions(db, 0xFFFFFFFF, DBOPTION_NO_BACKGROUND_AGENTS | 0x1), 0);
    ASSERT_EQ(EngDbSetOptions(db, 0, 0x1), 0);
    ASSERT_EQ(EngDbGetOptions(db, &options), 0);
    EXPECT_EQ(options, DBOPTION_NO_BACKGROUND_AGENTS);

    TIMEDATE id{}, data{}, design{};
    ASSERT_EQ(EngDbGetId(db, &id), 0);
    ASSERT_EQ(EngDbGetModifiedTimes(db, &data, &design), 0);
    // No document yet: the creation time, whose day the database ID carries.
    EXPECT_EQ(data.Innards[1], id.Innards[1]);
    // The clock is moved on so that the document is stamped later than the creation time; with
    // equal times the strict comparison below would fail.
    EngTestAdvanceClock(60);
    saveNote(db, NOTE_CLASS_DOCUMENT);
    TIMEDATE data2{};
    ASSERT_EQ(EngDbGetModifiedTimes(db, &data2, nullptr), 0);
    EXPECT_GT(EngTimeCompare(&data2, &data), 0);

    DWORD used = 0, unused = 1;
    ASSERT_EQ(EngDbGetSpaceUsage(db, &used, &unused), 0);
    EXPECT_GT(used, 0u);
    WORD type = 0;
    ASSERT_EQ(EngDbGetType(db, &type), 0);
    EXPECT_EQ(type, DBTYPE_DATABASE);
    ASSERT_EQ(EngDbGetType(other, &type), 0);
    // Both databases were made by the same helper and differ in the ending of the name: ".qtf"
    // gives a template, ".qsf" a database.
    EXPECT_EQ(type, DBTYPE_TEMPLATE);
    // Both arguments are bad here and the missing buffer is what gets reported. The handle error
    // shows only once the buffer is valid, as in the next call.
    EXPECT_EQ(EngDbGetInfo(NULLHANDLE, nullptr), ERR_BAD_PARAM);
    char info[DBINFO_SIZE];
    EXPECT_EQ(EngDbGetInfo(0x7777, info), ERR_BAD_HANDLE);
}

TEST_F(EngineDbInfo, ChangesBelowTheirLevelAreRefusedOnAServer) {
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbCreate("Srv!!guard.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!guard.qsf", &db), 0);
    // Everyone not listed gets no access, so each user below has exactly the level given here.
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{"CN=Mia Boss/O=Acme", ACL_LEVEL_MANAGER, 0},
                                              {"CN=Dee Signer/O=Acme", ACL_LEVEL_DESIGNER, 0},
                                              {"CN=Ed Itor/O=Acme", ACL_LEVEL_EDITOR, 0}}));
    // Each row holds the status expected from the three changes: the information needs a Designer,
    // the replica settings and the options need a Manager.
    const struct {
        const char* user;
        STATUS info, replica, options;
    } cases[] = {{"CN=Ed Itor/O=Acme", ERR_NO_DESIGN_ACCESS, ERR_NO_MANAGER_ACCESS, ERR_NO_MANAGER_ACCESS},
                 {"CN=Dee Signer/O=Acme", NOERROR, ERR_NO_MANAGER_ACCESS, ERR_NO_MANAGER_ACCESS},
                 {"CN=Mia Boss/O=Acme", NOERROR, NOERROR, NOERROR}};
    for (const auto& c : cases) {
        DBHANDLE as = NULLHANDLE;
        ASSERT_EQ(openAs(c.user, "Srv!!guard.qsf", &as), 0) << c.user;
        // The text written is the user's own name, so the read at the end of the round can tell
        // whether this user's change was stored.
        EXPECT_EQ(EngDbSetInfo(as, c.user), c.info) << c.user;
        DBREPLICAINFO r{};
        // All three users may read the settings. The change starts from the stored values, so only
        // the flags differ when they are written back.
        ASSERT_EQ(EngDbGetReplicaInfo(as, &r), 0);
        r.Flags = REPLICA_NEVER_REPLICATE;
        EXPECT_EQ(EngDbSetReplicaInfo(as, &r), c.replica) << c.user;
        EXPECT_EQ(EngDbSetOptions(as, 1, 1), c.options) << c.user;
        char info[DBINFO_SIZE];
        ASSERT_EQ(EngDbGetInfo(as, info), 0);
        if (c.info) {
            EXPECT_STRNE(info, c.user);
        }
    }
}

}  // namespace
