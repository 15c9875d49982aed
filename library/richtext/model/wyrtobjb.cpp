// The rich-text object body: its record (read in place from the item until it changes, then
// kept in a private value block), the record's state flags, copying, text, writing the record
// into the item being saved, and the hooks that only derived bodies answer.
#include "wyrtint.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kModule = "wyrtobjb";

unsigned long even(unsigned long n) { return (n + 1) & ~1ul; }

}  // namespace

WYMemoryBlock* WYRTObjectBody::FindValueBlock() const {
    std::unique_ptr<WYMemoryBlock>* block = wy::ValueBlocks().Find(this);
    return block ? block->get() : nullptr;
}

void WYRTObjectBody::SetValueBlock(std::unique_ptr<WYMemoryBlock> block) {
    if (!block && !(Flags & kHasValueBlock)) return;
    const bool has = block != nullptr;
    wy::ValueBlocks().Put(this, std::move(block));
    if (has)
        Flags |= kHasValueBlock;
    else
        Flags &= static_cast<std::uint8_t>(~kHasValueBlock);
}

// ---- Construction and lifetime ---------------------------------------------------------------

// Bodies are made only once the library is started (0xC000000B before).
WYRTObjectBody::WYRTObjectBody() : TypeValue(WYRTTYPE_OBJECT), Closed(0) { wy::RequireStarted(); }

WYRTObjectBody::WYRTObjectBody(WORD) : TypeValue(WYRTTYPE_OBJECT), Closed(0) { wy::RequireStarted(); }

// The record lies in its block with its pad byte: its length is known at once.
WYRTObjectBody::WYRTObjectBody(WORD, MEMHANDLE memory, DWORD offset, DWORD length)
    : TypeValue(WYRTTYPE_OBJECT), Closed(0), Flags(static_cast<std::uint8_t>(kLengthKnown | ((length & 1) ? kLengthOdd : 0))),
      SharedHandle(memory), SharedOffset(offset), SharedSize(static_cast<std::uint32_t>(even(length))) {
    wy::RequireStarted();
}

WYRTObjectBody::~WYRTObjectBody() {
    try {
        if (!Closed) WYRTObjectBody::Close();
        SetValueBlock(nullptr);
    } catch (...) {
        // A destructor cannot report it; the body goes either way.
    }
}

WYCLASSID WYRTObjectBody::GetClassID() const { return WYCLASSID_WYRTOBJECTBODY; }

unsigned long WYRTObjectBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    Closed = 1;
    DetachShared();
    SetValueBlock(nullptr);
    Flags &= kHasRichText;
    SetIndexValue(wy::kRTUnsetIndex);
    // Dropping the references may delete neighbours; keep this body alive while it happens.
    ++RefCount;
    ParentRef.reset();
    NextRef.reset();
    PreviousRef.reset();
    --RefCount;
    return 0;
}

void WYRTObjectBody::DetachShared() {
    if (Flags & kCopyBlock) LeaveCopyBlock();
    SharedHandle = 0;
    SharedOffset = 0;
    SharedSize = 0;
    RecordChanged();
}

void WYRTObjectBody::FreeValueBlock() {
    WYMemoryBlock* block = GetValueBlock();
    if (block && !block->IsEmpty()) block->Free();
    RecordChanged();
}

// ---- Record access -----------------------------------------------------------------------------

WYRTObjectBody::RecordView::RecordView(WYRTObjectBody* body) : body_(body) {
    WYMemoryBlock* block = body->GetValueBlock();
    if (block && block->GetSize() != 0) {
        size_ = block->GetSize();
        data_ = static_cast<const unsigned char*>(block->Lock(0));
        block_ = block;
    } else if (body->SharedSize) {
        const auto* base = static_cast<const unsigned char*>(EngMemLock(body->SharedHandle));
        if (!base) wy::Throw(WYERR_CORRUPT);
        data_ = base + body->SharedOffset;
        size_ = body->SharedSize;
    }
}

