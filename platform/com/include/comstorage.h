/*
 * comstorage.h - the part of COM structured storage that OLE objects use: reference-counted
 * interfaces (IUnknown, ILockBytes, IStream, IStorage), the storage functions over a byte array
 * (StgCreateDocfileOnILockBytes, StgOpenStorageOnILockBytes) and the FILETIME conversions.
 *
 * A storage is kept in memory while open: it is read from its byte array when opened and written
 * back as a whole compound file when the root storage commits (and, in direct mode, when the
 * root's last reference goes and something changed). Names are UTF-16 (OLECHAR = char16_t).
 */
#ifndef WY_COMSTORAGE_H
#define WY_COMSTORAGE_H

#include <cstddef>
#include <cstdint>

/* A call's result: 0 or above is a success (S_OK), below 0 a failure (E_*, STG_E_*). */
typedef std::int32_t HRESULT;
/* An unsigned 32-bit count. */
typedef std::uint32_t ULONG;
/* A UTF-16 code unit of a name. */
typedef char16_t OLECHAR;
/* A NUL-terminated UTF-16 name. */
typedef OLECHAR* LPOLESTR;
/* A NUL-terminated UTF-16 name the call only reads. */
typedef const OLECHAR* LPCOLESTR;

/* A 128-bit identifier of an interface or a class. */
struct GUID {
    std::uint32_t Data1;   /* the first 32 bits */
    std::uint16_t Data2;   /* the next 16 bits */
    std::uint16_t Data3;   /* the next 16 bits */
    std::uint8_t Data4[8]; /* the last 8 bytes, in order */
};
/* The identifier of an interface (IID_*). */
typedef GUID IID;
/* The identifier of a class (a storage's class). */
typedef GUID CLSID;
/* An interface identifier passed by reference. */
typedef const IID& REFIID;
/* A class identifier passed by reference. */
typedef const CLSID& REFCLSID;
/* Whether two identifiers are equal in every field. */
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
/* Whether two identifiers differ in some field. */
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

/* An unsigned 64-bit offset or size, also readable as two 32-bit halves. */
union ULARGE_INTEGER {
    struct {
        std::uint32_t LowPart;  /* low 32 bits */
        std::uint32_t HighPart; /* high 32 bits */
    } u;                        /* the two halves */
    std::uint64_t QuadPart;     /* the whole value */
};
/* A signed 64-bit move (of a seek), also readable as two 32-bit halves. */
union LARGE_INTEGER {
    struct {
        std::uint32_t LowPart; /* low 32 bits */
        std::int32_t HighPart; /* high 32 bits, with the sign */
    } u;                       /* the two halves */
    std::int64_t QuadPart;     /* the whole value */
};

/* 100-nanosecond intervals since 1601-01-01 UTC. */
struct FILETIME {
    std::uint32_t dwLowDateTime;  /* low 32 bits of the count */
    std::uint32_t dwHighDateTime; /* high 32 bits of the count */
};
/* A calendar date and time (UTC or local, as the call says). */
struct SYSTEMTIME {
    std::uint16_t wYear;         /* 1601 to 30827 */
    std::uint16_t wMonth;        /* 1 = January */
    std::uint16_t wDayOfWeek;    /* 0 = Sunday ... 6 = Saturday */
    std::uint16_t wDay;          /* day of the month, from 1 */
    std::uint16_t wHour;         /* 0 to 23 */
    std::uint16_t wMinute;       /* 0 to 59 */
    std::uint16_t wSecond;       /* 0 to 59 */
    std::uint16_t wMilliseconds; /* 0 to 999 */
};

/* What Stat tells of a storage, a stream or a byte array. */
struct STATSTG {
    LPOLESTR pwcsName;               /* freed with CoTaskMemFree */
    std::uint32_t type;              /* STGTY_* */
    ULARGE_INTEGER cbSize;           /* size in bytes of a stream or byte array (0 for a storage) */
    FILETIME mtime;                  /* a storage's time of its last change (0 for a stream) */
    FILETIME ctime;                  /* a storage's time of creation (0 for a stream) */
    FILETIME atime;                  /* not kept: 0 */
    std::uint32_t grfMode;           /* the mode the storage or stream was opened with */
    std::uint32_t grfLocksSupported; /* 0: no region locks */
    CLSID clsid;                     /* a storage's class */
    std::uint32_t grfStateBits;      /* a storage's state bits */
    std::uint32_t reserved;          /* 0 */
};
/* A null-terminated list of element names. */
typedef LPOLESTR* SNB;

