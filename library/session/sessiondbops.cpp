// The session's operations on whole database files: creating a database (with its first access
// control list), copies, replicas and databases from templates, compacting, deleting, and
// replicating with a server.
#include "wysessionint.h"
#include "wydatabase.h"
#include "wycreateopts.h"
#include "wyreplication.h"
#include "npendrel.h"

#include <cstring>

namespace {


// Option flags of the create options that the session reads.
constexpr unsigned short kOverwrite = 0x0001;
// Narrows the note classes that CreateDatabaseCopyOrReplica copies.
constexpr unsigned short kDesignOnly = 0x0002;
// Makes CreateDatabaseFromTemplate read the template's name and record it in the new database.
constexpr unsigned short kInheritDesign = 0x0004;
// Copy flag added for a replica.
constexpr unsigned long kReplicaCopy = 0x0001;

// The servers of a domain, which every new database's ACL lets manage it.
constexpr const char* kDomainServers[] = {"LocalDomainServers", "OtherDomainServers"};
constexpr WORD kServerEntryFlags = 0x42;
constexpr WORD kManager = 6;

// Counted in bytes, with the zero byte that ends each name included.
constexpr std::size_t kFileListSize = 128;

// Frees an in-memory ACL when it goes.
class ACLMemory {
public:
    ACLMemory() = default;
    // Runs on every way out of CreateDatabase, so the early returns there need no cleanup of their
    // own. A handle that was never filled is skipped.
    ~ACLMemory() {
        if (handle_ != NULLHANDLE) wy::Unreported(EngMemFree(handle_));
    }
    // Two owners of one handle would free it twice, so copying is ruled out.
    ACLMemory(const ACLMemory&) = delete;
    ACLMemory& operator=(const ACLMemory&) = delete;
    // For the engine call that fills the handle. It does not free a handle already held, so use it
    // once per object.
    DHANDLE* out() { return &handle_; }
    DHANDLE get() const { return handle_; }

private:
    DHANDLE handle_ = NULLHANDLE;
};

// The file path and server of a handle given as a source or template; a null handle is
// 0xC000001F.
unsigned long partsOf(const WYDatabase& database, WYString* path, WYString* server) {
    // Checked before the handle is asked for its path, so that a null source gets its own error
    // code. Both outputs are then left untouched.
    if (database.IsNull()) return WYERR_UNINITIALIZED_ARGUMENT;
    return wy::StatusOrThrown([&] {
        *path = database.GetFilepath();
        *server = database.GetServer();
        // StatusOrThrown works on a status, so the lambda gives 0 once both texts have been read.
        return 0UL;
    });
}

}  // namespace

// Puts a new body into the session's object list and then into the caller's handle. It takes over
// the body: on a failed or throwing add the body is deleted here, and callers must not touch it
// again. The database pointer must not be null, so callers deal with that case first. The status
// comes back unchecked, and the callers pass it through WYCheckStatus.
unsigned long WYPendrelSession::HandOutDatabase(WYDatabaseBody* body, WYDatabase* database) {
    unsigned long status = 0;
    try {
        status = AddObjectToList(body);
    } catch (...) {
        // The add may throw instead of returning a status, and the body has no other owner yet.
        delete body;
        throw;
    }
    if (status) {
        delete body;
        return status;
    }
    *database = body;
    // From here the session's list and the caller's handle both refer to the body.
    return 0;
}

// ---- New databases --------------------------------------------------------------------------------