WYRTObjectBody::RecordView::~RecordView() {
    if (!data_) return;
    if (block_)
        block_->Unlock();
    else
        wy::Unreported(EngMemUnlock(body_->SharedHandle));  // a destructor cannot report it
}

unsigned long WYRTObjectBody::ReadHeaderLength() {
    // The view covers the current block.
    const RecordView view(this);
    const unsigned long block = view.size();
    if (block == 0) return 0;
    unsigned long length = 0;
    // The header itself must lie in the block.
    const unsigned long header = wy::RecordHeaderSize(view.data());
    if (header > block) {
        length = block;
    } else {
        wy::DecodeRecordHeader(view.data(), header, &length);
    }
    KeepLengthIn(length, block);
    return length;
}

unsigned long WYRTObjectBody::GetSize() { return RecordSize(); }

unsigned long WYRTObjectBody::MeasureRecord() {
    CheckOpen();
    const unsigned long block = CurrentBlockSize();
    if (block == 0) return 0;
    WY_ASSERT_TEXT(block % 2 == 0, "memoryBlockSize%2 == 0", kModule);
    return std::min(even(HeaderLengthIn(block)), block);
}

int WYRTObjectBody::FitsInBlock() {
    CheckOpen();
    const unsigned long block = CurrentBlockSize();
    if (block == 0) return TRUE;
    WY_ASSERT_TEXT(block % 2 == 0, "memoryBlockSize%2 == 0", kModule);
    return even(HeaderLengthIn(block)) <= block ? TRUE : FALSE;
}

int WYRTObjectBody::IsWritable() { return !Closed && FitsInBlock(); }

WORD WYRTObjectBody::GetCDSignature(unsigned long* length) {
    CheckOpen();
    if (length) *length = 0;
    if (CurrentBlockSize() == 0) return 0;
    WORD first = 0;
    {
        const RecordView view(this);
        first = WYReadODSWord(view.data());
    }
    // The header's length may need the record again, so the view is let go first.
    if (length) *length = HeaderLength();
    return (first >> 8) == 0 || (first >> 8) == 0xFF ? first : static_cast<WORD>(first & 0xFF);
}

unsigned long WYRTObjectBody::Read(unsigned long count, void* buffer, unsigned long offset) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (count == 0 || !buffer) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long block = CurrentBlockSize();
    if (offset > block || count > block - offset) return wy::Report(WYERR_RT_INVALID);
    const RecordView view(this);
    std::memcpy(buffer, view.data() + offset, count);
    return 0;
}

unsigned long WYRTObjectBody::ReadODS(WORD type, void* destination, unsigned long offset) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!destination) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long length = ODSLength(type);
    const unsigned long block = CurrentBlockSize();
    if (offset > block || length > block - offset) return wy::Report(WYERR_RT_INVALID);
    const RecordView view(this);
    void* cursor = const_cast<unsigned char*>(view.data() + offset);
    EngOdsRead(&cursor, type, destination, 1);
    return 0;
}

unsigned long WYRTObjectBody::NewSize(unsigned long end, unsigned long minimum) {
    const unsigned long current = CurrentBlockSize() ? RecordSize() : 0;
    return even(std::max({end, current, minimum}));
}

void WYRTObjectBody::ResizeValueBlock(unsigned long size) {
    CheckOpen();
    WY_ASSERT_TEXT(!(UseValueBlock() && size == 0), "!(UseValueBlock() && (size == 0))", kModule);
    const unsigned long current = CurrentBlockSize() ? RecordSize() : 0;
    const unsigned long target = size ? even(size) : current;
    auto fresh = std::make_unique<WYMemoryBlock>();
    if (target) {
        const unsigned long allocated = fresh->Allocate(target, 0);
        if (allocated) wy::Throw(allocated);
        const unsigned long keep = std::min(target, current);
        auto* to = static_cast<unsigned char*>(fresh->Lock(0));
        if (keep) {
            const RecordView view(this);
            std::memcpy(to, view.data(), keep);
        }
        // A record of odd size gets a zero pad byte, not what the old record held there.
        if (size % 2) to[size] = 0;
        fresh->Unlock();
    }
    SetValueBlock(std::move(fresh));
    RecordChanged();
    if (Flags & kDirty) {
        Flags |= kCDOutdated;
    } else {
        WY_ASSERT_TEXT(!(Flags & kCDOutdated), "!(RTObjectBodyFlags & WYRTOBJECTBODY_CDOUTDATED)", kModule);
        Flags |= kCDOutdated;
        const unsigned long status = SetDirty(TRUE);
        if (WYIsError(status)) wy::Throw(status);
    }
}

