// wysession.h - the session through which a program uses the library and the engine (library
// start and stop come with wylibrary.h).
#ifndef WYSESSION_H
#define WYSESSION_H

#include "wycommon.h"
#include "wylibrary.h"
#include "wystring.h"
#include "wytext.h"
#include "npendrel_types.h"

#define WYERR_NO_MAIL_DATABASE 0xC000004DUL  // "Cannot locate mail database"

// Interface version of this header; Init passes it to the library.
#define WYAPI_VERSION 200UL

class WYServerAddin;
class WYMessageQueue;
class WYLogEntry;
class WYIDFile;
class WYCertifier;
class WYRegistrationOptions;
class WYDatetime;
class WYInternational;
class WYDatetimeRange;
class WYCalendar;
class WYDatetimes;
class WYDatabase;
class WYDatabaseBody;
class WYDatabaseArray;
class WYDatabaseArrayBody;
class WYCreateDatabaseOptions;
class WYReplicationOptions;
class WYReplicationStatistics;
class WYDocument;
class WYMailMessage;

#define WYERR_NOT_A_TEMPLATE        0xC0000033UL  // "Database is not a design template"
#define WYERR_DATABASE_EXISTS       0xC0000034UL  // "Cannot create database: the specified pathname already exists"
#define WYERR_CANNOT_CREATE_ACL     0xC0000035UL  // "Cannot create ACL in new database"
#define WYERR_FILE_LIST_TOO_LONG    0xC00000DEUL  // "The FileList exceeds the max length in WYReplicationOptions"

#include "wymailprogram.h"

// A session: Init starts the library and the engine for the program (InitThread for a further
// thread while another session keeps the library started); Term ends it and deletes the
// objects the session created. The last session to end stops the library. A session and the
// objects made through it are used by one thread at a time (see wycommon.h); sessions of
// different threads may run at once.
class WYAPI WYPendrelSession : public WYPendrelClass {
public:
    // A session not yet started: every operation but Init and InitThread fails with
    // WYERR_NOT_INITIALIZED (0xC000000B), thrown by those that give a value.
    WYPendrelSession();
    // Ends a started session as Term(0) (or TermThread) does.
    ~WYPendrelSession() override;

    // Sessions live on the C heap, outside the library allocator and its final sweep; a failed
    // allocation throws WYERR_NO_MEMORY (0xC0000028).
    // @{
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    // @}

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPENDRELSESSION.

    // Starts the library (the first start checks WYAPI_VERSION: WYERR_INCOMPATIBLE_VERSION,
    // 0xC000000A) and the engine from its configuration file: iniPath, or without one the file
    // the environment variable PENDREL_INI names, else ./PENDREL.INI (argc and argv are not
    // read). A missing file is engine status 421; another engine failure comes back as it is,
    // and the library start is undone. A started session: WYERR_ALREADY_INITIALIZED
    // (0xC000000C). Ends with Term.
    // @{
    unsigned long Init(int argc, char** argv) { return Initialize(WYAPI_VERSION, argc, argv, nullptr); }
    unsigned long Init(const char* iniPath) { return Initialize(WYAPI_VERSION, 0, nullptr, iniPath); }
    // @}
    // Starts a session for a further thread while another session keeps the library started
    // (else WYERR_NOT_INITIALIZED); it never starts the library. A started session:
    // WYERR_ALREADY_INITIALIZED. Ends with TermThread.
    unsigned long InitThread();
    // Ends a session started by Init: deletes the objects it keeps (bodies that handles still
    // hold are closed), closes the server add-in, stops the engine and, for the last session,
    // the library, whose final sweep frees every library object left. Returns
    // WYWARN_LEFTOVERS (0xD00000FB) when the sweep found objects and reportLeftovers is
    // nonzero (0 with reportLeftovers 0), WYERR_NOT_INITIALIZED for a session not started by
    // Init, else the first failure of the stops. Never throws. The session may be started again.
    unsigned long Term(int reportLeftovers);
    // Ends a session started by InitThread: deletes the objects it keeps and stops the engine
    // for the thread; the library stays started. Not started by InitThread:
    // WYERR_NOT_INITIALIZED.
    unsigned long TermThread();

