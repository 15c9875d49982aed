// Creating the items of a note record in four forms (an empty item of a handle's kind, a value
// of a type, a copy of an item, a copy under another name; an attachment is copied with its
// object) under the item options: add another, replace the existing, fail if present.
#include "wynoteint.h"
#include "wynote.h"
#include "wytext.h"

#include <cstring>
#include <vector>

namespace {

bool validOption(WYITEMOPTION option) {
    return option == WYITEMOPTION_ADD_ANOTHER || option == WYITEMOPTION_REPLACE_EXISTING ||
           option == WYITEMOPTION_FAIL_IF_PRESENT;
}

// A composite item appended after another of its name would be taken for a further segment of
// that item by the walk that makes the bodies not made yet, and so share its body: the walk is
// made before the append.
unsigned long bodiesBeforeComposite(WYNoteBody* note, WORD type) {
    return type == TYPE_COMPOSITE ? note->MakeDeferredBodies() : 0;
}

}  // namespace

// ---- Creating ----------------------------------------------------------------------------------------

unsigned long WYNoteBody::CreateEmptyItem(const WYString& name, WORD type, WORD flags, BLOCKID* item, BLOCKID* value,
                                          DWORD* size) {
    const char* bytes = nullptr;
    DWORD length = 0;
    const unsigned char emptyRange[4] = {0, 0, 0, 0};
    MEMHANDLE list = NULLHANDLE;
    switch (type) {
    case TYPE_NUMBER_RANGE:
    case TYPE_TIME_RANGE:
        bytes = reinterpret_cast<const char*>(emptyRange);
        length = sizeof emptyRange;
        break;
    case TYPE_NUMBER:
    case TYPE_TIME:
    case TYPE_TEXT:
        break;
    case TYPE_TEXT_LIST: {
        void* address = nullptr;
        WORD listSize = 0;
        const STATUS status = EngListCreate(0, 0, FALSE, &list, &address, &listSize);
        if (status != NOERROR) return WYCheckStatus(status);
        bytes = static_cast<const char*>(address);
        length = listSize;
        break;
    }
    case TYPE_COMPOSITE:
        // An empty rich text: the type word alone.
        break;
    default:
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    }
    unsigned long status = wy::AppendItem(NoteHandle, flags, name.GetBuf(), static_cast<WORD>(name.GetBufLength()),
                                          type, bytes, length, item, value);
    if (size) *size = length + 2;
    if (list) {
        status = wy::FirstFailure(status, EngMemUnlock(list));
        status = wy::FirstFailure(status, EngMemFree(list));
    }
    return WYCheckStatus(status);
}

// Another item of the name may be added whatever the note record holds, except a rich text:
// the note record is asked only when the option or the type depends on it. Items to replace
// are deleted only once the new one stands (DropReplacedItems), so that a failed append keeps
// them.
unsigned long WYNoteBody::ApplyOption(const WYString& name, WYITEMOPTION option, unsigned long libraryType) {
    if (option == WYITEMOPTION_ADD_ANOTHER && libraryType != WYITEMTYPE_COMPOSITE) return 0;
    if (option == WYITEMOPTION_REPLACE_EXISTING) return 0;
    if (!HasItem(name)) return 0;
    if (option == WYITEMOPTION_FAIL_IF_PRESENT) return WYERR_ITEM_EXISTS;
    return WYERR_ITEM_EXISTS;  // another rich text of the name
}

// The new item is the last of its name: every item of the name found before it goes.
unsigned long WYNoteBody::DropReplacedItems(const WYString& name, WYItemBody* made) {
    for (;;) {
        BLOCKID block = {0, 0};
        const STATUS found =
            EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block, nullptr, nullptr, nullptr);
        if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
        if (found != NOERROR) return WYCheckStatus(found);
        if (made->IsSameItem(block.pool, block.block)) return 0;
        WYItem held;
        unsigned long status = BindItem(block, &held);
        if (status) return WYCheckStatus(status);
        if (held.GetBody() == made) return 0;
        status = DeleteItem(&held);
        if (status) return status;
    }
}

