// The rich-text item body: the item's segments, loading them into the object tree (every
// record bounded by its segment) and the output blocks the writer fills (at most 40960 bytes
// each, a record never split).
#include "wyrtint.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kModule = "wyrtbody";

unsigned long even(unsigned long n) { return (n + 1) & ~1ul; }

// A body whose tables hold no text has no element for a cursor to stand on: it gets an empty
// run at its end, the paragraph after its last table, so that it has a start and an end.
unsigned long giveTablesARun(WYRTContainerBody* top) {
    WYRTObject found;
    unsigned long status = top->FindFirst(WYRTTYPE_ELEMENT, &found);
    if (status != WYWARN_NOT_FOUND) return status;
    status = top->FindFirst(WYRTTYPE_TABLE, &found);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    return top->AppendChild(WYStylizedText(WYString("")));
}

}  // namespace

// ---- Construction and lifetime --------------------------------------------------------------------------

WYRichTextBody::WYRichTextBody() : WYCompositeItemBody() {}

WYRichTextBody::WYRichTextBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYCompositeItemBody(note, item, type, flags, value, size) {}

WYRichTextBody::WYRichTextBody(BLOCKID value, unsigned short type, unsigned long size)
    : WYCompositeItemBody(value, type, size) {}

WYRichTextBody::~WYRichTextBody() {
    try {
        if (!Closed) WYRichTextBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYRichTextBody::GetClassID() const { return WYCLASSID_WYRICHTEXTBODY; }

unsigned long WYRichTextBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    Closed = 1;
    ++RefCount;
    if (WYRTContainerBody* top = Top.get()) {
        if (!top->IsClosed()) top->Close();
        Top.reset();
    }
    // The body closes whatever the engine answers; the first release it refused is reported.
    unsigned long status = EndWrite();
    if (!Note) {
        // A rich text outside a note record owns the values of its further segments.
        for (const Segment& segment : Segments)
            if (segment.value.pool) status = wy::FirstFailure(status, EngMemFree(segment.value.pool));
    }
    Segments.clear();
    for (MEMHANDLE block : RecordBlocks) status = wy::FirstFailure(status, EngMemFree(block));
    RecordBlocks.clear();
    ReleaseBlocks();
    --RefCount;
    const unsigned long closed = WYCompositeItemBody::Close();
    return status ? WYCheckStatus(status) : closed;
}

int WYRichTextBody::IsUnreferenced() const {
    // The top container's reference back to this body does not count.
    const std::uint32_t back = Top && Top->GetRichTextBody() == this ? 1 : 0;
    return !Closed && RefCount <= 1 + back ? TRUE : FALSE;
}

int WYRichTextBody::IsHeldByItsNoteOnly() const {
    const std::uint32_t back = Top && Top->GetRichTextBody() == this ? 1 : 0;
    if (Closed || RefCount != 1 + back) return FALSE;
    if (!Top) return TRUE;
    // No object of the tree may be held from outside it: each is held by its neighbours or
    // parent (two links) and by its children's parent links, the top by this body alone. An
    // object with any other reference (a handle, a cursor, a style naming it) keeps the tree,
    // and so the note record, reachable.
    const WYRTObjectBody* top = Top.get();
    const WYRTObjectBody* object = top;
    while (object) {
        std::uint32_t links = object == top ? 1 : 2;
        const WYRTObjectBody* firstChild = nullptr;
        if (object->IsType(WYRTTYPE_BASE_CONTAINER)) {
            const auto* container = static_cast<const WYRTBaseContainerBody*>(object);
            links += container->GetChildCount();
            firstChild = container->FirstChild();
        }
        if (object->RefCount != links) return FALSE;
        if (firstChild) {
            object = firstChild;
            continue;
        }
        while (object != top && !object->Next()) object = object->Parent();
        object = object == top ? nullptr : object->Next();
    }
    return TRUE;
}

unsigned long WYRichTextBody::AddSegment(BLOCKID item, BLOCKID value, DWORD length) {
    WY_ASSERT_TEXT(GetClassID() == WYCLASSID_WYRICHTEXTBODY, "GetClassID() == WYCLASS_WYRICHTEXTBODY", kModule);
    Segments.push_back(Segment{item, value, length});
    return 0;
}

// ---- Loading ---------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::EnsureLoaded() {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (Top) return 0;
    return Load(0, nullptr, nullptr);
}

