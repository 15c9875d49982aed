// Delivery dates removed from a saved mail document, opened for it and closed again.
#include "mail/deliverydates.h"

#include "npendrel.h"
#include "wyapi20.h"
#include "wytest.h"

#include <gtest/gtest.h>

namespace {

// Runs RemoveDeliveryDates against a real document in a temporary mail.qsf, first while the
// document is closed and then while it is open. The fixture starts the session before each test
// and ends it afterwards, so the databases and documents a test uses must stay within its body.
class MailDocument : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL); }
    void TearDown() override { EXPECT_EQ(session.Term(0), 0UL); }

    // Declared before the session so that it is built first and destroyed last.
    wytest::TestEnv env;
    WYPendrelSession session;
};

} // namespace

namespace {

TEST_F(MailDocument, DeliveryDatesAreRemovedFromAClosedDocumentAndSaved)
{
    ASSERT_EQ(EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase db;
    ASSERT_EQ(session.GetDatabase(WYString("mail.qsf"), &db, WYString("")), 0UL);
    ASSERT_EQ(db.Open(), 0UL);
    WYDocument doc;
    ASSERT_EQ(db.CreateDocument(&doc), 0UL);
    // Subject is the control: it must survive while the two dates go.
    for (const char* name : {"DeliveredDate", "PostedDate", "Subject"}) {
        WYText text;
        text << WYString("x");
        ASSERT_EQ(doc.CreateItem(WYString(name), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    }
    ASSERT_EQ(doc.Save(0), 0UL);
    ASSERT_EQ(doc.Close(), 0UL);

    EXPECT_EQ(RemoveDeliveryDates(&doc, 1), 0UL);
    EXPECT_FALSE(doc.IsOpen()) << "closed again, as it was";
    // Reopening shows that the removal was saved, not just made in memory.
    ASSERT_EQ(doc.Open(0), 0UL);
    EXPECT_FALSE(doc.HasItem(WYString("DeliveredDate")));
    EXPECT_FALSE(doc.HasItem(WYString("PostedDate")));
    EXPECT_TRUE(doc.HasItem(WYString("Subject")));
    // An open document without the dates stays open and unchanged.
    EXPECT_EQ(RemoveDeliveryDates(&doc, 0), 0UL);
    EXPECT_TRUE(doc.IsOpen());
    doc.Close();
}

} // namespace
