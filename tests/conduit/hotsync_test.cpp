// Whole HotSyncs through the driver: the road of the conduit from the same-device check to the
// sync-state records, checked in the handheld's files, the mapping database, the registry and
// the exact HotSync log.
#include "conduit_fixture.h"

#include "sync/resources.h"

#include "npendrel.h"
#include "build_paths.h"

#include <algorithm>
#include <cstdio>

using namespace conduittest;
using wy::hotsync::kFastSync;
using wy::hotsync::kSlowSync;

namespace {

// A text of the resource library, read as the conduit reads it.
std::string R(unsigned id)
{
    HMODULE module = LoadLibrary("Qrpk10EN.dll");
    char text[1024] = {};
    if (module) {
        LoadString(module, id, text, sizeof text);
        FreeLibrary(module);
    }
    return text;
}

// The log as "activity|text" lines, so a mismatch shows the whole log.
std::vector<std::string> Lines(const std::vector<wy::hslog::Entry>& log)
{
    std::vector<std::string> lines;
    for (const auto& e : log)
        lines.push_back(std::to_string(e.activity) + "|" + e.text);
    return lines;
}

std::string Entry(std::int32_t activity, const std::string& text) { return std::to_string(activity) + "|" + text; }

std::uint32_t Word32LE(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

class HotSyncTest : public ConduitTest {
protected:
    // The mail database's replica and database IDs, read through the library.
    void MailIds(TIMEDATE* replica, TIMEDATE* database)
    {
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        {
            WYDatabase mail;
            session.GetDatabase("mail.qsf", &mail, WYString(""));
            ASSERT_EQ(mail.Open(0), 0UL);
            *replica = *mail.GetReplicaID();
            *database = *mail.GetDatabaseID();
            mail.Close();
        }
        session.Term(0);
    }

    // Pairings of the user's mapping database (what the last Inbox pass saw is not one); a
    // document is added first when `add` is set.
    unsigned long MappingDocuments(bool add = false)
    {
        WYPendrelSession session;
        EXPECT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        unsigned long count = 0;
        {
            WYDatabase map;
            session.GetDatabase((userFolder_ + "PdaMap.qsf").c_str(), &map, WYString(""));
            EXPECT_EQ(map.Open(0), 0UL);
            if (add) {
                WYDocument doc;
                map.CreateDocument(&doc);
                WYText id;
                doc.CreateItem(WYString("PdaRecordId"), &id, 4, WYITEMOPTION_REPLACE_EXISTING);
                id.SetValue(WYString("5"));
                doc.Save(0);
                doc.Close();
            }
            WYDocumentArray all;
            map.GetDocuments(&all);
            for (unsigned long i = 0; i < all.GetCount(); ++i) {
                WYDocument doc = all[i];
                doc.Open(0);
                count += doc.HasItem(WYString("PdaStateValid")) ? 0 : 1;
                doc.Close();
            }
            map.Close();
        }
        session.Term(0);
        return count;
    }

    std::string name_ = R(4000);
    std::string closing_ = Entry(20, R(4000));
    std::string failed_ = Entry(21, R(4000));
};

}  // namespace

TEST_F(HotSyncTest, FirstHotSyncOfANewUserSetsUpBothSides)
{
    std::vector<std::uint8_t> props;
    const auto log = HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{Entry(19, ""), closing_}));
    // The mapping database was made from the template, which turned the fast sync slow; the
    // missing sync-state database marked the handheld as starting afresh.
    EXPECT_EQ(Read32(props, 0), kSlowSync);
    EXPECT_EQ(Read32(props, 926), 2u);
    EXPECT_FALSE(wytest::readFile(userFolder_ + "PdaMap.qsf").empty());
    // The registry remembers the user, whose key came from the template.
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), user_);
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\" + user_ + "\\Mail", "ViewFolderName").text(), "Projects");
    // The handheld holds the mail database and the sync-state records.
    const auto mail = Handheld("MailDB");
    EXPECT_EQ(mail.name, "MailDB");
    // Its application-info block is the Mail application's standard one: the five categories,
    // IDs 0 to 4, the unsent message's ID (none) at 282 and the signature's offset (288) at 286.
    wy::pdb::Categories categories;
    EXPECT_TRUE(wy::pdb::ReadCategories(mail.appInfo, &categories));
    ASSERT_EQ(mail.appInfo.size(), 289u);
    const char* const names[] = {"Inbox", "Outbox", "Deleted", "Filed", "Draft"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(categories.names[i], i < 5 ? names[i] : "") << i;
        if (i < 5) {
            EXPECT_EQ(categories.ids[i], i);
        }
    }
    EXPECT_EQ(categories.lastUniqueId, 4);
    EXPECT_EQ(mail.appInfo[286] * 256 + mail.appInfo[287], 288);
    EXPECT_EQ(std::count(mail.appInfo.begin() + 276, mail.appInfo.end(), 0), 289 - 276 - 2);
    const auto state = Handheld("MailDBSync");
    ASSERT_EQ(state.records.size(), 2u);
    TIMEDATE replica, database;
    MailIds(&replica, &database);
    const auto& r = state.records[0].data;
    const auto& d = state.records[1].data;
    ASSERT_EQ(r.size(), 28u);
    ASSERT_EQ(d.size(), 28u);
    EXPECT_EQ(r[0], 'r');
    EXPECT_EQ(Word32LE(r, 3), replica.Innards[0]);
    EXPECT_EQ(Word32LE(r, 7), replica.Innards[1]);
    EXPECT_EQ(Word32LE(r, 11), database.Innards[0]);
    EXPECT_EQ(d[0], 'd');
    EXPECT_EQ(Word32LE(d, 3), database.Innards[0]);
    EXPECT_EQ(Word32LE(d, 7), database.Innards[1]);
    EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 19, r.end()), std::vector<std::uint8_t>(d.begin() + 19, d.end()));
    EXPECT_EQ(WySyncOpenDatabases(), 0u);
    EXPECT_EQ(WySyncRegistered(), 0);
    EXPECT_EQ(WyRegistryOpenKeys(), 0u);
    // Every Sync Manager call was made under the conduit's lock.
    EXPECT_GT(WySyncCalls("*"), 0u);
    EXPECT_EQ(WySyncCallsLocked("*"), WySyncCalls("*"));
    // The engine's busy and password handlers are the ones in force before the HotSync.
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_BUSY, nullptr), nullptr);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_PASSWORD, nullptr), nullptr);
    // Every library the conduit loaded by name was freed again.
    EXPECT_EQ(WyModuleLoads("Qrpk10EN"), WyModuleFrees("Qrpk10EN"));
    EXPECT_EQ(WyModuleLoads("QSFNotif"), WyModuleFrees("QSFNotif"));
}