unsigned long WYRichTextBody::EnsureLoadedWhole() {
    const unsigned long status = EnsureLoaded();
    if (status) return status;
    return LoadStatus ? WYCheckStatus(LoadStatus) : 0;
}

unsigned long WYRichTextBody::GetFontTable(WYFontTable* table) {
    if (!Note) return WYWARN_NOT_FOUND;
    return Note->GetFontTable(table);
}

const char* WYRichTextBody::LinkTableName(WYNoteBody* note) {
    return note && (note->GetNoteType() & 0x0004) ? "$FormLinks" : "$Links";
}

unsigned long WYRichTextBody::GetLinkTable(WYLinks* links) {
    *links = WYLinks();
    if (!Note || !Note->IsOpen()) return WYWARN_NOT_FOUND;
    const char* name = LinkTableName(Note);
    WYItemBody* body = Note->FindItemBody(name, static_cast<WORD>(std::strlen(name)));
    if (!body || body->GetTypeWord() != TYPE_LINK_LIST) return WYWARN_NOT_FOUND;
    WYItem item;
    const unsigned long status = Note->BindItem(body->GetItemBlockID(), &item);
    if (status) return status;
    *links = item;
    return 0;
}

// A segment of odd length ends in a record without its pad byte. Records are read in place as
// even blocks, so the parse reads a copy of the segment that holds the zero pad byte; the stored
// value is never read past its end.
unsigned long WYRichTextBody::PaddedCopy(BLOCKID* value, DWORD length) {
    MEMHANDLE copy = NULLHANDLE;
    const STATUS allocated = EngMemAlloc(0, length + 1, &copy);
    if (allocated != NOERROR) return allocated;
    if (!copy) return WYERR_NO_MEMORY;
    RecordBlocks.push_back(copy);
    const wy::MemLock from(value->pool);
    const wy::MemLock to(copy);
    if (!from.get() || !to.get()) return WYERR_CORRUPT;
    std::memcpy(to.get(), from.get() + value->block, length);
    to.get()[length] = 0;
    *value = BLOCKID{copy, 0};
    return 0;
}

// Every record must lie inside its segment; a header that lies about its length is corrupt
// data (0xC0000024), never a read past the value.
unsigned long WYRichTextBody::ParseSegment(WYRTParser& parser, BLOCKID value, DWORD length, WYFontTable* fonts,
                                           WYLinks* links) {
    if (length < 2) return WYERR_CORRUPT;
    if (length % 2) {
        const unsigned long copied = PaddedCopy(&value, length);
        if (copied) return copied;
        ++length;
    }
    unsigned long status = parser.SetSource(value.pool, value.block);
    if (status) return status;
    const wy::MemLock lock(value.pool);
    if (!lock.get()) return WYERR_CORRUPT;
    const BYTE* base = lock.get() + value.block;
    for (DWORD offset = 2; offset < length;) {
        const DWORD remaining = length - offset;
        if (remaining < 2) return WYERR_CORRUPT;  // a stray byte, no record header
        const unsigned long header = wy::RecordHeaderSize(base + offset);
        if (header > remaining) return WYERR_CORRUPT;
        unsigned long recordLength = 0;
        const WORD signature = wy::DecodeRecordHeader(base + offset, header, &recordLength);
        if (recordLength < header || recordLength > wy::kMaxRecordLength || even(recordLength) > remaining)
            return WYERR_CORRUPT;
        status = parser.ParseRecord(base, offset, signature, static_cast<DWORD>(recordLength), fonts, links);
        if (status) return status;
        offset += static_cast<DWORD>(even(recordLength));
    }
    return 0;
}

