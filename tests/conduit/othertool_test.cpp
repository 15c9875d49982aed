// The handheld's Mail database read and written by another tool between HotSyncs, in the public
// format alone: the file holds what the HotSync before left, and the next HotSync takes the file
// as the tool left it, so that mail sent is not sent again and deletions and read marks stay.
#include "reliability_fixture.h"

#include "build_paths.h"
#include "mail/mailrecord.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace conduittest;

namespace {

class OtherToolTest : public ReliabilityTest {
protected:
    // One HotSync through the `hotsync` program, as a user runs it between other tools; its
    // exit status comes back.
    int RunProgram()
    {
        const int quiet = open("/dev/null", O_WRONLY);  // its summary, made before the fork
        const pid_t child = fork();
        if (child == 0) {
            dup2(quiet, 1);
            execl(wytest::build::hotsyncProgram, "hotsync", "--conduit", wytest::build::conduitModule, "--handheld",
                  handheld_.c_str(), "--user", user_.c_str(), "--folder", userFolder_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(quiet);
        int status = -1;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        WyRegistryReset();  // what the program wrote
        ExpectHandheldFilesStandAlone(handheld_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Stores the mark `item` of every pairing as a number and HotSyncs; the log lines name `line`.
    void MarkStoredAsANumber(const char* item, const char* line);
};

// A database in the standard layout, as a tool that knows only the public format writes it: the
// header, the record list, two pad bytes, the blocks, the records.
std::string WritePublicFormat(const PublicDatabase& db)
{
    std::string out;
    auto u16 = [&](std::uint32_t v) { out += {char(v >> 8), char(v)}; };
    auto u32 = [&](std::uint32_t v) { out += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    out = db.name;
    out.resize(32, '\0');
    u16(db.attributes);
    u16(db.version);
    for (std::uint32_t v : {db.created, db.modified, db.backedUp, db.modification})
        u32(v);
    std::uint32_t offset = static_cast<std::uint32_t>(78 + 8 * db.records.size() + 2);
    u32(db.appInfo.empty() ? 0 : offset);
    offset += static_cast<std::uint32_t>(db.appInfo.size());
    u32(db.sortInfo.empty() ? 0 : offset);
    offset += static_cast<std::uint32_t>(db.sortInfo.size());
    for (std::uint32_t v : {db.type, db.creator, db.seed, 0u})
        u32(v);
    u16(static_cast<std::uint32_t>(db.records.size()));
    for (const auto& r : db.records) {
        u32(offset);
        u32(std::uint32_t(r.attributes) << 24 | r.id);
        offset += static_cast<std::uint32_t>(r.bytes.size());
    }
    out += std::string(2, '\0') + db.appInfo + db.sortInfo;
    for (const auto& r : db.records)
        out += r.bytes;
    return out;
}

}  // namespace

// After a HotSync that sent the handheld's Outbox mail and took its read mark and deletions
// across, an install tool adds an Outbox message to "MailDB.pdb" by reading and writing the
// file in the public format. The next HotSync ends as when the handheld tool had added it: the
// new message is sent once, the earlier ones not again, and nothing deleted or read comes back.
TEST_F(OtherToolTest, AFileAnotherToolWroteBetweenHotSyncsIsTakenAsItIs)
{
    MakeDesktop();
    Run();
    ChangeBothSides();
    Run();
    ExpectHandheldFilesStandAlone(handheld_);
    ASSERT_EQ(Subjects(env_.dir() + "/mail.box"), (std::vector<std::string>{"Draft three", "Lunch"}));
    Save();
    const std::vector<std::uint8_t> installed = PackMail(MAILCAT_OUTBOX, "Installed", "Bob Stone", "From a tool.");

    // The handheld tool's own way, for comparison.
    wy::pdb::Database hh = Handheld("MailDB");
    wy::pdb::Record record;
    record.uniqueId = wy::pdb::NewUniqueId(&hh);
    record.category = MAILCAT_OUTBOX;
    record.flags = wy::pdb::kRecDirty;
    record.data = installed;
    hh.records.push_back(record);
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
    EXPECT_EQ(RunProgram(), 0);
    const auto reference = State();
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), (std::vector<std::string>{"Draft three", "Installed", "Lunch"}));

    // The other tool's: the file read and written over in place, by the public format alone.
    Restore();
    PublicDatabase db;
    std::string why;
    ASSERT_TRUE(ReadPublicFormat(wytest::readFile(HandheldPath("MailDB.pdb")), &db, &why)) << why;
    std::uint32_t id = 1;
    while (std::any_of(db.records.begin(), db.records.end(), [&](const PublicDatabase::Entry& e) { return e.id == id; }))
        ++id;
    db.records.push_back({static_cast<std::uint8_t>(wy::pdb::kRecDirty | MAILCAT_OUTBOX), id,
                          std::string(installed.begin(), installed.end())});
    db.modification += 1;
    wytest::writeFile(HandheldPath("MailDB.pdb"), WritePublicFormat(db));
    EXPECT_EQ(RunProgram(), 0);
    const auto state = State();
    EXPECT_EQ(state, reference) << Difference(reference, state);
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), (std::vector<std::string>{"Draft three", "Installed", "Lunch"}));
}

// Another tool damages records (one cut short, one whose texts' terminators it wrote over) and
// marks them changed, and installs an Outbox message cut short: the desktop keeps its messages
// as they were, the log names each damaged record, the paired ones get their documents' version
// again, nothing is sent, and the HotSync ends well.
TEST_F(OtherToolTest, ARecordWhoseTextsDoNotEndInsideItLeavesTheDesktopAsItIs)
{
    MakeDesktop();
    Run();
    const auto before = State();
    wy::pdb::Database db = Handheld("MailDB");
    for (auto& r : db.records) {
        const std::string subject = UnpackRecord(r)->m_Subject ? UnpackRecord(r)->m_Subject : "";
        if (subject == "Draft desk")
            r.data.resize(9);
        else if (subject == "Draft two")
            std::replace(r.data.begin() + 6, r.data.end(), std::uint8_t{0}, std::uint8_t{' '});
        else
            continue;
        r.flags |= wy::pdb::kRecDirty;
    }
    AddHandheldMail(&db, MAILCAT_OUTBOX, "Cut short", "Bob Stone", "Never whole.").data.resize(12);
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));

    const std::vector<std::string> outboxLine = {
        "22|A message in the handheld's category \"Outbox\" is damaged (its texts do not end inside its record) and "
        "is left out: \"Cut sh\". Delete it on the handheld."};
    std::vector<std::string> expected = {
        "22|The handheld's copy of the message \"Draft desk\" is damaged (its texts do not end inside its record): the "
        "desktop keeps the message as it is and writes it to the handheld again.",
        "22|The handheld's copy of the message \"Draft two\" is damaged (its texts do not end inside its record): the "
        "desktop keeps the message as it is and writes it to the handheld again."};
    expected.insert(expected.end(), outboxLine.begin(), outboxLine.end());
    expected.push_back("20|Pendrel Mail");
    EXPECT_EQ(Outcome(Run()), expected);
    EXPECT_TRUE(driver_.Succeeded());
    auto after = State();
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& line) { return line.find("|Cut sh|") != std::string::npos; }),
                after.end());
    EXPECT_EQ(after, before) << Difference(before, after);
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), std::vector<std::string>{});

    // The record left out stays in the Outbox, named by each HotSync until it is deleted.
    expected = outboxLine;
    expected.push_back("20|Pendrel Mail");
    EXPECT_EQ(Outcome(Run()), expected);
}

