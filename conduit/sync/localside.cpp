// The desktop side of a HotSync: the engine session, the Location switched for the HotSync, the
// user's mail database and (through OpenSections) the mapping database.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"
#include "settings/registrykey.h"

#include "npendrel.h"
#include "npendrel_status.h"

#include <cstdlib>
#include <cstring>

// Opens the desktop side in a fixed order: session, password handler, Location, mail database,
// mapping database, busy handler. ObtainLocalTables drives it and turns engine statuses, returned
// or thrown, into conduit exceptions. The globals here hold what must be reachable outside the
// conduit object: the user's name, the session and the signal handlers that were in place before.
// The password handler is put back on every way out once installed, while the busy handler stays
// after success.
const char* HotSyncUserName = nullptr;
WYPendrelSession* CurrentSession = nullptr;
char AbbreviatedUserName[260] = {};
ENG_PASSWORD_PROC PreviousPasswordHandler = nullptr;
ENG_BUSY_PROC PreviousBusyHandler = nullptr;

// The copy comes from malloc, so its owner must release it with std::free, as the Location members
// are. Null means no memory; the text itself must not be null.
static char* CopyToHeap(const char* text)
{
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void CPendrelConduit::ObtainLocalTables()
{
    // Static because HotSyncUserName points into it after this method has returned. A later call
    // may move the text, so the pointer is taken anew each time.
    static std::string userName;
    userName = ReadPropertyText(m_SyncProperties, kPropUserName, kPropCreator - kPropUserName);
    HotSyncUserName = userName.c_str();
    PilotStayAlive();
    bool passwordHandlerInstalled = false;
    try {
        try {
            m_Session = new WYPendrelSession;
            try {
                const unsigned long status = m_Session->Init(0, nullptr);
                // Thrown only to reach the handler below, so that a returned error and a thrown
                // one are reported alike.
                if (WYIsError(status))
                    throw status;
            } catch (unsigned long status) {
                CPendrelOBJKITException failure(1, "CPendrelConduit::ObtainLocalTables", 2, status, "WYSession::Init",
                                                ResourceText(res::kSessionStartFailed), 1);
                // Another HotSync finds no other configuration file: the advice says where the
                // engine looks for it, or that the one it found must be mended.
                const std::uint32_t code = static_cast<std::uint32_t>(status) & 0x3FFFu;
                // Codes are compared by their low 14 bits and only for statuses below 0x10000:
                // 0x4103 and 0x0103 both give 0x0103. WYERR_NO_INI_FILE is compared whole.
                if (status == WYERR_NO_INI_FILE || (status < 0x10000 && code == ERR_NO_INI))
                    failure.m_Advice = ResourceText(res::kAdviceNoConfiguration);
                else if (status < 0x10000 && (code == ERR_INI_EMPTY || code == ERR_INI_READ || code == ERR_INI_FORMAT))
                    failure.m_Advice = ResourceText(res::kAdviceConfigurationFile);
                // The engine never makes a configured ID file anew: another HotSync finds it
                // missing again.
                else if (status < 0x10000 && code == ERR_SEC_ID_FILE_MISSING)
                    failure.m_Advice = ResourceText(res::kAdviceIdFileMissing);
                throw failure;
            }
            PilotStayAlive();
            CurrentSession = m_Session;
            WYString abbreviated;
            m_Session->AbbreviateName(m_Session->GetUserName(), &abbreviated);
            const char* text = static_cast<const char*>(abbreviated);
            std::strncpy(AbbreviatedUserName, text ? text : "", sizeof AbbreviatedUserName - 1);
            // strncpy writes no terminator when the name fills the space it is given.
            AbbreviatedUserName[sizeof AbbreviatedUserName - 1] = '\0';
            PreviousPasswordHandler = reinterpret_cast<ENG_PASSWORD_PROC>(EngMiscSetSignalHandler(
                SIGNAL_PASSWORD, reinterpret_cast<ENG_SIGNAL_PROC>(&PasswordSignalHandler)));
            passwordHandlerInstalled = true;
            m_MailDatabase = new WYDatabase;
            // Needs HotSyncUserName, set above, and must precede OpenTheDatabase, so that the mail
            // database is looked up with the switched Location in force.
            m_LocationSwitched = GetLocationSetting();
            if (m_LocationSwitched) {
                char current[256] = {};
                // The Location in force is saved before it is replaced; afterwards the engine's
                // setting no longer tells what it was.
                if (EngEnvGetString("Location", current, sizeof current)) {
                    std::free(m_SavedLocation);
                    m_SavedLocation = CopyToHeap(current);
                }
                if (m_Location && *m_Location)
                    EngEnvSetString("Location", m_Location);
            }
            OpenTheDatabase();
            m_MailLastModified = m_MailDatabase->GetLastModified();
            OpenSections();
            PilotStayAlive();
            PreviousBusyHandler = reinterpret_cast<ENG_BUSY_PROC>(
                EngMiscSetSignalHandler(SIGNAL_BUSY, reinterpret_cast<ENG_SIGNAL_PROC>(&_SignalBusy)));
            // Records that the busy handler outlives this method, so that it can be taken out
            // later.
            m_BusyHandlerInstalled = 1;
            AfterLocalTablesOpened();
        } catch (unsigned long status) {
            throw CPendrelOBJKITException(1, "CPendrelConduit::ObtainLocalTables", 10, status);
        } catch (CBriscaException& e) {
            e.AddTrace("CPendrelConduit::ObtainLocalTables", 20);
            throw;
        }
    } catch (...) {
        // A failure before the installation, in Init for instance, must not restore a handler this
        // call never saved.
        if (passwordHandlerInstalled)
            EngMiscSetSignalHandler(SIGNAL_PASSWORD, reinterpret_cast<ENG_SIGNAL_PROC>(PreviousPasswordHandler));
        throw;
    }
    EngMiscSetSignalHandler(SIGNAL_PASSWORD, reinterpret_cast<ENG_SIGNAL_PROC>(PreviousPasswordHandler));
}

std::int32_t CPendrelConduit::GetLocationSetting()
{
    if (IsLocationSwitchVetoed())
        return 1;
    // A registry error counts as no setting: it is swallowed here although the exception is marked
    // fatal, and the HotSync goes on with the Location in force.
    try {
        CUserKey key(HotSyncUserName, nullptr);
        if (key.ValueExists("Location")) {
            char location[256];
            key.QueryValue(location, "Location", sizeof location);
            std::free(m_Location);
            m_Location = CopyToHeap(location);
            return 1;
        }
    } catch (CRegistryError&) {
    }
    return 0;
}

// Brings server names to one form for comparing: "Mail01/Sales" is cut at the slash and lowered to
// "mail01". A null name stays null, which the caller tests for. If abbreviating fails, the name is
// cut as it stands.
void NormalizeServerName(WYPendrelSession* session, WYString& name)
{
    if (name.IsNull())
        return;
    WYString abbreviated;
    if (session->AbbreviateName(name, &abbreviated) == 0)
        name = abbreviated;
    std::string text = static_cast<const char*>(name) ? static_cast<const char*>(name) : "";
    const std::size_t cut = text.find_first_of("\\/");
    if (cut != std::string::npos)
        text.resize(cut);
    name = WYString(text.c_str());
    name.ToLower();
}

void CPendrelConduit::OpenTheDatabase()
{
    const std::string entryName = ResourceText(res::kServerEnvEntryName);
    WYDatabase database;
    try {
        const unsigned long status = m_Session->GetMailDatabase(&database);
        if (WYIsError(status))
            throw status;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::OpenTheDatabase", 1, status,
                                      "WYPendrelSession::GetMailDatabase", ResourceText(res::kMailDbNotFound), 1);
    }
    char environmentServer[256] = {};
    // Without an entry name or a value for it the buffer is emptied, so no leftover text is taken
    // for a server.
    if (entryName.empty() || !EngEnvGetString(entryName.c_str(), environmentServer, sizeof environmentServer))
        environmentServer[0] = '\0';
    PilotStayAlive();
    try {
        const unsigned long status = database.Open(0x80);
        if (WYIsError(status))
            throw status;
    } catch (unsigned long status) {
        const WYString filepath = database.GetFilepath();  // kept: the text lives in the string
        const char* path = static_cast<const char*>(filepath);
        std::string text6 = ResourceFormat(res::kOpenMailDbFormat, path ? path : "");
        const std::uint32_t code = static_cast<std::uint32_t>(status) & 0x3FFFu;
        // For these two codes the text stops after the line with the path; any other gets a
        // further sentence. The mask matters: 0x5728 counts as 0x1728.
        if (code != 0x1728u && code != 0x1908u)
            text6 += ResourceText(res::kMailDbOpenFailed);
        throw CPendrelOBJKITException(1, "CPendrelConduit::OpenTheDatabase", 2, status, std::string(), text6, 0);
    }
    PilotStayAlive();
    // Kept in named strings because the pointers taken from them further down are valid only while
    // they live.
    WYString filePath = database.GetFilepath();
    WYString server = database.GetServer();
    const DBHANDLE handle = database.GetDatabaseHandle();
    char expanded[256] = {};
    char splitServer[256] = {};
    char splitFile[256] = {};
    EngDbGetPath(handle, nullptr, expanded);
    EngFileSplitNetPath(expanded, nullptr, splitServer, splitFile);
    // The handle taken from the local handle above is handed over: the conduit's handle takes
    // it into a body of its own, which keeps the database open.
    m_Session->GetDatabase(handle, m_MailDatabase);
    WYString homeServer(splitServer);
    WYString namedServer(environmentServer);
    NormalizeServerName(m_Session, homeServer);
    NormalizeServerName(m_Session, namedServer);
    // Judged only when both names are known, and after both were normalized, so differences in
    // case or in the part after the slash do not count.
    if (!homeServer.IsNull() && !namedServer.IsNull() && WYStringCompare(homeServer, namedServer, 0) != 0)
        m_MailOnOtherServer = 1;
    PilotStayAlive();
    char netPath[256] = {};
    const char* serverText = static_cast<const char*>(server);
    const char* fileText = static_cast<const char*>(filePath);
    // A null server or file text is passed as an empty string.
    EngFileBuildNetPath(nullptr, serverText ? serverText : "", fileText ? fileText : "", netPath);
    netPath[sizeof netPath - 1] = '\0';
    m_MailDatabasePath = netPath;
    // The link gets the path only here, once the database is open and the path complete.
    if (m_Link)
        m_Link->SetDatabasePath(m_MailDatabasePath);
}