    // The flags that opening a database takes when asked for the session's flags (0x20000,
    // WYDBOPEN_SESSION_FLAGS, which WYDatabase::Open() without flags passes); 0 after Init. The
    // setter refuses a bit outside WYDBOPEN_ALLOWED_FLAGS (0x103BF) with
    // WYERR_INVALID_PARAMETER (0xC0000019) and keeps the old flags.
    // @{
    unsigned long GetDatabaseOpenFlags() const;
    unsigned long SetDatabaseOpenFlags(unsigned long flags);
    // @}

    // Puts an object made with new into the session's list, which then owns it: Term or
    // TermThread deletes it. An object already in a list: that list's status.
    unsigned long AddObjectToList(WYPendrelClass* object);

    // ---- Databases ---------------------------------------------------------------------------

    // Makes database refer to a new, closed database body for the path (relative to the data
    // directory) on the server (empty: local); the session's list keeps the body. Nothing is
    // checked on disk until the database is opened (WYDatabase::Open). An empty path:
    // WYERR_BAD_DATABASE_PATH (0xC000002F); a null database: WYERR_NULL_POINTER (0xC0000017).
    // @{
    unsigned long GetDatabase(const WYString& path, WYDatabase* database, const WYString& server);
    unsigned long GetDatabase(const char* path, WYDatabase* database, const WYString& server) {
        return GetDatabase(WYString(path), database, server);
    }
    // @}
    // The same for the database of the replica ID in the server's (empty: the local) data
    // directory, not opened; none there: the engine's status.
    unsigned long GetDatabase(TIMEDATE replicaID, WYDatabase* database, const WYString& server);
    // Makes database refer to a new body over an engine database handle that the program
    // opened: the database is open at once and the library owns (and at Close closes) the
    // handle. A null handle: WYERR_INVALID_PARAMETER; a failure leaves the handle open and
    // the program's.
    unsigned long GetDatabase(DBHANDLE handle, WYDatabase* database);
    // Database bodies build their network paths with the session's port.
    friend class WYDatabaseBody;

    // The user's address books (the server's when one is named) as a list of databases, not
    // opened, kept in the session's list (include wydbarray.h). None found: 0xD00000FA (never
    // thrown) with an empty array; a null array: WYERR_NULL_POINTER.
    unsigned long GetAddressBooks(WYDatabaseArray* array, const WYString& server);
    // The databases of a directory (empty: the data directory) on a server (empty: local),
    // chosen by flags 0x1 (databases), 0x2 (templates) and 0x4 (subfolders too); flags with
    // neither 0x1 nor 0x2, or other bits: WYERR_INVALID_PARAMETER. None found: 0xD00000FA
    // (never thrown) with an empty array.
    unsigned long GetDatabases(WYDatabaseArray* array, const WYString& server, const WYString& directory,
                               unsigned short flags);