TEST_F(HotSyncTest, FastOrSlowFollowsTheSyncStateRecords)
{
    HotSync(Settings(kFastSync));
    std::vector<std::uint8_t> props;
    // Nothing changed: the second HotSync stays fast and overwrites the two records in place.
    auto log = HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_EQ(Read32(props, 0), kFastSync);
    EXPECT_EQ(Read32(props, 926), 0u);
    EXPECT_EQ(Handheld("MailDBSync").records.size(), 2u);

    // A "d" record of another database only: this database was never synchronised here.
    auto state = Handheld("MailDBSync");
    ASSERT_EQ(state.records.size(), 2u);
    state.records[1].data[3] ^= 0xFF;
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDBSync.pdb", state));
    log = HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{Entry(19, ""), Entry(22, R(3446)), closing_}));
    EXPECT_EQ(Read32(props, 0), kSlowSync);
    // A new "d" record joined the other database's, which is kept.
    state = Handheld("MailDBSync");
    ASSERT_EQ(state.records.size(), 3u);
    EXPECT_EQ(state.records[1].data[0], 'd');
    EXPECT_EQ(state.records[2].data[0], 'd');

    // A record of another type letter is ignored and left as it is.
    wy::pdb::Record foreign;
    foreign.uniqueId = 0x777;
    foreign.data.assign(28, 'x');
    state.records.push_back(foreign);
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDBSync.pdb", state));
    HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Read32(props, 0), kFastSync);
    EXPECT_EQ(Handheld("MailDBSync").records.back().data, foreign.data);
}