unsigned long WYRichTextBody::Load(unsigned long foreignCount, WYFontTable* fonts, WYLinks* links) {
    if (Closed) return WYCheckStatus(WYERR_CORRUPT);
    try {
        // The tree's bodies share the chunks of one arena.
        wy::BodyArena arena;
        const wy::ArenaScope scope(&arena);
        const std::uint64_t marks = wy::DirtyMarksOnThread();
        WYRTContainer top;
        unsigned long status = wy::RTAccess::SetTopContainer(top, this);
        if (status) return status;
        Top.reset(static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top)));
        const unsigned long total = static_cast<unsigned long>(Segments.size()) + 1;
        WY_ASSERT_TEXT(total >= foreignCount, "totalBlockIds >= otherBlockIds", kModule);
        WYFontTable ownFonts;
        status = GetFontTable(&ownFonts);
        if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        WYLinks ownLinks;
        status = GetLinkTable(&ownLinks);
        if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        unsigned long loaded = 0;
        std::uint64_t parsed = 0;  // the bytes of the records parsed
        std::uint32_t records = 0;
        if (Value.pool || Value.block) {
            WYRTParser parser(this, &arena);
            for (unsigned long i = 0; i < total && !loaded; ++i) {
                const bool own = i < total - foreignCount;
                if (!own) WY_ASSERT_TEXT(foreignCount == total, "otherBlockIds == totalBlockIds", kModule);
                WYFontTable* useFonts = own ? (ownFonts.IsNull() ? nullptr : &ownFonts) : fonts;
                WYLinks* useLinks = own ? (ownLinks.IsNull() ? nullptr : &ownLinks) : links;
                const BLOCKID value = i == 0 ? Value : Segments[i - 1].value;
                const DWORD length = i == 0 ? ValueSize : Segments[i - 1].length;
                loaded = wy::StatusOrThrown(
                    [&] { return ParseSegment(parser, value, length, useFonts, useLinks); });
                parsed += even(length) - 2;
            }
            const unsigned long finished = wy::StatusOrThrown([&] { return parser.Finish(); });
            if (!loaded) loaded = finished;
            records = parser.RecordCount();
        }
        // The parser linked the objects without index values; the finished tree is numbered in
        // one pass over the whole index range, with room kept at its end for appends.
        status = Top->RenumberChildrenLeavingRoomAtTheEnd(records);
        if (!loaded) loaded = status;
        if (!loaded) loaded = giveTablesARun(Top.get());
        // New bodies start clean; the pass that cleans the tree is needed only when the parse
        // marked one dirty. The size parsed is the tree's while the parse changed no record.
        const bool changed = wy::DirtyMarksOnThread() != marks;
        if (changed) Top->SetDirty(FALSE);
        KnownSize = !loaded && !changed && parsed && parsed < kUnmeasured ? static_cast<std::uint32_t>(parsed) : kUnmeasured;
        LoadStatus = static_cast<std::uint32_t>(WYIsError(loaded) ? loaded : 0);
        return loaded ? WYCheckStatus(loaded) : 0;
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichTextBody::TakeRecords(const std::string& records, WYFontTable* fonts, WYLinks* links) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!Top || Top->HasChildren() || records.empty() || records.size() % 2 ||
        records.size() > 0xFFFFFFFFu - 2)
        return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    // The block holds the records behind the type word, as a stored value does.
    const auto length = static_cast<DWORD>(records.size() + 2);
    MEMHANDLE block = NULLHANDLE;
    const STATUS allocated = EngMemAlloc(0, length, &block);
    if (allocated != NOERROR) return WYCheckStatus(allocated);
    if (!block) return WYCheckStatus(WYERR_NO_MEMORY);
    unsigned long status = 0;
    {
        const wy::MemLock lock(block);
        if (lock.get()) {
            wy::WriteWord(lock.get(), TYPE_COMPOSITE);
            std::memcpy(lock.get() + 2, records.data(), records.size());
        } else {
            status = WYERR_CORRUPT;
        }
    }
    std::uint32_t parsed = 0;
    if (!status) {
        try {
            // The bodies share the chunks of one arena, as a load's do.
            wy::BodyArena arena;
            const wy::ArenaScope scope(&arena);
            WYRTParser parser(this, &arena);
            const BLOCKID value = {block, 0};
            status = wy::StatusOrThrown([&] { return ParseSegment(parser, value, length, fonts, links); });
            if (!status) status = wy::StatusOrThrown([&] { return parser.Finish(); });
            parsed = parser.RecordCount();
        } catch (unsigned long thrown) {
            status = thrown;
        }
    }
    if (!status) status = Top->RenumberChildrenLeavingRoomAtTheEnd(parsed);
    if (status) {
        // What the parse linked goes again (the objects read the block, which goes too).
        while (WYRTObjectBody* child = Top->LastChild()) wy::Unreported(child->RemoveAndClose());
        wy::Unreported(EngMemFree(block));
        return WYCheckStatus(status);
    }
    RecordBlocks.push_back(block);
    for (WYRTObjectBody* child = Top->FirstChild(); child; child = child->Next()) {
        status = child->SetDirty(TRUE);
        if (WYIsError(status)) return WYCheckStatus(status);
    }
    return 0;
}

