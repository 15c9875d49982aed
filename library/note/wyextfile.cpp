// The paged file in note attachments: pages loaded into engine memory on first use, written in
// place there, and stored by a flush as new attachments under fresh names followed by a new page
// table, so that a failed flush leaves the stored file as it was.
#include "wynoteint.h"
#include "wyextfile.h"
#include "npendrel_ole.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned short kPageHostType = OLE_PAGE_HOST_TYPE;
constexpr unsigned long kSlot = OLE_PAGE_NAME_SLOT;
constexpr std::uint32_t kVersion = 1;

// The page table record in memory form.
struct PageTableRecord {
    DWORD Version;
    // Number of name slots that follow the record, one slot of kSlot bytes for each page, in page
    // order.
    DWORD PageCount;
    DWORD PageSize;
    DWORD Reserved1;
    DWORD FileSize;
    DWORD Reserved2[3];
};

// The stored length of the record, which need not equal sizeof(PageTableRecord). Name slots begin
// at this offset, so reading and writing must both use it.
unsigned long tableRecordLength() { return ODSLength(_PAGEDFILE_TABLE); }

// The configured page size: "QSF_LOCKBYTES_PAGESIZE", else (unset, 0 or out of range) 8192.
std::uint32_t configuredPageSize() {
    const std::int32_t size = EngEnvGetInt("QSF_LOCKBYTES_PAGESIZE");
    return size > 0 && size <= OLE_MAX_PAGE_SIZE ? static_cast<std::uint32_t>(size) : OLE_DEFAULT_PAGE_SIZE;
}

// Pages pass as they are stored, and the pages of an encrypted note are sealed: its storage is
// reached only whole, through the engine (Detach). Status 0xC00000E7 for such a note.
unsigned long refuseSealed(WYNoteBody* body) {
    // A null or unopened body passes as 0 here; only an open, encrypted note is refused.
    return body && body->IsOpen() && body->IsEncrypted() ? WYERR_OLE_CANNOT_OPEN : 0;
}

WYDatetime now() {
    TIMEDATE td;
    EngTimeNow(&td);
    return WYDatetime(td);
}

}  // namespace

// ---- Pages -----------------------------------------------------------------------------------

unsigned long WYExtendableFilePage::AllocateMemory(unsigned long size) {
    // The old block goes first, so a failed allocation leaves the page without memory rather than
    // with its former contents.
    FreeMemory();
    MEMHANDLE block = NULLHANDLE;
    const STATUS status = EngMemAlloc(0, static_cast<DWORD>(size), &block);
    if (status != NOERROR) return status;
    {
        const wy::MemLock lock(block);
        // Zeroing is what lets a page that was never stored read as zero bytes. The inner block
        // ends the lock before the page takes over the handle.
        if (lock.get() && size) std::memset(lock.get(), 0, size);
    }
    Memory = block;
    return 0;
}

// Clearing the handle makes a second call harmless. Changes not yet stored are lost, and no
// address obtained from Lock may be used afterwards.
unsigned long WYExtendableFilePage::FreeMemory() {
    if (Memory) wy::Unreported(EngMemFree(Memory));
    Memory = NULLHANDLE;
    return 0;
}

// The page takes ownership of the handle and frees it later. It must not be the handle the page
// already holds, since that one is freed first.
unsigned long WYExtendableFilePage::SetMemory(MEMHANDLE memory) {
    FreeMemory();
    Memory = memory;
    return 0;
}

// Each success must be paired with one Unlock. On failure the address is null and there is nothing
// to unlock.
unsigned long WYExtendableFilePage::Lock(unsigned char** address) {
    if (!address) return WYERR_NULL_POINTER;
    *address = nullptr;
    if (!Memory) return WYERR_OBJECT_NOT_INITIALIZED;
    *address = static_cast<unsigned char*>(EngMemLock(Memory));
    return *address ? 0 : WYERR_OBJECT_NOT_INITIALIZED;
}

unsigned long WYExtendableFilePage::Unlock() {
    if (!Memory) return WYERR_OBJECT_NOT_INITIALIZED;
    return EngMemUnlock(Memory);
}

unsigned long WYExtendableFilePage::Clear() {
    const unsigned long status = FreeMemory();
    Modified = 0;
    Name = WYString();
    return status;
}