TEST_F(HotSyncTest, ReplicaChangeAsksAndEitherStopsOrStartsAfresh)
{
    HotSync(Settings(kFastSync));
    auto state = Handheld("MailDBSync");
    ASSERT_EQ(state.records.size(), 2u);
    state.records[0].data[3] ^= 0xFF;  // the "r" record names another replica
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDBSync.pdb", state));

    std::vector<std::uint8_t> props;
    auto log = HotSync(Settings(kFastSync), &props, "messagebox no\n");
    char description[512];
    std::snprintf(description, sizeof description, R(3545).c_str(),
                  (R(4120) + "Ann's mail" + R(4121) + "mail.qsf").c_str());
    EXPECT_EQ(Lines(log),
              (std::vector<std::string>{Entry(19, ""), Entry(22, R(4080) + description + "."), failed_}));
    EXPECT_EQ(Handheld("MailDBSync").records[0].data, state.records[0].data);
    EXPECT_EQ(WySyncRegistered(), 0);
    EXPECT_EQ(WySyncOpenDatabases(), 0u);

    ASSERT_EQ(MappingDocuments(true), 1UL);
    log = HotSync(Settings(kFastSync), &props, "messagebox yes\n");
    EXPECT_EQ(MappingDocuments(), 0UL);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_EQ(Read32(props, 0), kSlowSync);
    const auto fresh = Handheld("MailDBSync");
    ASSERT_EQ(fresh.records.size(), 2u);
    EXPECT_NE(fresh.records[0].data, state.records[0].data);
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().messageBox);
    EXPECT_EQ(shown.back().text, R(3445));
}

TEST_F(HotSyncTest, SyncTypesTwoToSeven)
{
    HotSync(Settings(kFastSync));
    struct Case {
        std::uint32_t type;
        std::vector<std::string> log;
        bool registers;
    };
    const Case cases[] = {
        {2,
         {Entry(19, ""),
          Entry(22, R(4080) + R(4105)),
          failed_},
         true},
        {3, {Entry(19, ""), closing_}, true},
        {4, {Entry(22, R(4080) + R(4099)), failed_}, false},
        {5, {Entry(22, R(4080) + R(4099)), failed_}, false},
        {6, {}, false},
        {7, {Entry(22, R(4080) + R(4099)), failed_}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::uint8_t> props;
        EXPECT_EQ(Lines(HotSync(Settings(c.type), &props)), c.log);
        EXPECT_EQ(WySyncCalls("SyncRegisterConduit"), c.registers ? 1u : 0u);
        EXPECT_EQ(WySyncRegistered(), 0);
        EXPECT_EQ(WySyncOpenDatabases(), 0u);
        EXPECT_EQ(Read32(props, 0), c.type);
    }
}

TEST_F(HotSyncTest, CategoryRenamedOnTheHandheldTurnsFastIntoSlowAndIsCleared)
{
    HotSync(Settings(kFastSync));
    auto mail = Handheld("MailDB");
    wy::pdb::Categories categories;
    categories.names[0] = "Inbox";
    categories.names[5] = "Travel plans";
    categories.ids[5] = 18;
    categories.renamed = 1u << 5;
    wy::pdb::WriteCategories(categories, &mail.appInfo);
    mail.appInfo.push_back(0x5A);  // beyond the category block: kept as it is
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", mail));

    std::vector<std::uint8_t> props;
    HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Read32(props, 0), kSlowSync);
    wy::pdb::Categories after;
    const auto synced = Handheld("MailDB");
    ASSERT_TRUE(wy::pdb::ReadCategories(synced.appInfo, &after));
    EXPECT_EQ(after.renamed, 0);
    EXPECT_EQ(after.names[5], "Travel plans");
    EXPECT_EQ(after.ids[5], 18);
    EXPECT_EQ(synced.appInfo.back(), 0x5A);

    HotSync(Settings(kFastSync), &props);
    EXPECT_EQ(Read32(props, 0), kFastSync);
}

