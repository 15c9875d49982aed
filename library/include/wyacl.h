// wyacl.h - access control lists of databases: the list itself (WYACL), its entries
// (WYACLEntry over a shared WYACLEntryBody), lists of entries and lists of role names.
//
// A WYACL comes from WYDatabase::GetACL, which reads the database's access control list into
// engine memory; every change works on that copy until Save writes it into the database.
// Entries and role lists taken from an ACL belong to it: once the ACL is closed (Close, its
// database closing, or the ACL object going away) they refuse every operation that needs the
// ACL with 0xC0000037.
#ifndef WYACL_H
#define WYACL_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYACL;
class WYACLEntry;
class WYACLEntryArray;
class WYDatabaseBody;
class WYText;
struct WYACLLink;

#define WYERR_ACL_NOT_OPEN          0xC0000037UL  // "ACL must be open in order to use this function"
#define WYERR_INVALID_ROLE          0xC0000038UL  // "Invalid role character"
#define WYWARN_DEFAULT_ENTRY        0xD00000FEUL  // "Can not delete -Default- entry"
#define WYWARN_NO_ROLE_SLOT         0xD00000FFUL  // "No more slot available to create role specified"

// The engine's access levels, 0 to 6.
enum WYACLLEVEL {
    WYACLLEVEL_NOACCESS = 0,
    WYACLLEVEL_DEPOSITOR = 1,
    WYACLLEVEL_READER = 2,
    WYACLLEVEL_AUTHOR = 3,
    WYACLLEVEL_EDITOR = 4,
    WYACLLEVEL_DESIGNER = 5,
    WYACLLEVEL_MANAGER = 6
};

// What kind of name an entry is (kept in three bits of the entry flags).
enum WYACLUSERTYPE {
    WYACLUSERTYPE_PERSON = 0,
    WYACLUSERTYPE_SERVER = 1,
    WYACLUSERTYPE_GROUP = 2,
    WYACLUSERTYPE_PERSON_GROUP = 3,
    WYACLUSERTYPE_SERVER_GROUP = 4,
    WYACLUSERTYPE_UNSPECIFIED = 5
};

// A read-only list of role names: the roles of a whole ACL or the roles that one entry holds.
// Names are given without their brackets.
class WYAPI WYACLRoleArray : public WYPendrelClass {
public:
    // An empty list; WYACL::GetRoles and WYACLEntry::GetRoles fill one.
    WYACLRoleArray();
    // Frees the names.
    ~WYACLRoleArray() override;
    // WYCLASSID_WYACLROLEARRAY.
    WYCLASSID GetClassID() const override;

    // The number of roles in the list.
    unsigned long GetCount() const { return Count; }
    // The index-th role (from 0); an index at or past the count throws 0xC000001B. A list of a
    // whole ACL reads the ACL at the call: once the ACL is closed it throws 0xC0000037.
    WYString operator[](unsigned long index) const;

    // Number of role slots of an ACL and the bytes of an entry's role bits (one bit a slot).
    static constexpr unsigned kSlots = 80;
    // Bytes of an entry's role bits (one bit a slot).
    static constexpr unsigned kPrivilegeBytes = 10;

private:
    friend class WYACL;
    friend class WYACLEntryBody;
    friend class WYACLEntryArray;
    friend class WYACLEntry;
    friend struct WYACLEntryArrayFill;

    // The roles of the whole ACL.
    WYACLRoleArray(WYACLLink* acl, unsigned long* status);
    // The roles whose bits the privileges hold.
    WYACLRoleArray(WYACLLink* acl, const BYTE* privileges, unsigned long* status);
    WYACLRoleArray(const WYACLRoleArray& other);
    WYACLRoleArray& operator=(const WYACLRoleArray& other);
    void CopyRoleArray(const WYACLRoleArray& other);
    // Drops the names and the count (the list becomes empty).
    void Empty();
    int IsModified() const { return Modified; }

    static constexpr std::uint8_t kWholeACL = 1;
    static constexpr std::uint8_t kOneEntry = 2;

