// wystorage.h - storage elements: blocks of bytes that the engine keeps inside a database
// outside any note record (attachments keep their contents in them), named by an object ID.
// Internal to the library: the database and note bodies allocate, read, write and free them.
#ifndef WYSTORAGE_H
#define WYSTORAGE_H

#include "wycommon.h"
#include "npendrel_types.h"

class WYDatabaseBody;

// The body: the database that holds the object and the object's ID. Neither the body nor its
// handles free the object when they go; only Free does. Every operation but Allocate,
// GetDatabaseBody and GetObjectID needs a body that names an object (else WYERR_MUST_BE_OPEN,
// 0xC000001C) of an open database (else WYERR_DATABASE_NOT_OPEN, 0xC0000030, thrown); engine
// failures come back unchanged. Offsets and lengths past 32 bits are WYERR_INVALID_PARAMETER.
class WYAPI WYStorageElementBody : public WYBody {
public:
    // An empty body, named by a successful Allocate.
    WYStorageElementBody();
    // A body naming an existing object of the database (not checked until it is used).
    WYStorageElementBody(WYDatabaseBody* database, unsigned long objectID);
    ~WYStorageElementBody() override;  // Leaves the object in the database.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSTORAGEELEMENTBODY.

    // Allocates a new object of size bytes with the engine's object class and privileges and
    // names it; on failure the body stays as it was. A body that named an object before names
    // the new one, and the old one stays allocated. A null database: WYERR_NULL_POINTER
    // (0xC0000017); a size past 32 bits: WYERR_INVALID_PARAMETER (0xC0000019).
    unsigned long Allocate(WYDatabaseBody* database, unsigned long size, unsigned short objectClass,
                           unsigned short privileges);
    // Frees the object in the database; the body still names it, so later reads get the
    // engine's error.
    unsigned long Free();
    // The database and the object ID that the body names, read without asking the engine
    // (null and 0 for an empty body).
    // @{
    WYDatabaseBody* GetDatabaseBody() const { return Database; }
    unsigned long GetObjectID() const { return ObjectID; }
    // @}
    // The object's size in bytes, engine object class and privileges, asked of the engine;
    // the three getters throw their failures.
    // @{
    unsigned long GetSize();
    unsigned short GetObjectClass();
    unsigned short GetPrivileges();
    // @}
    // Reads length bytes from offset into a new engine memory handle that the caller then owns
    // and frees (EngMemFree); *data is 0 on failure and a null data is WYERR_NULL_POINTER.
    unsigned long Read(unsigned long offset, unsigned long length, MEMHANDLE* data);
    // Reads length bytes from offset into the caller's buffer; fewer bytes than asked for in
    // the object: WYERR_CORRUPT (0xC0000024). A null buffer with a length: WYERR_NULL_POINTER.
    unsigned long Read(unsigned long offset, unsigned long length, void* buffer);
    // Writes length bytes of the caller's engine memory block at offset; the caller keeps the
    // block.
    unsigned long Write(unsigned long offset, unsigned long length, MEMHANDLE data);
    // Writes length bytes of the caller's buffer at offset (through a block of engine memory,
    // whose failure writes nothing). A null buffer with a length: WYERR_NULL_POINTER.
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

// The handle; copies share the body. Without a body the status operations return
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the others throw it; Allocate gives a handle
// without one a new body. The operations are the body's (WYStorageElementBody), with its
// statuses.
class WYAPI WYStorageElement : public WYSmartPtr {
public:
    WYStorageElement();  // A null handle.
    // A handle with a new body naming an existing object of the database.
    WYStorageElement(WYDatabaseBody* database, unsigned long objectID);
    WYStorageElement(const WYStorageElement& other);  // Shares the other's body.
    ~WYStorageElement();  // Lets go of the body; the object stays in the database.
    WYStorageElement& operator=(const WYStorageElement& other);  // Shares the other's body.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSTORAGEELEMENT.

    // Allocates a new object of size bytes in the database (WYStorageElementBody::Allocate),
    // first giving a handle without a body an empty one; on a shared body every copy then
    // names the new object.
    unsigned long Allocate(WYDatabaseBody* database, unsigned long size, unsigned short objectClass,
                           unsigned short privileges);
    // Frees the object in the database (WYStorageElementBody::Free).
    unsigned long Free();
    // The database and object ID that the body names, without asking the engine.
    // @{
    WYDatabaseBody* GetDatabaseBody() const;
    unsigned long GetObjectID() const;
    // @}
    // The object's size in bytes, engine object class and privileges; failures are thrown.
    // @{
    unsigned long GetSize();
    unsigned short GetObjectClass();
    unsigned short GetPrivileges();
    // @}
    // Reads length bytes from offset into a new engine memory handle that the caller owns
    // (0 on failure).
    unsigned long Read(unsigned long offset, unsigned long length, MEMHANDLE* data);
    // Reads length bytes from offset into the caller's buffer (WYStorageElementBody::Read).
    unsigned long Read(unsigned long offset, unsigned long length, void* buffer);
    // Writes length bytes of the caller's engine memory block at offset; the caller keeps it.
    unsigned long Write(unsigned long offset, unsigned long length, MEMHANDLE data);
    // Writes length bytes of the caller's buffer at offset.
    unsigned long Write(unsigned long offset, unsigned long length, const void* buffer);

private:
    WYStorageElementBody* RequireBody() const;
    WYStorageElementBody* StorageBody() const { return static_cast<WYStorageElementBody*>(Body); }
};

#endif
