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
    // A page of the attachment name (empty: never stored), without memory.
    explicit WYExtendableFilePage(const WYString& name = WYString()) : Name(name) {}
    // WYCLASSID_WYEXTENDABLEFILEPAGE.
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEPAGE; }
    // The attachment name the page is stored under (empty: never stored).
    const WYString& GetName() const { return Name; }
    // Sets the page's attachment name.
    void SetName(const WYString& name) { Name = name; }
    // The page's bytes in engine memory (NULLHANDLE until loaded).
    MEMHANDLE GetMemory() const { return Memory; }
    // 1 when the bytes changed since they were loaded or stored, else 0.
    int IsModified() const { return Modified; }
    // Marks the bytes changed (on nonzero) or not.
    void SetModified(int on) { Modified = on ? 1 : 0; }
    // A new zero-filled block of size bytes in place of the current memory; status.
    unsigned long AllocateMemory(unsigned long size);
    // Frees the page's memory; status.
    unsigned long FreeMemory();
    // Takes the engine memory block as the page's bytes (the old one freed); status.
    unsigned long SetMemory(MEMHANDLE memory);
    // Locks the page's memory and gives its address; status.
    unsigned long Lock(unsigned char** address);
    // Unlocks the page's memory; status.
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
    // An empty table with room for capacity pages.
    explicit WYExtendableFilePageTable(unsigned long capacity = 0);
    // Frees every page's memory.
    ~WYExtendableFilePageTable() override;
    // WYCLASSID_WYEXTENDABLEFILEPAGETABLE.
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEPAGETABLE; }
    // The number of pages.
    unsigned long GetCount() const { return static_cast<unsigned long>(Pages.size()); }
    // Appends a page of the attachment name (not loaded); status.
    unsigned long Append(const WYString& name);
    // Throws 0xC000001B for an index not below the count.
    WYExtendableFilePage& GetPage(unsigned long index);
    // Drops (clearing each) or appends unnamed pages until there are n; status.
    unsigned long SetCount(unsigned long n);
    // Copies the pages' names, in order, into names.
    void CopyNamesTo(std::vector<WYString>* names) const;
    // Makes one unloaded page for each name, in order.
    void TakeNamesFrom(const std::vector<WYString>& names);

private:
    std::vector<WYExtendableFilePage> Pages;
};

// A list of attachment names that a flush collects to delete or to put back; empty names
// (pages never stored) are kept and passed over.
class WYAPI WYExtendableFileAttachmentList : public WYPendrelClass {
public:
    // WYCLASSID_WYEXTENDABLEFILEATTACHMENTLIST.
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILEATTACHMENTLIST; }
    // Appends the name; 0.
    unsigned long Append(const WYString& name);
    // The names, in order.
    const std::vector<WYString>& GetNames() const { return Names; }

private:
    std::vector<WYString> Names;
};

// A growable array of bytes kept in a note record's attachments.
class WYAPI WYExtendableFile : public WYPendrelClass {
public:
    // A closed file (GetState 0).
    WYExtendableFile();
    // Closes the file without flushing it.
    ~WYExtendableFile() override;
    // WYCLASSID_WYEXTENDABLEFILE.
    WYCLASSID GetClassID() const override { return WYCLASSID_WYEXTENDABLEFILE; }

    // Makes a new, empty file of the name in the note record (nothing is stored before Flush).
    // Already open: WYERR_OLE_OPEN.
    unsigned long CreateNew(const WYNote& note, const WYString& name);
    // Opens the file of the name from the note record's page table attachment: WYERR_OLE_OPEN when
    // open, the attachment's status when it is missing, WYERR_CORRUPT for a table that cannot be
    // one.
    unsigned long OpenExisting(const WYNote& note, const WYString& name);
    // Copies count bytes from offset into the buffer; read receives the bytes copied. Past the end:
    // WYWARN_OLE_END with the bytes there were; WYERR_OLE_NOT_OPEN, WYERR_NULL_POINTER.
    unsigned long Read(unsigned long offset, void* buffer, unsigned long count, unsigned long* read);
    // Writes count bytes from the buffer at offset, growing the file; written receives the bytes
    // written. WYERR_OLE_NOT_OPEN, WYERR_NULL_POINTER.
    unsigned long Write(unsigned long offset, const void* buffer, unsigned long count, unsigned long* written);
    // Makes the file size bytes long (pages added or dropped).
    unsigned long SetSize(unsigned long size);
    // Stores the changed pages and the page table as attachments of the note record (its Save keeps
    // them), and deletes the attachments of dropped pages.
    unsigned long Flush();
    // Closes the file without flushing it: changes since the last Flush are lost.
    // WYERR_OLE_NOT_OPEN when it is not open.
    unsigned long CloseFile();
    // When the file was created.
    WYDatetime GetCreated() const { return Created; }
    // When the file was last written.
    WYDatetime GetLastModified() const { return LastModified; }
    // The file's size in bytes.
    unsigned long GetSize() const { return Size; }
    // The size of a page in bytes.
    unsigned long GetPageSize() const { return PageSize; }
    // The number of pages.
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
    // An adapter without a file; CreateNew or OpenExisting gives it one.
    WYExtendableFileLockBytes() = default;
    // Deletes the file it owns.
    virtual ~WYExtendableFileLockBytes();
    WYExtendableFileLockBytes(const WYExtendableFileLockBytes&) = delete;
    WYExtendableFileLockBytes& operator=(const WYExtendableFileLockBytes&) = delete;

    // Makes a new paged file of the name in the note record (WYExtendableFile::CreateNew); status.
    unsigned long CreateNew(const WYNote& note, const WYString& name);
    // Opens the paged file of the name (WYExtendableFile::OpenExisting); status.
    unsigned long OpenExisting(const WYNote& note, const WYString& name);
    // The paged file, or null.
    WYExtendableFile* GetFile() const { return File; }

    // S_OK with this object for IID_IUnknown and IID_ILockBytes (one reference added), else
    // E_NOINTERFACE; E_POINTER for a null object.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    // Adds a reference; the new count.
    ULONG AddRef() override;
    // Drops a reference and deletes the adapter at 0; the new count.
    ULONG Release() override;
    // Reads from the file (WYExtendableFile::Read): S_OK, or STG_E_READFAULT.
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override;
    // Writes into the file (WYExtendableFile::Write): S_OK, or STG_E_WRITEFAULT.
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override;
    // Flushes the file (WYExtendableFile::Flush): S_OK, or E_FAIL.
    HRESULT Flush() override;
    // Sets the file's size: S_OK, or E_FAIL.
    HRESULT SetSize(ULARGE_INTEGER size) override;
    // Not supported: STG_E_INVALIDFUNCTION.
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) override;
    // Not supported: STG_E_INVALIDFUNCTION.
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, std::uint32_t lockType) override;
    // The file's size and times into stat (name not set): S_OK; STG_E_INVALIDPOINTER for a null
    // stat.
    HRESULT Stat(STATSTG* stat, std::uint32_t statFlag) override;

private:
    void DeleteFile();
    std::int32_t RefCount = 0;
    WYExtendableFile* File = nullptr;
};

// Conversions between a date/time (taken as local time) and a FILETIME; status words.
WYAPI unsigned long WYDatetimeToFileTime(const WYDatetime& datetime, FILETIME* fileTime);
// The same the other way.
WYAPI unsigned long WYFileTimeToDatetime(const FILETIME& fileTime, WYDatetime* datetime);

#endif