// The Mail fields of a block that earlier versions of the conduit wrote (the signature's offset
// two bytes early) are written again in the Mail layout; a block with fields of its own is kept.
TEST_F(HotSyncTest, MailFieldsOfAnEarlierBlockAreWrittenAgain)
{
    HotSync(Settings(kFastSync));
    auto mail = Handheld("MailDB");
    ASSERT_EQ(mail.appInfo.size(), 289u);
    mail.appInfo[274] = 9;  // a category added on the handheld since
    std::vector<std::uint8_t> fields(289 - 276, 0);
    std::vector<std::uint8_t> earlier = fields;
    earlier[284 - 276] = 0x01;
    earlier[285 - 276] = 0x1E;
    std::vector<std::uint8_t> standard = fields;
    standard[286 - 276] = 0x01;
    standard[287 - 276] = 0x20;
    std::vector<std::uint8_t> signed_ = standard;  // a handheld's own signature, "Hi"
    signed_.back() = 'H';
    signed_.push_back('i');
    signed_.push_back(0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> before, after;
    } cases[] = {{"earlier", earlier, standard}, {"own signature", signed_, signed_}, {"standard", standard, standard}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mail.appInfo.resize(276);
        mail.appInfo.insert(mail.appInfo.end(), c.before.begin(), c.before.end());
        ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", mail));
        HotSync(Settings(kFastSync));
        const auto synced = Handheld("MailDB").appInfo;
        ASSERT_GE(synced.size(), 276u);
        EXPECT_EQ(std::vector<std::uint8_t>(synced.begin(), synced.begin() + 276),
                  std::vector<std::uint8_t>(mail.appInfo.begin(), mail.appInfo.begin() + 276));
        EXPECT_EQ(std::vector<std::uint8_t>(synced.begin() + 276, synced.end()), c.after);
    }
}

TEST_F(HotSyncTest, SameDeviceCheckAsksWhenTheUserChanges)
{
    HotSync(Settings(kFastSync));
    SetRegDword(std::string(kUsers) + "\\" + user_ + "\\Mail", "InboxOption", 3);
    auto bob = Settings(kFastSync);
    bob.userName = "Bob Stone";
    // The refusal names the user last seen here and the one of this HotSync.
    auto refusedFor = [&](const std::string& user) {
        std::string text = R(4245);
        for (const std::string& name : {user_, user})
            text.replace(text.find("%s"), 2, name);
        return Entry(22, R(4080) + text);
    };
    const std::string refused = refusedFor("Bob Stone");

    // Nobody answers: the question says No by itself after 30 seconds.
    EXPECT_EQ(Lines(HotSync(bob)), (std::vector<std::string>{refused, failed_}));
    auto shown = wy::ui::ShownSoFar();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().templateId, 3532);
    EXPECT_EQ(shown.back().result, 7);
    EXPECT_EQ(shown.back().captions.size(), 30u);
    EXPECT_EQ(shown.back().captions.front(), R(3527) + " (30 seconds left)");
    EXPECT_EQ(shown.back().captions.back(), R(3527) + " (1 seconds left)");
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), user_);
    EXPECT_FALSE(KeyExists(std::string(kUsers) + "\\Bob Stone"));

    // The refusal held for that HotSync only: the next one under the wrong name is asked again
    // (and refused again), and the right user goes on at once, in any order.
    WyUiReset();
    EXPECT_EQ(Lines(HotSync(bob)), (std::vector<std::string>{refused, failed_}));
    EXPECT_EQ(wy::ui::ShownSoFar().size(), 1u);
    // A do-nothing HotSync goes on regardless, and logs nothing.
    EXPECT_TRUE(HotSync(Settings(wy::hotsync::kDoNothing)).empty());
    auto ann = Settings(kFastSync);
    ann.userName = "ann walker";  // another case is another name
    EXPECT_EQ(Lines(HotSync(ann)), (std::vector<std::string>{refusedFor("ann walker"), failed_}));
    WyUiReset();
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))), (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_TRUE(wy::ui::ShownSoFar().empty());
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), user_);

    // Yes, then Cancel: refused.
    SetSameDevice(1);
    EXPECT_EQ(Lines(HotSync(bob, nullptr, "dialog 3532 click 3523\ndialog 3531 click 2\n")),
              (std::vector<std::string>{refused, failed_}));

    // Yes, then OK: Bob's key starts as a copy of Ann's and Bob is the user now.
    SetSameDevice(1);
    EXPECT_EQ(Lines(HotSync(bob, nullptr, "dialog 3532 click 3523\ndialog 3531 click 1\n")),
              (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), "Bob Stone");
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\Bob Stone\\Mail", "InboxOption").number(), 3u);
}

