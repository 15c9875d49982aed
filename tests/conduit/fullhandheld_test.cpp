// A handheld that runs out of room during a HotSync: the HotSync stops adding, keeps what it
// added, says how many messages were left out and what to change, and ends as failed (`hotsync`
// exits 1). Each later HotSync brings what fits by then and says how many are still left out,
// failing while any is; a full handheld with nothing changed is not written.
#include "reliability_fixture.h"

#include "npendrel_test.h"
#include "build_paths.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace conduittest;

namespace {

class FullHandheldTest : public ReliabilityTest {
protected:
    void TearDown() override
    {
        unsetenv("WY_HANDHELD_STORAGE");
        ReliabilityTest::TearDown();
    }

    // An Inbox of messages of about 2 KiB each, all of which go to the handheld.
    void MakeInbox(int count)
    {
        const std::string mail = std::string(kDefaultUser) + "\\Mail";
        SetRegDword(mail, "EnableInboxOption", 1);
        SetRegDword(mail, "InboxOption", 3);
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            ASSERT_EQ(db.CreateFolder(WYString("($Inbox)")), 0UL);
            WYViewFolder inbox;
            ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
            for (int n = 0; n < count; ++n) {
                WYDocument doc;
                ASSERT_EQ(db.CreateDocument(&doc), 0UL);
                WYText subject, from;
                subject << WYString(("Report " + std::to_string(n)).c_str());
                from << WYString("Bob Stone");
                doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                doc.CreateItem(WYString("From"), from, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                WYRichText body;
                ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
                ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
                ASSERT_EQ(body.SetValue(WYString(std::string(2048, static_cast<char>('a' + n % 26)).c_str())), 0UL);
                ASSERT_EQ(doc.Save(0), 0UL);
                ASSERT_EQ(inbox.FolderAddDocument(doc.GetNoteID()), 0UL);
                doc.Close();
            }
        });
    }

    // Runs the `hotsync` program; its log comes back, its exit status in *status.
    std::string HotSyncProgram(int* status)
    {
        const std::string command = std::string("'") + wytest::build::hotsyncProgram + "' --conduit '" + wytest::build::conduitModule +
                                    "' --handheld '" + handheld_ + "' --user '" + user_ + "' --folder '" + userFolder_ +
                                    "'";
        FILE* out = popen(command.c_str(), "r");
        EXPECT_NE(out, nullptr);
        std::string log;
        char line[4096];
        while (out && std::fgets(line, sizeof line, out))
            log += line;
        const int result = out ? pclose(out) : -1;
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return log;
    }

    // How many messages the log says were left out (0 when it says none was).
    static int LeftOut(const std::string& log)
    {
        const std::size_t at = log.find(" messages were left out");
        if (at == std::string::npos)
            return log.find("One message was left out") != std::string::npos ? 1 : 0;
        const std::size_t start = log.find_last_not_of("0123456789", at - 1) + 1;
        return std::stoi(log.substr(start, at - start));
    }

    // Record IDs the pairings name.
    std::multiset<std::string> PairedRecords()
    {
        std::multiset<std::string> ids;
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
            if (doc.HasItem(WYString("PdaStateValid")))
                return;  // what the last Inbox pass saw, not a pairing
            WYText id;
            doc.GetItem(WYString("PdaRecordId"), &id);
            ids.insert(static_cast<const char*>(WYString(id[0])));
        });
        return ids;
    }
};

}  // namespace