    WYACLLink* Link = nullptr;
    std::int32_t Modified = 0;
    std::uint16_t Count = 0;
    std::uint8_t Source = 0;
    // For an entry's roles: the bracketed names in slot order, each ended by a zero byte; null
    // when there is none.
    char* Names = nullptr;
    std::uint32_t NamesSize = 0;
};

// The body of an entry: its name, level, flags and roles as read from the ACL, and the changes
// not yet written into it.
class WYAPI WYACLEntryBody : public WYBody {
public:
    // An empty body (entries come from their ACL).
    WYACLEntryBody();
    // A copy of the other's name, level, flags and roles, in the same ACL.
    WYACLEntryBody(const WYACLEntryBody& other);
    // Takes the other's name, level, flags and roles.
    WYACLEntryBody& operator=(const WYACLEntryBody& other);
    // Frees the body's copy of the entry.
    ~WYACLEntryBody() override;
    // WYCLASSID_WYACLENTRYBODY.
    WYCLASSID GetClassID() const override;

private:
    friend class WYACL;
    friend class WYACLEntry;
    friend class WYACLEntryArray;
    friend struct WYACLEntryArrayFill;

    // An entry read from or just added to the ACL. Throws 0xC0000037 without an open ACL,
    // 0xC0000025 for an empty name and 0xC0000019 for a level outside 0 to 6.
    WYACLEntryBody(WYACLLink* acl, const WYString& name, WYACLLEVEL level);

    // The in-memory ACL; throws 0xC0000037 once it is closed.
    DHANDLE RequireACL() const;
    // True when the name is the default entry's.
    bool IsDefault(const WYString& name);
    // Writes the changes into the ACL; status.
    unsigned long WriteBack();
    // Marks the change and writes it back; a failure is thrown.
    void Change(std::uint16_t what);
    void SetFlag(std::uint16_t bit, bool set);
    bool FlagSet(std::uint16_t bit) const { return (EntryFlags & bit) != 0; }
    // Tests (0), withdraws (1) or grants (2) a role in the ACL; found receives the test.
    unsigned long ChangeRole(const WYString& role, int operation, int* found);

    WYACLLink* Link = nullptr;
    char DefaultName[256] = {};
    std::uint16_t EntryFlags = 0;
    WYACLLEVEL Level = WYACLLEVEL_NOACCESS;
    WYString Name;
    WYString NewName;
    bool NewNameWaiting = false;
    BYTE Privileges[WYACLRoleArray::kPrivilegeBytes] = {};
    // The roles the entry held when it was read (empty when none). A member, not a block of
    // its own: the last library stop deletes every block still allocated, and a body that a
    // handle keeps past it must own nothing for its destructor to delete again.
    WYACLRoleArray Roles;
    std::uint16_t Modified = 0;
};

// One entry of an ACL. Copies share the body, and so does the ACL's own list: a change made
// through one is seen by all and written into the ACL's in-memory copy at once. Without a body,
// status operations return 0xC000001E and the others throw it.
class WYAPI WYACLEntry : public WYSmartPtr {
public:
    // A null handle; WYACL::CreateEntry, GetEntry and WYACLEntryArray give one a body.
    WYACLEntry();
    // A handle to the other's entry (the body is shared).
    WYACLEntry(const WYACLEntry& other);
    // Refers to the other's entry, letting go of its own.
    WYACLEntry& operator=(const WYACLEntry& other);
    // Lets go of the body.
    ~WYACLEntry();
    // WYCLASSID_WYACLENTRY.
    WYCLASSID GetClassID() const override;

