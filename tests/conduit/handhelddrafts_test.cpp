// Drafts written on the handheld before its first HotSync: the HotSync brings them to the desktop
// and leaves the handheld's records as they were (their private mark, signature and addressing
// flags, their date), since the desktop did not change them.
#include "conduit_fixture.h"

#include "handheldmail.h"

using namespace conduittest;

namespace {

class HandheldDraftsTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        const std::string mail = std::string(kDefaultUser) + "\\Mail";
        for (const char* name : {"EnablePilotDraftsOption", "EnablePendrelDraftsOption"})
            SetRegDword(mail, name, 1);
        UseDatabase("mail.qsf", [](WYDatabase& db) { ASSERT_EQ(db.CreateFolder(WYString("($Drafts)")), 0UL); });
    }
};

}  // namespace

TEST_F(HandheldDraftsTest, TheFirstHotSyncLeavesTheHandheldsOwnDraftsAsTheyWere)
{
    // Two drafts of the handheld's own, one kept private, with a date of their own.
    wy::pdb::Database db;
    db.name = "MailDB";
    db.type = wy::pdb::FourCC("DATA");
    db.creator = wy::pdb::FourCC("mail");
    for (const bool secret : {true, false}) {
        CBriscaMailRecord image;
        image.m_MailCategory = MAILCAT_DRAFT;
        image.m_Time = 1136214240;  // 2006-01-02 15:04 UTC
        image.m_Flags = MAILFLAG_SIGNATURE | MAILFLAG_RETURN_RECEIPT | MAILFLAG_DELIVERY_REPORT;
        image.SetText(&image.m_Subject, secret ? "Private plans" : "Shopping");
        image.SetText(&image.m_To, "Bob Stone");
        image.SetText(&image.m_Body, secret ? "Only for me." : "Milk, bread.");
        wy::pdb::Record record;
        record.uniqueId = wy::pdb::NewUniqueId(&db);
        record.category = MAILCAT_DRAFT;
        record.flags = static_cast<std::uint8_t>(wy::pdb::kRecDirty | (secret ? wy::pdb::kRecSecret : 0));
        record.data = demo::PackMailImage(&image, 4096);
        db.records.push_back(record);
    }
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));

    const auto log = HotSync(Settings());
    for (const auto& e : log)
        EXPECT_NE(e.activity, 22) << e.text;
    const wy::pdb::Database after = Handheld("MailDB");
    ASSERT_EQ(after.records.size(), db.records.size());
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.records[i].uniqueId, db.records[i].uniqueId);
        EXPECT_EQ(after.records[i].data, db.records[i].data);
        EXPECT_EQ(after.records[i].category, MAILCAT_DRAFT);
        // Only the dirty mark is gone (the HotSync took the change).
        EXPECT_EQ(after.records[i].flags, db.records[i].flags & ~wy::pdb::kRecDirty);
    }
    // The desktop has each draft once; a second HotSync changes nothing on the handheld.
    int documents = 0;
    EachDocumentOf("mail.qsf", [&](WYDatabase&, WYDocument&) { ++documents; });
    EXPECT_EQ(documents, 2);
    HotSync(Settings());
    const wy::pdb::Database again = Handheld("MailDB");
    ASSERT_EQ(again.records.size(), db.records.size());
    for (std::size_t i = 0; i < db.records.size(); ++i)
        EXPECT_EQ(again.records[i].data, db.records[i].data);
}