TEST_F(FullHandheldTest, AFullHandheldKeepsWhatFitsAndLaterHotSyncsBringTheRestAsRoomIsMade)
{
    MakeInbox(60);
    setenv("WY_HANDHELD_STORAGE", "64K", 1);

    int status = 0;
    const std::string log = HotSyncProgram(&status);
    EXPECT_EQ(status, 1) << log;
    // One error line: the handheld is full, how many were left out, what to change.
    std::size_t errors = 0;
    for (std::size_t at = log.find("22\t"); at != std::string::npos; at = log.find("22\t", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << log;
    EXPECT_NE(log.find("ran out of memory or storage"), std::string::npos) << log;
    EXPECT_NE(log.find("Inbox options"), std::string::npos) << log;
    EXPECT_NE(log.find("21\t"), std::string::npos) << log;

    // What was added stays, each record paired once; the others wait on the desktop.
    const wy::pdb::Database db = Handheld("MailDB");
    EXPECT_GT(db.records.size(), 10u);
    EXPECT_LT(db.records.size(), 60u);
    EXPECT_EQ(LeftOut(log), 60 - static_cast<int>(db.records.size())) << log;
    std::multiset<std::string> records;
    for (const auto& r : db.records)
        records.insert(std::to_string(r.uniqueId));
    EXPECT_EQ(PairedRecords(), records);
    EXPECT_LE(wy::pdb::ImageSize(db), 64u * 1024) << "the storage counts the records the journal holds";

    // Nothing changed since, no room made: the next HotSync says again what is left out and fails,
    // trying one message only (the others are counted unopened), and writes nothing to the
    // handheld.
    struct stat before, after;
    ASSERT_EQ(stat(HandheldPath("MailDB.pdb").c_str(), &before), 0);
    EngTestResetCounts();
    const auto next = Run();
    EXPECT_LT(EngTestCallCount("EngNoteOpen"), 10u);
    EXPECT_FALSE(driver_.Succeeded());
    std::string nextLog;
    for (const auto& e : next)
        nextLog += e.text + "\n";
    EXPECT_EQ(LeftOut(nextLog), 60 - static_cast<int>(db.records.size())) << nextLog;
    EXPECT_LE(WySyncCalls("SyncWriteRec"), 3u) << "one message tried, and the sync-state records";
    ASSERT_EQ(stat(HandheldPath("MailDB.pdb").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the handheld's database was not written anew";
    EXPECT_EQ(Handheld("MailDB").records.size(), db.records.size());

    // Room made on the handheld without deleting mail: each HotSync brings what fits by then.
    std::size_t had = db.records.size();
    for (const char* storage : {"96K", "16M"}) {
        SCOPED_TRACE(storage);
        setenv("WY_HANDHELD_STORAGE", storage, 1);
        const std::string later = HotSyncProgram(&status);
        const std::size_t now = Handheld("MailDB").records.size();
        EXPECT_GT(now, had);
        EXPECT_EQ(LeftOut(later), 60 - static_cast<int>(now)) << later;
        EXPECT_EQ(status, now < 60 ? 1 : 0) << later;
        had = now;
    }
    EXPECT_EQ(had, 60u);
    const std::string quiet = HotSyncProgram(&status);
    EXPECT_EQ(status, 0) << quiet;
    EXPECT_EQ(quiet.find("22\t"), std::string::npos) << quiet;
}

// A HotSync that runs out of room and also reports another failure (here the Trash pass of a mail
// database without "($Trash)") keeps what it left out: the next HotSync, with room made, brings
// every message although the Inbox options select only mail delivered since the last HotSync.
TEST_F(FullHandheldTest, WhatAFullHandheldLeftOutIsKeptThroughAnotherFailure)
{
    MakeInbox(60);
    const std::string mail = std::string(kDefaultUser) + "\\Mail";
    SetRegDword(mail, "InboxOption", 1);
    SetRegDword(mail, "EnablePendrelDeleteOption", 1);
    Run();
    ASSERT_EQ(Handheld("MailDB").records.size(), 0u) << "only mail delivered today goes at first";
    // Delivered a day before the messages were made: after the last HotSync as the handheld
    // will say it was (below), before the one that runs out of room.
    EachDocumentOf("mail.qsf", [](WYDatabase&, WYDocument& doc) {
        if (!doc.HasItem(WYString("Subject")))
            return;
        WYDatetime day = doc.GetCreated();
        ASSERT_EQ(day.AdjustTime(-24, 0, 0, 0), 0UL);
        WYDatetimes delivered;
        ASSERT_EQ(doc.CreateItem(WYString("DeliveredDate"), &delivered, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(delivered.SetValue(day), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    // The last HotSync as the handheld's sync-state record says: two days earlier.
    wy::pdb::Database state = Handheld("MailDBSync");
    UseDatabase("mail.qsf", [&](WYDatabase&) {
        for (auto& r : state.records) {
            if (r.data.size() < 19 || r.data[0] != 'd')
                continue;
            TIMEDATE last;
            std::memcpy(&last.Innards[0], &r.data[11], 4);
            std::memcpy(&last.Innards[1], &r.data[15], 4);
            WYDatetime earlier(last);
            ASSERT_EQ(earlier.AdjustTime(-48, 0, 0, 0), 0UL);
            std::memcpy(&r.data[11], &earlier.GetTIMEDATE()->Innards[0], 4);
            std::memcpy(&r.data[15], &earlier.GetTIMEDATE()->Innards[1], 4);
        }
    });
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDBSync.pdb"), state));

    setenv("WY_HANDHELD_STORAGE", "64K", 1);
    int status = 0;
    const std::string full = HotSyncProgram(&status);
    EXPECT_EQ(status, 1) << full;
    EXPECT_NE(full.find("($Trash)"), std::string::npos) << full;
    const int leftOut = LeftOut(full);
    EXPECT_GT(leftOut, 0) << full;
    EXPECT_EQ(Handheld("MailDB").records.size(), 60u - static_cast<std::size_t>(leftOut));

    setenv("WY_HANDHELD_STORAGE", "16M", 1);
    const std::string roomy = HotSyncProgram(&status);
    EXPECT_EQ(Handheld("MailDB").records.size(), 60u) << roomy;
    EXPECT_EQ(LeftOut(roomy), 0) << roomy;
}

// The custom folder's messages that a full handheld left out arrive as the Inbox's do, once room
// is made, in an ordinary HotSync: the custom pass, which visits only what can have changed since
// it last saw its folder, does not count a message it left out as seen.
TEST_F(FullHandheldTest, RoomMadeBringsTheCustomFolderToo)
{
    MakeInbox(40);
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnableCustomOption", 1);
    UseDatabase("mail.qsf", [&](WYDatabase& db) {
        ASSERT_EQ(db.CreateFolder(WYString("Projects")), 0UL);
        WYViewFolder projects;
        ASSERT_EQ(db.GetViewFolder("Projects", &projects), 0UL);
        for (int n = 0; n < 8; ++n) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            WYText subject;
            subject << WYString(("Project " + std::to_string(n)).c_str());
            doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            ASSERT_EQ(doc.Save(0), 0UL);
            ASSERT_EQ(projects.FolderAddDocument(doc.GetNoteID()), 0UL);
        }
    });
    setenv("WY_HANDHELD_STORAGE", "32K", 1);
    int status = 0;
    std::string log = HotSyncProgram(&status);
    EXPECT_EQ(status, 1) << log;
    const std::size_t fitted = Handheld("MailDB").records.size();
    ASSERT_LT(fitted, 40u) << "the custom folder's messages are all left out";
    EXPECT_EQ(LeftOut(log), 48 - static_cast<int>(fitted)) << log;

    setenv("WY_HANDHELD_STORAGE", "16M", 1);
    log = HotSyncProgram(&status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(LeftOut(log), 0) << log;
    std::set<std::string> subjects;
    for (auto& record : Handheld("MailDB").records)
        subjects.insert(UnpackRecord(record)->m_Subject);
    EXPECT_EQ(subjects.size(), 48u);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(subjects.count("Project " + std::to_string(n)), 1u) << n;
    log = HotSyncProgram(&status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(Handheld("MailDB").records.size(), 48u);
}