TEST_F(HotSyncTest, RegistryFailuresAreLoggedAndStopTheHotSync)
{
    // A "PalmDevice" that is not a text: the check logs its registry failure and refuses.
    SetRegDword(kUsers, "PalmDevice", 1);
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{Entry(22, R(3478)), Entry(22, R(4080) + R(3477)), failed_}));

    // A handheld desktop folder too long to name the notification library: a registry error,
    // never a cut path.
    SetRegString(kUsers, "PalmDevice", user_);
    SetRegString(kCore, "Path", std::string(250, 'p'));
    // Names the value at fault, and what to do about it: a value to check, or settings to set up.
    const std::string path = R(4002) + " " + R(4167).substr(1) + "Path.";
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{Entry(22, path + " Check Path in the mail conduit's settings, then HotSync again."),
                                        failed_}));
    SetRegString(kCore, "Path", wytest::build::moduleDir);

    // The handheld desktop's key without its "Path": a registry error.
    HKEY core = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kCore, 0, KEY_ALL_ACCESS, &core), 0);
    ASSERT_EQ(RegDeleteValue(core, "Path"), 0);
    RegCloseKey(core);
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))), (std::vector<std::string>{Entry(22, path + " " + R(4211)), failed_}));
    SetRegString(kCore, "Path", wytest::build::moduleDir);

    // No users key at all: a registry error, nothing synchronised.
    SetSameDevice(1);
    HKEY product = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mivora\\Brisca for PalmPilot", 0, KEY_ALL_ACCESS, &product), 0);
    ASSERT_EQ(RegDeleteKey(product, "Users"), 0);
    RegCloseKey(product);
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{
                  Entry(22, R(4002) + " " + R(4167).substr(1) + "Software\\Mivora\\Brisca for PalmPilot\\Users. " + R(4211)),
                  failed_}));
    EXPECT_EQ(WySyncCalls("SyncRegisterConduit"), 0u);
}

TEST_F(HotSyncTest, SyncManagerFailuresFollowTheLogRules)
{
    HotSync(Settings(kFastSync));
    // One line each: what the conduit was doing, what the handheld answered in words, what to do.
    const std::string registering = R(4081) + R(3538) + " ";
    struct Case {
        const char* function;
        std::uint32_t status;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"SyncRegisterConduit", 0x4015u,
         {Entry(22, registering + R(4163) + " " + R(4155)), failed_}},
        {"SyncRegisterConduit", 0x1000400Au, {Entry(22, R(4083)), failed_}},
        {"SyncRegisterConduit", 0x10004014u,
         {Entry(22, registering + R(3312) + " " + R(4154)), failed_}},
        {"SyncRegisterConduit", 0x10004001u,
         {Entry(22, registering + R(3535) + " " + R(4156)), failed_}},
        {"SyncWriteRec", 0x4014u,
         {Entry(19, ""), Entry(22, R(4081) + R(3502) + R(4103) + ". " + R(3312) + " " + R(4154)), failed_}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        failFunction_ = c.function;
        failStatus_ = c.status;
        EXPECT_EQ(Lines(HotSync(Settings(kFastSync))), c.log);
        EXPECT_EQ(WySyncRegistered(), 0);
        EXPECT_EQ(WySyncOpenDatabases(), 0u);
    }
}