    // Creates a database file at path on server (empty: local), with an access control list
    // that lets the domain's servers ("LocalDomainServers", "OtherDomainServers") manage it, and
    // a full-text index when the options ask for one (local databases only). The options
    // (include wycreateopts.h; default options without them) may allow overwriting a file. A
    // database handle given receives the new database, open; without one it is closed again.
    // An ACL that cannot be made or stored: WYERR_CANNOT_CREATE_ACL (0xC0000035); a file made
    // before a later step failed stays in place.
    // @{
    unsigned long CreateDatabase(const WYString& path, const WYString& server, const WYCreateDatabaseOptions& options,
                                 WYDatabase* database);
    unsigned long CreateDatabase(const WYString& path, const WYString& server, WYDatabase* database);
    // @}
    // Copies the source database (a handle, or a path on a server) to path on server: all its
    // note records, or with the design-only option its design alone, under a new replica ID.
    // An existing destination: WYERR_DATABASE_EXISTS (0xC0000034) unless the options allow
    // overwriting; a null source handle: WYERR_UNINITIALIZED_ARGUMENT (0xC000001F). A
    // database handle given receives the copy, open; without one it is closed.
    // @{
    unsigned long CreateDatabaseCopy(const WYDatabase& source, const WYString& path, const WYString& server,
                                     const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYDatabase& source, const WYString& path, const WYString& server,
                                     WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer, const WYString& path,
                                     const WYString& server, const WYCreateDatabaseOptions& options,
                                     WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer, const WYString& path,
                                     const WYString& server, WYDatabase* database);
    // @}
    // A copy as CreateDatabaseCopy makes, with its statuses, that shares the source's replica
    // ID: the two then replicate with each other.
    // @{
    unsigned long CreateDatabaseReplica(const WYDatabase& source, const WYString& path, const WYString& server,
                                        const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYDatabase& source, const WYString& path, const WYString& server,
                                        WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                        const WYString& path, const WYString& server,
                                        const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                        const WYString& path, const WYString& server, WYDatabase* database);
    // @}
    // A copy of the template with its ACL and documents, whatever the options say of those;
    // with the inherit-design option the new database inherits its design from the template's
    // name (0xC0000033, WYERR_NOT_A_TEMPLATE, when the template has none). Otherwise as
    // CreateDatabaseCopy.
    // @{
    unsigned long CreateDatabaseFromTemplate(const WYDatabase& templateDatabase, const WYString& path,
                                             const WYString& server, const WYCreateDatabaseOptions& options,
                                             WYDatabase* database);
    unsigned long CreateDatabaseFromTemplate(const WYDatabase& templateDatabase, const WYString& path,
                                             const WYString& server, WYDatabase* database);
    unsigned long CreateDatabaseFromTemplate(const WYString& templatePath, const WYString& templateServer,
                                             const WYString& path, const WYString& server,
                                             const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseFromTemplate(const WYString& templatePath, const WYString& templateServer,
                                             const WYString& path, const WYString& server, WYDatabase* database);
    // @}
    // Rewrites a local database file without its free space; first and second (each may be
    // null) receive its size in bytes before and after (0xFFFFFFFF for 4 GB or more). An empty
    // path: WYERR_NULL_STRING (0xC0000025); a null handle: WYERR_UNINITIALIZED_ARGUMENT; a
    // database on a server or one that is open: the engine's status.
    // @{
    unsigned long CompactDatabase(const WYString& path, unsigned long* second, unsigned long* first);
    unsigned long CompactDatabase(const WYDatabase& database, unsigned long* second, unsigned long* first);
    // @}
    // Deletes the database file at path on server (empty: local); an empty path:
    // WYERR_BAD_DATABASE_PATH (0xC000002F).
    unsigned long DeleteDatabase(const WYString& path, const WYString& server);
    // Closes and deletes the database; on success the handle becomes null and the session lets
    // go of the body. A null pointer: WYERR_NULL_POINTER; a null handle:
    // WYERR_UNINITIALIZED_ARGUMENT.
    unsigned long DeleteDatabase(WYDatabase* database);
    // Replicates every local database that has a replica on the server, both ways, with the
    // default options; the engine's status, never thrown.
    unsigned long Replicate(const WYString& server);
    // Replicates with the options (include wyreplication.h): their direction and port, and
    // only the databases of their file list when it has names (each name and its zero byte
    // must fit 128 bytes in all, else WYERR_FILE_LIST_TOO_LONG, 0xC00000DE). On success
    // statistics (may be null) receives the counts.
    unsigned long Replicate(const WYString& server, const WYReplicationOptions& options,
                            WYReplicationStatistics* statistics);
    // ---- end of databases --------------------------------------------------------------------

    // ---- Mail lookups ---------------------------------------------------------------------

    // The current Location document ("Location" entry) of the user's address book (the first
    // of the "names" entry, else "names.qsf"), listed in its view "($Locations)" under the
    // user's name or else under "*"; not opened. Closing it closes the address book. Every
    // failure on the way gives 0xD00000FA, never thrown; a null doc: WYERR_NULL_POINTER.
    unsigned long GetLocationDocument(WYDocument* doc);
    // The user's mail database (not opened): the Location document's "MailFile", "MailType"
    // and "MailServer" first, else the entries "MailFile" and "MailServer"; 0xC000004D when no
    // mail file is configured. A failure reading a Location document that names a mail file is
    // the result.
    unsigned long GetMailDatabase(WYDatabase* database);
    // The user's mail server, found the same way; empty for a local mail database ("MailType"
    // "1") or when none is configured.
    WYString GetMailServer();
    // The entry "MailSystem", read once until Term.
    WYMAILPROGRAM GetMailProgram();
    // A new, unsaved memo (form "Memo", empty rich-text "Body") in the user's mail database,
    // which it opens and keeps open until the message is closed. No mail database:
    // WYERR_NO_MAIL_DATABASE; a null message: WYERR_NULL_POINTER.
    unsigned long CreateMailMessage(WYMailMessage* message);
    // ---- end of mail lookups --------------------------------------------------------------
    // ---- Calendar and free time ----------------------------------------------------------

    // Opens the database at path on server (empty path: the user's mail database) into calendar
    // as the calendar of owner (empty: the session's user); include wycalendar.h. A null
    // calendar: WYERR_NULL_POINTER; the lookup's or the open's failure comes back.
    unsigned long GetCalendar(WYCalendar* calendar, const WYString& server, const WYString& path,
                              const WYString& owner);
    // The free intervals of at least duration minutes (1 to 65535, else
    // WYERR_INVALID_PARAMETER) that every named person has inside each date/time range (single
    // date/times of a list are not searched), appended to found. The forms without names
    // search the session's user's schedule. An empty name: WYERR_NULL_STRING; no names or a
    // null found: WYERR_NULL_POINTER.
    // @{
    unsigned long FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration, WYDatetimes* found);
    unsigned long FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration, WYDatetimes* found,
                                 const WYString& name) const;
    unsigned long FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration, WYDatetimes* found,
                                 WYText& names) const;
    unsigned long FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration, WYDatetimes* found);
    unsigned long FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration, WYDatetimes* found,
                                 const WYString& name) const;
    unsigned long FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration, WYDatetimes* found,
                                 WYText& names) const;
    // @}
    // ---- end of calendar and free time ---------------------------------------------------

    // The engine's current date and time, in the machine's zone (include wydtime.h).
    WYDatetime GetCurrentDatetime() const;
    // A copy of the engine's international settings (include wyinter.h); the engine's failure
    // is thrown.
    WYInternational GetInternational() const;

    // ---- Environment, names, ports and servers ----------------------------------------

    // The text of a configuration entry, up to 254 bytes; empty when absent.
    WYString GetEnvironmentString(const WYString& name) const;
    // The signed 32-bit value of a configuration entry (decimal or 0x hexadecimal); 0 when
    // absent or not a number.
    long GetEnvironmentValue(const WYString& name) const;
    // Sets a configuration entry and rewrites the configuration file; an empty name:
    // WYERR_NULL_STRING (0xC0000025). A value the engine cannot store leaves the entry as it was
    // and gives the engine's status.
    // @{
    unsigned long SetEnvironmentString(const WYString& name, const WYString& value) const;
    unsigned long SetEnvironmentValue(const WYString& name, long value) const;
    // @}
    // Hierarchical names in abbreviated ("Alice/Sales/Acme") and canonical
    // ("CN=Alice/OU=Sales/O=Acme") form; result is untouched when the engine fails. An empty
    // name: WYERR_NULL_STRING; a null result: WYERR_NULL_POINTER.
    // @{
    unsigned long AbbreviateName(const WYString& name, WYString* result) const;
    unsigned long CanonicalizeName(const WYString& name, WYString* result) const;
    // @}
    // The current user's canonical name, kept until Term once the engine knows one (a null
    // string while it knows none).
    // @{
    WYString GetUserName() { return GetUserNameText(); }
    WYString GetUserNameA() { return GetUserNameText(); }
    // @}
    // The engine's data directory, kept until Term.
    WYString GetDataDirectory();
    // Sets version to the build number of the local engine (server empty; kept once read) or
    // of a server. A null version: WYERR_NULL_POINTER; a server that does not answer: the
    // engine's status.
    unsigned long GetPendrelVersion(unsigned short* version, const WYString& server);
    // The ports the configuration enables ("Ports" and its continuation entries), less those
    // the current Location's "DisabledPorts" lists; failures are thrown.
    WYText GetPorts();
    // The port that network paths to servers use; empty for none.
    WYString GetPort() const {
        RequireInitialized();
        return PortName;
    }
    // Chooses the port (one of GetPorts(), else engine status 2597) or, when empty, none.
    // @{
    unsigned long SetPort(const WYString& port) { return SetPortName(port); }
    unsigned long SetPortA(const WYString& port) { return SetPortName(port); }
    // @}
    // Sets names to the known servers' canonical names. A null names: WYERR_NULL_POINTER; a
    // list from the engine that does not fit its block: WYERR_CORRUPT (0xC0000024).
    unsigned long GetServerNames(WYText* names) const;
    // 1 when the server answers, else 0; an empty name throws WYERR_INVALID_PARAMETER.
    int IsServerAvailable(const WYString& server) const;
    // Sends a console command to a server; reply receives its answer (empty on failure). An
    // empty server or command: WYERR_INVALID_PARAMETER; a null reply: WYERR_NULL_POINTER.
    unsigned long ExecuteServer(const WYString& server, const WYString& command, WYString* reply) const;

    // ---- Server tasks (include wyqueue.h, wyaddin.h, wylogentry.h) --------------------------

    // Makes the engine queue of the name, holding at most quota messages (0: the engine's
    // default; passed on as 16 bits), and opens it into queue, which the session's list keeps;
    // with a null queue the engine queue is made and the library keeps nothing of it. An
    // existing queue: the engine's status.
    // @{
    unsigned long CreateMessageQueue(const WYString& name, unsigned long quota, WYMessageQueue* queue);
    unsigned long CreateMessageQueue(const WYString& name, WYMessageQueue* queue) {
        return CreateMessageQueue(name, 0, queue);
    }
    // @}
    // A handle to an existing queue, not opened (the caller opens it); a null queue:
    // WYERR_NULL_POINTER.
    unsigned long GetMessageQueue(const WYString& name, WYMessageQueue* queue);
    // Attaches the program's add-in (one at a time: 0xC0000010 while one is attached) with its
    // default status line; Term closes it. The add-in stays the caller's to delete, after Term.
    unsigned long GetServerAddin(const WYString& taskName, const WYString& text, WYServerAddin* addin);
    // Begins an event-log entry of the name in entry; an entry already begun:
    // WYERR_LOGENTRY_INVALID (0xC000000F).
    unsigned long CreateLogEntry(WYLogEntry* entry, const WYString& name) const;
    // Writes the begun entry to the event log; the entry may then be begun again. An entry not
    // begun: WYERR_LOGENTRY_INVALID.
    unsigned long CompleteLogEntry(WYLogEntry* entry) const;
    // Drops the begun entry unwritten; an entry not begun: WYERR_LOGENTRY_INVALID. A session
    // not started is always thrown (WYERR_NOT_INITIALIZED).
    unsigned long DiscardLogEntry(WYLogEntry* entry) const;
    // ---- end of server tasks ------------------------------------------------------------

    // An ID file by path (include wyidfile.h) once the engine could read it: 0xC0000025 for an
    // empty path, 0xC0000017 for a null file; an engine failure leaves file as it was.
    unsigned long GetIDFile(const WYString& path, WYIDFile* file) const;
    // Opens a certifier's ID file (by path, or an ID file's path) into certifier (include
    // wycertifier.h) with its password (empty for a file without one); its certificates are
    // made to expire at expiration. text is reserved. 0xC0000019 for an empty path, an
    // expiration without a date part or a null certifier; an engine failure (a wrong password,
    // a file that is not a certifier's) leaves certifier as it was.
    // @{
    unsigned long GetCertifier(const WYString& path, const WYDatetime& expiration, WYCertifier* certifier,
                               const WYString& password, const WYString& text = WYString(""));
    unsigned long GetCertifier(const WYIDFile& file, const WYDatetime& expiration, WYCertifier* certifier,
                               const WYString& password, const WYString& text = WYString(""));
    // @}
    // Makes a new top-level certifier's ID file at path with the options' settings (its
    // password among them), then opens it as GetCertifier does. Also 0xC0000019 for an empty
    // certifier name.
    // @{
    unsigned long CreateCertifier(const WYString& path, const WYRegistrationOptions& options,
                                  const WYString& certifierName, const WYDatetime& expiration,
                                  WYCertifier* certifier, const WYString& text = WYString(""));
    unsigned long CreateCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                  const WYString& certifierName, const WYDatetime& expiration,
                                  WYCertifier* certifier, const WYString& text = WYString(""));
    // @}