unsigned long WYRichTextBody::AddParsedPABRecord(const WYRTObject& record) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!Top) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    return Top->AddParsedPABRecord(record);
}

unsigned long WYRichTextBody::AddParsedPABID(WORD id) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!Top) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    Top->AddParsedPABID(id);
    return 0;
}

unsigned short WYRichTextBody::GetNewPABID() {
    if (Closed) wy::Throw(WYERR_ALREADY_CLOSED);
    if (!Top) wy::Throw(WYERR_UNEXPECTED_CALL);
    return Top->GetNewPABID();
}

unsigned long WYRichTextBody::GetTopContainer(WYRTContainer* out) {
    const unsigned long status = EnsureLoaded();
    if (WYIsError(status)) return status;
    WYRTObject top;
    wy::RTAccess::Bind(top, Top.get());
    *out = top;
    return 0;
}

// ---- Writing ----------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::WriteContent() {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const unsigned long loaded = EnsureLoaded();
    if (WYIsError(loaded)) return loaded;
    // A tree that did not load completely would lose the records after the failure.
    if (LoadStatus) return WYCheckStatus(LoadStatus);
    // Writing marks the records clean: unsaved edits keep the item dirty until a save stores
    // them (a read or an export writes too).
    if (IsDirty()) SetDirty(TRUE);
    try {
        MeasureForWrite();
        WYRTWriter writer(this);
        unsigned long status = writer.Write();
        if (status) return status;
        status = FitBlocks();
        if (status) return status;
        if (!Top->IsWritable()) return WYCheckStatus(WYERR_RT_INVALID);
    } catch (unsigned long status) {
        wy::Unreported(EndWrite());
        return WYCheckStatus(status);
    }
    return 0;
}

// The address of a block the write reads or fills, locked once for the whole write.
unsigned char* WYRichTextBody::LockForWrite(MEMHANDLE handle) {
    unsigned char* address = nullptr;
    for (const auto& locked : Locked)
        if (locked.first == handle) address = locked.second;
    if (!address) {
        address = static_cast<unsigned char*>(EngMemLock(handle));
        if (!address) return nullptr;
        Locked.emplace_back(handle, address);
    }
    Recent[RecentVictim] = {handle, address};
    RecentVictim ^= 1;
    return address;
}

unsigned long WYRichTextBody::EndWrite() {
    unsigned long status = 0;
    for (const auto& locked : Locked) status = wy::FirstFailure(status, EngMemUnlock(locked.first));
    Locked.clear();
    Recent[0] = Recent[1] = {};
    for (const auto& release : CopyReleases) wy::ReleaseCopyBlock(release.first, release.second);
    CopyReleases.clear();
    return status;
}

