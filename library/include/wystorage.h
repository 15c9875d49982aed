// wystorage.h - storage elements: blocks of bytes that the engine keeps inside a database
// outside any note record (attachments keep their contents in them), named by an object ID.
// Internal to the library: the database and note bodies allocate, read, write and free them.
#ifndef WYSTORAGE_H
#define WYSTORAGE_H

#include "wycommon.h"
#include "npendrel_types.h"

class WYDatabaseBody;

// The body: the database that holds the object and the object's ID. Neither the body nor its
// handles free the object when they go; only Free does.
class WYAPI WYStorageElementBody : public WYBody {
public:
    // An empty body, named by a successful Allocate.
    WYStorageElementBody();
    // A body naming an existing object of the database.
    WYStorageElementBody(WYDatabaseBody* database, unsigned long objectID);
    ~WYStorageElementBody() override;
    WYCLASSID GetClassID() const override;

    unsigned long Allocate(WYDatabaseBody* database, unsigned long size, unsigned short objectClass,
                           unsigned short privileges);
    unsigned long Free();
    WYDatabaseBody* GetDatabaseBody() const { return Database; }
    unsigned long GetObjectID() const { return ObjectID; }
    // The three getters throw their failures.
    unsigned long GetSize();
    unsigned short GetObjectClass();
    unsigned short GetPrivileges();
    // Reads into a new engine memory handle that the caller then owns (0 on failure).
    unsigned long Read(unsigned long offset, unsigned long length, MEMHANDLE* data);
    unsigned long Read(unsigned long offset, unsigned long length, void* buffer);
    unsigned long Write(unsigned long offset, unsigned long length, MEMHANDLE data);
    unsigned long Write(unsigned long offset, unsigned long length, const void* buffer);

private:
    WYStorageElementBody(const WYStorageElementBody&) = delete;
    WYStorageElementBody& operator=(const WYStorageElementBody&) = delete;

    // 0 with the database's engine handle when the body names an object, else 0xC000001C;
    // throws 0xC0000030 when the database is not open.
    unsigned long Prepare(DBHANDLE* db) const;
    // Object size, class and privileges (each output may be null); thrown on failure.
    void QuerySize(DWORD* size, WORD* objectClass, WORD* privileges);

    WYDatabaseBody* Database = nullptr;  // not owned
    std::uint32_t ObjectID = 0;
    std::int32_t Opened = 0;  // set once the body names an object
};

// The handle; copies share the body. Without a body the status operations return 0xC000001E
// and the others throw it; Allocate gives a handle without one a new body.
class WYAPI WYStorageElement : public WYSmartPtr {
public:
    WYStorageElement();
    WYStorageElement(WYDatabaseBody* database, unsigned long objectID);
    WYStorageElement(const WYStorageElement& other);
    ~WYStorageElement();
    WYStorageElement& operator=(const WYStorageElement& other);
    WYCLASSID GetClassID() const override;

    unsigned long Allocate(WYDatabaseBody* database, unsigned long size, unsigned short objectClass,
                           unsigned short privileges);
    unsigned long Free();
    WYDatabaseBody* GetDatabaseBody() const;
    unsigned long GetObjectID() const;
    unsigned long GetSize();
    unsigned short GetObjectClass();
    unsigned short GetPrivileges();
    unsigned long Read(unsigned long offset, unsigned long length, MEMHANDLE* data);
    unsigned long Read(unsigned long offset, unsigned long length, void* buffer);
    unsigned long Write(unsigned long offset, unsigned long length, MEMHANDLE data);
    unsigned long Write(unsigned long offset, unsigned long length, const void* buffer);

private:
    WYStorageElementBody* RequireBody() const;
    WYStorageElementBody* StorageBody() const { return static_cast<WYStorageElementBody*>(Body); }
};

#endif
