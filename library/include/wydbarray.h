// wydbarray.h - lists of databases found by the engine: the user's address books and the
// databases of a directory (WYPendrelSession::GetAddressBooks, GetDatabases).
#ifndef WYDBARRAY_H
#define WYDBARRAY_H

#include "wycommon.h"
#include "wydatabase.h"
#include "wystring.h"
#include "npendrel_types.h"

// The found databases' network paths and titles, in the order found. A database body is made
// for an element when it is first asked for (not opened) and kept in the session's list.
class WYAPI WYDatabaseArrayBody : public WYBody {
public:
    // Releases the elements' database bodies and the entries.
    ~WYDatabaseArrayBody() override;
    // Releases the elements' database bodies and the entries; always 0.
    unsigned long Close() override;
    // WYCLASSID_WYDATABASEARRAYBODY.
    WYCLASSID GetClassID() const override;

    // The number of databases found.
    unsigned long GetCount() const { return Count; }
    // The index-th database; every failure is thrown (0xC000001B past the end).
    WYDatabase GetDatabase(unsigned long index);

private:
    friend class WYPendrelSession;
    friend struct WYDatabaseArrayFill;
    struct Entry;

    // The user's address books (the server's when one is named); the status receives 0,
    // 0xD00000FA for none, or the engine's failure.
    WYDatabaseArrayBody(WYPendrelSession* session, const WYString& server, unsigned long* status);
    // The databases of a directory on a server (empty: local) chosen by flags 0x1 (databases),
    // 0x2 (templates) and 0x4 (subfolders too).
    WYDatabaseArrayBody(WYPendrelSession* session, const WYString& server, const WYString& directory,
                        unsigned short flags, unsigned long* status);
    WYDatabaseArrayBody(const WYDatabaseArrayBody&) = delete;
    WYDatabaseArrayBody& operator=(const WYDatabaseArrayBody&) = delete;

    void AddEntry(const char* path, std::size_t pathLength, const char* title, std::size_t titleLength);
    void BuildTable();

    std::uint32_t Count = 0;
    Entry* Entries = nullptr;  // newest first
    Entry** Table = nullptr;   // in the order found
    WYString Server;
    unsigned long SearchFailure = 0;  // a failure met inside the engine's search
    // Address books are full network paths (a local book names no server); the paths of a
    // directory list are relative to the list's server.
    bool NetworkPaths = false;
};

// The handle of a database list; copies share the list.
class WYAPI WYDatabaseArray : public WYSmartPtr {
public:
    // A null list; WYPendrelSession::GetAddressBooks and GetDatabases fill one.
    WYDatabaseArray();
    // A handle to the other's list (shared).
    WYDatabaseArray(const WYDatabaseArray& other);
    // Refers to the other's list.
    WYDatabaseArray& operator=(const WYDatabaseArray& other);
    // Lets go of the list.
    ~WYDatabaseArray();
    // WYCLASSID_WYDATABASEARRAY.
    WYCLASSID GetClassID() const override;

    // 0 for a null array.
    unsigned long GetCount() const;
    // A null array throws 0xC000001E; see WYDatabaseArrayBody::GetDatabase.
    WYDatabase operator[](unsigned long index);

private:
    friend class WYPendrelSession;
    WYDatabaseArray& operator=(WYDatabaseArrayBody* body);
    WYDatabaseArrayBody* GetDatabaseArrayBody() const { return static_cast<WYDatabaseArrayBody*>(Body); }
};

#endif