void WYRichTextBody::ReleaseBlocks() {
    Blocks.clear();
    Retired.clear();
    MBIndex = -1;
}

void WYRichTextBody::MeasureForWrite() {
    const bool known = KnownSize != kUnmeasured && !(Top->GetFlags() & WYRTObjectBody::kDirty);
    TotalSize = known ? KnownSize : static_cast<std::uint32_t>(Top->GetSize());
    KnownSize = kUnmeasured;  // until the write completes
}

void WYRichTextBody::EndCurrentBlock(unsigned long used) {
    if (FirstBlock.IsEmpty()) return;
    if (MBIndex < 0)
        FirstBlockUsed = static_cast<std::uint32_t>(used);
    else
        Blocks[static_cast<std::size_t>(MBIndex)].used = static_cast<std::uint32_t>(used);
}

void WYRichTextBody::EndBlocks(unsigned long used) {
    EndCurrentBlock(used);
    const std::uint64_t written = WrittenBytes(MBIndex + 1);
    KnownSize = written < kUnmeasured ? static_cast<std::uint32_t>(written) : kUnmeasured;
}

std::uint64_t WYRichTextBody::WrittenBytes(std::int32_t further) const {
    std::uint64_t written = FirstBlockUsed ? FirstBlockUsed - 2 : 0;
    for (std::int32_t i = 0; i < further; ++i) {
        WY_ASSERT_TEXT(Blocks[static_cast<std::size_t>(i)].used != 0, "MemBlockArray[i].Used != 0", kModule);
        written += Blocks[static_cast<std::size_t>(i)].used - 2;
    }
    return written;
}

// A new block is started when the record does not fit behind what the current block holds.
// Every block but the last is 40960 bytes (one record that alone exceeds that gets a block
// of its own size); the last is sized to what remains. (Should the records outgrow the
// tree's size, the rest goes into blocks of the usual size.)
unsigned long WYRichTextBody::StartMemoryBlock(unsigned long count, unsigned long* offset, WYMemoryBlock** block) {
    WYMemoryBlock* current = MBIndex < 0 ? &FirstBlock : Blocks[static_cast<std::size_t>(MBIndex)].block.get();
    const bool needed = FirstBlock.IsEmpty() || current->GetSize() < *offset + count;
    if (needed) {
        if (!FirstBlock.IsEmpty()) {
            EndCurrentBlock(*offset);
            ++MBIndex;
        }
        const std::uint64_t written = WrittenBytes(MBIndex);
        const bool last = written <= TotalSize && TotalSize - written < 0x9FFF;
        unsigned long size = last ? TotalSize - written + 2 : wy::kSegmentSize;
        if (size < count + 2) size = count + 2;
        auto fresh = std::make_unique<WYMemoryBlock>();
        unsigned long status = fresh->Allocate(size, 1);
        if (status) return status;
        const WORD type = TYPE_COMPOSITE;
        status = fresh->Write(2, &type, 0);
        if (status) return status;
        *offset = 2;
        if (MBIndex < 0) {
            status = SwapValueBlock(*fresh);
            if (status) return status;
            WY_ASSERT_TEXT(fresh->IsEmpty(), "newBlock->IsEmpty()", kModule);
            if (last) FirstBlockUsed = static_cast<std::uint32_t>(size);
            current = &FirstBlock;
        } else {
            if (Blocks.size() <= static_cast<std::size_t>(MBIndex)) Blocks.resize(static_cast<std::size_t>(MBIndex) + 1);
            OutputBlock& entry = Blocks[static_cast<std::size_t>(MBIndex)];
            entry.block = std::move(fresh);
            entry.used = last ? static_cast<std::uint32_t>(size) : 0;
            current = entry.block.get();
        }
    }
    WY_ASSERT_TEXT(!FirstBlock.IsEmpty(), "!GetFirstBlock()->IsEmpty()", kModule);
    *block = current;
    return 0;
}

