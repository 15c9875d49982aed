// The desktop and handheld of a conduit test: a data directory with the user's mail database and
// the mapping template, the registry with the installer's template and the handheld desktop's
// key, a HotSync user's folder and a handheld folder, and the HotSync driver over the plug-in.
#pragma once

#include "mail/mailrecord.h"

#include "hotsyncdriver.h"
#include "hslog.h"
#include "pdbfile.h"
#include "syncmgr.h"
#include "win32module.h"
#include "win32registry.h"
#include "win32script.h"
#include "win32ui.h"
#include "wyapi20.h"
#include "wytest.h"
#include "build_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace conduittest {

// Writes a registry value under HKEY_CURRENT_USER, making the key when needed.
inline void SetRegString(const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)),
              0);
    RegCloseKey(k);
}

inline void MakeKey(const std::string& key)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegCloseKey(k);
}

inline void SetRegDword(const std::string& key, const char* name, DWORD value, DWORD type = REG_DWORD)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    ASSERT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value), 0);
    RegCloseKey(k);
}

// Binds the handle to the database at `path`: a file of the data directory, a full path, or
// "server!!file" on a server.
inline unsigned long GetDatabaseAt(WYPendrelSession& session, const std::string& path, WYDatabase* db)
{
    const std::size_t bang = path.find("!!");
    if (bang == std::string::npos)
        return session.GetDatabase(path.c_str(), db, WYString(""));
    return session.GetDatabase(path.substr(bang + 2).c_str(), db, WYString(path.substr(0, bang).c_str()));
}

// A value's type and bytes, or type REG_NONE when the key or value is missing.
struct RegValue {
    DWORD type = REG_NONE;
    std::string bytes;
    std::string text() const { return std::string(bytes.c_str()); }
    DWORD number() const
    {
        DWORD v = 0;
        if (bytes.size() >= 4)
            std::memcpy(&v, bytes.data(), 4);
        return v;
    }
};

inline RegValue GetReg(const std::string& key, const char* name)
{
    RegValue value;
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != 0)
        return value;
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == 0) {
        value.type = type;
        value.bytes.assign(data, size);
    }
    RegCloseKey(k);
    return value;
}

inline bool KeyExists(const std::string& key)
{
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != 0)
        return false;
    RegCloseKey(k);
    return true;
}

const char* const kUsers = "Software\\Mivora\\Brisca for PalmPilot\\Users";
const char* const kDefaultUser = "Software\\Mivora\\Brisca for PalmPilot\\DefaultUser";
const char* const kCore = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
// The mail server of UseMailServer.
const char* const kMailServerName = "CN=Mail1/O=Acme";

// The installer's template: every mail option, and the other sections' values.
inline void WriteDefaultUserTemplate()
{
    const std::string mail = std::string(kDefaultUser) + "\\Mail";
    for (const char* name : {"SentSaveOption", "InboxOption", "CustomOption", "ClearInboxOption", "ClearCustomOption",
                             "EnableInboxOption", "EnableOutboxOption", "EnablePilotDeleteOption",
                             "EnablePendrelDeleteOption", "EnablePilotDraftsOption", "EnablePendrelDraftsOption",
                             "EnableCustomOption", "EnableSlowSyncOption", "InboxDateRangeOption"})
        SetRegDword(mail, name, 0);
    SetRegString(mail, "ViewFolderName", "Projects");
    SetRegDword(std::string(kDefaultUser) + "\\Address", "SlowSync", 0);
    for (const char* section : {"Calendar", "Todo", "Journal"})
        SetRegDword(std::string(kDefaultUser) + "\\" + section, "SlowSync", 0);
}

// The sync-properties block of a HotSync, for tests that call the conduit's classes directly.
inline std::vector<std::uint8_t> Properties(const wy::hotsync::SyncSettings& s)
{
    std::vector<std::uint8_t> block(wy::hotsync::kPropsSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&block[at], &v, 4); };
    put32(wy::hotsync::kPropsSyncType, s.syncType);
    std::memcpy(&block[wy::hotsync::kPropsUserFolder], s.userFolder.c_str(), s.userFolder.size());
    std::memcpy(&block[wy::hotsync::kPropsUserName], s.userName.c_str(), s.userName.size());
    put32(wy::hotsync::kPropsCreator, s.creator);
    block[wy::hotsync::kPropsCardNo] = s.cardNo;
    put32(wy::hotsync::kPropsDbType, s.dbType);
    put32(wy::hotsync::kPropsFirstSync, s.firstSync);
    return block;
}

