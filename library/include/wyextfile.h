// wyextfile.h - the paged file that keeps an OLE object's storage inside its note record as
// attachments (pages under generated names, and a page table under the file's own name), the
// adapter that presents it as a COM byte array (ILockBytes), and the conversions between
// date/times and FILETIMEs.
#ifndef WYEXTFILE_H
#define WYEXTFILE_H

#include "wyattach.h"
#include "wydtime.h"
#include "wynote.h"
#include "wyoleobj.h"
#include "comstorage.h"

#include <cstdint>
#include <vector>

// One page: its attachment name (empty when never stored), its bytes in engine memory once
// loaded, and whether they changed since they were loaded or stored. Copies share the memory.
class WYAPI WYExtendableFilePage : public WYPendrelClass {
public:
    explicit WYExtendableFilePage(const WYString& name = WYString()) : Name(name) {}
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEPAGE; }
    const WYString& GetName() const { return Name; }
    void SetName(const WYString& name) { Name = name; }
    MEMHANDLE GetMemory() const { return Memory; }
    int IsModified() const { return Modified; }
    void SetModified(int on) { Modified = on ? 1 : 0; }
    // A new zero-filled block of size bytes in place of the current memory; status.
    unsigned long AllocateMemory(unsigned long size);
    unsigned long FreeMemory();
    unsigned long SetMemory(MEMHANDLE memory);
    unsigned long Lock(unsigned char** address);
    unsigned long Unlock();
    // Frees the memory, clears modified and empties the name; status of the freeing.
    unsigned long Clear();

private:
    WYString Name;
    MEMHANDLE Memory = NULLHANDLE;
    std::int32_t Modified = 0;
};

// The pages of a paged file in order.
class WYAPI WYExtendableFilePageTable : public WYPendrelClass {
public:
    explicit WYExtendableFilePageTable(unsigned long capacity = 0);
    ~WYExtendableFilePageTable() override;
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEPAGETABLE; }
    unsigned long GetCount() const { return static_cast<unsigned long>(Pages.size()); }
    unsigned long Append(const WYString& name);
    // Throws 0xC000001B for an index not below the count.
    WYExtendableFilePage& GetPage(unsigned long index);
    // Drops (clearing each) or appends unnamed pages until there are n; status.
    unsigned long SetCount(unsigned long n);
    void CopyNamesTo(std::vector<WYString>* names) const;
    void TakeNamesFrom(const std::vector<WYString>& names);

private:
    std::vector<WYExtendableFilePage> Pages;
};

// A list of attachment names that a flush collects to delete or to put back; empty names
// (pages never stored) are kept and passed over.
class WYAPI WYExtendableFileAttachmentList : public WYPendrelClass {
public:
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEATTACHMENTLIST; }
    unsigned long Append(const WYString& name);
    const std::vector<WYString>& GetNames() const { return Names; }

private:
    std::vector<WYString> Names;
};

// A growable array of bytes kept in a note record's attachments.
class WYAPI WYExtendableFile : public WYPendrelClass {
public:
    WYExtendableFile();
    ~WYExtendableFile() override;
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILE; }

    unsigned long CreateNew(const WYNote& note, const WYString& name);
    unsigned long OpenExisting(const WYNote& note, const WYString& name);
    unsigned long Read(unsigned long offset, void* buffer, unsigned long count, unsigned long* read);
    unsigned long Write(unsigned long offset, const void* buffer, unsigned long count, unsigned long* written);
    unsigned long SetSize(unsigned long size);
    unsigned long Flush();
    unsigned long CloseFile();
    WYDatetime GetCreated() const { return Created; }
    WYDatetime GetLastModified() const { return LastModified; }
    unsigned long GetSize() const { return Size; }
    unsigned long GetPageSize() const { return PageSize; }
    unsigned long GetPageCount() const { return Pages.GetCount(); }
    // 0 closed, 1 opened from a stored page table, 2 created new.
    int GetState() const { return State; }

private:
    // Walks [offset, offset + count) page by page: step(page, offset within it, bytes in it,
    // bytes done before) gives a status, the first nonzero one ending the walk; *done counts
    // the bytes of the steps that succeeded.
    template <class Step>
    unsigned long WalkPages(unsigned long offset, unsigned long count, unsigned long* done, Step step);
    unsigned long LoadPage(unsigned long index, unsigned char** address);
    unsigned long StorePage(unsigned long index);
    unsigned long StorePageTable();
    unsigned long DropLastPage(unsigned long index);
    unsigned long DeleteAttachments(const WYExtendableFileAttachmentList& list);
    // A name of the prefix and five digits that no attachment or OLE object of the note bears.
    unsigned long MakeAttachmentName(const char* prefix, WYString* name);
    // A new attachment of the name holding the bytes (page and table attributes); status.
    // (from memory, else from bytes); status.
    unsigned long StoreBytes(const WYString& name, unsigned long length, MEMHANDLE memory, const void* bytes);
    // Throws the error when the throw-all switch is on; returns the status.
    static unsigned long Report(unsigned long status) { return WYCheckStatus(status); }

    WYString Name;
    WYNote Note;
    std::uint32_t Size = 0;
    std::uint32_t PageSize = 0;
    WYExtendableFilePageTable Pages;
    std::int32_t State = 0;
    WYDatetime Created;
    WYDatetime LastModified;
    std::uint16_t NoteClass = 1;
    std::int32_t Privileges = 0;
    // Pages dropped since the last flush, whose attachments go once a table without them is
    // stored; and whether the size changed since then.
    WYExtendableFileAttachmentList Dropped;
    std::int32_t Resized = 0;
};

// The paged file as an ILockBytes; it owns the file. Reference counted for one thread.
class WYAPI WYExtendableFileLockBytes : public ILockBytes {
public:
    WYExtendableFileLockBytes() = default;
    virtual ~WYExtendableFileLockBytes();
    WYExtendableFileLockBytes(const WYExtendableFileLockBytes&) = delete;
    WYExtendableFileLockBytes& operator=(const WYExtendableFileLockBytes&) = delete;

    unsigned long CreateNew(const WYNote& note, const WYString& name);
    unsigned long OpenExisting(const WYNote& note, const WYString& name);
    WYExtendableFile* GetFile() const { return File; }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override;
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULARGE_INTEGER size) override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) override;
    HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) override;

private:
    void DeleteFile();
    std::int32_t RefCount = 0;
    WYExtendableFile* File = nullptr;
};

// Conversions between a date/time (taken as local time) and a FILETIME; status words.
WYAPI unsigned long WYDatetimeToFileTime(const WYDatetime& datetime, FILETIME* fileTime);
WYAPI unsigned long WYFileTimeToDatetime(const FILETIME& fileTime, WYDatetime* datetime);

#endif