    // The entry's canonical name. Throws WYERR_ACL_NOT_OPEN once the ACL is closed.
    WYString GetName() const;
    // Renames the entry (the name is made canonical).
    unsigned long SetName(const WYString& name);
    // The entry's access level (0 to 6). Throws WYERR_ACL_NOT_OPEN once the ACL is closed.
    WYACLLEVEL GetAccessLevel() const;
    // 0 to 6, else 0xC0000019; a failure to write the change is thrown.
    unsigned long SetAccessLevel(WYACLLEVEL level);
    // What kind of name the entry is (person, server, group ...).
    WYACLUSERTYPE GetUserType() const;
    // Sets the kind of name (0 to 5, else WYERR_INVALID_PARAMETER); WYERR_ACL_NOT_OPEN once the ACL
    // is closed.
    unsigned long SetUserType(WYACLUSERTYPE type);
    // 1 when the entry is a group (or a group of persons or servers), else 0.
    int IsGroup() const;
    // 1 when the entry is a person (or a group of persons), else 0.
    int IsPerson() const;
    // 1 when the entry is a server (or a group of servers), else 0.
    int IsServer() const;

    // Privilege: 1 when the entry may create documents, else 0. Each getter reads the flag through
    // the entry's ACL and throws WYERR_ACL_NOT_OPEN once it is closed.
    int GetCanCreateDocuments() const;
    // Privilege: 1 when the entry may delete documents.
    int GetCanDeleteDocuments() const;
    // Privilege: 1 when the entry may create personal agents.
    int GetCanCreatePersonalAgents() const;
    // Privilege: 1 when the entry may create personal folders and views.
    int GetCanCreatePersonalFolders() const;
    // Privilege: 1 when the entry may create shared folders and views.
    int GetCanCreateSharedFolders() const;
    // Privilege: 1 when the entry may create scripts (Mivora Script) and agents that run them.
    int GetCanCreateMivoraScript() const;
    // Privilege: 1 when the entry may read public documents.
    int GetCanReadPublicDocuments() const;
    // Privilege: 1 when the entry may write public documents.
    int GetCanWritePublicDocuments() const;
    // 1 when the entry is the ACL's administration server.
    int GetIsAdminServer() const;
    // Grants (flag nonzero) or withdraws the privilege of creating documents. Each setter writes
    // the change into the ACL's in-memory copy (Save stores it) and throws its failures
    // (WYERR_ACL_NOT_OPEN once the ACL is closed).
    void SetCanCreateDocuments(int flag);
    // Grants or withdraws the privilege of deleting documents.
    void SetCanDeleteDocuments(int flag);
    // Grants or withdraws the privilege of creating personal agents.
    void SetCanCreatePersonalAgents(int flag);
    // Grants or withdraws the privilege of creating personal folders and views.
    void SetCanCreatePersonalFolders(int flag);
    // Grants or withdraws the privilege of creating shared folders and views.
    void SetCanCreateSharedFolders(int flag);
    // Grants or withdraws the privilege of creating scripts.
    void SetCanCreateMivoraScript(int flag);
    // Grants or withdraws the privilege of reading public documents.
    void SetCanReadPublicDocuments(int flag);
    // Grants or withdraws the privilege of writing public documents.
    void SetCanWritePublicDocuments(int flag);
    // Makes the entry the administration server (flag nonzero) or not.
    void SetIsAdminServer(int flag);

    // The roles the entry held when it was read from the ACL; 0xD00000FA when none.
    unsigned long GetRoles(WYACLRoleArray* roles) const;
    // Test, grant and withdraw a role in the ACL (role names without brackets; a role the ACL
    // does not have is 0xC0000003).
    int IsRoleEnabled(const WYString& role) const;
    // Grants the role (its name without brackets) to the entry; a role the ACL does not have:
    // WYERR_NO_MATCH, an invalid name: WYERR_INVALID_ROLE.
    unsigned long EnableRole(const WYString& role);
    // Withdraws the role from the entry; statuses as EnableRole.
    unsigned long DisableRole(const WYString& role);

private:
    friend class WYACL;
    friend class WYACLEntryArray;

    WYACLEntry& operator=(WYACLEntryBody* body);
    WYACLEntryBody* GetACLEntryBody() const { return static_cast<WYACLEntryBody*>(Body); }
    // The body; throws 0xC000001E without one.
    WYACLEntryBody* RequireBody() const;
    unsigned long Refresh();
    // Gives a handle without a body a new body for the entry; one with a body stays as it is.
    unsigned long CreateACLEntryBody(WYACLLink* acl, const WYString& name, WYACLLEVEL level);
};