unsigned long WYPendrelSession::CreateDatabase(const WYString& path, const WYString& server,
                                               const WYCreateDatabaseOptions& options, WYDatabase* database) {
    // The work goes in a fixed order: create the file, build the access control list in memory,
    // open the new file through a body, store the list in it, then hand the body out or close it.
    // The list can be stored only through the handle of the open database, which is why the body
    // is opened even when the caller wants no handle.
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    char netPath[NET_PATH_SIZE] = {};
    status = ConstructNetPathname(path, server, netPath);
    if (status) return WYCheckStatus(status);
    // The overwrite option goes to the engine as it is, so an existing file is the engine's to
    // replace or refuse here; CreateDatabaseCopyOrReplica has to handle that itself.
    STATUS engine = EngDbCreate(netPath, 0, (options.GetOptionFlags() & kOverwrite) ? TRUE : FALSE,
                                options.GetCreateFlags(), options.GetEncryptionByte(),
                                static_cast<DWORD>(options.GetSizeLimitInBytes()));
    if (engine != NOERROR) return WYCheckStatus(engine);

    // The first access control list: the domain's servers manage the database.
    ACLMemory acl;
    engine = EngAclCreate(0, 0, 0, 5, acl.out());
    // From this point on, failures to build or store the list are reported with the one code
    // WYERR_CANNOT_CREATE_ACL, not with the engine's own status.
    if (engine != NOERROR) return WYCheckStatus(WYERR_CANNOT_CREATE_ACL);
    for (const char* name : kDomainServers) {
        // Both names must go in; one failed entry gives up the whole list, and acl frees its
        // memory on the return.
        if (EngAclAddEntry(acl.get(), name, kManager, nullptr, kServerEntryFlags) != NOERROR)
            return WYCheckStatus(WYERR_CANNOT_CREATE_ACL);
    }

    // The constructor reports through status, so the body may be opened only when that is still 0.
    auto* body = new WYDatabaseBody(this, path, server, &status);
    if (status == 0) status = wy::StatusOrThrown([&] { return body->Open(WYDBOPEN_SESSION_FLAGS); });
    // The 1 only marks the failure. The next branch replaces it, like any other status, with
    // WYERR_CANNOT_CREATE_ACL.
    if (status == 0 && EngAclStore(body->GetDatabaseHandle(), acl.get(), 0, 1) != NOERROR) status = 1;
    if (status) {
        delete body;
        return WYCheckStatus(WYERR_CANNOT_CREATE_ACL);
    }

    // A full-text index asked for in the options is not built here: WYDatabase::CreateFTIndex
    // builds one on the open database.

    if (status == 0 && database) return WYCheckStatus(HandOutDatabase(body, database));
    // Reached when the caller passed no handle: the file and its access control list are in place,
    // and only the body that was needed to store the list goes.
    delete body;  // closes the new database
    return WYCheckStatus(status);
}

unsigned long WYPendrelSession::CreateDatabase(const WYString& path, const WYString& server, WYDatabase* database) {
    // Default options stand in for the missing ones; the other overloads without options do the
    // same.
    return CreateDatabase(path, server, WYCreateDatabaseOptions(), database);
}

// ---- Copies and replicas ------------------------------------------------------------------------

unsigned long WYPendrelSession::CreateDatabaseCopyOrReplica(const WYString& sourcePath, const WYString& sourceServer,
                                                            const WYString& path, const WYString& server,
                                                            const WYCreateDatabaseOptions& options,
                                                            WYDatabase* database, int replica) {
    // The copy, replica and template functions all end here, and replica differs from copy by one
    // flag. Both names are turned into network paths before anything is touched, so a bad
    // destination name fails with no file changed.
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    char source[NET_PATH_SIZE] = {};
    char destination[NET_PATH_SIZE] = {};
    status = ConstructNetPathname(sourcePath, sourceServer, source);
    if (status == 0) status = ConstructNetPathname(path, server, destination);
    if (status) return WYCheckStatus(status);

    // With overwriting allowed the probe is skipped, and an existing file shows up later as
    // ERR_DB_EXISTS from the copy itself.
    if (!(options.GetOptionFlags() & kOverwrite)) {
        // A destination that opens exists; one the engine does not find is free.
        DBHANDLE probe = NULLHANDLE;
        const STATUS engine = EngDbOpenEx(destination, 4, NULLHANDLE, nullptr, &probe, nullptr, nullptr);
        if (engine == NOERROR) {
            // The probe was opened only to learn that the file exists. The result is
            // WYERR_DATABASE_EXISTS whatever closing it gives.
            wy::Unreported(EngDbClose(probe));
            return WYCheckStatus(WYERR_DATABASE_EXISTS);
        }
        // A file that is there but is not a database passes too, and the copy call then decides.
        // Any other error does not show that the destination is free, so it ends the call.
        if (ERR(engine) != ERR_NOEXIST && ERR(engine) != ERR_NOT_A_DATABASE) return WYCheckStatus(engine);
    }

    const WORD classes = (options.GetOptionFlags() & kDesignOnly) ? 0x7FFE : NOTE_CLASS_ALL;
    // A replica only adds bit 0x0001 to the caller's copy flags: flags of 0 become 1, and flags
    // that already hold the bit stay the same.
    const DWORD copyFlags = static_cast<DWORD>(options.GetCopyFlags() | (replica ? kReplicaCopy : 0));
    const WORD sizeLimit = static_cast<WORD>(options.GetSizeLimitInMB());
    DBHANDLE copy = NULLHANDLE;
    STATUS engine = EngDbCopyContents(source, destination, classes, sizeLimit, copyFlags, &copy);
    // Without the overwrite option this error falls through to the check below and is returned,
    // which covers a file that appears between the probe and the copy.
    if (ERR(engine) == ERR_DB_EXISTS && (options.GetOptionFlags() & kOverwrite)) {
        // The engine copies only into a new file: the file the caller allowed to be overwritten
        // goes first.
        engine = EngDbDelete(destination);
        // The second try runs only after a successful delete. Otherwise engine still holds the
        // delete's error, and that is what the caller gets.
        if (engine == NOERROR) engine = EngDbCopyContents(source, destination, classes, sizeLimit, copyFlags, &copy);
    }
    if (engine != NOERROR) return WYCheckStatus(engine);
    // With no handle to fill, the open copy is closed at once, and the status of that close is the
    // result of the call.
    if (!database) return WYCheckStatus(EngDbClose(copy));

    // The body is made over the already open handle, so no second open is needed. Its constructor
    // tells through status whether it took the handle, and that decides who has to close it.
    auto* body = new WYDatabaseBody(this, destination, copy, &status);
    if (status) {
        // The body never took the handle.
        delete body;
        wy::Unreported(EngDbClose(copy));
        return WYCheckStatus(status);
    }
    // The body owns the handle by now, so when HandOutDatabase deletes the body on failure the
    // copy is closed with it.
    return WYCheckStatus(HandOutDatabase(body, database));
}