/* Results. */
#define S_OK ((HRESULT)0)                             /* success */
#define S_FALSE ((HRESULT)1)                          /* success that answers no (not given here) */
#define E_NOTIMPL ((HRESULT)0x80004001)               /* not implemented (not given here) */
#define E_NOINTERFACE ((HRESULT)0x80004002)           /* QueryInterface: no such interface */
#define E_POINTER ((HRESULT)0x80004003)               /* QueryInterface: a null result pointer */
#define E_FAIL ((HRESULT)0x80004005)                  /* failure (CoFileTimeNow: no clock) */
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)           /* out of memory */
#define E_INVALIDARG ((HRESULT)0x80070057)            /* a bad argument (CoFileTimeNow: null) */
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)   /* not offered, too deep, or a bad seek */
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)      /* no element of that name and kind */
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)      /* not open for writing */
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)    /* a null pointer where one is needed */
#define STG_E_INVALIDNAME ((HRESULT)0x800300FC)       /* a name empty, too long, or with / \ : ! */
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FF)       /* a mode that does not allow the call */
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)        /* a short write, or a size past the limit */
#define STG_E_READFAULT ((HRESULT)0x8003001E)         /* a read of no bytes, or of too many */
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050) /* the name is taken, or there is no file */
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FB)     /* not given here */
#define STG_E_REVERTED ((HRESULT)0x80030102)          /* not given here */
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109)    /* no compound file, or one over 1 GB */
/* Whether a result is a success. */
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
/* Whether a result is a failure. */
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Modes. */
#define STGM_READ 0x00000000u             /* open for reading only */
#define STGM_WRITE 0x00000001u            /* open for writing (reading too) */
#define STGM_READWRITE 0x00000002u        /* open for reading and writing */
#define STGM_SHARE_DENY_NONE 0x00000040u  /* accepted; sharing is not enforced */
#define STGM_SHARE_DENY_READ 0x00000030u  /* accepted; sharing is not enforced */
#define STGM_SHARE_DENY_WRITE 0x00000020u /* accepted; sharing is not enforced */
#define STGM_SHARE_EXCLUSIVE 0x00000010u  /* accepted; sharing is not enforced */
#define STGM_CREATE 0x00001000u           /* an element of that name is replaced */
#define STGM_DIRECT 0x00000000u           /* also written when the file's last object goes */
#define STGM_TRANSACTED 0x00010000u       /* written only by the root's Commit */

/* Element types and other words. */
#define STGTY_STORAGE 1u    /* a storage */
#define STGTY_STREAM 2u     /* a stream */
#define STGTY_LOCKBYTES 3u  /* a byte array */
#define STATFLAG_DEFAULT 0u /* Stat fills pwcsName */
#define STATFLAG_NONAME 1u  /* Stat leaves pwcsName null */
#define STGC_DEFAULT 0u     /* Commit's flags (none is read) */
#define STREAM_SEEK_SET 0u  /* from the start */
#define STREAM_SEEK_CUR 1u  /* from the position */
#define STREAM_SEEK_END 2u  /* from the end */

extern const IID IID_IUnknown;   /* {00000000-0000-0000-C000-000000000046} */
extern const IID IID_ILockBytes; /* {0000000A-0000-0000-C000-000000000046} */
extern const IID IID_IStorage;   /* {0000000B-0000-0000-C000-000000000046} */
extern const IID IID_IStream;    /* {0000000C-0000-0000-C000-000000000046} */

/* The base of every interface: a reference count and the question which interfaces an object has.
 * The objects these calls hand out delete themselves at their last Release. */
