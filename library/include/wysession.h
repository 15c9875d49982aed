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
    WYPendrelSession();
    ~WYPendrelSession() override;

    // Sessions live on the C heap, outside the library allocator and its final sweep.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    WYCLASSID GetClassID() const override;

    unsigned long Init(int argc, char** argv) { return Initialize(WYAPI_VERSION, argc, argv, nullptr); }
    unsigned long Init(const char* iniPath) { return Initialize(WYAPI_VERSION, 0, nullptr, iniPath); }
    unsigned long InitThread();
    // Never throws. With reportLeftovers 0, leftovers found by the last library stop are not
    // reported.
    unsigned long Term(int reportLeftovers);
    unsigned long TermThread();

    // The flags that opening a database takes when asked for the session's flags (0x20000).
    unsigned long GetDatabaseOpenFlags() const;
    unsigned long SetDatabaseOpenFlags(unsigned long flags);

    // Puts an object the session created on the heap into the session's list; Term deletes it.
    unsigned long AddObjectToList(WYPendrelClass* object);

    // ---- Databases ---------------------------------------------------------------------------
    // Each makes database refer to a new database body that the session's list keeps. By path
    // on a server (empty server: local) and by replica ID (searched in the server's or the
    // local data directory) the database is not opened. Over an engine database handle that
    // the program opened, the database is open at once and the library owns the handle.
    unsigned long GetDatabase(const WYString& path, WYDatabase* database, const WYString& server);
    unsigned long GetDatabase(const char* path, WYDatabase* database, const WYString& server) {
        return GetDatabase(WYString(path), database, server);
    }
    unsigned long GetDatabase(TIMEDATE replicaID, WYDatabase* database, const WYString& server);
    unsigned long GetDatabase(DBHANDLE handle, WYDatabase* database);
    // Database bodies build their network paths with the session's port.
    friend class WYDatabaseBody;

    // Lists of databases (include wydbarray.h), kept in the session's list: the user's address
    // books (the server's when one is named), and the databases of a directory on a server
    // (empty: local) chosen by flags 0x1 (databases), 0x2 (templates) and 0x4 (subfolders too).
    // None found: 0xD00000FA (never thrown) with an empty array.
    unsigned long GetAddressBooks(WYDatabaseArray* array, const WYString& server);
    unsigned long GetDatabases(WYDatabaseArray* array, const WYString& server, const WYString& directory,
                               unsigned short flags);

    // Whole database files (include wycreateopts.h and wyreplication.h). A database handle
    // given receives the new database, open; without one it is closed again. A file made before
    // a later step failed stays in place.
    unsigned long CreateDatabase(const WYString& path, const WYString& server, const WYCreateDatabaseOptions& options,
                                 WYDatabase* database);
    unsigned long CreateDatabase(const WYString& path, const WYString& server, WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYDatabase& source, const WYString& path, const WYString& server,
                                     const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYDatabase& source, const WYString& path, const WYString& server,
                                     WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer, const WYString& path,
                                     const WYString& server, const WYCreateDatabaseOptions& options,
                                     WYDatabase* database);
    unsigned long CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer, const WYString& path,
                                     const WYString& server, WYDatabase* database);
    // A replica shares the source's replica ID.
    unsigned long CreateDatabaseReplica(const WYDatabase& source, const WYString& path, const WYString& server,
                                        const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYDatabase& source, const WYString& path, const WYString& server,
                                        WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                        const WYString& path, const WYString& server,
                                        const WYCreateDatabaseOptions& options, WYDatabase* database);
    unsigned long CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                        const WYString& path, const WYString& server, WYDatabase* database);
    // A copy of the template with its ACL and documents; with the inherit-design option the new
    // database inherits from the template's name (0xC0000033 when it has none).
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
    // Rewrites a local database file; first and second receive the engine's two counts.
    unsigned long CompactDatabase(const WYString& path, unsigned long* second, unsigned long* first);
    unsigned long CompactDatabase(const WYDatabase& database, unsigned long* second, unsigned long* first);
    unsigned long DeleteDatabase(const WYString& path, const WYString& server);
    // Closes and deletes the database; on success the handle becomes null.
    unsigned long DeleteDatabase(WYDatabase* database);
    // Replicates every local database that has a replica on the server, with the default
    // options; the engine's status, never thrown.
    unsigned long Replicate(const WYString& server);
    unsigned long Replicate(const WYString& server, const WYReplicationOptions& options,
                            WYReplicationStatistics* statistics);
    // ---- end of databases --------------------------------------------------------------------

    // ---- Mail lookups ---------------------------------------------------------------------
    // The current Location document ("Location" entry) of the user's address book (the first
    // of the "names" entry, else "names.qsf"), listed in its view "($Locations)" under the
    // user's name or else under "*"; not opened. Closing it closes the address book. Every
    // failure on the way gives 0xD00000FA, never thrown.
    unsigned long GetLocationDocument(WYDocument* doc);
    // The user's mail database (not opened): the Location document's "MailFile", "MailType"
    // and "MailServer" first, else the entries "MailFile" and "MailServer"; 0xC000004D when no
    // mail file is configured.
    unsigned long GetMailDatabase(WYDatabase* database);
    // The user's mail server, found the same way; empty for a local mail database.
    WYString GetMailServer();
    // The entry "MailSystem", read once until Term.
    WYMAILPROGRAM GetMailProgram();
    // A new, unsaved memo (form "Memo", empty rich-text "Body") in the opened mail database.
    unsigned long CreateMailMessage(WYMailMessage* message);
    // ---- end of mail lookups --------------------------------------------------------------
    // ---- Calendar and free time ----------------------------------------------------------
    // Opens the database at path on server (empty path: the user's mail database) as the
    // calendar of owner (empty: the session's user); include wycalendar.h.
    unsigned long GetCalendar(WYCalendar* calendar, const WYString& server, const WYString& path,
                              const WYString& owner);
    // The free intervals of at least duration minutes (1 to 65535) that every named person has
    // inside each date/time range (single date/times of a list are not searched), appended to
    // found. The forms without names search the session's user's schedule.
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
    // ---- end of calendar and free time ---------------------------------------------------
    // The engine's current date and time, in the machine's zone (include wydtime.h).
    WYDatetime GetCurrentDatetime() const;
    // A copy of the engine's international settings (include wyinter.h).
    WYInternational GetInternational() const;

    // ---- Environment, names, ports and servers ----------------------------------------
    // Configuration entries: the text (empty when absent) and the signed 32-bit value (0 when
    // absent) of an entry, and setting one (0xC0000025 for an empty name).
    WYString GetEnvironmentString(const WYString& name) const;
    long GetEnvironmentValue(const WYString& name) const;
    unsigned long SetEnvironmentString(const WYString& name, const WYString& value) const;
    unsigned long SetEnvironmentValue(const WYString& name, long value) const;
    // Hierarchical names in abbreviated ("Alice/Sales/Acme") and canonical
    // ("CN=Alice/OU=Sales/O=Acme") form; result is untouched when the engine fails.
    unsigned long AbbreviateName(const WYString& name, WYString* result) const;
    unsigned long CanonicalizeName(const WYString& name, WYString* result) const;
    // The current user's canonical name, kept until Term once the engine knows one.
    WYString GetUserName() { return GetUserNameText(); }
    WYString GetUserNameA() { return GetUserNameText(); }
    // The engine's data directory, kept until Term.
    WYString GetDataDirectory();
    // The build number of the local engine (kept once read) or of a server.
    unsigned long GetPendrelVersion(unsigned short* version, const WYString& server);
    // The ports the configuration enables ("Ports" and its continuation entries).
    WYText GetPorts();
    // The port that network paths to servers use; empty for none.
    WYString GetPort() const {
        RequireInitialized();
        return PortName;
    }
    // Chooses the port (one of GetPorts(), else engine status 2597) or, when empty, none.
    unsigned long SetPort(const WYString& port) { return SetPortName(port); }
    unsigned long SetPortA(const WYString& port) { return SetPortName(port); }
    // The known servers' canonical names.
    unsigned long GetServerNames(WYText* names) const;
    // 1 when the server answers, else 0.
    int IsServerAvailable(const WYString& server) const;
    // Sends a console command to a server; reply receives its answer (empty on failure).
    unsigned long ExecuteServer(const WYString& server, const WYString& command, WYString* reply) const;

    // ---- Server tasks (include wyqueue.h, wyaddin.h, wylogentry.h) --------------------------
    // Makes the engine queue (quota passed on as 16 bits) and opens it into queue; with a null
    // queue the engine queue is made and the library keeps nothing of it.
    unsigned long CreateMessageQueue(const WYString& name, unsigned long quota, WYMessageQueue* queue);
    unsigned long CreateMessageQueue(const WYString& name, WYMessageQueue* queue) {
        return CreateMessageQueue(name, 0, queue);
    }
    // A handle to an existing queue, not opened (the caller opens it).
    unsigned long GetMessageQueue(const WYString& name, WYMessageQueue* queue);
    // Attaches the program's add-in (one at a time: 0xC0000010 while one is attached) with its
    // default status line; Term closes it.
    unsigned long GetServerAddin(const WYString& taskName, const WYString& text, WYServerAddin* addin);
    // Begins (0xC000000F when one is begun), completes (written) or discards (dropped; a
    // session not started is always thrown) an event-log entry.
    unsigned long CreateLogEntry(WYLogEntry* entry, const WYString& name) const;
    unsigned long CompleteLogEntry(WYLogEntry* entry) const;
    unsigned long DiscardLogEntry(WYLogEntry* entry) const;
    // ---- end of server tasks ------------------------------------------------------------

    // An ID file by path (include wyidfile.h) once the engine could read it: 0xC0000025 for an
    // empty path, 0xC0000017 for a null file; an engine failure leaves file as it was.
    unsigned long GetIDFile(const WYString& path, WYIDFile* file) const;
    // Opens a certifier's ID file into certifier (include wycertifier.h); its certificates are
    // made to expire at expiration. 0xC0000019 for an empty path, an expiration without a date
    // part or a null certifier; an engine failure leaves certifier as it was.
    unsigned long GetCertifier(const WYString& path, const WYDatetime& expiration, WYCertifier* certifier,
                               const WYString& password, const WYString& text = WYString(""));
    unsigned long GetCertifier(const WYIDFile& file, const WYDatetime& expiration, WYCertifier* certifier,
                               const WYString& password, const WYString& text = WYString(""));
    // Makes a new top-level certifier's ID file with the options' settings, then opens it as
    // GetCertifier does. Also 0xC0000019 for an empty certifier name.
    unsigned long CreateCertifier(const WYString& path, const WYRegistrationOptions& options,
                                  const WYString& certifierName, const WYDatetime& expiration,
                                  WYCertifier* certifier, const WYString& text = WYString(""));
    unsigned long CreateCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                  const WYString& certifierName, const WYDatetime& expiration,
                                  WYCertifier* certifier, const WYString& text = WYString(""));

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