private:
    friend class WYServerAddin;
    WYString GetUserNameText();
    unsigned long SetPortName(const WYString& port);
    // The network path of a database on a server (or locally for an empty server) into a
    // buffer of 256 bytes; the engine's status as it is, without the throw-all rule.
    unsigned long ConstructNetPathname(const WYString& path, const WYString& server, char* buffer) const;
    // Ports that the current Location switches off.
    void RemoveDisabledPorts(WYText* ports);
    unsigned long HandOutDatabaseArray(WYDatabaseArrayBody* body, unsigned long status, WYDatabaseArray* array);
    unsigned long CreateDatabaseCopyOrReplica(const WYString& sourcePath, const WYString& sourceServer,
                                              const WYString& path, const WYString& server,
                                              const WYCreateDatabaseOptions& options, WYDatabase* database,
                                              int replica);
    // Adds the body to the session's list and gives it to the handle; a failure deletes it.
    unsigned long HandOutDatabase(WYDatabaseBody* body, WYDatabase* database);
    friend struct WYSessionTestAccess;
    // ---- End of environment, names, ports and servers --------------------------------

protected:
    // The start behind Init, with the interface version the program was compiled with.
    unsigned long Initialize(unsigned long version, int argc, char** argv, const char* iniPath);
    // The test every session operation makes first: 0 when the session has been started by
    // Initialize or InitThread, else 0xC000000B.
    unsigned long CheckInitialized() const;
    // The same test for operations that give a value: throws 0xC000000B.
    void RequireInitialized() const;

private:
    WYPendrelSession(const WYPendrelSession&) = delete;
    WYPendrelSession& operator=(const WYPendrelSession&) = delete;

    static constexpr std::uint16_t kInitialized = 0x0001;
    static constexpr std::uint16_t kThreadInitialized = 0x0002;
    static constexpr std::int32_t kMailProgramUnknown = 9999;

    std::uint32_t DatabaseOpenFlags = 0;
    char* DataDirectory = nullptr;  // C heap, read on first use
    std::uint16_t Flags = 0;
    std::int32_t MailProgram = kMailProgramUnknown;
    std::uint16_t EngineVersion = 0;   // local engine build, 0: not read yet
    WYString PortName;
    WYObjectList Objects;              // objects the session created on the heap
    WYServerAddin* ServerAddin = nullptr;  // the caller's add-in, not owned
    char* UserName = nullptr;          // C heap, read on first use
};

#endif