// A tool that installs or restores records gives paired records new unique IDs, some of them
// marked changed; the desktop then changes some of the messages. Each message stays once on both
// sides, and the desktop's change reaches its record under the new ID, as if the IDs had stayed.
TEST_F(OtherToolTest, ARecordGivenANewIdByAnotherToolStaysOneMessage)
{
    MakeDesktop();
    Run();
    Save();
    const struct {
        const char* subject;
        bool dirty;
        bool changedOnDesktop;
    } records[] = {{"Inbox one", false, true},  {"Inbox two", true, true},    {"Budget", false, true},
                   {"Draft desk", false, true}, {"Draft three", true, false}};
    auto change = [&](bool newIds) {
        wy::pdb::Database db = Handheld("MailDB");
        for (const auto& changed : records) {
            auto found = std::find_if(db.records.begin(), db.records.end(), [&](wy::pdb::Record& r) {
                const auto image = UnpackRecord(r);
                return image->m_Subject && std::string(image->m_Subject) == changed.subject;
            });
            ASSERT_NE(found, db.records.end()) << changed.subject;
            if (newIds)
                found->uniqueId = wy::pdb::NewUniqueId(&db);
            if (changed.dirty)
                found->flags |= wy::pdb::kRecDirty;
        }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
        for (const auto& changed : records)
            if (changed.changedOnDesktop)
                SetSubject(changed.subject, std::string(changed.subject) + " changed");
    };
    change(false);
    Run();
    const auto reference = State();
    Restore();
    change(true);
    EXPECT_EQ(Outcome(Run()), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(State(), reference) << Difference(reference, State());
}

// An install tool adds an Outbox message with unique ID 0 (the value that asks the handheld for
// one): the handheld gives the record an ID when it opens the file, the log says so, and the
// message is sent once, however many HotSyncs follow; two such records are two messages.
TEST_F(OtherToolTest, AnOutboxRecordWithUniqueIdZeroIsSentOnce)
{
    MakeDesktop();
    Run();
    ASSERT_TRUE(driver_.Succeeded());
    PublicDatabase db;
    std::string why;
    ASSERT_TRUE(ReadPublicFormat(wytest::readFile(HandheldPath("MailDB.pdb")), &db, &why)) << why;
    for (const char* subject : {"Installed", "Installed too"}) {
        const std::vector<std::uint8_t> bytes = PackMail(MAILCAT_OUTBOX, subject, "Bob Stone", "From a tool.");
        db.records.push_back({static_cast<std::uint8_t>(wy::pdb::kRecDirty | MAILCAT_OUTBOX), 0,
                              std::string(bytes.begin(), bytes.end())});
    }
    db.modification += 1;
    wytest::writeFile(HandheldPath("MailDB.pdb"), WritePublicFormat(db));

    const auto first = Run();
    EXPECT_TRUE(driver_.Succeeded());
    const auto lines = Outcome(first);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("22|MailDB: 2 records had unique ID 0 and were given new ones, the first ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "20|Pendrel Mail");
    for (int run = 0; run < 5; ++run) {
        Run();
        EXPECT_TRUE(driver_.Succeeded()) << run;
    }
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), (std::vector<std::string>{"Installed", "Installed too"}));
    for (const auto& record : Handheld("MailDB").records)
        EXPECT_NE(record.uniqueId, 0u);
}