unsigned long WYRTObjectBody::Write(unsigned long count, const void* data, unsigned long offset,
                                    unsigned long minimum) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!data) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long current = CurrentBlockSize() ? RecordSize() : 0;
    if (offset > current) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        const unsigned long size = NewSize(offset + count, minimum);
        if (current < size || !UseValueBlock()) ResizeValueBlock(size);
        if (count == 0) return 0;
        const unsigned long status = GetValueBlock()->Write(count, data, offset);
        RecordChanged();
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTObjectBody::WriteODS(WORD type, const void* source, unsigned long offset,
                                       unsigned long minimum) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!source) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        const unsigned long current = CurrentBlockSize() ? RecordSize() : 0;
        const unsigned long size = NewSize(offset + ODSLength(type), minimum);
        if (current < size || !UseValueBlock()) ResizeValueBlock(size);
        const unsigned long status = GetValueBlock()->WriteODS(type, source, offset);
        RecordChanged();
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTObjectBody::MoveBytes(unsigned long offset, unsigned long count, long distance) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (count == 0) return wy::Report(WYERR_OUT_OF_RANGE);
    try {
        const unsigned long current = CurrentBlockSize() ? RecordSize() : 0;
        const long end = static_cast<long>(offset + count) + distance;
        const unsigned long size = even(std::max(end < 0 ? 0ul : static_cast<unsigned long>(end), current));
        if (size != current || !UseValueBlock()) ResizeValueBlock(size);
        const unsigned long status = GetValueBlock()->Move(count, distance, offset);
        RecordChanged();
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

void* WYRTObjectBody::Lock(unsigned long offset) {
    CheckOpen();
    if (UseValueBlock()) return GetValueBlock()->Lock(offset);
    if (!SharedSize) return nullptr;
    auto* base = static_cast<unsigned char*>(EngMemLock(SharedHandle));
    if (!base) wy::Throw(WYERR_CORRUPT);
    return base + SharedOffset + offset;
}

void WYRTObjectBody::Unlock() {
    CheckOpen();
    if (UseValueBlock())
        GetValueBlock()->Unlock();
    else if (SharedSize) {
        const STATUS unlocked = EngMemUnlock(SharedHandle);
        if (unlocked != NOERROR) wy::Throw(unlocked);
    }
}

int WYRTObjectBody::IsLocked() const {
    CheckOpen();
    return UseValueBlock() ? GetValueBlock()->IsLocked() : FALSE;
}

unsigned long WYRTObjectBody::GetBlockID(BLOCKID* blockid) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WY_ASSERT_TEXT(blockid != nullptr, "blockid", kModule);
    if (UseValueBlock()) return GetValueBlock()->GetBlockID(blockid);
    if (SharedOffset >= 0x10000) return wy::Report(WYERR_OUT_OF_RANGE);
    blockid->pool = SharedHandle;
    blockid->block = static_cast<WORD>(SharedOffset);
    return 0;
}

unsigned long WYRTObjectBody::FlushValueBlock() {
    WY_ASSERT_TEXT(!Closed, "!IsClosed()", kModule);
    WY_ASSERT_TEXT(UseValueBlock(), "UseValueBlock()", kModule);
    if (!(Flags & kCDOutdated)) return 0;
    const unsigned long size = RecordSize();
    if (size > SharedSize) return wy::Report(WYERR_CORRUPT);
    auto* base = static_cast<unsigned char*>(EngMemLock(SharedHandle));
    if (!base) return wy::Report(WYERR_CORRUPT);
    const unsigned long status = wy::FirstFailure(GetValueBlock()->Read(size, base + SharedOffset, 0), EngMemUnlock(SharedHandle));
    if (status) return wy::Report(status);
    FreeValueBlock();
    Flags &= static_cast<std::uint8_t>(~kCDOutdated);
    return 0;
}

