// Deleting and renaming the items of a note record, with the stored segments that follow the
// first item of a composite name, so that a failure never loses the value.
#include "wynoteint.h"
#include "wynote.h"
#include "wyoleobj.h"

#include <vector>

// ---- Deleting ----------------------------------------------------------------------------------------

unsigned long WYNoteBody::DeleteItemBody(WYItemBody* body) {
    std::vector<BLOCKID> segments;
    STATUS status = static_cast<STATUS>(GetSegments(body, &segments));
    if (status != NOERROR) return status;
    body->UnlockValue(1);
    // An attachment goes with its object, an OLE object with its storage (the engine removes
    // the information item too).
    if (body->GetClassID() == WYCLASSID_WYATTACHMENTBODY) {
        status = EngNoteDeleteAttachment(NoteHandle, body->GetItemBlockID());
    } else if (body->GetClassID() == WYCLASSID_WYOLEOBJECTBODY &&
               static_cast<WYOLEObjectBody*>(body)->GetAttachmentName().GetBufLength()) {
        const WYString storage = static_cast<WYOLEObjectBody*>(body)->GetAttachmentName();
        status = EngObjectOleDelete(NoteHandle, storage.GetBuf(), 1, GetDecryptionKey(), 0);
    } else {
        status = EngItemDeleteByBlock(NoteHandle, body->GetItemBlockID());
    }
    if (status != NOERROR) return status;
    body->ClearItemBlock();
    for (const BLOCKID& segment : segments) {
        status = EngItemDeleteByBlock(NoteHandle, segment);
        if (status != NOERROR) return status;
    }
    if (body == FontTable) FontTable = nullptr;
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::DeleteItem(WYItem* item) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYItemBody* body = item ? static_cast<WYItemBody*>(item->GetBody()) : nullptr;
    if (!body || body->GetNoteBody() != this || !body->IsOpen() || body->IsDeleted())
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The handle given may be the last one: the body lives until it is unlisted.
    ++body->RefCount;
    const bool storage = body->GetClassID() == WYCLASSID_WYOLEOBJECTBODY;
    unsigned long status = DeleteItemBody(body);
    if (status == 0) status = RemoveItemBody(body);
    if (status == 0) {
        body->SetDeleted();
        item->Assign(nullptr, nullptr);
        // The storage's attachments went with an OLE object: their bodies go too.
        if (storage) status = ResyncItemBodies();
    }
    wy::ReleaseReference(body);
    return WYCheckStatus(status);
}

unsigned long WYNoteBody::DeleteItem(const WYString& name, int acceptMissing) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long deleted = 0;
    try {
        for (;;) {
            BLOCKID block = {0, 0};
            const STATUS found = EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block,
                                             nullptr, nullptr, nullptr);
            if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND)
                return deleted || acceptMissing ? 0 : WYCheckStatus(found);
            if (found != NOERROR) return WYCheckStatus(found);
            // An item the body list does not know (the engine changed the note record behind
            // it) gives 0xC0000003; a re-sync or a reopen lists it.
            WYItem held;
            unsigned long status = BindItem(block, &held);
            if (status) return WYCheckStatus(status);
            status = DeleteItem(&held);
            if (status) return status;
            ++deleted;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYNoteBody::DeleteAllItems() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    for (WYPendrelClass* p = Bodies().GetFirst(); p;) {
        auto* body = static_cast<WYItemBody*>(p);
        p = Bodies().GetNext(p);
        ++body->RefCount;
        unsigned long status = DeleteItemBody(body);
        if (status == 0) status = RemoveItemBody(body);
        if (status == 0) body->SetDeleted();
        wy::ReleaseReference(body);
        if (status) return WYCheckStatus(status);
    }
    Modified = 1;
    FontTable = nullptr;
    return 0;
}

// ---- Renaming ----------------------------------------------------------------------------------------

