// Finding the item bodies of a note record: by name (exactly, or as the engine compares names),
// by type, the note-link item, and binding a typed item handle to the body of its item.
#include "wynoteint.h"
#include "wynote.h"

#include <cstring>

namespace {

// Turns an item name, type or item block into the body that stands for the item, and attaches
// handles to that body. The plain finders walk the list of bodies and return the first match or
// null, while GetItem tries the headers read at the open, then the name index, then the engine,
// and makes a body if none is listed. BindItem and GetItem both end in BindBody, which decides
// whether a handle's class fits the body. HasItem, GetItemType, GetItemCount and HasLinks throw
// their errors; GetItem catches thrown statuses and returns them.
constexpr unsigned long kNoBody = 0xC0000003UL;  // "No match found": no listed body yet

}  // namespace

// Must agree with the classes MakeItemBody creates, because BindBody refuses a typed handle whose
// body class differs from the answer here.
WYCLASSID wy::ItemBodyClassOf(WYCLASSID handleClass) {
    switch (handleClass) {
    case WYCLASSID_WYTEXT:
        return WYCLASSID_WYTEXTBODY;
    case WYCLASSID_WYNUMBERS:
        return WYCLASSID_WYNUMBERSBODY;
    case WYCLASSID_WYDATETIMES:
        return WYCLASSID_WYDATETIMESBODY;
    // Link lists have no body class of their own: MakeItemBody gives them a plain item body.
    case WYCLASSID_WYLINKS:
        return WYCLASSID_WYITEMBODY;
    case WYCLASSID_WYRICHTEXT:
        return WYCLASSID_WYRICHTEXTBODY;
    case WYCLASSID_WYFONTTABLE:
        return WYCLASSID_WYFONTTABLEBODY;
    case WYCLASSID_WYACTIONS:
        return WYCLASSID_WYACTIONSBODY;
    case WYCLASSID_WYOLEOBJECT:
        return WYCLASSID_WYOLEOBJECTBODY;
    case WYCLASSID_WYATTACHMENT:
        return WYCLASSID_WYATTACHMENTBODY;
    default:
        return static_cast<WYCLASSID>(0);
    }
}

// ---- Finding ----------------------------------------------------------------------------------------

// Names compare byte for byte (an exact comparison).
WYItemBody* WYNoteBody::FindItemBody(const char* name, WORD length) const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        // The length is compared first, so memcmp never reads past the end of a shorter stored
        // name.
        if (body->GetNameLength() == length && std::memcmp(body->GetNameBytes(), name, length) == 0) return body;
    }
    return nullptr;
}

// Goes by the type word alone, so the item's name plays no part.
WYItemBody* WYNoteBody::FindNoteLinkItemBody() const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetTypeWord() == TYPE_LINK_LIST) return body;
    }
    return nullptr;
}

// Skips items of the right name but another type; the re-sync uses it to find a composite "$Fonts"
// again.
WYItemBody* WYNoteBody::FindTypedItemBody(const char* name, WORD length, WORD type) const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetTypeWord() == type && body->GetNameLength() == length &&
            std::memcmp(body->GetNameBytes(), name, length) == 0)
            return body;
    }
    return nullptr;
}

// A null handle only asks whether the item block has a listed body: 0 if so, else kNoBody.
unsigned long WYNoteBody::BindItem(BLOCKID item, WYItem* handle) {
    WYItemBody* body = nullptr;
    for (WYPendrelClass* p = Bodies().GetFirst(); p && !body; p = Bodies().GetNext(p)) {
        auto* b = static_cast<WYItemBody*>(p);
        if (b->IsSameItem(item.pool, item.block)) body = b;
    }
    if (!body) return kNoBody;
    if (!handle) return 0;
    return BindBody(body, handle);
}

// A plain WYItem handle takes any body. A typed one must match in both item type and body class: a
// numbers handle on a text body gets WYERR_INVALID_PARAMETER and is left as it was.
unsigned long WYNoteBody::BindBody(WYItemBody* body, WYItem* handle) {
    const WYCLASSID cls = handle->GetClassID();
    if (cls != WYCLASSID_WYITEM) {
        // A typed handle binds only to the body class it reads (its library type alone would
        // let a text handle take a plain body).
        unsigned long kind = 0;
        GetItemTypeForClass(cls, &kind, nullptr);
        const unsigned long mine = WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID());
        if (kind != mine || body->GetClassID() != wy::ItemBodyClassOf(cls)) return WYERR_INVALID_PARAMETER;
    }
    handle->Assign(this, body);
    return 0;
}