unsigned long WYPendrelSession::CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer,
                                                   const WYString& path, const WYString& server,
                                                   const WYCreateDatabaseOptions& options, WYDatabase* database) {
    // The last argument is the replica switch: 0 makes a plain copy, 1 a replica.
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, options, database, 0);
}

unsigned long WYPendrelSession::CreateDatabaseCopy(const WYString& sourcePath, const WYString& sourceServer,
                                                   const WYString& path, const WYString& server,
                                                   WYDatabase* database) {
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, WYCreateDatabaseOptions(), database, 0);
}

unsigned long WYPendrelSession::CreateDatabaseCopy(const WYDatabase& source, const WYString& path,
                                                   const WYString& server, const WYCreateDatabaseOptions& options,
                                                   WYDatabase* database) {
    WYString sourcePath;
    WYString sourceServer;
    // Only the path and server are taken from the source; the copy then goes by name and does not
    // use the source's own engine handle. This runs before the session check, so a null source is
    // reported first even on a session that was not started.
    const unsigned long status = partsOf(source, &sourcePath, &sourceServer);
    if (status) return WYCheckStatus(status);
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, options, database, 0);
}

unsigned long WYPendrelSession::CreateDatabaseCopy(const WYDatabase& source, const WYString& path,
                                                   const WYString& server, WYDatabase* database) {
    return CreateDatabaseCopy(source, path, server, WYCreateDatabaseOptions(), database);
}

unsigned long WYPendrelSession::CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                                      const WYString& path, const WYString& server,
                                                      const WYCreateDatabaseOptions& options, WYDatabase* database) {
    // Same path as a copy, with the replica switch on.
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, options, database, 1);
}

unsigned long WYPendrelSession::CreateDatabaseReplica(const WYString& sourcePath, const WYString& sourceServer,
                                                      const WYString& path, const WYString& server,
                                                      WYDatabase* database) {
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, WYCreateDatabaseOptions(), database, 1);
}

unsigned long WYPendrelSession::CreateDatabaseReplica(const WYDatabase& source, const WYString& path,
                                                      const WYString& server, const WYCreateDatabaseOptions& options,
                                                      WYDatabase* database) {
    WYString sourcePath;
    WYString sourceServer;
    // As with copies, the source handle serves only to give its path and server.
    const unsigned long status = partsOf(source, &sourcePath, &sourceServer);
    if (status) return WYCheckStatus(status);
    return CreateDatabaseCopyOrReplica(sourcePath, sourceServer, path, server, options, database, 1);
}

unsigned long WYPendrelSession::CreateDatabaseReplica(const WYDatabase& source, const WYString& path,
                                                      const WYString& server, WYDatabase* database) {
    return CreateDatabaseReplica(source, path, server, WYCreateDatabaseOptions(), database);
}

// ---- Databases from templates ----------------------------------------------------------------------

