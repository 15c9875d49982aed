// A rich-text item as one value: saving the tree as segment items (new segments appended
// before the old ones go, so that a failure never loses the stored value), the value size and
// bytes of all segments together, the segment items recognised as the item's, and the note
// record's choice of this body for its composite items.
#include "rtitems.h"

#include <cstring>

namespace {

constexpr const char* kModule = "wyrtbdy2";

bool isZero(BLOCKID id) { return id.pool == 0 && id.block == 0; }

// Every composite item that no other body claims is rich text (the names below keep a plain
// composite body).
WYItemBody* makeRichTextBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    auto* body = new WYRichTextBody(note, item, type, flags, value, size);
    const unsigned long status = body->CollectFurtherSegments();
    if (status) {
        delete body;
        wy::Throw(status);
    }
    return body;
}

const wy::DefaultCompositeBodyRegistration g_richTextRegistration(&makeRichTextBody);

}  // namespace

// ---- Segments of the stored item ---------------------------------------------------------------------

unsigned long WYRichTextBody::CollectFurtherSegments() {
    Segments.clear();
    if (!Note || !Note->IsOpen()) return 0;
    std::vector<BLOCKID> items;
    unsigned long status = Note->GetSegments(this, &items);
    if (status) return status;
    for (const BLOCKID& item : items) {
        BLOCKID value = {0, 0};
        DWORD length = 0;
        const STATUS engine =
            EngItemQuery(GetNoteHandle(), item, nullptr, 0, nullptr, nullptr, nullptr, &value, &length);
        if (engine != NOERROR) return engine;
        status = AddSegment(item, value, length);
        if (status) return status;
    }
    return 0;
}

void WYRichTextBody::Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    WYCompositeItemBody::Reattach(item, type, flags, value, size);
    // The engine changed the note record: the further segments are read again (a tree already
    // built keeps what it holds).
    wy::Unreported(CollectFurtherSegments());
}

void WYRichTextBody::GetSegment(unsigned long index, BLOCKID* item, BLOCKID* value, DWORD* length) const {
    if (index >= Segments.size()) wy::Throw(WYERR_OUT_OF_RANGE);
    if (item) *item = Segments[index].item;
    if (value) *value = Segments[index].value;
    if (length) *length = Segments[index].length;
}

unsigned long WYRichTextBody::GetValueSize() const {
    unsigned long size = ValueSize;
    for (const Segment& segment : Segments) size += segment.length;
    return size;
}

int WYRichTextBody::IsSameItem(DWORD pool, WORD offset) const {
    if (Item.pool == pool && Item.block == offset) return TRUE;
    for (const Segment& segment : Segments)
        if (segment.item.pool == pool && segment.item.block == offset) return TRUE;
    return FALSE;
}

int WYRichTextBody::IsDirty() const {
    if (Closed) return FALSE;
    if (Top && Top->IsDirty()) return TRUE;
    return WYCompositeItemBody::IsDirty();
}

// ---- Saving -----------------------------------------------------------------------------------------