struct IUnknown {
    /* Gives *object, with a reference added, when riid is IID_IUnknown or the object's own
     * interface; else *object null and E_NOINTERFACE. A null object gives E_POINTER. */
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    /* Adds a reference; returns the new count. */
    virtual ULONG AddRef() = 0;
    /* Drops a reference, and deletes the object at the last; returns the count left. */
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

/* The byte array a compound file lives on, provided by the caller. An open reads it whole (Stat for
 * its size, then ReadAt); each write sets its size (SetSize), writes the file from the start
 * (WriteAt) and then calls Flush. The locks are never asked for. */
struct ILockBytes : IUnknown {
    /* Reads up to count bytes at offset into buffer; *read gets how many. The storage reads on for
     * the rest; a read of none (or of more than asked for) is STG_E_READFAULT. */
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
    /* Writes count bytes at offset, growing the array as needed; *written gets how many (fewer is
     * STG_E_WRITEFAULT). */
    virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) = 0;
    /* Makes the writes lasting, when the array needs that. */
    virtual HRESULT Flush() = 0;
    /* Sets the array's size, keeping the bytes before it. */
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    /* Locks a region (never asked for). */
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    /* Unlocks a region (never asked for). */
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    /* Fills stat; the storage reads cbSize, the array's size, and frees a pwcsName with
     * CoTaskMemFree. */
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) = 0;

protected:
    ~ILockBytes() = default;
};

/* A stream of a storage: bytes with a position of its own. A change goes into the storage's tree at
 * once. */
struct IStream : IUnknown {
    /* Reads up to count bytes at the position and moves past them; *read (may be null) gets how
     * many, 0 at or past the end. A null buffer with a count: STG_E_INVALIDPOINTER. */
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    /* Writes count bytes at the position (a gap before it filled with zeros) and moves past them;
     * *written (may be null) gets how many. Not open for writing: STG_E_ACCESSDENIED; past 2 GB:
     * STG_E_WRITEFAULT. */
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    /* Moves the position by move from origin (STREAM_SEEK_*); *position (may be null) gets the new
     * one, which may lie past the end. Before the start, or another origin:
     * STG_E_INVALIDFUNCTION. */
    virtual HRESULT Seek(LARGE_INTEGER move, std::uint32_t origin, ULARGE_INTEGER* position) = 0;
    /* Sets the stream's size (zeros added, or the bytes past it dropped); the position stays. Not
     * open for writing: STG_E_ACCESSDENIED; past 2 GB: STG_E_WRITEFAULT. */
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    /* Writes up to count bytes from the position to target and moves past them; *read and *written
     * (may be null) get how many were read and written. The result is target's Write's. */
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    /* Does nothing (S_OK): a stream's changes are its storage's. */
    virtual HRESULT Commit(std::uint32_t flags) = 0;
    /* Does nothing (S_OK). */
    virtual HRESULT Revert() = 0;
    /* Not offered: STG_E_INVALIDFUNCTION. */
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    /* Not offered: STG_E_INVALIDFUNCTION. */
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    /* Fills stat: the name (unless STATFLAG_NONAME), STGTY_STREAM, the size and the mode. */
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) = 0;
    /* A second stream on the same bytes, at the same position, with a position of its own from then
     * on. */
    virtual HRESULT Clone(IStream** stream) = 0;

protected:
    ~IStream() = default;
};

/* A storage: named streams and storages, their names compared without regard to case. A name is 1
 * to 31 UTF-16 characters without / \ : or ! (else STG_E_INVALIDNAME). A change goes into the tree
 * at once; the root writes the tree to its byte array (see the top of this header). */