// ---- State ----------------------------------------------------------------------------------------

int WYRTObjectBody::IsDirty() const {
    WY_ASSERT_TEXT(!Closed, "!IsClosed()", kModule);
    return (Flags & kDirty) ? TRUE : FALSE;
}

namespace {

thread_local std::uint64_t t_dirtyMarks = 0;

}  // namespace

std::uint64_t wy::DirtyMarksOnThread() { return t_dirtyMarks; }

unsigned long WYRTObjectBody::SetDirty(int dirty) {
    if (dirty) {
        ++t_dirtyMarks;
        Flags |= kDirty;
        return Parent() ? Parent()->SetDirty(TRUE) : 0;
    }
    if (UseValueBlock() || (Flags & kCopyBlock)) {
        // A record that lives only in its private copy (or a copy's block) is never reported clean.
        ++t_dirtyMarks;
        Flags |= kDirty;
        return Parent() ? Parent()->SetDirty(TRUE) : 0;
    }
    Flags &= static_cast<std::uint8_t>(~kDirty);
    return 0;
}

int WYRTObjectBody::IsUnreferenced() const { return !Closed && RefCount < 2 ? TRUE : FALSE; }

// ---- Writing the item ----------------------------------------------------------------------------

unsigned long WYRTObjectBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    WY_ASSERT_TEXT(!Closed, "!IsClosed()", kModule);
    // The record met most: read in place from a block of its own item, its even length known.
    // It is copied behind the last one and read there from then on; its length bits, its size
    // and the block's size stay what they were.
    if (!Closed && (Flags & (kHasValueBlock | kCopyBlock | kCDOutdated | kLengthKnown)) == kLengthKnown &&
        SharedSize && !(SharedSize & 1)) {
        const DWORD size = SharedSize;
        WYMemoryBlock* block = nullptr;
        unsigned long at = offset;
        const unsigned long got = richText->GetCurrentMemoryBlock(size, &at, &block);
        if (got) return got;
        unsigned char* target = richText->WriteAddress(block->GetHandle());
        const unsigned char* source = richText->WriteAddress(SharedHandle);
        if (!target || !source) return wy::Report(WYERR_CORRUPT);
        std::memcpy(target + block->GetOffset() + at, source + SharedOffset, size);
        SharedHandle = block->GetHandle();
        SharedOffset = static_cast<std::uint32_t>(block->GetOffset() + at);
        Flags &= static_cast<std::uint8_t>(~kDirty);
        *next = at + size;
        return 0;
    }
    return UpdateAnyRecord(offset, richText, next);
}