unsigned long WYRichTextBody::Flush(const WYString* name) {
    if (!name && !IsDirty()) return 0;
    if (Closed || !IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    unsigned long status = WriteContent();
    if (status) return status;
    BLOCKID first = {0, 0};
    std::vector<Segment> written;
    status = WriteSegments(&first, &written, name);
    if (status) {
        TakeBackSegments(first, written);
        return WYCheckStatus(status);
    }
    status = DeleteOldSegments();
    if (status) return WYCheckStatus(status);
    if (Note) Item = first;
    Segments = std::move(written);
    if (name) SetName(*name);
    SetDirty(FALSE);
    ResetBlocks();
    return 0;
}

unsigned long WYRichTextBody::WriteSegments(BLOCKID* first, std::vector<Segment>* written, const WYString* name) {
    *first = BLOCKID{0, 0};
    const NOTEHANDLE note = Note ? GetNoteHandle() : NULLHANDLE;
    if (Note && !note) return WYERR_NOTE_NOT_OPEN;
    char queried[256] = {};
    WORD length = 0;
    WORD flags = GetFlags();
    const char* itemName = nullptr;
    if (note) {
        if (!isZero(Item) &&
            EngItemQuery(note, Item, queried, sizeof queried, &length, &flags, nullptr, nullptr, nullptr) == NOERROR) {
            itemName = queried;
        } else {
            // The old first item is gone (an earlier save failed half-way): the body's own name.
            itemName = GetNameBytes();
            length = GetNameLength();
        }
        if (name) {
            itemName = name->GetBuf();
            length = static_cast<WORD>(name->GetBufLength());
        }
        WY_ASSERT_TEXT(itemName && length, "item_name", kModule);
        BLOCKID value = {0, 0};
        unsigned long status = FirstBlock.GetBlockID(&value);
        if (status) return status;
        const STATUS engine = WYAppendItemByBlockID(note, flags, itemName, length, value, FirstBlockUsed, first);
        if (engine != NOERROR) return engine;
        // The note record owns the value now.
        FirstBlock.Disown();
        State &= static_cast<std::uint16_t>(~kOwnsValue);
    }
    for (std::int32_t i = 0; i <= MBIndex; ++i) {
        OutputBlock& entry = Blocks[static_cast<std::size_t>(i)];
        WY_ASSERT_TEXT(entry.used != 0, "MemBlockArray[i].Used != 0", kModule);
        Segment segment = {{0, 0}, {0, 0}, entry.used};
        const unsigned long status = entry.block->GetBlockID(&segment.value);
        if (status) return status;
        if (note) {
            const STATUS engine =
                WYAppendItemByBlockID(note, flags, itemName, length, segment.value, entry.used, &segment.item);
            if (engine != NOERROR) return engine;
        }
        // The note record, or this body's segment table (a free-standing rich text), owns it.
        entry.block->Disown();
        written->push_back(segment);
    }
    return 0;
}

// A save the engine refused: the items appended so far go again, so that the note record holds
// the old value only; the body stays dirty for the next save. Their values are the blocks
// the tree's records lie in, so the tree is written into fresh blocks first; when that fails
// the items stay (the records need their memory) and the next save replaces them too.
void WYRichTextBody::TakeBackSegments(BLOCKID first, const std::vector<Segment>& written) {
    if (!Note || (isZero(first) && written.empty())) return;
    if (WriteContent()) return;
    const NOTEHANDLE note = GetNoteHandle();
    if (!isZero(first)) wy::Unreported(EngItemDeleteByBlock(note, first));
    for (const Segment& segment : written)
        if (!isZero(segment.item)) wy::Unreported(EngItemDeleteByBlock(note, segment.item));
}

unsigned long WYRichTextBody::DeleteOldSegments() {
    if (!Note) {
        // A free-standing rich text owns the values of its earlier further segments.
        for (const Segment& segment : Segments)
            if (segment.value.pool) wy::Unreported(EngMemFree(segment.value.pool));
        Segments.clear();
        return 0;
    }
    const NOTEHANDLE note = GetNoteHandle();
    if (!isZero(Item)) {
        const STATUS engine = EngItemDeleteByBlock(note, Item);
        if (engine != NOERROR) return engine;
        Item = BLOCKID{0, 0};
    }
    STATUS failure = NOERROR;
    for (const Segment& segment : Segments) {
        const STATUS engine = EngItemDeleteByBlock(note, segment.item);
        if (engine != NOERROR && failure == NOERROR) failure = engine;
    }
    if (failure != NOERROR) return failure;
    Segments.clear();
    return 0;
}

void WYRichTextBody::ResetBlocks() {
    TotalSize = 0;
    Blocks.clear();
    MBIndex = -1;
}

// ---- Reading the value as one stream ---------------------------------------------------------------------

// The stored segments when the tree was never built; otherwise the tree is written first and
// its blocks are read, so that the bytes always describe the current content.
unsigned long WYRichTextBody::Read(unsigned long offset, unsigned long count, void* buffer) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (count && !buffer) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    struct Piece {
        MEMHANDLE pool;
        DWORD block;
        unsigned long length;  // without the type word
    };
    std::vector<Piece> pieces;
    if (Top) {
        const unsigned long status = WriteContent();
        if (status) return status;
        for (unsigned long i = 0; i < GetOutputBlockCount(); ++i) {
            unsigned long used = 0;
            WYMemoryBlock* block = GetOutputBlock(i, &used);
            BLOCKID id = {0, 0};
            const unsigned long got = block->GetBlockID(&id);
            if (got) return WYCheckStatus(got);
            if (used >= 2) pieces.push_back({id.pool, id.block, used - 2});
        }
    } else {
        if (ValueSize >= 2) pieces.push_back({Value.pool, Value.block, ValueSize - 2});
        for (const Segment& segment : Segments)
            if (segment.length >= 2) pieces.push_back({segment.value.pool, segment.value.block, segment.length - 2});
    }
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned long start = 0;
    for (const Piece& piece : pieces) {
        if (count == 0) break;
        const unsigned long end = start + piece.length;
        if (offset < end) {
            const unsigned long n = std::min(end - offset, count);
            const wy::MemLock lock(piece.pool);
            if (!lock.get()) return WYCheckStatus(WYERR_CORRUPT);
            std::memcpy(out, lock.get() + piece.block + 2 + (offset - start), n);
            out += n;
            offset += n;
            count -= n;
        }
        start = end;
    }
    return count ? WYWARN_END_OF_DATA : 0;
}

unsigned long WYRichTextBody::ReadODS(unsigned long offset, unsigned short code, void* structure) {
    const WORD size = ODSLength(code);
    if (size == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<unsigned char> stored(size);
    const unsigned long status = Read(offset, size, stored.data());
    if (status == 0) {
        void* cursor = stored.data();
        EngOdsRead(&cursor, code, structure, 1);
    }
    return status;
}