// The appends give the new item's block, so that it is not looked for by its name.
unsigned long WYNoteBody::CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!item) return WYCheckStatus(WYERR_NULL_POINTER);
    unsigned long kind = 0;
    unsigned short type = 0;
    GetItemTypeForClass(item->GetClassID(), &kind, &type);
    if (!validOption(option) || kind == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        unsigned long status = ApplyOption(name, option, kind);
        if (status) return WYCheckStatus(status);
        status = bodiesBeforeComposite(this, type);
        if (status) return status;
        BLOCKID block = {0, 0};
        BLOCKID value = {0, 0};
        DWORD size = 0;
        status = CreateEmptyItem(name, type, flags, &block, &value, &size);
        if (status) return status;
        WYItemBody* made = nullptr;
        {
            const KnownNameScope known(this, block, name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
            made = MakeNewItemBody(kind, block, type, flags, value, size);
            item->Assign(this, made);
        }
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            status = DropReplacedItems(name, made);
            if (status) return status;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CreateItem(const WYString& name, unsigned long type, const void* value, unsigned long length,
                                     unsigned short flags, WYITEMOPTION option, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!validOption(option)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (result && result->GetClassID() != WYCLASSID_WYITEM) {
        // A typed result takes only its own library type: a plain text (0x500) is not a
        // WYText's text list (0x501).
        unsigned long kind = 0;
        GetItemTypeForClass(result->GetClassID(), &kind, nullptr);
        if (kind == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        if (type != kind) return WYCheckStatus(WYERR_ITEM_TYPE);
    }
    if (type > MAXWORD) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (length > ITEM_MAX_VALUE - 2 || (length && !value)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long libraryType =
        WYItemTypeFromQSFType(static_cast<unsigned short>(type), flags, WYCLASSID_WYITEMBODY);
    try {
        unsigned long status = ApplyOption(name, option, libraryType);
        if (status) return WYCheckStatus(status);
        status = bodiesBeforeComposite(this, static_cast<WORD>(type));
        if (status) return status;
        BLOCKID block = {0, 0};
        BLOCKID valueBlock = {0, 0};
        const STATUS appended =
            wy::AppendItem(NoteHandle, flags, name.GetBuf(), static_cast<WORD>(name.GetBufLength()),
                           static_cast<WORD>(type), value, static_cast<DWORD>(length), &block, &valueBlock);
        if (appended != NOERROR) return WYCheckStatus(appended);
        // The name just appended is the stored name.
        WYItemBody* body = MakeItemBody(block, static_cast<WORD>(type), flags, valueBlock,
                                        static_cast<DWORD>(length) + 2, name.GetBuf(),
                                        static_cast<WORD>(name.GetBufLength()));
        if (result) result->Assign(this, body);
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            const unsigned long dropped = DropReplacedItems(name, body);
            if (dropped) return dropped;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result) {
    WYItemBody* source = static_cast<WYItemBody*>(item.GetBody());
    if (!source) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!source->GetNoteBody()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString name = wy::EngineString(source->GetNameBytes(), source->GetNameLength());
    return CreateItem(name, item, source->GetFlags(), option, result);
}

unsigned long WYNoteBody::CreateItem(const WYString& name, const WYItem& item, unsigned short flags,
                                     WYITEMOPTION option, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    WYItemBody* source = static_cast<WYItemBody*>(item.GetBody());
    if (!source) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!validOption(option) || !source->IsOpen() || source->IsDeleted()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The source is held while the items of the name may be deleted.
    const WYItem hold(item);
    const char* bytes = name.GetBuf();
    const WORD length = static_cast<WORD>(name.GetBufLength());
    // The items of a composite copy appended so far: a copy that fails before its body is
    // made takes them back, so that no part of it is left in the note record.
    std::vector<BLOCKID> copiedSegments;
    const auto takeBack = [&](unsigned long failure) {
        for (auto it = copiedSegments.rbegin(); it != copiedSegments.rend(); ++it)
            wy::Unreported(EngItemDeleteByBlock(NoteHandle, *it));
        copiedSegments.clear();
        return failure;
    };
    try {
        unsigned long status;
        // Flushed first: a rich text never written has its value only then.
        if (source->IsDirty()) {
            status = source->Flush(nullptr);
            if (status) return WYCheckStatus(status);
        }
        if (!source->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        // Rich text is copied only when its records read whole: no copy stores what a read refuses.
        if (const wy::RichTextReadCheck readsWhole = wy::GetRichTextReadCheck();
            readsWhole && source->GetClassID() == WYCLASSID_WYRICHTEXTBODY) {
            status = readsWhole(source);
            if (status) return WYCheckStatus(status);
        }
        if (result) {
            const WYCLASSID cls = result->GetClassID();
            if (cls != WYCLASSID_WYITEM) {
                const WYCLASSID wanted = wy::ItemBodyClassOf(cls);
                if (wanted == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
                if (cls == WYCLASSID_WYOLEOBJECT || source->GetClassID() != wanted) return WYCheckStatus(WYERR_ITEM_TYPE);
            }
        }
        const unsigned long libraryType =
            WYItemTypeFromQSFType(source->GetTypeWord(), source->GetFlags(), source->GetClassID());
        if (HasItem(name)) {
            if (option == WYITEMOPTION_FAIL_IF_PRESENT) return WYCheckStatus(WYERR_ITEM_EXISTS);
            if (option == WYITEMOPTION_REPLACE_EXISTING) {
                // An item does not replace itself.
                if (source->GetNoteBody() == this &&
                    WYStringCompare(wy::EngineString(source->GetNameBytes(), source->GetNameLength()), name, 0) == 0)
                    return WYCheckStatus(WYERR_INVALID_PARAMETER);
                // The items replaced go once the copy stands.
            } else if (libraryType == WYITEMTYPE_COMPOSITE) {
                return WYCheckStatus(WYERR_ITEM_EXISTS);
            }
        }
        status = bodiesBeforeComposite(this, source->GetTypeWord());
        if (status) return status;
        if (libraryType == WYITEMTYPE_COMPOSITE && source->GetTypeWord() == TYPE_COMPOSITE) {
            // The first item, then the source's further segments, in order.
            std::vector<BLOCKID> segments;
            if (WYNoteBody* owner = source->GetNoteBody()) {
                status = owner->GetSegments(source, &segments);
                if (status) return WYCheckStatus(status);
            }
            const auto append = [&](BLOCKID copy, DWORD size) -> unsigned long {
                BLOCKID item = {0, 0};
                const STATUS appended = WYAppendItemByBlockID(NoteHandle, flags, bytes, length, copy, size, &item);
                if (appended != NOERROR) {
                    wy::Unreported(EngMemFree(copy.pool));  // not taken over by the engine
                    return appended;
                }
                copiedSegments.push_back(item);
                return 0;
            };
            BLOCKID copy = {0, 0};
            status = source->CopyValueToBlock(&copy);
            if (status == 0) status = append(copy, source->ValueSize);  // the first item alone
            for (std::size_t i = 0; status == 0 && i < segments.size(); ++i) {
                BLOCKID segmentValue = {0, 0};
                DWORD segmentSize = 0;
                status = EngItemQuery(source->GetNoteBody()->NoteHandle, segments[i], nullptr, 0, nullptr, nullptr,
                                      nullptr, &segmentValue, &segmentSize);
                if (status == 0) status = CopyValueBlock(segmentValue, segmentSize, &copy);
                if (status == 0) status = append(copy, segmentSize);
            }
            if (status) return WYCheckStatus(takeBack(status));
        }
        BLOCKID block = {0, 0};
        WORD stored = source->GetTypeWord();
        BLOCKID value = {0, 0};
        DWORD size = source->GetValueSize();
        if (libraryType == WYITEMTYPE_COMPOSITE) {
            // The first item of the copy (items it replaces still stand before it).
            STATUS found;
            if (copiedSegments.empty()) {
                found = EngItemFind(NoteHandle, bytes, length, &block, &stored, &value, &size);
            } else {
                block = copiedSegments.front();
                found = EngItemQuery(NoteHandle, block, nullptr, 0, nullptr, nullptr, &stored, &value, &size);
            }
            if (found != NOERROR) return WYCheckStatus(takeBack(found));
        } else if (source->GetClassID() == WYCLASSID_WYATTACHMENTBODY) {
            // The copy of an attachment gets a copy of its object.
            status = CopyAttachmentItem(source, bytes, length, flags, &block, &value, &size);
            if (status) return WYCheckStatus(status);
        } else {
            STATUS appended;
            {
                const wy::ValueLock lock(source);
                appended = wy::AppendItem(NoteHandle, flags, bytes, length, stored, lock.get() + 2, size - 2, &block,
                                          &value);
            }
            if (appended != NOERROR) return WYCheckStatus(appended);
        }
        WYItemBody* body = MakeItemBody(block, stored, flags, value, size);
        copiedSegments.clear();  // the body holds the copy now
        if (result) result->Assign(this, body);
        // Rich text from another note record names faces and links of that note's tables: the
        // copy is loaded with them and merges them into this note record.
        WYNoteBody* from = source->GetNoteBody();
        const wy::ComposedBodyLoader load = wy::GetComposedBodyLoader();
        if (load && from && from != this && body->GetClassID() == WYCLASSID_WYRICHTEXTBODY &&
            source->GetClassID() == WYCLASSID_WYRICHTEXTBODY) {
            status = load(body, from->GetFontTableBody(), from->FindNoteLinkItemBody(), from);
            if (status) {
                // A copy whose rich text cannot be brought over goes again.
                WYItem copy;
                copy.Assign(this, body);
                if (result) result->Assign(nullptr, nullptr);
                wy::Unreported(DeleteItem(&copy));
                return WYCheckStatus(status);
            }
        }
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            status = DropReplacedItems(name, body);
            if (status) return status;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(takeBack(thrown));
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CopyAttachmentItem(WYItemBody* source, const char* name, WORD length, WORD flags,
                                             BLOCKID* item, BLOCKID* value, DWORD* size) {
    // The engine copies the item with its object, under the source's name and flags, as the
    // last item of that name.
    STATUS status = EngItemCopy(NoteHandle, source->GetItemBlockID());
    if (status != NOERROR) return status;
    BLOCKID copied = {0, 0};
    WORD type = 0;
    status = static_cast<STATUS>(
        FindLastItem(source->GetNameBytes(), source->GetNameLength(), &copied, &type, value, size));
    if (status != NOERROR) return status;
    if (length == source->GetNameLength() && std::memcmp(name, source->GetNameBytes(), length) == 0 &&
        flags == source->GetFlags()) {
        *item = copied;
        return 0;
    }
    // Under another name or flags: the copy's value goes to a new item and the copy goes.
    BLOCKID copiedValue = *value;
    {
        const wy::MemLock lock(copiedValue.pool);
        status = lock.get() ? wy::AppendItem(NoteHandle, flags, name, length, type, lock.get() + copiedValue.block + 2,
                                             *size - 2, item, value)
                            : static_cast<STATUS>(ERR_BAD_HANDLE);
    }
    if (status != NOERROR) {
        wy::Unreported(EngNoteDeleteAttachment(NoteHandle, copied));
        return status;
    }
    return EngItemDeleteByBlock(NoteHandle, copied);
}
