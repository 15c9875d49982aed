// Wrapping a range of rich text into a hotspot: whether the range may be wrapped at all (no
// table, cell, button, hotspot or section inside it or around its start), and moving the
// objects of the range into the new hotspot with a text run kept on each side of it. Runs are
// split at the range ends first; a failure after that leaves the tree as it was.
#include "rtediting.h"

namespace {

using wy::RTAccess;

constexpr WYRTTYPE kUnwrappable[] = {WYRTTYPE_HOTSPOT, WYRTTYPE_BUTTON, WYRTTYPE_TABLE_CELL, WYRTTYPE_TABLE};

bool wrappedRecord(WYRTObjectBody* body) {
    if (!body->IsType(WYRTTYPE_COMPOSITE_DATA)) return false;
    switch (body->GetCDSignature()) {
    case 0xFFA9:
    case 0xFFAD:
    case 0xAA:
    case 0xAE:
    case 0xFFAB:
    case 0xFFAC:
        return true;
    default:
        return false;
    }
}

// Before the end of the selection (no next object: anywhere).
bool beforeEnd(const WYRTObject& object, const WYRTSelection& selection) {
    return selection.NextObject.IsNull() || object.IsLeftOf(selection.NextObject);
}

// The object raised to its ancestor that is a child of the container.
unsigned long raiseTo(WYRTObjectBody* container, WYRTObjectBody** object) {
    while ((*object)->Parent() != container) {
        if (!(*object)->Parent()) return WYERR_RT_TYPE_EXPECTED;
        *object = (*object)->Parent();
    }
    return 0;
}

}  // namespace

int WYRTContainerBody::CanWrapSelection(WYRTSelection* selection) {
    if (!selection || selection->FirstObject.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    const WYRTObject& first = selection->FirstObject;
    for (WYRTTYPE type : kUnwrappable)
        if (first.IsType(type) && !first.GetOffset()) return FALSE;
    for (WYRTTYPE type : kUnwrappable) {
        WYRTObject around;
        if (first.FindContainer(type, &around) != WYWARN_NOT_FOUND) return FALSE;
    }
    const bool container = selection->Container.IsType(WYRTTYPE_CONTAINER);
    auto* held = container ? static_cast<WYRTBaseContainerBody*>(RTAccess::Body(selection->Container)) : nullptr;
    if (held) {
        for (WYRTTYPE type : kUnwrappable) {
            WYRTObject found;
            const unsigned long status = held->FindNext(first, type, &found);
            if (status == 0 && beforeEnd(found, *selection)) return FALSE;
            if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
        }
    }
    if (wrappedRecord(RTAccess::Body(first)) && !first.GetOffset()) return FALSE;
    for (WYRTObject at = first; held;) {
        WYRTObject found;
        const unsigned long status = held->FindNext(at, WYRTTYPE_COMPOSITE_DATA, &found);
        if (status == WYWARN_NOT_FOUND) break;
        if (status) wy::Throw(status);
        if (!beforeEnd(found, *selection)) break;
        if (wrappedRecord(RTAccess::Body(found))) return FALSE;
        at = found;
    }
    return TRUE;
}

unsigned long WYRTContainerBody::InsertHotspot(const WYRTObject& hotspot, WYRTCursor* start, WYRTCursor* end) {
    if (hotspot.IsNull() || !hotspot.IsType(WYRTTYPE_BASE_CONTAINER) || !start || !end)
        return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTSelection selection;
        if (!IsSelectionValid(*start, *end, TRUE, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        if (!CanWrapSelection(&selection)) return wy::Report(WYERR_RT_HOTSPOT_CONTENT);
        WYRTObjectBody* holder = RTAccess::Body(selection.Container);
        if (!holder->IsType(WYRTTYPE_CONTAINER) || holder->IsType(WYRTTYPE_STYLIZED_TEXT)) holder = holder->Parent();
        WY_ASSERT_TEXT(holder != nullptr, "!hotspotsContainer.IsNull()", "wyrtcb1");
        WYRTObjectBody* anchor = RTAccess::Body(selection.FirstObject);
        unsigned long status = raiseTo(holder, &anchor);
        if (status) return wy::Report(status);
        auto* wrapper = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(hotspot));
        status = wy::Journaled(nullptr, [&](wy::EditJournal& journal) -> unsigned long {
            unsigned long placed = anchor->InsertPreviousSibling(wrapper);
            if (placed) return placed;
            journal.added(wrapper);
            for (WYRTObjectBody* sibling = anchor; sibling;) {
                if (selection.LastObject.IsLeftOf(RTAccess::Handle(sibling))) break;
                WYRTObjectBody* following = sibling->Next();
                const WYRTObject moved = RTAccess::Handle(sibling);
                placed = journal.take(sibling, false);
                if (!placed) placed = wrapper->AppendChild(moved);
                if (placed) return placed;
                sibling = following;
            }
            return wrapper->EnsureParagraphText(TRUE, TRUE, nullptr);
        });
        if (status) return wy::Report(status);
        SetDirty(TRUE);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