// ---- The page table and name lists -------------------------------------------------------------

WYExtendableFilePageTable::WYExtendableFilePageTable(unsigned long capacity) {
    // Capacity is rounded up to a multiple of ten: 0 gives 10, 10 stays 10 and 11 gives 20.
    Pages.reserve(capacity ? (capacity + 9) / 10 * 10 : 10);
}

WYExtendableFilePageTable::~WYExtendableFilePageTable() {
    for (WYExtendableFilePage& page : Pages) page.FreeMemory();
}

unsigned long WYExtendableFilePageTable::Append(const WYString& name) {
    try {
        // Growth goes to the next multiple of ten, so 10 full entries become room for 20. The
        // entries may move then, so a page reference taken before an Append must be fetched again.
        if (Pages.size() == Pages.capacity()) Pages.reserve((Pages.size() + 10) / 10 * 10);
        Pages.emplace_back(name);
    } catch (const std::bad_alloc&) {
        return WYERR_NO_MEMORY;
    }
    return 0;
}

// A bad index is thrown as an unsigned long status, not returned. Callers that pass an unchecked
// index need a catch for that type.
WYExtendableFilePage& WYExtendableFilePageTable::GetPage(unsigned long index) {
    if (index >= Pages.size()) throw static_cast<unsigned long>(WYERR_SUBSCRIPT);
    return Pages[index];
}

// Shrinking works from the end and frees each page's memory before removing it; stored attachments
// are not touched. Growing adds pages with neither name nor memory, which LoadPage treats as zero
// bytes.
unsigned long WYExtendableFilePageTable::SetCount(unsigned long n) {
    unsigned long status = 0;
    while (Pages.size() > n && status == 0) {
        status = Pages.back().Clear();
        Pages.pop_back();
    }
    while (Pages.size() < n && status == 0) status = Append(WYString());
    return status;
}

void WYExtendableFilePageTable::CopyNamesTo(std::vector<WYString>* names) const {
    names->clear();
    for (const WYExtendableFilePage& page : Pages) names->push_back(page.GetName());
}

// Names are matched by position and the shorter list ends the copy, so the pages must not have
// been added or removed since CopyNamesTo.
void WYExtendableFilePageTable::TakeNamesFrom(const std::vector<WYString>& names) {
    for (std::size_t i = 0; i < Pages.size() && i < names.size(); ++i) Pages[i].SetName(names[i]);
}

// Empty and repeated names are accepted; DeleteAttachments copes with both.
unsigned long WYExtendableFileAttachmentList::Append(const WYString& name) {
    try {
        Names.push_back(name);
    } catch (const std::bad_alloc&) {
        return WYERR_NO_MEMORY;
    }
    return 0;
}

// ---- The file ----------------------------------------------------------------------------------

WYExtendableFile::WYExtendableFile() : Pages(10) {}

// Closing does not flush, so changes made since the last Flush are dropped here.
WYExtendableFile::~WYExtendableFile() {
    if (State != 0) CloseFile();
}

// Only memory is set up: nothing is written to the note until a Flush finds a change. The sealed
// check comes before any member is altered, so a refusal leaves the object closed.
unsigned long WYExtendableFile::CreateNew(const WYNote& note, const WYString& name) {
    if (State != 0) return Report(WYERR_OLE_OPEN);
    try {
        if (const unsigned long sealed = refuseSealed(WYNote(note).GetNoteBody())) return Report(sealed);
    } catch (unsigned long thrown) {
        return Report(thrown);
    }
    PageSize = configuredPageSize();
    Size = 0;
    Pages.SetCount(0);
    Name = name;
    Created = now();
    LastModified = Created;
    Note = note;
    // State is 0 when closed, 1 after OpenExisting and 2 here. The other methods test only for 0.
    State = 2;
    WYNoteBody* body = Note.GetNoteBody();
    NoteClass = Note.GetNoteType();
    Privileges = body ? body->GetNotePrivileges() : 0;
    return 0;
}

