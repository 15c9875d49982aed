// The desktop databases of the conduit tests.
#include "conduit_fixture.h"

#include "pdamap/pdamaptemplate.h"

#include "addressbook.h"
#include "demosupport.h"
#include "handheldmail.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wyrecords.h"

#include <cstring>
#include <filesystem>

namespace conduittest {

// Builds the desktop side of a conduit test and checks the handheld's files with a reader of its
// own. The server name set here decides where the later steps create and open the mail databases,
// so it must be set before those are made; while it is empty they are local. The database helpers
// each run in a session of their own, opened from the same ini file. The file check parses the raw
// bytes separately and compares the result with what the pdb library reports.
void ConduitTest::UseMailServer()
{
    mailServer_ = kMailServerName;
    env_.writeIni({{"MailFile", "mail.qsf"},
                   {"UserName", "CN=Ann Walker/O=Acme"},
                   {"ServersDirectory", "servers"},
                   {"MailServer", mailServer_}});
    std::filesystem::create_directories(env_.file("servers/Mail1"));
    wytest::writeFile(env_.file("servers/Mail1/server.name"), mailServer_ + "\n");
}

void ConduitTest::AsMailServer(const std::function<void()>& work)
{
    // Without a server no user is set, and the work runs as the current one. The reset below runs
    // in both cases.
    if (!mailServer_.empty())
        EngTestSetUser(mailServer_.c_str());
    work();
    EngTestSetUser(nullptr);
}

void ConduitTest::MakeDesktopDatabases()
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    WYDatabase mail;
    // An empty server name creates the database locally, so one call serves both setups.
    ASSERT_EQ(session.CreateDatabase(WYString("mail.qsf"), WYString(mailServer_.c_str()), &mail), 0UL);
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
        // MailPath gives "server!!file" when a mail server is in use and the bare file name
        // otherwise.
        ASSERT_EQ(EngDbOpen(MailPath().c_str(), &db), 0);
        wytest::storeNote(db, NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Memo"}});
        EngDbClose(db);
    }
    // The server makes its "mail.box", into which everyone deposits mail and which it alone reads.
    AsMailServer([&] {
        WYDatabase box;
        if (mailServer_.empty())
            ASSERT_EQ(session.CreateDatabase(WYString("mail.box"), WYString(""), &box), 0UL);
        else
            demo::createOnMailServer(session, WYString("mail.box"), WYString(mailServer_.c_str()),
                                     WYACLLEVEL_DEPOSITOR, &box);
        box.Close();
    });
    ASSERT_EQ(addressbook::make(session, "names.qsf", {addressbook::group("Team", {"Bob Stone", "Cid Ray"})}), 0UL);
    session.Term(0);
}