// Every other record: one in a value block, in a copy's block, or of a length not yet known.
unsigned long WYRTObjectBody::UpdateAnyRecord(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    const unsigned long size = RecordSize();
    // A known header length stays known once the record lives in the new block (of the same
    // size: a known length is the even block's size, or one less).
    const auto lengthBits = static_cast<std::uint8_t>(Flags & (kLengthKnown | kLengthOdd));
    const unsigned long oldBlock = CurrentBlockSize();
    WYMemoryBlock* block = nullptr;
    unsigned long at = offset;
    const unsigned long got = richText->GetCurrentMemoryBlock(size, &at, &block);
    if (got) return got;
    if (size) {
        unsigned char* target = richText->WriteAddress(block->GetHandle());
        if (!target) return wy::Report(WYERR_CORRUPT);
        target += block->GetOffset() + at;
        if (Flags & kCDOutdated) {
            const unsigned long status = GetValueBlock()->Read(size, target, 0);
            if (status) return status;
        } else {
            // The copy takes only the bytes the shared block holds; a shorter block would be a
            // read past its end.
            if (size > SharedSize) return wy::Report(WYERR_CORRUPT);
            const unsigned char* source = richText->WriteAddress(SharedHandle);
            if (!source) return wy::Report(WYERR_CORRUPT);
            std::memcpy(target, source + SharedOffset, size);
        }
    }
    if (Flags & kCopyBlock) {
        // The write may hold the copy block locked: the count goes once the write is over.
        richText->ReleaseAfterWrite(SharedHandle);
        Flags &= static_cast<std::uint8_t>(~kCopyBlock);
    }
    if (Flags & kCDOutdated) {
        SetValueBlock(nullptr);
        Flags &= static_cast<std::uint8_t>(~kCDOutdated);
    }
    if (size)
        AttachShared(block->GetHandle(), block->GetOffset() + at, size);
    else
        DetachShared();
    if (size == oldBlock && CurrentBlockSize() == size) Flags |= lengthBits;
    Flags &= static_cast<std::uint8_t>(~kDirty);
    *next = at + size;
    return 0;
}

// ---- Copying ---------------------------------------------------------------------------------------

