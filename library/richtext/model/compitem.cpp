// The composite item body: the whole value of a composite item (type word 1, then records) in
// one memory block, filled by the derived body and written back into the note record as a
// replacement item; the new item is appended before the old one is deleted, so the note never
// loses the value.
#include "wyrtint.h"

namespace {

constexpr const char* kModule = "font";

}  // namespace

WYCompositeItemBody::WYCompositeItemBody() : WYItemBody() { ItemType = TYPE_COMPOSITE; }

WYCompositeItemBody::WYCompositeItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value,
                                         DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {
    // The block is attached to the same memory that `Value` describes; the two must keep naming
    // the same bytes, here and after each swap or reattach.
    FirstBlock.Attach(value.pool, value.block, size);
}

WYCompositeItemBody::WYCompositeItemBody(const void* bytes, unsigned short type, unsigned long size)
    : WYItemBody(bytes, type, size) {
    // There is no block id among the parameters here, so the block is attached through the members
    // the base constructor has set.
    FirstBlock.Attach(Value.pool, Value.block, ValueSize);
}

WYCompositeItemBody::WYCompositeItemBody(BLOCKID value, unsigned short type, unsigned long size)
    : WYItemBody(value, type, size) {
    FirstBlock.Attach(value.pool, value.block, size);
}

WYCompositeItemBody::~WYCompositeItemBody() {
    // An exception leaving a destructor would end the program. The call is qualified because the
    // derived part is already gone by now.
    try {
        if (IsOpen()) WYCompositeItemBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYCompositeItemBody::GetClassID() const { return WYCLASSID_WYCOMPOSITEITEMBODY; }

unsigned long WYCompositeItemBody::Close() {
    if (!IsOpen()) return WYWARN_NOT_OPEN;
    // The block lets go of the value before the base class closes the item.
    FirstBlock.Clear();
    return WYItemBody::Close();
}

// Resizing in place does nothing and reports success, while the two writing calls below are
// refused: content changes only as a whole value, through `SwapValueBlock`.
unsigned long WYCompositeItemBody::Expand(unsigned long, unsigned long) { return 0; }
unsigned long WYCompositeItemBody::Shorten(unsigned long, unsigned long) { return 0; }

unsigned long WYCompositeItemBody::Write(unsigned long, unsigned long, const void*) {
    return WYCheckStatus(WYERR_UNEXPECTED_CALL);
}

unsigned long WYCompositeItemBody::WriteODS(unsigned long, unsigned short, const void*) {
    return WYCheckStatus(WYERR_UNEXPECTED_CALL);
}

// Takes over the content of `block` and leaves the previous content in it for the caller. `Value`
// and `ValueSize` are then read back from `FirstBlock`, so they describe the new bytes.
unsigned long WYCompositeItemBody::SwapValueBlock(WYMemoryBlock& block) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const unsigned long swapped = FirstBlock.Swap(block);
    if (swapped) return swapped;
    BLOCKID id = {0, 0};
    const unsigned long status = FirstBlock.GetBlockID(&id);
    if (status) return status;
    Value = id;
    ValueSize = static_cast<std::uint32_t>(FirstBlock.GetSize());
    // The body owns the value only if there are bytes and the block did not allocate them itself.
    // An empty block, or one that made its own allocation, clears the flag.
    if (!FirstBlock.IsAllocatedByThisClass() && FirstBlock.GetSize() != 0)
        State |= kOwnsValue;
    else
        State &= static_cast<std::uint16_t>(~kOwnsValue);
    return 0;
}

void WYCompositeItemBody::Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    WYItemBody::Reattach(item, type, flags, value, size);
    // The first block only refers to the item's value: nothing of it is freed here.
    wy::Unreported(FirstBlock.Clear());
    wy::Unreported(FirstBlock.Attach(value.pool, value.block, size));
}

// Saves the value as one item; `WYRichTextBody` overrides this to write several segments. A name
// forces the save even when nothing is dirty, which is how an item is renamed. The dirty mark is
// cleared only on success, so after a failed step the next call tries again.
unsigned long WYCompositeItemBody::Flush(const WYString* name) {
    if (!name && !IsDirty()) return 0;
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const BLOCKID old = Item;
    unsigned long status = WriteContent();
    if (status) return status;
    const NOTEHANDLE note = GetNoteHandle();
    // Without an open note record the content just written stays in memory, and no item is
    // appended.
    if (!Note || !note) {
        SetDirty(FALSE);
        return 0;
    }
    char queried[256] = {};
    WORD queriedLength = 0;
    WORD flags = 0;
    // The old item supplies the name and flags, so the replacement keeps them; a name passed in
    // overrides the name only.
    status = EngItemQuery(note, old, queried, sizeof queried, &queriedLength, &flags, nullptr, nullptr, nullptr);
    if (status) return WYCheckStatus(status);
    const char* itemName = queried;
    WORD length = queriedLength;
    if (name) {
        itemName = name->GetBuf();
        length = static_cast<WORD>(name->GetBufLength());
    }
    BLOCKID added = {0, 0};
    STATUS engine = WYAppendItemByBlockID(note, flags, itemName, length, GetValueBlockID(), GetValueSize(), &added);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WY_ASSERT_TEXT(!FirstBlock.IsAllocatedByThisClass(), "!FirstBlock.AllocatedByThisClass", kModule);
    // The note record owns the value once the append has succeeded. If the flag stayed set, the
    // body would still count itself as owner of the same memory.
    State &= static_cast<std::uint16_t>(~kOwnsValue);
    engine = EngItemDeleteByBlock(note, old);
    if (engine != NOERROR) return WYCheckStatus(engine);
    BLOCKID found = {0, 0};
    WORD type = 0;
    BLOCKID value = {0, 0};
    DWORD size = 0;
    // The lookup goes by name and so must follow the deletion: unless the item was renamed, old
    // and new share a name, and the old one could be found instead. For example, saving "Body"
    // without a new name briefly leaves two items called "Body" in the note.
    engine = EngItemFind(note, itemName, length, &found, &type, &value, &size);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WY_ASSERT_TEXT(found.pool == added.pool, "bitem.pool == item_blockid.pool", kModule);
    Item = found;
    if (name) SetName(*name);
    SetDirty(FALSE);
    return 0;
}