inline std::uint32_t Read32(const std::vector<std::uint8_t>& block, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, &block[at], 4);
    return v;
}

// A handheld database file read by the public format alone, knowing no side file: the header,
// the record list (offset, attribute byte, unique ID), and each block and record from its
// offset to the next one's (or the file's end).
struct PublicDatabase {
    std::string name;
    std::uint16_t attributes = 0, version = 0;
    std::uint32_t created = 0, modified = 0, backedUp = 0, modification = 0, type = 0, creator = 0, seed = 0;
    std::string appInfo, sortInfo;
    struct Entry {
        std::uint8_t attributes = 0;
        std::uint32_t id = 0;
        std::string bytes;
    };
    std::vector<Entry> records;
};
// False, saying why, for bytes that do not hold a database.
bool ReadPublicFormat(const std::string& bytes, PublicDatabase* db, std::string* why);
// Each database file of a handheld folder, read by the public format alone, holds what the
// handheld holds (wy::pdb::Read), and no journal, nor a new file a killed write left, lies beside it.
void ExpectHandheldFilesStandAlone(const std::string& handheld);

// The handheld image of a handheld mail record's bytes.
std::unique_ptr<CBriscaMailRecord> UnpackRecord(wy::pdb::Record& record);

// The bytes of a handheld mail record with these fields (the others empty).
std::vector<std::uint8_t> PackMail(std::int32_t category, const char* subject, const char* to, const char* body);

// A fresh desktop for each test.
class ConduitTest : public ::testing::Test {
protected:
    ConduitTest() : env_({{"MailFile", "mail.qsf"}, {"UserName", "CN=Ann Walker/O=Acme"}}) {}

    void SetUp() override
    {
        setenv("PENDREL_INI", env_.iniPath().c_str(), 1);
        setenv("PENDREL_MODULE_PATH", wytest::build::moduleDir, 1);
        unsetenv("PENDREL_REGISTRY");
        setenv("QSFNOTIF_DIR", env_.dir().c_str(), 1);
        WyRegistryReset();
        WyUiReset();
        wy::hslog::Clear();
        userFolder_ = env_.dir() + "/user/";
        handheld_ = env_.dir() + "/handheld";
        mkdir(userFolder_.c_str(), 0700);
        mkdir(handheld_.c_str(), 0700);
        WriteDefaultUserTemplate();
        MakeKey(kUsers);
        SetRegString(kCore, "Path", wytest::build::moduleDir);
        MakeDesktopDatabases();
        SetSameDevice(1);
    }

    // The notification library's word on the device (its state lasts for the process).
    static void SetSameDevice(std::int32_t same)
    {
        HMODULE library = LoadLibrary("QSFNotif.dll");
        ASSERT_NE(library, nullptr);
        auto set = reinterpret_cast<void (*)(std::int32_t)>(GetProcAddress(library, "SetIsSameDevice"));
        ASSERT_NE(set, nullptr);
        set(same);
        FreeLibrary(library);
    }

    void TearDown() override { WYSetThrowAllErrors(0); }

    // Gives the user an ID file (made at the engine's first start, without a password); call
    // from a constructor, before SetUp.
    void UseIdFile()
    {
        env_.writeIni({{"MailFile", "mail.qsf"},
                       {"UserName", "CN=Ann Walker/O=Acme"},
                       {"KeyFileName", "user.id"},
                       {"CreateKeyFile", "1"}});
    }