struct IStorage : IUnknown {
    /* Makes a stream called name, open with mode, in *stream. An element of that name is replaced
     * with STGM_CREATE, else STG_E_FILEALREADYEXISTS. A storage or mode not for writing:
     * STG_E_ACCESSDENIED. The reserved words are not read. */
    virtual HRESULT CreateStream(LPCOLESTR name, std::uint32_t mode, std::uint32_t reserved1,
                                 std::uint32_t reserved2, IStream** stream) = 0;
    /* Opens the stream called name with mode in *stream (STG_E_FILENOTFOUND when there is no stream
     * of that name). A mode for writing on a storage not open for writing: STG_E_ACCESSDENIED. */
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, std::uint32_t mode, std::uint32_t reserved2,
                               IStream** stream) = 0;
    /* Makes a storage called name, as CreateStream makes a stream; none deeper than 64 levels
     * (STG_E_INVALIDFUNCTION). */
    virtual HRESULT CreateStorage(LPCOLESTR name, std::uint32_t mode, std::uint32_t reserved1,
                                  std::uint32_t reserved2, IStorage** storage) = 0;
    /* Opens the storage called name, as OpenStream opens a stream; priority and exclude are not
     * used. */
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, std::uint32_t mode, SNB exclude,
                                std::uint32_t reserved, IStorage** storage) = 0;
    /* Copies this storage's class and elements into target through target's own calls (replacing
     * elements of the same names), leaving out the names in exclude and, when excludeIids holds
     * IID_IStream or IID_IStorage, every stream or every storage. */
    virtual HRESULT CopyTo(std::uint32_t excludeCount, const IID* excludeIids, SNB exclude, IStorage* target) = 0;
    /* Not offered: STG_E_INVALIDFUNCTION. */
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, std::uint32_t flags) = 0;
    /* The root writes the whole tree to its byte array (STG_E_ACCESSDENIED when not open for
     * writing). Any other storage gives S_OK: its changes are the root's. */
    virtual HRESULT Commit(std::uint32_t flags) = 0;
    /* The root reads its tree from the byte array again, dropping the changes since it was last
     * written. Any other storage gives S_OK and does nothing. */
    virtual HRESULT Revert() = 0;
    /* Element enumeration is not offered: always STG_E_INVALIDFUNCTION. */
    virtual HRESULT EnumElements(std::uint32_t reserved1, void* reserved2, std::uint32_t reserved3, void** enumerator) = 0;
    /* Removes the element called name with all it holds (STG_E_FILENOTFOUND when there is none). */
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    /* Renames an element: STG_E_FILEALREADYEXISTS when newName is taken, STG_E_FILENOTFOUND when
     * there is no oldName. */
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    /* Sets the creation and change times (a null one is kept) of the storage called name, or of
     * this one for a null name. A stream's times are accepted and dropped; atime is never kept. */
    virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* ctime, const FILETIME* atime,
                                    const FILETIME* mtime) = 0;
    /* Sets this storage's class. */
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    /* Sets the state bits that mask selects to those of bits. */
    virtual HRESULT SetStateBits(std::uint32_t bits, std::uint32_t mask) = 0;
    /* Fills stat: the name (unless STATFLAG_NONAME; the root's is empty), STGTY_STORAGE, the mode,
     * the class, the state bits and the times. */
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) = 0;

protected:
    ~IStorage() = default;
};

/* A new, empty compound file on the byte array (its old bytes are dropped), written at once. */
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, std::uint32_t mode, std::uint32_t reserved,
                                     IStorage** storage);
/* The compound file the byte array holds. An empty byte array opened with STGM_CREATE gives a
 * new, empty storage; otherwise an empty or damaged one is STG_E_FILEALREADYEXISTS or
 * STG_E_DOCFILECORRUPT. The storage keeps a reference to the byte array. */
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, std::uint32_t mode, SNB exclude,
                                   std::uint32_t reserved, IStorage** storage);

/* Allocates size bytes (at least 1) for memory these calls hand out; null when there is none. */
void* CoTaskMemAlloc(std::size_t size);
/* Frees memory from CoTaskMemAlloc; null is allowed. */
void CoTaskMemFree(void* memory);
/* The current time, in UTC. */
HRESULT CoFileTimeNow(FILETIME* now);

/* Time conversions; they return nonzero on success, 0 for a null pointer or a time out of range
 * (a FILETIME with its top bit set). Local time is the process's time zone (TZ). */

/* A calendar time as a FILETIME: 0 for a field out of range or a day the month does not have;
 * wDayOfWeek is not read. */
int SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file);
/* A FILETIME as calendar time, with the weekday. */
int FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system);
/* A local time as UTC, by the offset the zone had at that time. */
int LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
/* A UTC time as local time. */
int FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);

#endif
