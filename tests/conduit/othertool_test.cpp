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
