// wydatabase.h - databases: the handle through which programs open, close and use a database
// of the engine, and the shared body behind it.
#ifndef WYDATABASE_H
#define WYDATABASE_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYACL;
class WYDatabase;

// Database open flags: bits that Open accepts, the update option (note saves and deletes in
// the database pass the engine's update option) and the request for the session's flags.
#define WYDBOPEN_ALLOWED_FLAGS 0x103BFUL
#define WYDBOPEN_UPDATE_OPTION 0x10000UL
#define WYDBOPEN_SESSION_FLAGS 0x20000UL

#define WYERR_DATABASE_IS_DIRECTORY 0xC0000032UL  // "Database pathname is a directory"
#define WYERR_ONE_ACL_ONLY          0xC0000036UL  // "Can only get one WYACL object"

// One database of the engine, named by a network path and, while open, held by an engine
// database handle that the body owns. It keeps the objects made through the database (note
// bodies, the ID tables of note collections) and closes them before the engine database.
// The families of database operations (notes, design elements, properties, searches ...) add
// their members to this class.
class WYAPI WYDatabaseBody : public WYBody {
public:
    // A closed body for the database at path on server (empty server: local). The status
    // receives 0, 0xC000002F for an empty path, or the engine's status of building or
    // splitting the network path; a body whose status is not 0 is deleted by its creator.
    WYDatabaseBody(WYPendrelSession* session, const WYString& path, const WYString& server, unsigned long* status,
                   const WYString* title = nullptr);
    // A body over a database the caller opened in the engine: when the network path splits,
    // the body is open with open flags 0 and owns the handle from then on.
    WYDatabaseBody(WYPendrelSession* session, const char* netPath, DBHANDLE handle, unsigned long* status);
    ~WYDatabaseBody() override;

    // Closes the child objects, the ACL object and the engine database; the path stays, so
    // Open works again. 0xD00000FC when not open; 0 when reached again during a close.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    // Opens the engine database; flags 0x20000 alone take the session's open flags.
    unsigned long Open(unsigned long flags);
    bool IsOpen() const { return DatabaseHandle != NULLHANDLE; }
    // These three throw 0xC0000030 when the database is not open.
    DBHANDLE GetDatabaseHandle() const;
    int GetUpdateOptionFlag() const;
    unsigned long GetDatabaseOpenFlags() const;
    // Hands the open engine database to the caller: forgets the handle without closing it,
    // deletes the child objects, closes the ACL object and empties the body.
    void ReleaseDatabaseHandle();
    unsigned long GetACL(WYACL* acl);
    WYString GetFilepath() const;
    WYString GetPort() const;
    WYString GetOwnerName() const;

    // Objects made through the database (note bodies, ID tables of note collections) join
    // its child-object list; Close closes or deletes them.
    unsigned long AddChildObject(WYPendrelClass* object);
    // The ACL object handed out by GetACL lets go of the body with this.
    void DetachACL();

    // ---- Used by documents ------------------------------------------------------------------
    // The server part of the database's network path; empty for a local database.
    WYString GetServer() const;
    // ---- end of the members used by documents -----------------------------------------------

private:
    friend class WYDatabase;

    static constexpr std::uint16_t kUpdateOption = 0x0001;
    static constexpr std::uint16_t kClosing = 0x0002;

    WYDatabaseBody(const WYDatabaseBody&) = delete;
    WYDatabaseBody& operator=(const WYDatabaseBody&) = delete;

    // Sets everything but the owner name and the title to the state of a body without a path.
    void Reset();
    // Splits NetPath into Port, Server and FilePath; the engine's status.
    unsigned long SplitNetPath();
    // Close without the throw-all rule (the destructor's close).
    unsigned long CloseDatabase();
    // Deletes or closes the child objects; the first failure of a close, or 0.
    unsigned long DeleteChildren();

    WYPendrelClass* ACLObject = nullptr;  // the WYACL handed out by GetACL; not owned
    TIMEDATE DatabaseID = {};             // written by GetDatabaseID
    TIMEDATE ReplicaID = {};              // written by GetReplicaID
    DBHANDLE DatabaseHandle = NULLHANDLE;  // owned while open
    std::uint16_t StateFlags = 0;
    char* FileNamePosition = nullptr;     // start of the last component of FilePath, once computed
    char FilePath[256] = {};  // engine texts: paths 256 bytes, port 40
    std::uint16_t FTIndexFlags = 0x100;
    char NetPath[256] = {};
    WYObjectList ChildObjects;
    std::uint32_t OpenFlags = 0;
    WYString OwnerName;
    char Port[40] = {};
    char Server[256] = {};
    WYString Title;
};

// The handle of a database. Copies share the body, so opening or closing through one copy is
// seen through all. Without a body, status operations return 0xC000001E and the others throw
// it, except Close (0xD00000FC) and IsOpen (false).
class WYAPI WYDatabase : public WYSmartPtr {
public:
    WYDatabase();
    WYDatabase(const WYDatabase& other);
    ~WYDatabase();
    WYDatabase& operator=(const WYDatabase& other);
    WYCLASSID GetClassID() const override;

    // Opens with the session's database open flags.
    unsigned long Open();
    unsigned long Open(unsigned long flags);
    unsigned long Close();
    bool IsOpen() const;
    // True when the database is named with a server (open or not).
    bool IsRemote() const;
    bool IsLocal() const;
    // Takes the open engine database out of the library: the handle becomes null and the
    // caller owns the engine database (WYPendrelSession::GetDatabase gives it back).
    DBHANDLE GetDatabaseHandle();
    unsigned long GetDatabaseOpenFlags() const;
    WYString GetFilepath() const;
    WYString GetPort() const;
    WYString GetOwnerName() const;
    unsigned long GetACL(WYACL* acl);

    // The body, for the library's own families; null without one.
    WYDatabaseBody* GetDatabaseBody() const { return static_cast<WYDatabaseBody*>(Body); }

private:
    friend class WYPendrelSession;

    WYDatabase& operator=(WYDatabaseBody* body);
    // Builds a body for path on server; on success the handle refers to it instead of its
    // former body, otherwise the handle is unchanged.
    unsigned long CreateDatabaseBody(WYPendrelSession* session, const WYString& path, const WYString& server);
    // The body; throws 0xC000001E without one.
    WYDatabaseBody* RequireBody() const;
};

#endif