// A list of entries of an ACL, in the engine's order; elements share their bodies with the
// list.
class WYAPI WYACLEntryArray : public WYPendrelClass {
public:
    // An empty list; WYACL::GetEntries fills one.
    WYACLEntryArray();
    // Lets go of the entries.
    ~WYACLEntryArray() override;
    // WYCLASSID_WYACLENTRYARRAY.
    WYCLASSID GetClassID() const override;

    // The number of entries in the list.
    unsigned long GetCount() const { return Count; }
    // The index-th entry; an index at or past the count throws 0xC000001B.
    WYACLEntry operator[](unsigned long index) const;

private:
    friend class WYACL;
    friend struct WYACLEntryArrayFill;

    // The entries of the ACL whose level is at least the minimum level.
    WYACLEntryArray(WYACLLink* acl, unsigned long* status, WYACLLEVEL minimumLevel);
    WYACLEntryArray(const WYACLEntryArray& other);
    WYACLEntryArray& operator=(const WYACLEntryArray& other);
    void AddEntry(WYACLEntryBody* body);
    unsigned long Refresh();
    void CleanUpObjects();
    void CopyEntryArray(const WYACLEntryArray& other);
    int IsModified() const { return Modified; }

    WYACLLink* Link = nullptr;
    std::int32_t Modified = 0;
    std::uint32_t Count = 0;
    WYObjectList Entries;
};

// A database's access control list, read into engine memory. A program declares it, fills it
// with WYDatabase::GetACL, changes it and writes it back with Save. At most one ACL object is
// attached to a database at a time; closing the database closes it.
class WYAPI WYACL : public WYPendrelClass {
public:
    // A closed ACL; WYDatabase::GetACL opens it.
    WYACL();
    // Closes the ACL (Close) without saving it.
    ~WYACL() override;
    // WYCLASSID_WYACL.
    WYCLASSID GetClassID() const override;
    // Discards the in-memory copy without saving it and lets go of the database; 0.
    unsigned long Close() override;
    // True while the ACL is open (between WYDatabase::GetACL and Close or its database's close).
    bool IsOpen() const;

    // Adds an entry of the name (made canonical) and access level (0 to 6, else
    // WYERR_INVALID_PARAMETER) to the in-memory ACL; entry (may be null) receives it.
    // WYERR_NULL_STRING for an empty name, WYERR_ACL_NOT_OPEN, the engine's status (a name already
    // there).
    unsigned long CreateEntry(const WYString& name, WYACLLEVEL level, WYACLEntry* entry = nullptr);
    // Adds an entry with the name and level of the source (an entry of any ACL); as above.
    unsigned long CreateEntry(const WYACLEntry& source, WYACLEntry* entry = nullptr);
    // The default entry cannot be deleted (0xD00000FE, never thrown).
    unsigned long DeleteEntry(const WYString& name);
    // Deletes the entry from the in-memory ACL; the default entry cannot be deleted
    // (WYWARN_DEFAULT_ENTRY, never thrown).
    unsigned long DeleteEntry(const WYACLEntry& entry);
    // Deletes every entry but the default one.
    unsigned long DeleteAllEntries();
    // Finds the entry of the name (canonical or abbreviated) into entry; none: WYERR_NO_MATCH.
    // WYERR_NULL_POINTER, WYERR_NULL_STRING, WYERR_ACL_NOT_OPEN.
    unsigned long GetEntry(const WYString& name, WYACLEntry* entry);
    // Every entry whose level is at least the minimum level, into entries, in the ACL's order.
    unsigned long GetEntries(WYACLEntryArray* entries, WYACLLEVEL minimumLevel = WYACLLEVEL_NOACCESS);
    // The access level of the entry of the name. Throws WYERR_NULL_STRING, WYERR_ACL_NOT_OPEN and
    // WYERR_NO_MATCH when there is no such entry.
    WYACLLEVEL GetAccessLevel(const WYString& name);
    // Sets the access level (0 to 6, else WYERR_INVALID_PARAMETER) of the entry of the name;
    // WYERR_NO_MATCH when there is none.
    unsigned long SetAccessLevel(const WYString& name, WYACLLEVEL level);
    // The access level of the default entry. Throws WYERR_ACL_NOT_OPEN.
    WYACLLEVEL GetDefaultAccessLevel();
    // Sets the access level (0 to 6) of the default entry.
    unsigned long SetDefaultAccessLevel(WYACLLEVEL level);

