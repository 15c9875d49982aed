// Storage elements: allocating, sizing, reading, writing and freeing database objects through
// the engine, for a database body.
#include "wydbint.h"
#include "wydatabase.h"
#include "wystorage.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Splits the work between a handle and a body: the handle checks that it has a body and forwards
// the call, while the body holds the database, the object ID and the open flag and makes the
// engine calls. A body becomes usable by being built with a database and an ID, or through
// Allocate; until then Prepare refuses its operations. Data travels in engine memory blocks, which
// the overloads taking a plain buffer lock, copy and free themselves. Reading, writing, allocating
// and freeing return a status, while the size, class and privilege getters throw.
constexpr unsigned long kMax32 = 0xFFFFFFFFUL;

// Offsets and lengths are 32-bit in the engine: larger values would name other bytes.
bool fits32(unsigned long a, unsigned long b) { return a <= kMax32 && b <= kMax32; }

}  // namespace

// ---- WYStorageElementBody ---------------------------------------------------------------------

WYStorageElementBody::WYStorageElementBody() = default;

// The body counts as open even with a null database; Prepare then answers WYERR_NULL_POINTER
// instead of WYERR_MUST_BE_OPEN.
WYStorageElementBody::WYStorageElementBody(WYDatabaseBody* database, unsigned long objectID)
    : WYBody(database ? database->GetSession() : nullptr),
      Database(database),
      ObjectID(static_cast<std::uint32_t>(objectID)),
      Opened(1) {}

WYStorageElementBody::~WYStorageElementBody() = default;

WYCLASSID WYStorageElementBody::GetClassID() const { return WYCLASSID_WYSTORAGEELEMENTBODY; }

// Called before each engine call on an existing object. On failure *db is not written, and the
// status comes back raw: callers pass it through WYCheckStatus or throw it.
unsigned long WYStorageElementBody::Prepare(DBHANDLE* db) const {
    if (!Opened) return WYERR_MUST_BE_OPEN;
    if (!Database) return WYERR_NULL_POINTER;
    *db = Database->GetDatabaseHandle();
    return 0;
}

// Does not go through Prepare, because a default-built body is not open yet. The members change
// only after the engine has made the object, so a failed call leaves the body on its former
// object. A successful call on a body already in use moves it to the new object without freeing
// the old one.
unsigned long WYStorageElementBody::Allocate(WYDatabaseBody* database, unsigned long size,
                                             unsigned short objectClass, unsigned short privileges) {
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    // Where unsigned long has 64 bits, the cast below would cut a size of 0x100000010 to 0x10 and
    // a 16-byte object would be made without an error.
    if (size > kMax32) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    DWORD id = 0;
    const STATUS engine =
        EngObjectAlloc(database->GetDatabaseHandle(), static_cast<DWORD>(size), objectClass, privileges, &id);
    if (engine != NOERROR) return WYCheckStatus(engine);
    Database = database;
    ObjectID = id;
    Opened = 1;
    SetSession(database->GetSession());
    return 0;
}

// Deletes the object in the database; the body itself stays open and keeps its ID.
unsigned long WYStorageElementBody::Free() {
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) return WYCheckStatus(status);
    return WYCheckStatus(EngObjectFree(db, ObjectID));
}

// One engine query serves three getters: each passes an address for the value it wants and null
// for the other two. Failures are thrown because the getters return the value itself and have no
// room for a status.
void WYStorageElementBody::QuerySize(DWORD* size, WORD* objectClass, WORD* privileges) {
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) wy::Throw(status);
    const STATUS engine = EngObjectGetSize(db, ObjectID, OBJECT_ANY_CLASS, size, objectClass, privileges);
    if (engine != NOERROR) wy::Throw(engine);
}

unsigned long WYStorageElementBody::GetSize() {
    DWORD size = 0;
    QuerySize(&size, nullptr, nullptr);
    return size;
}

unsigned short WYStorageElementBody::GetObjectClass() {
    WORD objectClass = 0;
    QuerySize(nullptr, &objectClass, nullptr);
    return objectClass;
}

unsigned short WYStorageElementBody::GetPrivileges() {
    WORD privileges = 0;
    QuerySize(nullptr, nullptr, &privileges);
    return privileges;
}

// On success the caller owns the block in *data and has to free it. The handle is cleared before
// the other checks, so a failed call leaves NULLHANDLE there and not an old value.
unsigned long WYStorageElementBody::Read(unsigned long offset, unsigned long length, MEMHANDLE* data) {
    if (!data) return WYCheckStatus(WYERR_NULL_POINTER);
    *data = NULLHANDLE;
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) return WYCheckStatus(status);
    if (!fits32(offset, length)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MEMHANDLE read = NULLHANDLE;
    const STATUS engine = EngObjectRead(db, ObjectID, static_cast<DWORD>(offset), static_cast<DWORD>(length), &read);
    if (engine != NOERROR) return WYCheckStatus(engine);
    *data = read;
    return 0;
}