TEST_F(HotSyncTest, LocationSwitchedForTheHotSyncIsPutBackEvenAfterAFailure)
{
    env_.writeIni({{"MailFile", "mail.qsf"}, {"UserName", "CN=Ann Walker/O=Acme"}, {"Location", "Office"}});
    HotSync(Settings(kFastSync));
    SetRegString(std::string(kUsers) + "\\" + user_, "Location", "Travel");
    failFunction_ = "SyncWriteRec";
    failStatus_ = 0x4015u;
    const auto log = HotSync(Settings(kFastSync));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 21);
    EXPECT_NE(wytest::readFile(env_.iniPath()).find("Location=Office"), std::string::npos);
}

TEST_F(HotSyncTest, PositionMapOfAHandheldDatabaseOfAnySizeIsReadWhole)
{
    HotSync(Settings(kFastSync));
    // More records than a 16-bit count of map bytes could hold.
    auto mail = Handheld("MailDB");
    for (std::uint32_t id = 1; id <= 20000; ++id) {
        wy::pdb::Record record;
        record.uniqueId = id;
        record.data = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        mail.records.push_back(record);
    }
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", mail));
    std::vector<std::uint8_t> props;
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync), &props)), (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_EQ(Read32(props, 0), kFastSync);
    EXPECT_EQ(WySyncCalls("SyncReadPositionXMap"), 1u);
    EXPECT_EQ(Handheld("MailDB").records.size(), 20000u);
}

TEST_F(HotSyncTest, SameDeviceQuietHarbourHelpAndTheLibrarysWord)
{
    HotSync(Settings(kFastSync));
    auto bob = Settings(kFastSync);
    bob.userName = "Bob Stone";

    // Help stops the countdown for good: the question then waits for its answer.
    WyUiReset();
    EXPECT_EQ(Lines(HotSync(bob, nullptr, "dialog 3532 click 6025; wait 60; click 3523\ndialog 3531 click 1\n")),
              (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_EQ(wy::ui::HelpRequests(), (std::vector<std::string>{"brisca.HLP>Steps|1|500"}));
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), "Bob Stone");

    // "Quiet Harbour" lets any user through without a question, "PalmDevice" untouched...
    SetRegDword(kUsers, "Quiet Harbour", 0);
    WyUiReset();
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))), (std::vector<std::string>{Entry(19, ""), closing_}));
    EXPECT_TRUE(wy::ui::ShownSoFar().empty());
    EXPECT_EQ(GetReg(kUsers, "PalmDevice").text(), "Bob Stone");
    // ...even after an earlier refusal: that one held for its own HotSync.
    SetSameDevice(0);
    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))), (std::vector<std::string>{Entry(19, ""), closing_}));
}

TEST_F(HotSyncTest, ResourceLibraryThatCannotBeLoadedEndsEveryEntryPointQuietly)
{
    // A damaged "Qrpk10EN" found first on the module path.
    const std::string broken = env_.dir() + "/modules";
    ASSERT_EQ(mkdir(broken.c_str(), 0700), 0);
    wytest::writeFile(broken + "/Qrpk10EN.so", "not a library");
    setenv("PENDREL_MODULE_PATH", (broken + ":" + wytest::build::moduleDir).c_str(), 1);

    EXPECT_EQ(Lines(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{
                  Entry(22, "Failed to load resource DLL: Qrpk10EN.dll.  Re-install Brisca and hotsync again.")}));
    EXPECT_EQ(WySyncCalls("SyncRegisterConduit"), 0u);
    EXPECT_FALSE(KeyExists(std::string(kUsers) + "\\" + user_));
    std::string name = "unchanged";
    EXPECT_EQ(driver_.Name(&name), -1);
    EXPECT_EQ(name, "");
    auto preferences = wy::hotsync::BuildPreferences(wy::hotsync::kFastSync);
    EXPECT_EQ(driver_.Configure(&preferences), 0);
}
