// Tests of a database's information and replica settings, and of its about, icon and using
// documents.
#include "dbfixture.h"
#include "wyfailsites.h"

#include <string>

namespace {

// The status injected into engine calls; ReadFailuresWriteNothing expects this same value back
// from the library, so a call that failed for some other reason would not pass.
constexpr STATUS kInfoFailure = ERR_MEMORY;

// Gives each test an open database in a subfolder, so that its file name, "info.qsf", differs from
// its path, "mail/info.qsf".
class DbInfoTest : public DatabaseTest {
protected:
    void SetUp() override {
        // Must come first: the base starts the session and sets the engine's clock, and the
        // database is made through both.
        DatabaseTest::SetUp();
        ::mkdir(env_.file("mail").c_str(), 0755);
        db_ = makeDatabase("mail/info.qsf");
        ASSERT_EQ(db_.Open(), 0UL);
    }
    // Tests may leave this open: the base TearDown ends the session, which closes it, before the
    // handle itself is destroyed.
    WYDatabase db_;
};

}  // namespace

// A closed database refuses every setter and throws from the getters; the file name needs no
// open database.
TEST_F(DbInfoTest, ClosedDatabase) {
    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_STREQ(db_.GetFilename().GetBuf(), "info.qsf");
    EXPECT_STREQ(db_.GetServer().GetBuf(), "");
    // Unlike the getters further down, GetTitle does not throw on a closed database. No title was
    // ever set here, so the empty text says nothing about what a stored title would give.
    EXPECT_STREQ(db_.GetTitle().GetBuf(), "");
    EXPECT_EQ(db_.SetTitle("x"), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetHideDesign(1), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetRemoveOldDocumentsDays(3), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetDisableBackgroundAgents(1), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetTemplateName(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetHideDesign(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetSize(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetDatabaseID(); }), WYERR_DATABASE_NOT_OPEN);
    // A handle without a body gets a different status from a closed database, and here even
    // GetTitle throws.
    WYDatabase none;
    EXPECT_EQ(none.SetTitle("x"), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrownBy([&] { none.GetTitle(); }), WYERR_OBJECT_NOT_INITIALIZED);
}

// A record or text that cannot be read is never written back; the failure reaches the caller.
TEST_F(DbInfoTest, ReadFailuresWriteNothing) {
    // Each row pairs the engine read that is made to fail with the write that must not follow it,
    // and the setter that would use both.
    const struct {
        const char* read;
        const char* write;
        std::function<unsigned long()> set;
    } cases[] = {
        {"EngDbGetInfo", "EngDbSetInfo", [&] { return db_.SetTitle("Never"); }},
        {"EngDbGetInfo", "EngDbSetInfo", [&] { return db_.SetTemplateName("Never"); }},
        {"EngDbGetReplicaInfo", "EngDbSetReplicaInfo", [&] { return db_.SetHideDesign(1); }},
        {"EngDbGetReplicaInfo", "EngDbSetReplicaInfo", [&] { return db_.SetRemoveOldDocumentsDays(9); }},
        {"EngDbGetReplicaInfo", "EngDbSetReplicaInfo",
         [&] { return db_.SetReplicationPriority(WYREPLICATIONPRIORITY_HIGH); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        // Clears the calls counted so far, so that the write count below belongs to this setter
        // alone.
        EngTestResetCounts();
        EngTestFailCall(c.read, 1, kInfoFailure);
        EXPECT_EQ(wytest::statusOf(c.set), static_cast<unsigned long>(kInfoFailure));
        // The returned status alone is not enough: a setter could report the failed read and still
        // have written a record it never filled.
        EXPECT_EQ(EngTestCallCount(c.write), 0U);
        EngTestClearFailures();
    }
    // Getters have no status to return, so the failure must arrive as a throw. Each name matches
    // exactly one branch in the lambda, which calls the getter that depends on that engine
    // function.
    for (const char* function : {"EngDbGetInfo", "EngDbGetReplicaInfo", "EngDbGetSpaceUsage", "EngDbGetCreated",
                                 "EngDbGetModifiedTimes", "EngDbGetType"}) {
        SCOPED_TRACE(function);
        // Held as a std::string so that the comparisons below compare text and not pointers.
        const std::string name = function;
        EngTestFailCall(function, 1, kInfoFailure);
        EXPECT_EQ(thrownBy([&] {
                      if (name == "EngDbGetInfo") db_.GetTemplateName();
                      if (name == "EngDbGetReplicaInfo") db_.GetReplicaID();
                      if (name == "EngDbGetSpaceUsage") db_.GetPercentageUsed();
                      if (name == "EngDbGetCreated") db_.GetCreated();
                      if (name == "EngDbGetModifiedTimes") db_.GetLastModified();
                      if (name == "EngDbGetType") db_.GetType();
                  }),
                  static_cast<unsigned long>(kInfoFailure));
        EngTestClearFailures();
    }
}

// The about and using documents and the icon note: none at first, one made, found again, and a
// second about document or icon refused; using documents may be many. A copy needs a source of
// another database.
TEST_F(DbInfoTest, AboutIconAndUsingDocuments) {
    WYDocument about;
    EXPECT_EQ(db_.GetAboutDatabaseDocument(&about), WYWARN_NOT_FOUND);
    EXPECT_EQ(db_.GetAboutDatabaseDocument(nullptr), WYERR_NULL_POINTER);
    // A null pointer gives a different status here than in GetAboutDatabaseDocument.
    EXPECT_EQ(db_.GetIcon(nullptr), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(db_.CreateAboutDatabaseDocument(&about), 0UL);
    // Saved before the next calls, so the refusal and the lookup are tried against a stored note.
    ASSERT_EQ(about.Save(0), 0UL);
    WYDocument again;
    EXPECT_EQ(db_.CreateAboutDatabaseDocument(&again), WYERR_NOTE_EXISTS);
    WYDocument found;
    ASSERT_EQ(db_.GetAboutDatabaseDocument(&found), 0UL);
    // The same note ID shows that the lookup gives the saved document and not a new one.
    EXPECT_EQ(found.GetNoteID(), about.GetNoteID());

    // A database is made with its icon note.
    WYNote icon;
    EXPECT_EQ(db_.CreateIcon(&icon), WYERR_NOTE_EXISTS);
    ASSERT_EQ(db_.GetIcon(&icon), 0UL);
    EXPECT_EQ(icon.GetNoteID(), 1U);

    WYDocument using1;
    WYDocument using2;
    ASSERT_EQ(db_.CreateUsingDatabaseDocument(&using1), 0UL);
    ASSERT_EQ(using1.Save(0), 0UL);
    ASSERT_EQ(db_.CreateUsingDatabaseDocument(&using2), 0UL);
    ASSERT_EQ(using2.Save(0), 0UL);
    // Different IDs show that the second using document was added beside the first and did not
    // replace it.
    EXPECT_NE(using1.GetNoteID(), using2.GetNoteID());

    // Copies: from this database refused, from another one made once.
    WYDocument copy;
    // This database already has an about document, yet the status is not WYERR_NOTE_EXISTS: the
    // source's database is checked before that.
    EXPECT_EQ(db_.CreateAboutDatabaseDocument(about, &copy), WYERR_INVALID_PARAMETER);
    WYDatabase other = makeDatabase("other.qsf");
    ASSERT_EQ(other.Open(), 0UL);
    ASSERT_EQ(other.CreateAboutDatabaseDocument(about, &copy), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    WYDocument second;
    EXPECT_EQ(other.CreateAboutDatabaseDocument(about, &second), WYERR_NOTE_EXISTS);
    WYDocument otherAbout;
    ASSERT_EQ(other.GetAboutDatabaseDocument(&otherAbout), 0UL);
    EXPECT_EQ(otherAbout.GetNoteID(), copy.GetNoteID());

    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_EQ(db_.GetUsingDatabaseDocument(&found), WYERR_DATABASE_NOT_OPEN);
    // The icon note exists, but the closed database is reported first.
    EXPECT_EQ(db_.CreateIcon(&icon), WYERR_DATABASE_NOT_OPEN);
}

// Title, categories, template names, replica flags, priority, days and background agents
// written through the library read back after the database is opened again; the icon note
// carries the title when it is to replicate it.
TEST_F(DbInfoTest, InformationAndReplicaSettingsRoundTrip) {
    EXPECT_STREQ(db_.GetTitle().GetBuf(), "");
    ASSERT_EQ(db_.SetTitle("Sales 2026"), 0UL);
    WYText categories;
    ASSERT_EQ(categories.Append("North"), 0UL);
    // The empty entry in the middle must survive storage: three entries are expected back below,
    // where dropping empty ones would give two.
    ASSERT_EQ(categories.Append(""), 0UL);
    ASSERT_EQ(categories.Append("South West"), 0UL);
    ASSERT_EQ(db_.SetDatabaseCatalogCategories(categories), 0UL);
    ASSERT_EQ(db_.SetTemplateName("SalesTemplate"), 0UL);
    ASSERT_EQ(db_.SetInheritsFromTemplateName("BaseTemplate"), 0UL);
    WYText tooMany;
    ASSERT_EQ(tooMany.Append(std::string(128, 'c').c_str()), 0UL);
    // The refused call must leave the stored categories alone; the three set above are still read
    // back after reopening.
    EXPECT_EQ(db_.SetDatabaseCatalogCategories(tooMany), WYERR_STRING_TOO_LONG);

    ASSERT_EQ(db_.SetHideDesign(1), 0UL);
    ASSERT_EQ(db_.SetListInDatabaseCatalog(0), 0UL);
    ASSERT_EQ(db_.SetReplicateSendDeletions(0), 0UL);
    ASSERT_EQ(db_.SetRemoveOldDocuments(1), 0UL);
    // 0x10000 + 45 is 65581. The call succeeds, but only the low 16 bits are kept, so 45 is read
    // back below.
    ASSERT_EQ(db_.SetRemoveOldDocumentsDays(0x10000 + 45), 0UL);
    ASSERT_EQ(db_.SetReplicationPriority(WYREPLICATIONPRIORITY_LOW), 0UL);
    ASSERT_EQ(db_.SetDisableBackgroundAgents(1), 0UL);

    // Off in a new database, so the 1 read after reopening can only come from the setter on the
    // next line.
    EXPECT_EQ(db_.GetReplicateSendTitleAndCatalogInfo(), 0);
    ASSERT_EQ(db_.SetReplicateSendTitleAndCatalogInfo(1), 0UL);

    // Closing and then asking the session for a new handle makes the checks below read what was
    // stored in the file, not what db_'s body might still hold.
    ASSERT_EQ(db_.Close(), 0UL);
    WYDatabase db;
    ASSERT_EQ(session_.GetDatabase("mail/info.qsf", &db, ""), 0UL);
    ASSERT_EQ(db.Open(), 0UL);
    EXPECT_STREQ(db.GetTitle().GetBuf(), "Sales 2026");
    const WYText read = db.GetDatabaseCatalogCategories();
    ASSERT_EQ(read.GetCount(), 3UL);
    EXPECT_STREQ(WYString(read[0]).GetBuf(), "North");
    EXPECT_STREQ(WYString(read[1]).GetBuf(), "");
    EXPECT_STREQ(WYString(read[2]).GetBuf(), "South West");
    EXPECT_STREQ(db.GetTemplateName().GetBuf(), "SalesTemplate");
    EXPECT_STREQ(db.GetInheritsFromTemplateName().GetBuf(), "BaseTemplate");
    EXPECT_EQ(db.GetReplicateSendTitleAndCatalogInfo(), 1);

    EXPECT_EQ(db.GetHideDesign(), 1);
    EXPECT_EQ(db.GetListInDatabaseCatalog(), 0);
    EXPECT_EQ(db.GetReplicateSendDeletions(), 0);
    EXPECT_EQ(db.GetRemoveOldDocuments(), 1);
    EXPECT_EQ(db.GetRemoveOldDocumentsDays(), 45UL);
    EXPECT_EQ(db.GetReplicationPriority(), WYREPLICATIONPRIORITY_LOW);
    // The test sets neither this nor the next two, so they show that changing the other replica
    // settings leaves these as they were.
    EXPECT_EQ(db.GetDisableReplication(), 0);
    EXPECT_EQ(db.GetNeverReplicate(), 0);
    EXPECT_EQ(db.GetShowInOpenDatabaseDialog(), 1);
    EXPECT_EQ(db.GetDisableBackgroundAgents(), 1);

    // Identity, times and space.
    EXPECT_NE(db.GetReplicaID()->Innards[0] | db.GetReplicaID()->Innards[1], 0U);
    // Made at the fixture's clock, 12:00 on 1 March 2024 (UTC), to the hundredth.
    const TIMEDATE made{{4320000, 2460371}};
    // The time part is 12 * 3600 * 100 = 4320000 hundredths of a second since midnight, and
    // 2460371 is the Julian day number of that date. Exact equality works because SetUp makes the
    // file after the fixture has set the clock.
    EXPECT_TRUE(db.GetCreated() == WYDatetime(made)) << std::string(WYString(db.GetCreated()).GetBuf());
    EXPECT_GT(db.GetSize(), 0UL);
    const double used = db.GetPercentageUsed();
    EXPECT_GT(used, 0.0);
    EXPECT_LE(used, 100.0);
    // Written as "not earlier" so that equal times pass: the last modification may be the very
    // data or design change it is compared with.
    EXPECT_FALSE(db.GetLastModified() < db.GetDataLastModified());
    EXPECT_FALSE(db.GetLastModified() < db.GetDesignLastModified());
}