// Reads into an engine block first and copies from there, so the caller has no engine memory to
// release. A null buffer is accepted when length is zero; the engine read still takes place and
// its failure is still reported.
unsigned long WYStorageElementBody::Read(unsigned long offset, unsigned long length, void* buffer) {
    if (!buffer && length != 0) return WYCheckStatus(WYERR_NULL_POINTER);
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) return WYCheckStatus(status);
    if (!fits32(offset, length)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MEMHANDLE read = NULLHANDLE;
    const STATUS engine = EngObjectRead(db, ObjectID, static_cast<DWORD>(offset), static_cast<DWORD>(length), &read);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Only bytes the block holds are copied.
    DWORD size = 0;
    unsigned long result = 0;
    // A block of 60 bytes for a length of 100 ends as WYERR_CORRUPT with the buffer untouched: a
    // short read is an error, not a partial success.
    if (EngMemGetSize(read, &size) != NOERROR || size < length) {
        result = WYERR_CORRUPT;
    } else if (length != 0) {
        const void* p = EngMemLock(read);
        if (p) {
            std::memcpy(buffer, p, length);
            // If the unlock fails, the bytes are already in the buffer although the call returns a
            // failure.
            result = EngMemUnlock(read);
        } else {
            result = WYERR_CORRUPT;
        }
    }
    // The block is freed whether or not the copy worked, and both outcomes go into the returned
    // status.
    result = wy::FirstFailure(result, EngMemFree(read));
    return WYCheckStatus(result);
}

// The block stays the caller's: nothing here frees it, whether the write succeeds or fails.
unsigned long WYStorageElementBody::Write(unsigned long offset, unsigned long length, MEMHANDLE data) {
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) return WYCheckStatus(status);
    if (!fits32(offset, length)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(
        EngObjectWrite(db, ObjectID, data, static_cast<DWORD>(offset), static_cast<DWORD>(length)));
}

// EngObjectWrite takes a memory handle, not a pointer, so the bytes are first copied into a
// temporary block that lives only for this call.
unsigned long WYStorageElementBody::Write(unsigned long offset, unsigned long length, const void* buffer) {
    if (!buffer && length != 0) return WYCheckStatus(WYERR_NULL_POINTER);
    DBHANDLE db = NULLHANDLE;
    const unsigned long status = Prepare(&db);
    if (status) return WYCheckStatus(status);
    if (!fits32(offset, length)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MEMHANDLE temp = NULLHANDLE;
    // A zero length still allocates a block and makes the write call; only the lock and the copy
    // are skipped.
    STATUS engine = EngMemAlloc(0, static_cast<DWORD>(length), &temp);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // A block that cannot be filled is never written: the object would get its stale bytes.
    if (length != 0) {
        void* p = EngMemLock(temp);
        if (p) {
            std::memcpy(p, buffer, length);
            engine = EngMemUnlock(temp);
        } else {
            // A lock without an address gives no status of its own, so one is set here to make the
            // check below skip the write.
            engine = static_cast<STATUS>(ERR_BAD_HANDLE);
        }
    }
    if (engine == NOERROR)
        engine = EngObjectWrite(db, ObjectID, temp, static_cast<DWORD>(offset), static_cast<DWORD>(length));
    // Reached after a failed lock or write as well, otherwise the temporary block would leak.
    const STATUS freed = EngMemFree(temp);
    return WYCheckStatus(wy::FirstFailure(engine, freed));
}

// ---- WYStorageElement -------------------------------------------------------------------------

WYStorageElement::WYStorageElement() = default;

// The handle gets a body even for a null database, so the error comes from the body's Prepare and
// not from the empty-handle checks.
WYStorageElement::WYStorageElement(WYDatabaseBody* database, unsigned long objectID)
    : WYSmartPtr(new WYStorageElementBody(database, objectID)) {}

WYStorageElement::WYStorageElement(const WYStorageElement& other) : WYSmartPtr(other) {}

WYStorageElement::~WYStorageElement() = default;

WYStorageElement& WYStorageElement::operator=(const WYStorageElement& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYStorageElement::GetClassID() const { return WYCLASSID_WYSTORAGEELEMENT; }

// Used by the getters, which return a value and can report an empty handle only by throwing. The
// calls that return a status test Body themselves.
WYStorageElementBody* WYStorageElement::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody();
}

// An empty handle first gets an unopened body, which the body's Allocate opens. If that fails the
// handle keeps the unopened body, and later operations report WYERR_MUST_BE_OPEN instead of
// WYERR_OBJECT_NOT_INITIALIZED. A body that is already there is reused, so any other handle on it
// moves to the new object too.
unsigned long WYStorageElement::Allocate(WYDatabaseBody* database, unsigned long size, unsigned short objectClass,
                                         unsigned short privileges) {
    if (!Body) WYSmartPtr::operator=(new WYStorageElementBody());
    return StorageBody()->Allocate(database, size, objectClass, privileges);
}

unsigned long WYStorageElement::Free() {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody()->Free();
}

WYDatabaseBody* WYStorageElement::GetDatabaseBody() const { return RequireBody()->GetDatabaseBody(); }

unsigned long WYStorageElement::GetObjectID() const { return RequireBody()->GetObjectID(); }

unsigned long WYStorageElement::GetSize() { return RequireBody()->GetSize(); }

unsigned short WYStorageElement::GetObjectClass() { return RequireBody()->GetObjectClass(); }

unsigned short WYStorageElement::GetPrivileges() { return RequireBody()->GetPrivileges(); }

unsigned long WYStorageElement::Read(unsigned long offset, unsigned long length, MEMHANDLE* data) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody()->Read(offset, length, data);
}

unsigned long WYStorageElement::Read(unsigned long offset, unsigned long length, void* buffer) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody()->Read(offset, length, buffer);
}

unsigned long WYStorageElement::Write(unsigned long offset, unsigned long length, MEMHANDLE data) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody()->Write(offset, length, data);
}

unsigned long WYStorageElement::Write(unsigned long offset, unsigned long length, const void* buffer) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return StorageBody()->Write(offset, length, buffer);
}