void ConduitTest::UseDatabase(const std::string& path, const std::function<void(WYDatabase&)>& work)
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    {
        // The inner block destroys the database handle before the session ends. A failed ASSERT
        // inside the work returns only from that callback, so the close and Term below still run.
        WYDatabase db;
        GetDatabaseAt(session, path, &db);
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
            // A document that fails to open ends the loop, because ASSERT returns from this
            // lambda; UseDatabase still closes the database.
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
    // ASSERT cannot be used in a function that returns a value, so a failed pack is reported here
    // and the empty vector still goes back to the caller.
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

std::unique_ptr<CBriscaMailRecord> UnpackRecord(wy::pdb::Record& record)
{
    return demo::UnpackMailRecord(record);
}

bool ReadPublicFormat(const std::string& bytes, PublicDatabase* db, std::string* why)
{
    // Going through unsigned char stops sign extension: a byte 0x85 would otherwise widen to
    // 0xFFFFFF85 and spoil the words built from it.
    auto u8 = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(u8(at) << 8 | u8(at + 1)); };
    auto u32 = [&](std::size_t at) { return u8(at) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3); };
    // Each fixed header field read below ends within these 78 bytes, so this one check covers them
    // all. The comma expression stores the reason first and then returns false.
    if (bytes.size() < 78)
        return *why = "shorter than a header", false;
    // The name field is 32 bytes and may lack a terminator, so the length is bounded.
    db->name = std::string(bytes.c_str(), strnlen(bytes.c_str(), 32));
    db->attributes = u16(32);
    db->version = u16(34);
    db->created = u32(36);
    db->modified = u32(40);
    db->backedUp = u32(44);
    db->modification = u32(48);
    db->type = u32(60);
    db->creator = u32(64);
    db->seed = u32(68);
    const std::size_t count = u16(76);
    // The list takes 8 bytes per record after the header: 3 records need 78 + 24 = 102 bytes. A
    // nonzero word at 72 is refused, as only a single list is read. The header fields above are
    // already stored in *db when this fails.
    if (u32(72) != 0 || 78 + 8 * count > bytes.size())
        return *why = "a record list that does not fit", false;
    // Every block and record ends where the next begins.
    std::vector<std::size_t> starts;
    // A zero offset means the block is absent, so it adds no start and takes no chunk later.
    for (std::size_t at : {std::size_t(52), std::size_t(56)})
        if (u32(at))
            starts.push_back(u32(at));
    for (std::size_t i = 0; i < count; ++i)
        starts.push_back(u32(78 + 8 * i));
    // The file's end closes the last chunk and also bounds the starts in the check below.
    starts.push_back(bytes.size());
    // Starts must lie past the record list and never decrease; equal ones are allowed and give an
    // empty chunk. With one record, the list ends at 86, and starts 88, 100 and 130 (the end) give
    // chunks of 12 and 30 bytes.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        if (starts[i] < 78 + 8 * count || starts[i] > starts[i + 1])
            return *why = "offsets out of order", false;
    std::size_t next = 0;
    // Each call takes the next chunk, so the calls must follow the order in which the starts were
    // pushed: application block, sort block, then records.
    auto chunk = [&] {
        const std::string part = bytes.substr(starts[next], starts[next + 1] - starts[next]);
        ++next;
        return part;
    };
    db->appInfo = u32(52) ? chunk() : "";
    db->sortInfo = u32(56) ? chunk() : "";
    db->records.clear();
    // The entry's second word packs the attributes in its top byte and the ID in the low 24 bits:
    // 0x40000123 gives 0x40 and 0x123.
    for (std::size_t i = 0; i < count; ++i)
        db->records.push_back({static_cast<std::uint8_t>(u8(78 + 8 * i + 4)), u32(78 + 8 * i + 4) & 0xFFFFFF, chunk()});
    return true;
}

void ExpectHandheldFilesStandAlone(const std::string& handheld)
{
    for (const auto& entry : std::filesystem::directory_iterator(handheld)) {
        const std::string file = entry.path().filename().string();
        EXPECT_EQ(file.find("-journal"), std::string::npos) << file << " lies beside the handheld's databases";
        EXPECT_EQ(file.find(".pdb.new-"), std::string::npos) << file << ", a file a killed write left, lies beside them";
        wy::pdb::Database state;
        // The length test comes first because size() - 4 would wrap around for a shorter name. A
        // .pdb file that the library cannot read is skipped, not failed.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pdb") != 0 || !wy::pdb::Read(entry.path().string(), &state))
            continue;  // not a database the handheld reads
        PublicDatabase alone;
        std::string why;
        ASSERT_TRUE(ReadPublicFormat(wytest::readFile(entry.path().string()), &alone, &why)) << file << ": " << why;
        // The space after each number keeps neighbours apart, so 1, 23 and 12, 3 give different
        // text.
        auto line = [](auto... parts) {
            std::string text;
            ((text += std::to_string(parts) + " "), ...);
            return text;
        };
        std::vector<std::string> expected = {state.name, line(state.attributes, state.version, state.creationDate,
                                                              state.modificationDate, state.lastBackupDate,
                                                              state.modificationNumber, state.type, state.creator,
                                                              state.uniqueIdSeed),
                                             std::string(state.appInfo.begin(), state.appInfo.end()),
                                             std::string(state.sortInfo.begin(), state.sortInfo.end())};
        for (const auto& r : state.records) {
            // The attribute byte of a live record holds flags in the high four bits and the
            // category in the low four: flags 0x40 with category 3 give 0x43. A deleted record's
            // flags are compared whole, without the category.
            const int attributes = (r.flags & wy::pdb::kRecDeleted) ? r.flags : (r.flags & 0xF0) | r.category;
            expected.push_back(line(attributes, r.uniqueId) + std::string(r.data.begin(), r.data.end()));
        }
        // The fields must stand in the same order as in the expected list, since the vectors are
        // compared position by position; a missing or extra record also fails.
        std::vector<std::string> actual = {alone.name, line(alone.attributes, alone.version, alone.created, alone.modified,
                                                            alone.backedUp, alone.modification, alone.type, alone.creator,
                                                            alone.seed),
                                           alone.appInfo, alone.sortInfo};
        for (const auto& r : alone.records)
            actual.push_back(line(int(r.attributes), r.id) + r.bytes);
        EXPECT_EQ(actual, expected) << file << " read by the public format alone differs from the handheld's state";
    }
}

}  // namespace conduittest
