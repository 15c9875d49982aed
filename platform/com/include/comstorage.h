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

typedef std::int32_t HRESULT;
typedef std::uint32_t ULONG;
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

union ULARGE_INTEGER {
    struct {
        std::uint32_t LowPart;
        std::uint32_t HighPart;
    } u;
    std::uint64_t QuadPart;
};
union LARGE_INTEGER {
    struct {
        std::uint32_t LowPart;
        std::int32_t HighPart;
    } u;
    std::int64_t QuadPart;
};

/* 100-nanosecond intervals since 1601-01-01 UTC. */
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};
struct SYSTEMTIME {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

struct STATSTG {
    LPOLESTR pwcsName; /* freed with CoTaskMemFree */
    std::uint32_t type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    std::uint32_t grfMode;
    std::uint32_t grfLocksSupported;
    CLSID clsid;
    std::uint32_t grfStateBits;
    std::uint32_t reserved;
};
typedef LPOLESTR* SNB;

/* Results. */
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FC)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FF)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)
#define STG_E_READFAULT ((HRESULT)0x8003001E)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FB)
#define STG_E_REVERTED ((HRESULT)0x80030102)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Modes. */
#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_READ 0x00000030u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_SHARE_EXCLUSIVE 0x00000010u
#define STGM_CREATE 0x00001000u
#define STGM_DIRECT 0x00000000u
#define STGM_TRANSACTED 0x00010000u

/* Element types and other words. */
#define STGTY_STORAGE 1u
#define STGTY_STREAM 2u
#define STGTY_LOCKBYTES 3u
#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u
#define STGC_DEFAULT 0u
#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

extern const IID IID_IUnknown;   /* {00000000-0000-0000-C000-000000000046} */
extern const IID IID_ILockBytes; /* {0000000A-0000-0000-C000-000000000046} */
extern const IID IID_IStorage;   /* {0000000B-0000-0000-C000-000000000046} */
extern const IID IID_IStream;    /* {0000000C-0000-0000-C000-000000000046} */

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct ILockBytes : IUnknown {
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) = 0;

protected:
    ~ILockBytes() = default;
};

struct IStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, std::uint32_t origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(std::uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) = 0;
    virtual HRESULT Clone(IStream** stream) = 0;

protected:
    ~IStream() = default;
};

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR name, std::uint32_t mode, std::uint32_t reserved1,
                                 std::uint32_t reserved2, IStream** stream) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, std::uint32_t mode, std::uint32_t reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, std::uint32_t mode, std::uint32_t reserved1,
                                  std::uint32_t reserved2, IStorage** storage) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, std::uint32_t mode, SNB exclude,
                                std::uint32_t reserved, IStorage** storage) = 0;
    virtual HRESULT CopyTo(std::uint32_t excludeCount, const IID* excludeIids, SNB exclude, IStorage* target) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, std::uint32_t flags) = 0;
    virtual HRESULT Commit(std::uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    /* Element enumeration is not offered: always STG_E_INVALIDFUNCTION. */
    virtual HRESULT EnumElements(std::uint32_t reserved1, void* reserved2, std::uint32_t reserved3, void** enumerator) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* ctime, const FILETIME* atime,
                                    const FILETIME* mtime) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(std::uint32_t bits, std::uint32_t mask) = 0;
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

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* memory);
/* The current time, in UTC. */
HRESULT CoFileTimeNow(FILETIME* now);

/* Time conversions; they return nonzero on success. Local time is the process's time zone (TZ). */
int SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file);
int FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system);
int LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
int FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);

#endif