    // Runs one HotSync through the driver over the plug-in; *props receives the block as the
    // conduit left it. The log entries of the run come back.
    std::vector<wy::hslog::Entry> HotSync(const wy::hotsync::SyncSettings& settings,
                                          std::vector<std::uint8_t>* props = nullptr, const std::string& script = "")
    {
        if (!driver_.Loaded()) {
            std::string error;
            EXPECT_TRUE(driver_.Load(wytest::build::conduitModule, &error)) << error;
        }
        driver_.SetHandheld(handheld_);
        if (!failFunction_.empty())
            WySyncFailCall(failFunction_.c_str(), 1, failStatus_);
        failFunction_.clear();
        std::string error;
        EXPECT_TRUE(driver_.SetScript(script, &error)) << error;
        EXPECT_EQ(driver_.Sync(settings, props), 0);
        WYSetThrowAllErrors(0);
        ExpectHandheldFilesStandAlone(handheld_);
        return driver_.Log();
    }

    // The log's error lines and its closing line.
    static std::vector<std::string> Outcome(const std::vector<wy::hslog::Entry>& log)
    {
        std::vector<std::string> lines;
        for (const auto& e : log)
            if (e.activity == 20 || e.activity == 21 || e.activity == 22)
                lines.push_back(std::to_string(e.activity) + "|" + e.text);
        return lines;
    }

    // The log lines ("activity|text") from the first one that starts with `from`, at most
    // `count` of them (0: all).
    static std::vector<std::string> LogLinesFrom(const std::vector<wy::hslog::Entry>& log, std::size_t count,
                                                 const std::string& from = "")
    {
        std::vector<std::string> lines;
        for (const auto& e : log) {
            if (lines.empty() && e.text.compare(0, from.size(), from) != 0)
                continue;
            if (count && lines.size() == count)
                break;
            lines.push_back(std::to_string(e.activity) + "|" + e.text);
        }
        return lines;
    }

    // A handheld database of the handheld folder (an empty one, name "", when it is missing).
    wy::pdb::Database Handheld(const std::string& name) const
    {
        wy::pdb::Database db;
        wy::pdb::Read(handheld_ + "/" + name + ".pdb", &db);
        return db;
    }

    // Puts the user's mail database and "mail.box" on the mail server kMailServerName, as a user's
    // mail is there: the mail database the user's own, "mail.box" the server's, in which the user
    // may deposit mail and read none. Call from a constructor, before SetUp.
    void UseMailServer();
    // The paths of the user's mail database and of "mail.box" (for GetDatabase without a server).
    std::string MailPath() const { return OnMailServer("mail.qsf"); }
    std::string MailBoxPath() const { return mailServer_.empty() ? env_.dir() + "/mail.box" : OnMailServer("mail.box"); }
    std::string OnMailServer(const std::string& file) const
    {
        return mailServer_.empty() ? file : mailServer_ + "!!" + file;
    }
    // Calls `work` as the mail server (the engine's current user), which reads its "mail.box";
    // without a mail server, as the user.
    void AsMailServer(const std::function<void()>& work);

    // The mail database and the mapping template, made through the library.
    void MakeDesktopDatabases();
    // What sending mail needs: the router's "mail.box", a directory with the group "Team" (Bob
    // Stone, Cid Ray) and, when `withForm`, the "Memo" form that prepares a message.
    void MakeMailRouting(bool withForm);

    // Calls `work` with the database at `path` (in the data directory, or a full path) open, in a
    // session of its own; and with each of its documents, open.
    void UseDatabase(const std::string& path, const std::function<void(WYDatabase&)>& work);
    void EachDocumentOf(const std::string& path, const std::function<void(WYDatabase&, WYDocument&)>& work);

    // The settings of a HotSync of the test's user.
    wy::hotsync::SyncSettings Settings(std::uint32_t type = wy::hotsync::kFastSync) const
    {
        wy::hotsync::SyncSettings s;
        s.syncType = type;
        s.userFolder = userFolder_;
        s.userName = user_;
        return s;
    }

    wytest::TestEnv env_;
    std::string mailServer_;  // empty: the mail database and "mail.box" are local
    std::string userFolder_;
    std::string handheld_;
    std::string user_ = "Ann Walker";
    wy::hotsync::Driver driver_;
    // A Sync Manager call that fails in the next HotSync (its first call of that function).
    std::string failFunction_;
    SYNC_STATUS failStatus_ = 0;
};

}  // namespace conduittest
