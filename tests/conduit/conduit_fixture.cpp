// The desktop databases of the conduit tests.
#include "conduit_fixture.h"

#include "pdamap/pdamaptemplate.h"

#include "addressbook.h"
#include "handheldmail.h"
#include "npendrel.h"
#include "wyrecords.h"

namespace conduittest {

void ConduitTest::MakeDesktopDatabases()
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    WYDatabase mail;
    ASSERT_EQ(session.CreateDatabase(WYString("mail.qsf"), WYString(""), &mail), 0UL);
    mail.SetTitle(WYString("Ann's mail"));
    mail.Close();
    ASSERT_EQ(pdamap::MakeTemplate(session, "PdaMap.qtf"), 0UL);
    session.Term(0);
}

void ConduitTest::MakeMailRouting(bool withForm)
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    if (withForm) {
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen("mail.qsf", &db), 0);
        wytest::storeNote(db, NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Memo"}});
        EngDbClose(db);
    }
    WYDatabase box;
    ASSERT_EQ(session.CreateDatabase(WYString("mail.box"), WYString(""), &box), 0UL);
    box.Close();
    ASSERT_EQ(addressbook::make(session, "names.qsf", {addressbook::group("Team", {"Bob Stone", "Cid Ray"})}), 0UL);
    session.Term(0);
}

void ConduitTest::UseDatabase(const std::string& path, const std::function<void(WYDatabase&)>& work)
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    {
        WYDatabase db;
        session.GetDatabase(path.c_str(), &db, WYString(""));
        ASSERT_EQ(db.Open(0), 0UL) << path;
        work(db);
        db.Close();
    }
    session.Term(0);
}

void ConduitTest::EachDocumentOf(const std::string& path, const std::function<void(WYDatabase&, WYDocument&)>& work)
{
    UseDatabase(path, [&](WYDatabase& db) {
        WYDocumentArray all;
        db.GetDocuments(&all);
        for (unsigned long i = 0; i < all.GetCount(); ++i) {
            WYDocument doc = all[i];
            ASSERT_EQ(doc.Open(0), 0UL);
            work(db, doc);
            doc.Close();
        }
    });
}

std::vector<std::uint8_t> PackMail(std::int32_t category, const char* subject, const char* to, const char* body)
{
    CBriscaMailRecord image;
    image.m_MailCategory = category;
    image.SetText(&image.m_Subject, subject);
    image.SetText(&image.m_To, to);
    image.SetText(&image.m_Body, body);
    std::vector<std::uint8_t> bytes = demo::PackMailImage(&image, 4096);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

std::unique_ptr<CBriscaMailRecord> UnpackRecord(wy::pdb::Record& record)
{
    return demo::UnpackMailRecord(record);
}

}  // namespace conduittest