unsigned long WYPendrelSession::CreateDatabaseFromTemplate(const WYString& templatePath,
                                                           const WYString& templateServer, const WYString& path,
                                                           const WYString& server,
                                                           const WYCreateDatabaseOptions& options,
                                                           WYDatabase* database) {
    // Makes a plain copy of the template. When the inherit option is set, the template's name is
    // read before the copy and written into the new database after it. Without that option the
    // template is never opened here, and a database with no template name is accepted as the
    // source.
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    const bool inherit = (options.GetOptionFlags() & kInheritDesign) != 0;
    // Has two uses in turn: first the handle on the template, then, if the caller gave none, the
    // handle on the new database.
    WYDatabase temporary;
    WYString templateName;
    if (inherit) {
        status = GetDatabase(templatePath, &temporary, templateServer);
        if (status == 0) status = temporary.Open();
        if (status) return WYCheckStatus(status);
        status = wy::StatusOrThrown([&] {
            templateName = temporary.GetTemplateName();
            return 0UL;
        });
        // Closed even when reading the name failed, so the template is not left open on that path.
        const unsigned long closed = temporary.Close();
        // The read failure takes precedence, and warnings from the close are let through.
        if (status == 0 && WYIsError(closed)) status = closed;
        if (status) return WYCheckStatus(status);
        // Found out before the copy starts, so a source without a template name leaves no new file
        // behind.
        if (templateName.GetBufLength() == 0) return WYCheckStatus(WYERR_NOT_A_TEMPLATE);
        // Without a handle from the caller, the temporary one receives the new database.
        if (!database) database = &temporary;
    }

    // The access control list and the documents come along, whatever the options said.
    WYCreateDatabaseOptions copied(options);
    // Set on a private copy because the caller's options are const and must stay as they were.
    copied.SetCopyACL(1);
    copied.SetCopyDesignOnly(0);
    status = CreateDatabaseCopyOrReplica(templatePath, templateServer, path, server, copied, database, 0);
    // A failed copy has been through WYCheckStatus already, and without inheritance the copy is
    // the finished result.
    if (status || !inherit) return status;

    // Needs the handle that the copy just filled. The step before guarantees one here, since with
    // inherit set the pointer is either the caller's or that of temporary.
    status = wy::StatusOrThrown([&] { return database->SetInheritsFromTemplateName(templateName); });
    if (status) {
        // The result of this close is dropped so that the caller sees why the name could not be
        // set.
        wy::Unreported(wy::StatusOrThrown([&] { return database->Close(); }));
        return WYCheckStatus(status);
    }
    // Nobody else holds this handle, so the new database is closed here. A handle from the caller
    // is left open for its use.
    if (database == &temporary) return WYCheckStatus(temporary.Close());
    return 0;
}

unsigned long WYPendrelSession::CreateDatabaseFromTemplate(const WYString& templatePath,
                                                           const WYString& templateServer, const WYString& path,
                                                           const WYString& server, WYDatabase* database) {
    return CreateDatabaseFromTemplate(templatePath, templateServer, path, server, WYCreateDatabaseOptions(),
                                      database);
}

unsigned long WYPendrelSession::CreateDatabaseFromTemplate(const WYDatabase& templateDatabase, const WYString& path,
                                                           const WYString& server,
                                                           const WYCreateDatabaseOptions& options,
                                                           WYDatabase* database) {
    WYString templatePath;
    WYString templateServer;
    const unsigned long status = partsOf(templateDatabase, &templatePath, &templateServer);
    if (status) return WYCheckStatus(status);
    // The template is passed on by name, so with inherit set it is opened again through a separate
    // handle.
    return CreateDatabaseFromTemplate(templatePath, templateServer, path, server, options, database);
}

unsigned long WYPendrelSession::CreateDatabaseFromTemplate(const WYDatabase& templateDatabase, const WYString& path,
                                                           const WYString& server, WYDatabase* database) {
    return CreateDatabaseFromTemplate(templateDatabase, path, server, WYCreateDatabaseOptions(), database);
}

// ---- Compacting and deleting -------------------------------------------------------------------------

unsigned long WYPendrelSession::CompactDatabase(const WYString& path, unsigned long* second, unsigned long* first) {
    // The sizes come back in reverse order of the parameters: second, which stands first, gets the
    // bytes after compacting, and first gets the bytes before. Either may be null, and neither is
    // written when the call fails.
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The engine takes the path as it is, without a network path.
    COMPACT_STATS statistics = {};
    const STATUS engine = EngDbCompact(path.GetBuf(), 0, &statistics);
    if (engine != NOERROR) return WYCheckStatus(engine);
    if (first) *first = statistics.BytesBefore;
    if (second) *second = statistics.BytesAfter;
    return 0;
}