    // Adds a role (its name without brackets) in the first free slot; no free slot:
    // WYWARN_NO_ROLE_SLOT (never thrown). WYERR_NULL_STRING, WYERR_ACL_NOT_OPEN, WYERR_INVALID_ROLE
    // for an invalid name.
    unsigned long CreateRole(const WYString& role);
    // Removes the role; entries keep their bit for the slot. None of the name: WYERR_NO_MATCH.
    unsigned long DeleteRole(const WYString& role);
    // Renames the role in place: every entry that held it holds the new name. None of the old name:
    // WYERR_NO_MATCH; an empty name: WYERR_NULL_STRING.
    unsigned long RenameRole(const WYString& oldRole, const WYString& newRole);
    // The role names of the ACL (without brackets), into roles.
    unsigned long GetRoles(WYACLRoleArray* roles);
    // The names of the entries that hold the role; 0xD00000FA when none does.
    unsigned long GetRoleMembers(const WYString& role, WYText* names);

    // The name of the ACL's administration server; empty when none. Throws WYERR_ACL_NOT_OPEN.
    WYString GetAdminServer();
    // Without a name: no administration server.
    unsigned long SetAdminServer();
    // Sets the administration server; an empty name: WYERR_NULL_STRING.
    unsigned long SetAdminServer(const WYString& server);
    // 1 when the ACL asks for uniform access on every replica, else 0. Throws WYERR_ACL_NOT_OPEN.
    int GetUniformAccess();
    // Asks for uniform access (flag nonzero) or not.
    unsigned long SetUniformAccess(int flag);

    // Writes the ACL into its database; the in-memory copy stays open for further changes.
    unsigned long Save();

private:
    friend class WYDatabaseBody;

    WYACL(const WYACL&) = delete;
    WYACL& operator=(const WYACL&) = delete;

    unsigned long Assign(WYDatabaseBody* body);
    int IsDefault(const WYString& name);
    int IsDefaultSet() const { return DefaultSet; }
    int IsRoleInList(const WYString& role);
    unsigned long IsRoleNameValid(const WYString& role) const;
    DHANDLE GetACLHandle() const;
    DBHANDLE GetDBHandle() const { return DatabaseHandle; }
    // The canonical form of a name.
    static WYString Canonical(const WYString& name);
    // Makes sure of a current cached list of every entry; status.
    unsigned long CurrentEntries();
    void DropEntries();
    void MarkEntriesModified();
    // The first slot from first to 79 whose name is "[role]"; -1 when none.
    int FindRoleSlot(const WYString& role, unsigned first);
    unsigned long DeleteByName(const WYString& name);
    // Adds an entry of a canonical name to the in-memory ACL and hands it out; status.
    unsigned long AddEntry(const WYString& canonical, WYACLLEVEL level, WYACLEntry* entry);

    WYACLLink* Link = nullptr;
    std::int32_t DefaultSet = 0;
    WYDatabaseBody* DatabaseBody = nullptr;
    DBHANDLE DatabaseHandle = NULLHANDLE;
    WYACLLEVEL DefaultLevel = WYACLLEVEL_NOACCESS;
    char DefaultName[256] = {};
    std::uint32_t Flags = 0;
    WYACLEntryArray* Cache = nullptr;
    WYACLLEVEL CacheLevel = WYACLLEVEL_NOACCESS;
};

#endif