unsigned long WYExtendableFile::OpenExisting(const WYNote& note, const WYString& name) {
    if (State != 0) return Report(WYERR_OLE_OPEN);
    WYNote target(note);
    try {
        if (const unsigned long sealed = refuseSealed(target.GetNoteBody())) return Report(sealed);
    } catch (unsigned long thrown) {
        return Report(thrown);
    }
    WYAttachment table;
    unsigned long status = target.GetAttachment(name, &table);
    if (status) return Report(status);
    WYAttachmentBody* body = table.GetAttachmentBody();
    const unsigned long length = table.GetFileSize();
    // This also keeps the subtraction of the record length in the slot check below from wrapping
    // around.
    if (length < tableRecordLength()) return Report(WYERR_CORRUPT);
    MEMHANDLE bytes = NULLHANDLE;
    status = body->ReadObjectData(0, length, &bytes);
    if (status) return status;
    try {
        const wy::MemLock lock(bytes);
        if (!lock.get()) {
            status = WYERR_OBJECT_NOT_INITIALIZED;
        } else {
            PageTableRecord record;
            void* cursor = lock.get();
            EngOdsRead(&cursor, _PAGEDFILE_TABLE, &record, 1);
            // Computed in 64 bits, because the product of two DWORD values could wrap and let an
            // oversized table pass the checks below.
            const std::uint64_t capacity = std::uint64_t(record.PageCount) * record.PageSize;
            if (record.Version != kVersion) {
                status = WYERR_OLE_VERSION;
            } else if (record.PageSize == 0 || record.PageSize > OLE_MAX_PAGE_SIZE ||
                       record.PageCount > (length - tableRecordLength()) / kSlot || record.FileSize > capacity ||
                       capacity > 0xFFFFFFFFu) {
                // A table whose slots or sizes do not fit what it holds is not followed.
                status = WYERR_CORRUPT;
            } else {
                Pages.SetCount(0);
                const char* slot = reinterpret_cast<const char*>(lock.get()) + tableRecordLength();
                // strnlen stops at the slot's end even when no zero byte is found. An all-zero
                // slot gives an empty name, which marks a page that was never written.
                for (DWORD i = 0; i < record.PageCount && status == 0; ++i, slot += kSlot)
                    status = Pages.Append(WYString(slot, static_cast<unsigned long>(strnlen(slot, kSlot))));
                if (status == 0) {
                    PageSize = record.PageSize;
                    // A recorded size of 0 means the pages are full: 3 pages of 8192 bytes give
                    // 24576. With no pages the result is still 0.
                    Size = record.FileSize ? record.FileSize : static_cast<std::uint32_t>(capacity);
                    Name = name;
                    Created = body->GetFileLastModified();
                    LastModified = body->GetFileCreated();
                    Note = target;
                    NoteClass = Note.GetNoteType();
                    WYNoteBody* noteBody = Note.GetNoteBody();
                    Privileges = noteBody ? noteBody->GetNotePrivileges() : 0;
                    // State is set last, after everything else has succeeded, so a failed open
                    // leaves the object closed and ready for another try.
                    State = 1;
                } else {
                    Pages.SetCount(0);
                }
            }
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    wy::Unreported(EngMemFree(bytes));
    return Report(status);
}

// On success the page is returned locked and the caller must unlock it. Its memory stays with the
// page afterwards, so later calls skip the attachment and see any changes made in place.
unsigned long WYExtendableFile::LoadPage(unsigned long index, unsigned char** address) {
    *address = nullptr;
    if (index >= Pages.GetCount()) return WYERR_OLE_PAGE_INDEX;
    WYExtendableFilePage& page = Pages.GetPage(index);
    if (!page.GetMemory() && page.GetName().GetBufLength() == 0) {
        // A page that SetSize appended and nothing wrote yet reads as zero bytes.
        const unsigned long status = page.AllocateMemory(PageSize);
        if (status) return status;
    } else if (!page.GetMemory()) {
        WYAttachment stored;
        unsigned long status = Note.GetAttachment(page.GetName(), &stored);
        if (status) return status;
        MEMHANDLE bytes = NULLHANDLE;
        // StorePage always writes a full PageSize bytes, even for the last page, so a full page is
        // asked for here.
        status = stored.GetAttachmentBody()->ReadObjectData(0, PageSize, &bytes);
        if (status) return status;
        page.SetMemory(bytes);
    }
    return page.Lock(address);
}

// Splits a byte range at page boundaries and calls step for each piece. With 8192-byte pages,
// offset 10000 and count 10000 give page 1 from byte 1808 for 6384 bytes, then page 2 from byte 0
// for 3616. PageSize must not be 0, which the callers ensure by testing State. On failure, done
// counts only the pieces that were completed.
template <class Step>
unsigned long WYExtendableFile::WalkPages(unsigned long offset, unsigned long count, unsigned long* done, Step step) {
    unsigned long status = 0;
    *done = 0;
    try {
        while (status == 0 && *done < count) {
            const unsigned long page = offset / PageSize;
            const unsigned long within = offset % PageSize;
            const unsigned long chunk = std::min<unsigned long>(PageSize - within, count - *done);
            status = step(page, within, chunk, *done);
            if (status) break;
            offset += chunk;
            *done += chunk;
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    return status;
}

unsigned long WYExtendableFile::Read(unsigned long offset, void* buffer, unsigned long count, unsigned long* read) {
    if (read) *read = 0;
    if (State == 0) return Report(WYERR_OLE_NOT_OPEN);
    if (count && !buffer) return Report(WYERR_NULL_POINTER);
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned long done = 0;
    const unsigned long status =
        WalkPages(offset, count, &done, [&](unsigned long page, unsigned long within, unsigned long chunk,
                                            unsigned long before) -> unsigned long {
            unsigned char* address = nullptr;
            const unsigned long loaded = LoadPage(page, &address);
            // Running past the last page is the normal end of reading, so it becomes a warning
            // that is returned without Report, together with the count of bytes read so far.
            if (loaded == WYERR_OLE_PAGE_INDEX) return WYWARN_OLE_END;
            if (loaded) return loaded;
            std::memcpy(out + before, address + within, chunk);
            return Pages.GetPage(page).Unlock();
        });
    if (read) *read = done;
    return status == WYWARN_OLE_END ? status : Report(status);
}

unsigned long WYExtendableFile::Write(unsigned long offset, const void* buffer, unsigned long count,
                                      unsigned long* written) {
    if (written) *written = 0;
    if (State == 0) return Report(WYERR_OLE_NOT_OPEN);
    if (count && !buffer) return Report(WYERR_NULL_POINTER);
    const auto* in = static_cast<const unsigned char*>(buffer);
    unsigned long done = 0;
    const unsigned long status =
        WalkPages(offset, count, &done, [&](unsigned long page, unsigned long within, unsigned long chunk,
                                            unsigned long before) -> unsigned long {
            unsigned char* address = nullptr;
            unsigned long loaded = LoadPage(page, &address);
            // Only the page directly after the last may be created. With 2 pages of 8192, a write
            // at 16384 adds page 2, while one at 24576 fails with the index error. A long write
            // can add several pages, since each becomes the last in turn.
            if (loaded == WYERR_OLE_PAGE_INDEX && page == Pages.GetCount()) {
                // One page past the end grows the file by a zero-filled page.
                loaded = Pages.Append(WYString());
                if (loaded == 0) loaded = Pages.GetPage(page).AllocateMemory(PageSize);
                if (loaded == 0) loaded = Pages.GetPage(page).Lock(&address);
            }
            if (loaded) return loaded;
            std::memcpy(address + within, in + before, chunk);
            WYExtendableFilePage& target = Pages.GetPage(page);
            // Marked before unlocking, so that bytes already copied are still stored by the next
            // Flush if Unlock reports an error.
            target.SetModified(1);
            return target.Unlock();
        });
    if (written) *written = done;
    return Report(status);
}

unsigned long WYExtendableFile::DropLastPage(unsigned long index) {
    if (index + 1 != Pages.GetCount()) return Report(WYERR_INVALID_PARAMETER);
    // The page's attachment goes only when a flush has stored a table without it, so that
    // changes given up (a release without a flush) leave the stored file whole.
    const WYString name = Pages.GetPage(index).GetName();
    if (name.GetBufLength()) {
        const unsigned long status = Dropped.Append(name);
        if (status) return Report(status);
    }
    return Pages.SetCount(index);
}

unsigned long WYExtendableFile::SetSize(unsigned long size) {
    if (State == 0) return Report(WYERR_OLE_NOT_OPEN);
    if (size > 0xFFFFFFFFu) return Report(WYERR_INVALID_PARAMETER);
    // Rounds up to whole pages: with 8192-byte pages, 8192 needs 1, 8193 needs 2 and 0 needs none.
    // The 64-bit sum cannot wrap near the upper limit.
    const unsigned long count = static_cast<unsigned long>((std::uint64_t(size) + PageSize - 1) / PageSize);
    unsigned long status = 0;
    try {
        while (status == 0 && Pages.GetCount() > count) status = DropLastPage(Pages.GetCount() - 1);
        while (status == 0 && Pages.GetCount() < count) status = Pages.Append(WYString());
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) return Report(status);
    // A size change may leave no page modified, so this flag is what makes Flush store a new
    // table.
    if (Size != size) Resized = 1;
    Size = static_cast<std::uint32_t>(size);
    return 0;
}

unsigned long WYExtendableFile::MakeAttachmentName(const char* prefix, WYString* name) {
    for (;;) {
        char digits[8];
        // Five digits and the closing zero fit the buffer; a value of 42 with prefix EXT gives
        // EXT00042. A name already in use leads to another draw.
        std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(std::rand() % 32768));
        WYString text(prefix);
        text += WYString(digits);
        // Attachments are tested as well as OLE objects: a page name must be new in the note.
        if (!Note.HasOLEObject(text) && !Note.HasAttachment(text)) {
            *name = text;
            return 0;
        }
    }
}

// Takes its data from memory when that handle is set, otherwise from bytes. The name must be free
// in the note, which callers arrange first.
unsigned long WYExtendableFile::StoreBytes(const WYString& name, unsigned long length, MEMHANDLE memory,
                                           const void* bytes) {
    WYNoteBody* body = Note.GetNoteBody();
    if (!body) return WYERR_NOTE_NOT_OPEN;
    WYItem item;
    unsigned long status =
        body->AllocateAttachment(name, length, kPageHostType, &item, name, 1, 0, 0, NoteClass,
                                 static_cast<unsigned short>(Privileges));
    if (status) return status;
    WYAttachment made(item);
    WYAttachmentBody* attachment = made.GetAttachmentBody();
    status = memory ? attachment->WriteObjectData(0, length, memory) : attachment->WriteObjectBytes(0, length, bytes);
    // Removes the attachment just made, so no partly written one stays behind. The caller gets the
    // write error, not the result of this deletion.
    if (status) wy::Unreported(Note.DeleteAttachment(&made, 0));
    return status;
}

// Stores a changed page under a new name and leaves its former attachment in place, because the
// stored table still refers to it. Flush deletes that attachment later.
unsigned long WYExtendableFile::StorePage(unsigned long index) {
    if (index >= Pages.GetCount()) return 0;
    WYExtendableFilePage& page = Pages.GetPage(index);
    if (!page.GetMemory() || !page.IsModified()) return 0;
    WYString name;
    unsigned long status = MakeAttachmentName("EXT", &name);
    if (status == 0) status = StoreBytes(name, PageSize, page.GetMemory(), nullptr);
    if (status) return status;  // the page keeps its name and its changes
    page.SetName(name);
    page.SetModified(0);
    return 0;
}

unsigned long WYExtendableFile::StorePageTable() {
    const unsigned long count = Pages.GetCount();
    // Zero filling pads each name slot, and leaves the slot of an unnamed page entirely zero,
    // which OpenExisting reads back as an empty name.
    std::vector<unsigned char> buffer(tableRecordLength() + kSlot * count, 0);
    PageTableRecord record = {};
    record.Version = kVersion;
    record.PageCount = static_cast<DWORD>(count);
    record.PageSize = PageSize;
    record.FileSize = Size;
    void* cursor = buffer.data();
    EngOdsWrite(&cursor, _PAGEDFILE_TABLE, &record, 1);
    for (unsigned long i = 0; i < count; ++i) {
        const WYString& name = Pages.GetPage(i).GetName();
        // Copying at most kSlot - 1 bytes keeps a closing zero in each slot. Addresses are counted
        // from the start of the buffer, not from the cursor handed to EngOdsWrite.
        std::memcpy(buffer.data() + tableRecordLength() + i * kSlot, name.GetBuf(),
                    std::min<unsigned long>(name.GetBufLength(), kSlot - 1));
    }
    return StoreBytes(Name, static_cast<unsigned long>(buffer.size()), NULLHANDLE, buffer.data());
}

// Continues after a failure and returns the first one. An attachment that is already gone counts
// as deleted.
unsigned long WYExtendableFile::DeleteAttachments(const WYExtendableFileAttachmentList& list) {
    unsigned long result = 0;
    for (const WYString& name : list.GetNames()) {
        // Pages that had never been stored put empty names in the list of replaced ones.
        if (name.GetBufLength() == 0) continue;
        const unsigned long status = Note.DeleteAttachment(name, 0);
        if (status && status != WYERR_NO_MATCH && result == 0) result = status;
    }
    return result;
}

unsigned long WYExtendableFile::Flush() {
    if (State == 0) return Report(WYERR_OLE_NOT_OPEN);
    unsigned long status = 0;
    try {
        std::vector<WYString> oldNames;
        // Taken before any page is stored, since StorePage overwrites the names that a failed
        // flush has to put back.
        Pages.CopyNamesTo(&oldNames);
        WYExtendableFileAttachmentList replaced, written;
        std::vector<unsigned long> stored;  // pages stored in this flush
        // The table stored so far; a file made new has none until its first flush.
        WYAttachment oldTable;
        status = Note.GetAttachment(Name, &oldTable);
        if (status == WYERR_NO_MATCH) status = 0;
        if (status) return Report(status);
        int changed = Resized;
        for (unsigned long i = 0; i < Pages.GetCount() && status == 0; ++i) {
            WYExtendableFilePage& page = Pages.GetPage(i);
            if (!page.IsModified()) continue;
            // The old name must be recorded before StorePage gives the page its new one.
            status = replaced.Append(page.GetName());
            if (status == 0) status = StorePage(i);
            if (status == 0) {
                stored.push_back(i);
                status = written.Append(page.GetName());
            }
            if (status == 0) changed = 1;
        }
        if (!changed) return 0;
        // The old table steps aside under a fresh name while the new one is stored under the
        // file's name, and comes back when that fails.
        WYString aside;
        if (status == 0 && !oldTable.IsNull()) {
            status = MakeAttachmentName("TBL", &aside);
            if (status == 0) status = oldTable.GetAttachmentBody()->SetAttachmentName(aside);
        }
        if (status == 0) {
            status = StorePageTable();
            if (status && !oldTable.IsNull()) wy::Unreported(oldTable.GetAttachmentBody()->SetAttachmentName(Name));
        }
        if (status) {
            // Undoes the page writes. If page 1 went from EXT00100 to EXT00231 and the table then
            // failed, EXT00231 is deleted and the page is named EXT00100 again, matching the old
            // table.
            wy::Unreported(DeleteAttachments(written));
            Pages.TakeNamesFrom(oldNames);
            // The pages keep their changes for the next flush.
            for (unsigned long i : stored) Pages.GetPage(i).SetModified(1);
            return Report(status);
        }
        // Old attachments may go only now, when the new table is stored under the file's name and
        // no longer refers to them. Deleting them earlier would break the old table if a later
        // step failed.
        status = DeleteAttachments(replaced);
        if (status == 0) status = DeleteAttachments(Dropped);
        if (status == 0 && !oldTable.IsNull()) status = Note.DeleteAttachment(&oldTable, 0);
        Dropped = WYExtendableFileAttachmentList();
        Resized = 0;
        LastModified = now();
    } catch (unsigned long thrown) {
        status = thrown;
    }
    return Report(status);
}

// Frees the pages without storing them, so callers that want their changes kept must call Flush
// first. Dropped names are forgotten too, and their attachments stay in the note.
unsigned long WYExtendableFile::CloseFile() {
    if (State == 0) return Report(WYERR_OLE_NOT_OPEN);
    Name = WYString();
    Size = 0;
    PageSize = 0;
    State = 0;
    Resized = 0;
    Dropped = WYExtendableFileAttachmentList();
    return Report(Pages.SetCount(0));
}