unsigned long WYPendrelSession::CompactDatabase(const WYDatabase& database, unsigned long* second,
                                                unsigned long* first) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (database.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // The path overload takes no server, so a remote database has to be refused here; its bare
    // file path would otherwise be looked up locally.
    if (database.IsRemote()) return WYCheckStatus(ERR_REMOTE_COMPACT);
    // The database must be closed by the caller first; it is not closed on the caller's behalf.
    if (database.IsOpen()) return WYCheckStatus(ERR_DB_IN_USE);
    return CompactDatabase(database.GetFilepath(), second, first);
}

unsigned long WYPendrelSession::DeleteDatabase(const WYString& path, const WYString& server) {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    char netPath[NET_PATH_SIZE] = {};
    status = ConstructNetPathname(path, server, netPath);
    if (status) return WYCheckStatus(status);
    // The delete goes by name alone and does not look for handles the session may hold on the same
    // file.
    return WYCheckStatus(EngDbDelete(netPath));
}

unsigned long WYPendrelSession::DeleteDatabase(WYDatabase* database) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    if (database->IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // Fetched before the close because the body is needed twice afterwards: for its network path
    // and for its removal from the session's list.
    WYDatabaseBody* body = database->GetDatabaseBody();
    const unsigned long closed = wy::StatusOrThrown([&] { return database->Close(); });
    // Only an error stops the deletion; a warning from the close does not.
    if (WYIsError(closed)) return WYCheckStatus(closed);
    const STATUS engine = EngDbDelete(body->GetNetworkPath());
    // If the engine cannot delete the file, the body stays with the handle and in the session's
    // list, closed but still attached.
    if (engine != NOERROR) return WYCheckStatus(engine);
    // The file is gone: the session lets go of the body, and so does the handle. A body the
    // session never held (made over a handle the program opened) is no failure after that.
    wy::Unreported(wy::StatusOrThrown([&] { return Objects.RemoveObject(body); }));
    // Comes after the removal from the list, so that the list does not go on naming a body that
    // the handle has let go.
    database->DeleteBody();
    return 0;
}

// ---- Replication ---------------------------------------------------------------------------------

unsigned long WYPendrelSession::Replicate(const WYString& server) {
    // Takes no options and gives no statistics: the record is filled for the engine's sake and
    // dropped. The status is returned bare, without WYCheckStatus, in both returns.
    const unsigned long status = CheckInitialized();
    if (status) return status;
    REPLSTATS statistics = {};
    // Never thrown, whatever the throw-all switch says.
    return EngReplReplicate(nullptr, server.GetBuf(), 0x4447, 0, nullptr, 0, &statistics);
}

unsigned long WYPendrelSession::Replicate(const WYString& server, const WYReplicationOptions& options,
                                          WYReplicationStatistics* statistics) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    // The file names one after another, each ended by a zero byte, in 128 bytes.
    char files[kFileListSize] = {};
    // used is the offset of the next free byte in files, and count is the number of names the
    // engine is told to expect.
    std::size_t used = 0;
    WORD count = 0;
    const WYText list = options.GetFileList();
    const unsigned long names = list.GetCount();
    for (unsigned long i = 0; i < names; ++i) {
        const WYString name = list[i];
        const std::size_t length = name.GetBufLength();
        // The 1 is for the zero byte after the name. Two names of 63 characters take 64 bytes each
        // and fill the 128 exactly; after that even an empty name is refused. The test comes
        // before the copy, so nothing is written past the end and no replication starts with a
        // shortened list.
        if (used + length + 1 > kFileListSize) return WYCheckStatus(WYERR_FILE_LIST_TOO_LONG);
        std::memcpy(files + used, name.GetBuf(), length);
        used += length;
        files[used++] = 0;
        ++count;
    }
    const WYString port = options.GetPort();
    REPLSTATS record = {};
    // An empty port goes to the engine as a null pointer, not as an empty text. The port is the
    // one from the options; the session's own port name is not consulted.
    const STATUS engine = EngReplReplicate(port.GetBufLength() ? port.GetBuf() : nullptr, server.GetBuf(),
                                           static_cast<DWORD>(options.GetFlags()), count, files, 0, &record);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Written only after success, so on failure the caller's statistics keep their former content.
    if (statistics) *statistics = WYReplicationStatistics(&record);
    return 0;
}