// The blocks are cut to the bytes they hold.
unsigned long WYRichTextBody::FitBlocks() {
    const unsigned long ended = EndWrite();
    if (ended) return WYCheckStatus(ended);
    if (FirstBlock.IsEmpty()) return 0;
    if (MBIndex < 0 && FirstBlockUsed == 0) FirstBlockUsed = static_cast<std::uint32_t>(FirstBlock.GetSize());
    WY_ASSERT_TEXT(FirstBlock.GetSize() >= FirstBlockUsed, "sizeAllocated >= sizeUsed", kModule);
    if (FirstBlockUsed && FirstBlockUsed != FirstBlock.GetSize()) {
        const unsigned long status = FirstBlock.Shrink(FirstBlockUsed, 1);
        if (status) return status;
    }
    ValueSize = FirstBlockUsed;
    for (std::int32_t i = 0; i <= MBIndex; ++i) {
        OutputBlock& entry = Blocks[static_cast<std::size_t>(i)];
        if (entry.used == 0) entry.used = static_cast<std::uint32_t>(entry.block->GetSize());
        if (entry.used != entry.block->GetSize()) {
            const unsigned long status = entry.block->Shrink(entry.used, 1);
            if (status) return status;
        }
    }
    return 0;
}

unsigned long WYRichTextBody::GetOutputBlockCount() const {
    if (FirstBlock.IsEmpty()) return 0;
    return 1 + static_cast<unsigned long>(MBIndex + 1);
}

WYMemoryBlock* WYRichTextBody::GetOutputBlock(unsigned long index, unsigned long* used) {
    if (index >= GetOutputBlockCount()) wy::Throw(WYERR_OUT_OF_RANGE);
    if (index == 0) {
        if (used) *used = FirstBlockUsed;
        return &FirstBlock;
    }
    OutputBlock& entry = Blocks[index - 1];
    if (used) *used = entry.used;
    return entry.block.get();
}

// ---- The writer ---------------------------------------------------------------------------------------------

DWORD WYRTWriter::GetSize() {
    WYRTContainerBody* top = Body->GetTopContainerBody();
    return top ? static_cast<DWORD>(top->GetSize()) : 0;
}

unsigned long WYRTWriter::Write() {
    // The old value and the old further blocks stay alive until every record was copied out of
    // them: until the write completes, or the body closes.
    auto old = std::make_unique<WYMemoryBlock>();
    unsigned long status = Body->SwapValueBlock(*old);
    if (status) return status;
    Body->BeginWrite(std::move(old));
    WYRTContainerBody* top = Body->GetTopContainerBody();
    unsigned long offset = 0;
    status = top->Update(0, Body, &offset);
    if (status) {
        wy::Unreported(Body->EndWrite());
        return WYCheckStatus(status);
    }
    Body->EndBlocks(offset);
    // Writing a record marks it clean, and marking any record dirty marks every container up to
    // the top: a top that is still clean means the whole tree is, and the pass is not needed.
    if (top->GetFlags() & WYRTObjectBody::kDirty) status = top->SetDirty(FALSE);
    const unsigned long ended = Body->EndWrite();
    if (WYIsError(status)) return WYCheckStatus(status);
    if (ended) return WYCheckStatus(ended);
    Body->DropRetired();
    return 0;
}

void WYRichTextBody::BeginWrite(std::unique_ptr<WYMemoryBlock> oldFirst) {
    wy::Unreported(EndWrite());  // nothing is locked between writes
    Retired.push_back(std::move(oldFirst));
    for (auto& entry : Blocks)
        if (entry.block) Retired.push_back(std::move(entry.block));
    Blocks.clear();
    MBIndex = -1;
    FirstBlockUsed = 0;
}

void WYRichTextBody::DropRetired() { Retired.clear(); }
