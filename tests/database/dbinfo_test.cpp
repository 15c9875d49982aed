// Tests of a database's information and replica settings, and of its about, icon and using
// documents.
#include "dbfixture.h"
#include "wyfailsites.h"

#include <string>

namespace {

constexpr STATUS kFailure = ERR_MEMORY;

class DbInfoTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ::mkdir(env_.file("mail").c_str(), 0755);
        db_ = makeDatabase("mail/info.qsf");
        ASSERT_EQ(db_.Open(), 0UL);
    }
    WYDatabase db_;
};

}  // namespace

// A closed database refuses every setter and throws from the getters; the file name needs no
// open database.
TEST_F(DbInfoTest, ClosedDatabase) {
    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_STREQ(db_.GetFilename().GetBuf(), "info.qsf");
    EXPECT_STREQ(db_.GetServer().GetBuf(), "");
    EXPECT_STREQ(db_.GetTitle().GetBuf(), "");
    EXPECT_EQ(db_.SetTitle("x"), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetHideDesign(1), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetRemoveOldDocumentsDays(3), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.SetDisableBackgroundAgents(1), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetTemplateName(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetHideDesign(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetSize(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db_.GetDatabaseID(); }), WYERR_DATABASE_NOT_OPEN);
    WYDatabase none;
    EXPECT_EQ(none.SetTitle("x"), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrownBy([&] { none.GetTitle(); }), WYERR_OBJECT_NOT_INITIALIZED);
}

// A record or text that cannot be read is never written back; the failure reaches the caller.
TEST_F(DbInfoTest, ReadFailuresWriteNothing) {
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
        EngTestResetCounts();
        EngTestFailCall(c.read, 1, kFailure);
        EXPECT_EQ(wytest::statusOf(c.set), static_cast<unsigned long>(kFailure));
        EXPECT_EQ(EngTestCallCount(c.write), 0U);
        EngTestClearFailures();
    }
    for (const char* function : {"EngDbGetInfo", "EngDbGetReplicaInfo", "EngDbGetSpaceUsage", "EngDbGetId",
                                 "EngDbGetModifiedTimes", "EngDbGetType"}) {
        SCOPED_TRACE(function);
        const std::string name = function;
        EngTestFailCall(function, 1, kFailure);
        EXPECT_EQ(thrownBy([&] {
                      if (name == "EngDbGetInfo") db_.GetTemplateName();
                      if (name == "EngDbGetReplicaInfo") db_.GetReplicaID();
                      if (name == "EngDbGetSpaceUsage") db_.GetPercentageUsed();
                      if (name == "EngDbGetId") db_.GetCreated();
                      if (name == "EngDbGetModifiedTimes") db_.GetLastModified();
                      if (name == "EngDbGetType") db_.GetType();
                  }),
                  static_cast<unsigned long>(kFailure));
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
    EXPECT_EQ(db_.GetIcon(nullptr), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(db_.CreateAboutDatabaseDocument(&about), 0UL);
    ASSERT_EQ(about.Save(0), 0UL);
    WYDocument again;
    EXPECT_EQ(db_.CreateAboutDatabaseDocument(&again), WYERR_NOTE_EXISTS);
    WYDocument found;
    ASSERT_EQ(db_.GetAboutDatabaseDocument(&found), 0UL);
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
    EXPECT_NE(using1.GetNoteID(), using2.GetNoteID());

    // Copies: from this database refused, from another one made once.
    WYDocument copy;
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
    EXPECT_EQ(db_.CreateIcon(&icon), WYERR_DATABASE_NOT_OPEN);
}
