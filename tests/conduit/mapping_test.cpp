// The mapping database: made from the template on first use, emptied when the handheld starts
// afresh, mapping documents written and found from either side.
#include "conduit_fixture.h"

#include "mail/mailconduit.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include <memory>

using namespace conduittest;

namespace {

// Exercises how the conduit opens, fills, searches and empties the database that pairs handheld
// record ids with desktop documents. Conduit() plays the start of a HotSync: it builds the
// property block, the conduit, its session and its open mail database, after which a test calls
// OpenSections and then pairs or looks up documents. The property block is shared with the
// conduit, so a test reads the sync type back from it to see what OpenSections changed. A further
// Conduit() call replaces the earlier conduit, which is how successive HotSyncs over the same
// files are played.
class MappingTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        AttachConduitResources();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the conduit goes while the resources are still attached and the
        // base fixture still stands.
        conduit_.reset();
        DetachConduitResources();
        ConduitTest::TearDown();
    }

    // A conduit with its session started and the mail database open, as the local side leaves it
    // before the mapping database is opened.
    CPendrelMailConduit& Conduit(std::uint32_t type = wy::hotsync::kFastSync, std::uint32_t firstSync = 0)
    {
        // The old conduit was given a pointer into props_, so it is destroyed before the
        // assignment below can free that buffer. References from an earlier call dangle from here
        // on.
        conduit_.reset();
        auto settings = Settings(type);
        settings.firstSync = firstSync;
        props_ = Properties(settings);
        conduit_.reset(new CPendrelMailConduit(props_.data()));
        WYSetThrowAllErrors(1);
        conduit_->m_Session = new WYPendrelSession;
        EXPECT_EQ(conduit_->m_Session->Init(0, nullptr), 0UL);
        conduit_->m_MailDatabase = new WYDatabase;
        conduit_->m_Session->GetDatabase("mail.qsf", conduit_->m_MailDatabase, WYString(""));
        conduit_->m_MailDatabase->Open(0);
        return *conduit_;
    }

    // A new saved document of the mail database.
    WYDocument MailDocument(const char* subject)
    {
        // Needs a Conduit() call first, since the document is created in that conduit's open mail
        // database.
        WYDocument doc;
        conduit_->m_MailDatabase->CreateDocument(&doc);
        WYText text;
        doc.CreateItem(WYString("Subject"), &text, 4, WYITEMOPTION_REPLACE_EXISTING);
        text.SetValue(WYString(subject));
        doc.Save(0);
        return doc;
    }

    static std::string ItemText(WYDocument& doc, const char* name)
    {
        if (!doc.HasItem(WYString(name)))
            return "<none>";
        WYText text;
        doc.GetItem(WYString(name), &text);
        return std::string(static_cast<const char*>(WYString(text[0])));
    }

    // Declared before conduit_ and so destroyed after it, because the conduit was given a pointer
    // into this buffer.
    std::vector<std::uint8_t> props_;
    std::unique_ptr<CPendrelMailConduit> conduit_;
};

struct Image : CBriscaRecord {
    Image(std::uint32_t id, std::uint32_t flags)
    {
        m_RecordId = id;
        m_SyncFlags = flags;
    }
};

}  // namespace

TEST_F(MappingTest, FirstUseMakesTheDatabaseFromTheTemplateAndTurnsFastIntoSlow)
{
    CPendrelMailConduit& first = Conduit(wy::hotsync::kFastSync);
    first.OpenSections();
    // The sync type is the first word of the block: the fast 0 passed in has become the slow 1, as
    // there was no PdaMap.qsf yet.
    EXPECT_EQ(Read32(props_, 0), 1u);
    EXPECT_EQ(first.m_SyncSetName, "PendrelMailSyncPilot");
    EXPECT_EQ(wytest::readFile(userFolder_ + "PdaMap.qsf").empty(), false);
    first.m_HotSyncFinished = 1;  // as at the end of its HotSync: the next one need not pair again

    // Once it exists, a fast sync stays fast; a desktop-overwrites sync is never changed.
    Conduit(wy::hotsync::kFastSync).OpenSections();
    EXPECT_EQ(Read32(props_, 0), 0u);
    // With the file gone the next run is a first use again, yet its type 3 stays 3 instead of
    // becoming 1.
    std::remove((userFolder_ + "PdaMap.qsf").c_str());
    Conduit(wy::hotsync::kPCtoHH).OpenSections();
    EXPECT_EQ(Read32(props_, 0), 3u);
}

