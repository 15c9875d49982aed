// The paged file as a COM byte array: each ILockBytes call becomes one operation of the file,
// and the library's status words become HRESULTs. Also the conversions between date/times and
// FILETIMEs.
#include "wynoteint.h"
#include "wyextfile.h"

namespace {

// A read or write in COM terms: the count moved is stored in *moved (when given, also on a
// failure); E_FAIL without a file, E_INVALIDARG for a null buffer or an offset past 32 bits.
// Status 0, and the end of the data (a read past it gives fewer bytes), are S_OK; another status
// is shortResult when fewer bytes moved than asked, else E_FAIL.
template <class Move>
HRESULT transfer(WYExtendableFile* file, ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* moved,
                 HRESULT shortResult, Move move) {
    // Cleared before the checks, so a caller that passes a counter reads 0 after an early refusal
    // too.
    if (moved) *moved = 0;
    if (!file) return E_FAIL;
    if (!buffer || offset.u.HighPart != 0) return E_INVALIDARG;
    unsigned long done = 0;
    unsigned long status;
    // The library's failures are thrown as unsigned long; they are caught here so that they reach
    // the COM caller as an HRESULT.
    try {
        status = move(offset.u.LowPart, &done);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (moved) *moved = static_cast<ULONG>(done);
    if (status == 0 || status == WYWARN_OLE_END) return S_OK;
    // If 200 of 512 bytes moved before a failure, the result is shortResult; if all 512 moved and
    // the status is still bad, it is E_FAIL.
    return done < count ? shortResult : E_FAIL;
}

}  // namespace

WYExtendableFileLockBytes::~WYExtendableFileLockBytes() { DeleteFile(); }

// Clearing File matters as much as the delete: the other methods test it for null and then answer
// E_FAIL. Calling this without a file does nothing.
void WYExtendableFileLockBytes::DeleteFile() {
    delete File;  // closes without storing
    File = nullptr;
}

// The previous file is dropped first, so it is gone even if the new one cannot be created. File is
// set before the file's own CreateNew runs; if that fails, the object stays in File until the next
// DeleteFile.
unsigned long WYExtendableFileLockBytes::CreateNew(const WYNote& note, const WYString& name) {
    DeleteFile();
    try {
        File = new WYExtendableFile();
        return File->CreateNew(note, name);
    } catch (unsigned long thrown) {
        return thrown;
    }
}

unsigned long WYExtendableFileLockBytes::OpenExisting(const WYNote& note, const WYString& name) {
    DeleteFile();
    try {
        File = new WYExtendableFile();
        return File->OpenExisting(note, name);
    } catch (unsigned long thrown) {
        return thrown;
    }
}

// Both interfaces get the same pointer, as COM requires for comparing objects by their IUnknown.
// The reference added here belongs to the caller, who must call Release.
HRESULT WYExtendableFileLockBytes::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ILockBytes) {
        *object = static_cast<ILockBytes*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG WYExtendableFileLockBytes::AddRef() { return static_cast<ULONG>(++RefCount); }

// The last release closes a file whose state is not 0 and then deletes the object. A count already
// at 0 is not lowered further, and the object is deleted then too.
ULONG WYExtendableFileLockBytes::Release() {
    if (RefCount > 0) --RefCount;
    if (RefCount == 0) {
        // Must come before the delete, because the destructor drops the file without storing it.
        if (File && File->GetState() != 0) File->CloseFile();
        delete this;
        // The object is gone here, so the result cannot be read from RefCount.
        return 0;
    }
    return static_cast<ULONG>(RefCount);
}

// A read past the end of the data is S_OK with fewer bytes, so the caller has to look at the count
// in read to notice it.
HRESULT WYExtendableFileLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) {
    return transfer(File, offset, buffer, count, read, STG_E_READFAULT, [&](unsigned long at, unsigned long* done) {
        return File->Read(at, buffer, count, done);
    });
}

// Shares the checks and the status mapping with ReadAt; a write that stops short gives
// STG_E_WRITEFAULT.
HRESULT WYExtendableFileLockBytes::WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) {
    return transfer(File, offset, buffer, count, written, STG_E_WRITEFAULT, [&](unsigned long at, unsigned long* done) {
        return File->Write(at, buffer, count, done);
    });
}