// The item is appended under the new name before the old one goes, so that a failure never
// loses the value. Composite bodies (rich text, font tables) write themselves under the new name
// when flushed with it: their items are not copied a second time.
unsigned long WYNoteBody::RenameItemBody(WYItemBody* body, const WYString& newName) {
    unsigned long status = body->Flush(&newName);
    if (status) return status;
    const WYCLASSID kind = body->GetClassID();
    if (kind == WYCLASSID_WYCOMPOSITEITEMBODY || kind == WYCLASSID_WYRICHTEXTBODY || kind == WYCLASSID_WYFONTTABLEBODY) {
        body->SetName(newName);
        if (body == FontTable) FontTable = nullptr;  // the note record has no "$Fonts" now
        Modified = 1;
        return 0;
    }
    const char* bytes = newName.GetBuf();
    const WORD length = static_cast<WORD>(newName.GetBufLength());
    std::vector<BLOCKID> segments;
    status = GetSegments(body, &segments);
    if (status) return status;
    BLOCKID copy = {0, 0};
    status = body->CopyValueToBlock(&copy);
    if (status) return status;
    BLOCKID item = {0, 0};
    STATUS engine = WYAppendItemByBlockID(NoteHandle, body->GetFlags(), bytes, length, copy, body->ValueSize, &item);
    if (engine != NOERROR) {
        wy::Unreported(EngMemFree(copy.pool));  // not taken over by the engine
        return engine;
    }
    body->UnlockValue(1);
    engine = EngItemDeleteByBlock(NoteHandle, body->GetItemBlockID());
    if (engine != NOERROR) {
        wy::Unreported(EngItemDeleteByBlock(NoteHandle, item));  // the old item stays as it was
        return engine;
    }
    WORD type = 0;
    WORD flags = 0;
    BLOCKID value = {0, 0};
    DWORD size = 0;
    engine = EngItemQuery(NoteHandle, item, nullptr, 0, nullptr, &flags, &type, &value, &size);
    if (engine != NOERROR) return engine;
    body->Reattach(item, type, body->GetFlags(), value, size);
    for (const BLOCKID& segment : segments) {
        WORD segmentFlags = 0;
        BLOCKID segmentValue = {0, 0};
        DWORD segmentSize = 0;
        engine = EngItemQuery(NoteHandle, segment, nullptr, 0, nullptr, &segmentFlags, nullptr, &segmentValue,
                              &segmentSize);
        if (engine == NOERROR) {
            BLOCKID segmentCopy = {0, 0};
            status = CopyValueBlock(segmentValue, segmentSize, &segmentCopy);
            if (status) return status;
            engine = WYAppendItemByBlockID(NoteHandle, segmentFlags, bytes, length, segmentCopy, segmentSize, nullptr);
            if (engine != NOERROR) wy::Unreported(EngMemFree(segmentCopy.pool));
        }
        if (engine == NOERROR) engine = EngItemDeleteByBlock(NoteHandle, segment);
        if (engine != NOERROR) return engine;
    }
    body->SetName(newName);
    body->SetDirty(1);
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::RenameItem(const WYString& oldName, const WYString& newName) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (oldName.IsNull() || newName.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        if (HasItem(newName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        const char* bytes = oldName.GetBuf();
        const WORD length = static_cast<WORD>(oldName.GetBufLength());
        BLOCKID block = {0, 0};
        STATUS found = EngItemFind(NoteHandle, bytes, length, &block, nullptr, nullptr, nullptr);
        if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND) return WYWARN_NOT_FOUND;
        while (found == NOERROR) {
            WYItem held;
            unsigned long status = BindItem(block, &held);
            if (status) return WYCheckStatus(status);
            status = RenameItemBody(static_cast<WYItemBody*>(held.GetBody()), newName);
            if (status) return WYCheckStatus(status);
            found = EngItemFind(NoteHandle, bytes, length, &block, nullptr, nullptr, nullptr);
        }
        if ((found & ERR_MASK) != ERR_ITEM_NOT_FOUND) return WYCheckStatus(found);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::RenameItem(WYItem& item, const WYString& newName) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (!body || !body->GetNoteBody() || newName.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (body->GetNoteBody() != this || !body->IsOpen() || body->IsDeleted()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        if (HasItem(newName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        return WYCheckStatus(RenameItemBody(body, newName));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}