// Another tool writes records of its own size into the sync-state database, and lengthens one of
// the conduit's: every HotSync still reads them, passing over the foreign ones, and goes on as an
// ordinary (fast) HotSync; the conduit's record is written back at its own size.
TEST_F(OtherToolTest, LongRecordsInTheSyncStateDatabaseStopNoHotSync)
{
    MakeDesktop();
    Run();
    ASSERT_TRUE(driver_.Succeeded());
    wy::pdb::Database state = Handheld("MailDBSync");
    ASSERT_FALSE(state.records.empty());
    for (auto& record : state.records)
        if (!record.data.empty() && record.data[0] == 'r')
            record.data.resize(400, 0xEE);
    for (std::size_t size : {256u, 257u, 300u, 65505u}) {
        wy::pdb::Record foreign;
        foreign.uniqueId = wy::pdb::NewUniqueId(&state);
        foreign.data.assign(size, 'x');
        state.records.push_back(foreign);
    }
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDBSync.pdb"), state));

    for (int run = 0; run < 2; ++run) {
        const auto log = Run();
        EXPECT_TRUE(driver_.Succeeded()) << run;
        EXPECT_EQ(Outcome(log), std::vector<std::string>{"20|Pendrel Mail"}) << run;
        // A fast HotSync: the Inbox pass finds nothing to write again.
        EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u) << "the two sync-state records, run " << run;
    }
    std::size_t foreign = 0;
    for (const auto& record : Handheld("MailDBSync").records) {
        if (record.data[0] == 'r')
            EXPECT_EQ(record.data.size(), 28u);
        foreign += record.data[0] == 'x' ? 1 : 0;
    }
    EXPECT_EQ(foreign, 4u);
}

// Another tool stores the pairings' marks of a change under way (the removal mark
// "PdaPendingRemoval", the filing mark "PdaPendingFolder", the sending mark "PdaDeposit") as a
// number: fast and slow HotSyncs go on, the first that reads the marks names each pairing in the
// log and writes the removal mark again as text or drops the other marks (each record it walks:
// the slow one walks them all), the
// next is quiet; no record is lost, no message changes folder and nothing is sent.
void OtherToolTest::MarkStoredAsANumber(const char* item, const char* line)
{
    MakeDesktop();
    Run();
    ASSERT_TRUE(driver_.Succeeded());
    const auto records = Handheld("MailDB").records.size();
    const auto state = State(false);
    std::size_t marked = 0;
    EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& pairing) {
        if (pairing.HasItem(WYString("PdaStateValid")))
            return;  // what the last Inbox pass saw
        WYNumbers number;
        number << 7.0;
        ASSERT_EQ(pairing.CreateItem(WYString(item), number, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(pairing.Save(0), 0UL);
        ++marked;
    });
    ASSERT_GT(marked, 5u);

    auto log = HotSync(Settings(wy::hotsync::kFastSync));
    EXPECT_TRUE(driver_.Succeeded());
    log = HotSync(Settings(wy::hotsync::kSlowSync));
    EXPECT_TRUE(driver_.Succeeded());
    const auto lines = Outcome(log);
    ASSERT_GT(lines.size(), marked / 2);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("22|The pairing of the handheld's record ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(line), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines.back(), "20|Pendrel Mail");
    log = HotSync(Settings(wy::hotsync::kSlowSync));
    EXPECT_TRUE(driver_.Succeeded());
    EXPECT_EQ(Outcome(log), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(Handheld("MailDB").records.size(), records);
    EXPECT_EQ(Difference(state, State(false)), "");
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), std::vector<std::string>{});
}

TEST_F(OtherToolTest, ARemovalMarkStoredAsANumberStopsNoHotSync)
{
    MarkStoredAsANumber("PdaPendingRemoval", "holds its removal mark as another value than text");
}

TEST_F(OtherToolTest, AFilingMarkStoredAsANumberStopsNoHotSync)
{
    MarkStoredAsANumber("PdaPendingFolder", "holds its filing mark as another value than text");
}

TEST_F(OtherToolTest, ASendingMarkStoredAsANumberStopsNoHotSync)
{
    MarkStoredAsANumber("PdaDeposit", "holds its sending mark as another value than text");
}