// Every nonzero status becomes E_FAIL, warnings included; COM callers do not see the library's own
// status.
HRESULT WYExtendableFileLockBytes::Flush() {
    if (!File) return E_FAIL;
    try {
        return File->Flush() == 0 ? S_OK : E_FAIL;
    } catch (unsigned long) {
        return E_FAIL;
    }
}

// The file takes a 32-bit size, so a size of 4 GB or more is refused before the file is touched.
HRESULT WYExtendableFileLockBytes::SetSize(ULARGE_INTEGER size) {
    if (!File) return E_FAIL;
    if (size.u.HighPart != 0) return E_INVALIDARG;
    try {
        return File->SetSize(size.u.LowPart) == 0 ? S_OK : E_FAIL;
    } catch (unsigned long) {
        return E_FAIL;
    }
}

// Region locks are not offered. Stat agrees with this: it leaves grfLocksSupported at zero.
HRESULT WYExtendableFileLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT WYExtendableFileLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) {
    return STG_E_INVALIDFUNCTION;
}

// The flags are ignored and no name is given: pwcsName stays null, so the caller has no string to
// free.
HRESULT WYExtendableFileLockBytes::Stat(STATSTG* stat, std::uint32_t) {
    if (!File) return E_FAIL;
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = File->GetSize();
    // A time that does not convert stays zero.
    try {
        // A conversion that returns a failure is ignored and the next one still runs, but an
        // exception here skips the creation time as well.
        wy::Unreported(WYDatetimeToFileTime(File->GetLastModified(), &stat->mtime));
        wy::Unreported(WYDatetimeToFileTime(File->GetCreated(), &stat->ctime));
    } catch (unsigned long) {
    }
    // The access time is the moment of this call, not a time read from the file.
    CoFileTimeNow(&stat->atime);
    stat->grfMode = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
    if (File->GetState() == 2) stat->grfMode |= STGM_CREATE;
    return S_OK;
}

// ---- Time conversions ------------------------------------------------------------------------

unsigned long WYDatetimeToFileTime(const WYDatetime& datetime, FILETIME* fileTime) {
    if (!fileTime) return WYCheckStatus(WYERR_NULL_POINTER);
    *fileTime = FILETIME{};
    // The day of the week stays 0, since SystemTimeToFileTime does not use it.
    SYSTEMTIME system = {};
    try {
        system.wYear = static_cast<std::uint16_t>(datetime.GetYear());
        system.wMonth = static_cast<std::uint16_t>(datetime.GetMonth());
        system.wDay = static_cast<std::uint16_t>(datetime.GetDay());
        system.wHour = static_cast<std::uint16_t>(datetime.GetHour());
        system.wMinute = static_cast<std::uint16_t>(datetime.GetMinute());
        system.wSecond = static_cast<std::uint16_t>(datetime.GetSecond());
        // The date/time counts hundredths of a second: 37 becomes 370 milliseconds.
        system.wMilliseconds = static_cast<std::uint16_t>(datetime.GetHundredth() * 10);
    } catch (unsigned long) {
        return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    }
    // The fields are taken as local time while a FILETIME is by convention UTC, so the value is
    // built as local time first and then shifted.
    FILETIME local;
    if (!SystemTimeToFileTime(&system, &local) || !LocalFileTimeToFileTime(&local, fileTime))
        return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    return 0;
}

// Goes the opposite way to WYDatetimeToFileTime: UTC to local time, then into single fields. The
// result is reset first, so a failed conversion leaves a default date/time and not the old one.
unsigned long WYFileTimeToDatetime(const FILETIME& fileTime, WYDatetime* datetime) {
    if (!datetime) return WYCheckStatus(WYERR_NULL_POINTER);
    *datetime = WYDatetime();
    FILETIME local;
    SYSTEMTIME system;
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &system))
        return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    wy::Unreported(datetime->SetDate(system.wMonth, system.wDay, system.wYear));
    wy::Unreported(datetime->SetTime(system.wHour, system.wMinute, system.wSecond, (system.wMilliseconds + 5u) / 10u));
    return 0;
}