// Asks the engine rather than the body list, so an item without a body still counts.
int WYNoteBody::HasItem(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) wy::Throw(WYERR_NULL_STRING);
    const STATUS status =
        EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), nullptr, nullptr, nullptr, nullptr);
    if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
    if (status != NOERROR) wy::Throw(status);  // an item that cannot be looked for is not "absent"
    return 1;
}

// Matches the name byte for byte, whereas HasItem leaves the comparison to the engine.
unsigned long WYNoteBody::GetItemType(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) wy::Throw(WYERR_NULL_STRING);
    const WYItemBody* body = FindItemBody(name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
    if (!body) return WYITEMTYPE_NONE;
    return WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID());
}

// Counts bodies, not stored items: a rich-text item loaded from three stored segments counts once.
unsigned long WYNoteBody::GetItemCount() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return Bodies().GetCount();
}

int WYNoteBody::HasLinks() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return FindNoteLinkItemBody() ? 1 : 0;
}

unsigned long WYNoteBody::GetItem(const WYString& name, WYItem* item) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!item) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        const char* wanted = name.GetBuf();
        const auto wantedLength = static_cast<WORD>(name.GetBufLength());
        if (BodiesDeferred) {
            unsigned long answered = 0;
            // True means the headers settled the question, even if the answer is an error; both
            // this status and the one from MakeDeferredBodies have already been through
            // WYCheckStatus.
            if (GetDeferredItem(wanted, wantedLength, item, &answered)) return answered;
            const unsigned long made = MakeDeferredBodies();
            if (made) return made;
        }
        bool known = false;
        if (WYItemBody* indexed = FindIndexedItem(wanted, wantedLength, &known)) {
            // Checked before binding, so that a handle of the wrong class gets WYERR_ITEM_TYPE and
            // not BindBody's WYERR_INVALID_PARAMETER.
            if (!WYIsItemOfHandleClass(item->GetClassID(), indexed->GetTypeWord(), indexed->GetValueBlockID(),
                                       indexed->ValueSize, indexed->GetNameBytes(), indexed->GetNameLength()))
                return WYCheckStatus(WYERR_ITEM_TYPE);
            const unsigned long bound = BindBody(indexed, item);
            return bound ? WYCheckStatus(bound) : 0;
        }
        // The index was current and lacks the name, so the engine need not be asked. With a stale
        // index or an empty name, known stays false and the lookup goes on.
        if (known) return WYCheckStatus(ERR_ITEM_NOT_FOUND);
        BLOCKID block = {0, 0};
        WORD type = 0;
        BLOCKID value = {0, 0};
        DWORD size = 0;
        STATUS status = EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block, &type,
                                    &value, &size);
        if (status != NOERROR) return WYCheckStatus(status);
        // The item's body, when it has one, knows the stored name; else the engine tells it.
        WYItemBody* listed = nullptr;
        // Compared by item block, since several items may share one name.
        for (WYPendrelClass* p = Bodies().GetFirst(); p && !listed; p = Bodies().GetNext(p)) {
            auto* b = static_cast<WYItemBody*>(p);
            if (b->IsSameItem(block.pool, block.block)) listed = b;
        }
        char stored[ITEM_NAME_SIZE];
        const char* storedName = stored;
        WORD length = 0;
        WORD flags = 0;
        if (listed) {
            storedName = listed->GetNameBytes();
            length = listed->GetNameLength();
        } else {
            // Fills stored, length and flags, which MakeItemBody needs below; that call is reached
            // only when no body was listed.
            status = EngItemQuery(NoteHandle, block, stored, sizeof stored, &length, &flags, nullptr, nullptr, nullptr);
            if (status != NOERROR) return WYCheckStatus(status);
        }
        if (!WYIsItemOfHandleClass(item->GetClassID(), type, value, size, storedName, length))
            return WYCheckStatus(WYERR_ITEM_TYPE);
        // kNoBody here means that a body must still be made; any other nonzero status is a real
        // refusal.
        const unsigned long bound = listed ? BindBody(listed, item) : kNoBody;
        if (bound == 0) return 0;
        if (bound != kNoBody) return WYCheckStatus(bound);
        // Adds the new body to the list, where BindItem then finds it by its block.
        MakeItemBody(block, type, flags, value, size, stored, length);
        const unsigned long rebound = BindItem(block, item);
        if (rebound) return WYCheckStatus(rebound == kNoBody ? WYERR_ITEM_TYPE : rebound);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}