unsigned long WYRTObjectBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (source->Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!source->IsType(GetType())) return wy::Report(WYERR_INAPPROPRIATE);
    Closed = 0;
    DetachShared();
    FreeValueBlock();
    SetValueBlock(nullptr);
    Flags &= kHasRichText;
    if (options != WYRTCOPYOPTIONS_IN_PLACE) {
        ++RefCount;
        ParentRef.reset();
        NextRef.reset();
        PreviousRef.reset();
        --RefCount;
    }
    try {
        const unsigned long size = source->RecordSize();
        if (size == 0) return 0;
        if (wy::CopyBlocks* blocks = wy::CurrentCopyBlocks()) {
            // Part of a deep copy: the record goes into the copy's block and is read in place.
            MEMHANDLE handle = 0;
            std::uint32_t offset = 0;
            if (!source->UseValueBlock() && source->SharedSize) {
                const unsigned char* base = blocks->SourceAddress(source->SharedHandle);
                if (!base) wy::Throw(WYERR_CORRUPT);
                blocks->Place(base + source->SharedOffset, static_cast<std::uint32_t>(size), &handle, &offset);
            } else {
                const RecordView from(source);
                blocks->Place(from.data(), static_cast<std::uint32_t>(size), &handle, &offset);
            }
            AttachShared(handle, offset, static_cast<DWORD>(size));
            Flags |= kCopyBlock;
            // The copy holds the source's whole current block: its known header length holds too.
            if ((source->Flags & kLengthKnown) && source->CurrentBlockSize() == size)
                Flags |= static_cast<std::uint8_t>(source->Flags & (kLengthKnown | kLengthOdd));
            const unsigned long status = SetDirty(TRUE);
            if (WYIsError(status)) wy::Throw(status);
            return 0;
        }
        ResizeValueBlock(size);
        const RecordView from(source);
        WYMemoryBlock* block = GetValueBlock();
        void* to = block->Lock(0);
        std::memcpy(to, from.data(), size);
        block->Unlock();
        RecordChanged();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// ---- Text ----------------------------------------------------------------------------------------

unsigned long WYRTObjectBody::GetText(WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        *out = GetCDSignature() == 0x81 ? WYString("\n") : WYString("");
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYRTObjectBody::GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        *out = WYString("");
        if (from == to) return 0;
        WYRTObject first;
        WYRTObject last;
        unsigned long status = wy::RTAccess::GetNextObject(from, &first);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        status = wy::RTAccess::GetPreviousObject(to, &last);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        WYRTObjectBody* lastBody = wy::RTAccess::Body(last);
        WYRTObjectBody* firstBody = wy::RTAccess::Body(first);
        if (lastBody) {
            if (last.IsLeftOf(first)) return wy::Report(WYERR_INVALID_PARAMETER);
            if (lastBody->IsLeftOf(this)) return 0;
        }
        if (firstBody && IsLeftOf(firstBody)) return 0;
        if (GetCDSignature() == 0x81) *out = WYString("\n");
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

int WYRTObjectBody::IsSelectionValid(const WYRTObject& object, WYRTSelection* selection) {
    if (selection) {
        selection->FirstObject = object;
        selection->LastObject = object;
        selection->Container = object;
    }
    return TRUE;
}

// ---- Hooks answered by derived bodies ------------------------------------------------------------

unsigned long WYRTObjectBody::ConvertLinks(const WYRichText&, const WYRichText&) { return 0; }
unsigned long WYRTObjectBody::CopyAttachments(WYNoteBody*, int) { return 0; }
unsigned long WYRTObjectBody::AdjustLinkIDs(unsigned long, long) { return 0; }
unsigned long WYRTObjectBody::SetFontStyle(const WYRTCursor&, const WYFontStyle&) { return 0; }
unsigned long WYRTObjectBody::SetFontStyle(const WYRTCursor&, const WYRTCursor&, const WYFontStyle&, unsigned long) {
    return 0;
}
unsigned long WYRTObjectBody::RegisterFonts(const WYItem&) { return 0; }

// ---- Characters of engine text ------------------------------------------------------------------

// Counting goes through the engine's character-set calls. They stop at a zero byte, and the
// stored form of a run keeps each newline as one, so the text is taken a stretch between zero
// bytes at a time and every zero byte counts as one character. A stretch longer than the
// engine's 16-bit limit is taken in pieces that end on a character boundary.
namespace {

// A byte of the form 10xxxxxx continues the character before it.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A piece holds at least one byte (a stretch that is no UTF-8 text is still taken).
unsigned long pieceEnd(const char* bytes, unsigned long from, unsigned long end) {
    const std::size_t fits = wy::FittingBytes(bytes + from, end - from, 0xFFFF);
    return from + (fits ? fits : 1);
}

unsigned long countPiece(const char* bytes, unsigned long length) {
    WORD count = 0;
    if (EngTextCountChars(bytes, static_cast<WORD>(length), &count, EngIntlGetCharset()) != NOERROR)
        wy::Throw(WYERR_STRING_SIZE);
    return count;
}

}  // namespace

unsigned long wy::CharCount(const char* bytes, unsigned long length) {
    unsigned long n = 0;
    unsigned long i = 0;
    while (i < length) {
        if (bytes[i] == '\0') {
            ++n;
            ++i;
            continue;
        }
        unsigned long end = i;
        while (end < length && bytes[end] != '\0') ++end;
        while (i < end) {
            const unsigned long cut = pieceEnd(bytes, i, end);
            n += countPiece(bytes + i, cut - i);
            i = cut;
        }
    }
    return n;
}

std::size_t wy::FittingBytes(const char* bytes, std::size_t length, std::size_t room) {
    if (length <= room) return length;
    std::size_t cut = room;
    while (cut > 0 && isContinuation(bytes[cut])) --cut;
    return cut;
}

unsigned long wy::ByteOffsetOfChar(const char* bytes, unsigned long length, unsigned long index) {
    unsigned long i = 0;
    while (i < length && index > 0) {
        if (bytes[i] == '\0') {
            --index;
            ++i;
            continue;
        }
        unsigned long end = i;
        while (end < length && bytes[end] != '\0') ++end;
        while (i < end && index > 0) {
            const unsigned long cut = pieceEnd(bytes, i, end);
            const unsigned long count = countPiece(bytes + i, cut - i);
            if (count > index) {
                // The piece, zero-terminated, as the engine's byte count asks.
                const std::string piece(bytes + i, cut - i);
                WORD offset = 0;
                if (EngTextCharBytes(piece.c_str(), static_cast<WORD>(index), &offset, EngIntlGetCharset()) != NOERROR)
                    wy::Throw(WYERR_STRING_SIZE);
                return i + offset;
            }
            index -= count;
            i = cut;
        }
    }
    return i;
}