TEST_F(MappingTest, AnOpenFailureOtherThanAMissingFileIsRaisedWithItsPlace)
{
    wytest::writeFile(userFolder_ + "PdaMap.qsf", "not a database");
    CPendrelMailConduit& conduit = Conduit();
    try {
        conduit.OpenSections();
        FAIL() << "a damaged mapping database opened";
    } catch (CPendrelOBJKITException& e) {
        EXPECT_EQ(e.m_Trace, "CPendrelConduit::OpenSections: 2\nCPendrelConduit::OpenSections: 10\n");
        EXPECT_EQ(e.m_Text6, ResourceText(4108) + userFolder_ + "PdaMap.qsf");
        EXPECT_TRUE(e.m_Fatal);
    }
    // The damaged file stays byte for byte as it was; only a missing one is made from the
    // template.
    EXPECT_EQ(wytest::readFile(userFolder_ + "PdaMap.qsf"), "not a database");
}

TEST_F(MappingTest, MappingDocumentsAreFoundFromEitherSideByTheirWholeKey)
{
    CPendrelMailConduit& conduit = Conduit(wy::hotsync::kSlowSync);
    conduit.OpenSections();
    auto paired = MailDocument("paired");
    auto lonely = MailDocument("lonely");
    Image image(123, SYNCFLAG_BACKUP | SYNCFLAG_REPEAT_PARENT);
    conduit.AlmAddSync(&image, &paired, nullptr);
    conduit.RefreshPdamapViews();

    // "12" is the beginning of "123", so a lookup that matched by prefix would return the pairing
    // here.
    EXPECT_EQ(conduit.GetSyncRecFromPalmRecordID("12"), nullptr);
    WYDocument* map = conduit.GetSyncRecFromPalmRecordID("123");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(ItemText(*map, "PdaSyncSet"), "PendrelMailSyncPilot");
    EXPECT_EQ(ItemText(*map, "ExcludeFromView"), "D");
    EXPECT_EQ(ItemText(*map, "PdaRecordBackup"), "1");
    std::uint32_t flags = 0;
    conduit.AlmGetSyncFlags(map, &flags);
    EXPECT_EQ(flags, SYNCFLAG_BACKUP | SYNCFLAG_REPEAT_PARENT);

    WYDocument* byNote = conduit.GetSyncRecFromPendrelDocumentID(&paired);
    ASSERT_NE(byNote, nullptr);
    EXPECT_EQ(byNote->GetNoteID(), map->GetNoteID());
    EXPECT_EQ(conduit.GetSyncRecFromPendrelDocumentID(&lonely), nullptr);

    WYDocument* desktop = conduit.GetPendrelDocumentFromSyncRec(map);
    ASSERT_NE(desktop, nullptr);
    // Null and kMissingDocument are separate results and neither is a document, so both are ruled
    // out before GetNoteID is called.
    ASSERT_NE(desktop, kMissingDocument);
    EXPECT_EQ(desktop->GetNoteID(), paired.GetNoteID());

    // A second pairing of the same mapping document keeps what only a new one gets.
    Image again(999, 0);
    conduit.AlmSetPdaId(map, &image);
    conduit.AlmAddSync(&again, &paired, map);
    // The id stays 123 although the second image carries 999, while the backup item goes because
    // that image's flags are 0.
    EXPECT_EQ(ItemText(*map, "PdaRecordId"), "123");
    EXPECT_EQ(ItemText(*map, "PdaRecordBackup"), "<none>");
    EXPECT_EQ(ItemText(*map, "Subject"), "Do not delete - Pda synchronization note");

    // The caller closes what the lookups return. Each call gets the address of the loop's copy, so
    // map, byNote and desktop keep their old values and must not be used afterwards.
    for (WYDocument* d : {map, byNote, desktop})
        AlmAPIRecordClose(&d);
}

TEST_F(MappingTest, HandheldStartingAfreshEmptiesTheMappingDatabase)
{
    {
        CPendrelMailConduit& conduit = Conduit(wy::hotsync::kSlowSync);
        conduit.OpenSections();
        // Ends with this block, before the next Conduit() call replaces the conduit whose mail
        // database it came from.
        auto doc = MailDocument("one");
        Image image(7, 0);
        conduit.AlmAddSync(&image, &doc, nullptr);
    }
    // The 2 is the firstSync value of a handheld starting afresh: the pairing of record 7 must go
    // even though a fast sync is asked for.
    CPendrelMailConduit& conduit = Conduit(wy::hotsync::kFastSync, 2);
    conduit.OpenSections();
    WYDocumentArray left;
    conduit.m_MapDatabase->GetDocuments(&left);
    EXPECT_EQ(left.GetCount(), 0UL);
    EXPECT_EQ(conduit.GetSyncRecFromPalmRecordID("7"), nullptr);
}
