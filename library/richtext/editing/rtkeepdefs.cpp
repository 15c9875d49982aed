// Before a selection is deleted: paragraph definitions inside it (with the hide-when or
// style-name record that follows each) that references after the selection still use move in
// front of the first such reference, so that the text after the deleted range keeps its
// paragraph styles. The selection narrows when its ends were such records.
#include "rtediting.h"

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtcb4";

// Treats "not found" as success, so callers see a missing object as a null handle and pass on only
// real failures.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }


// Whether a reference uses the definition d or its companion record f.
bool uses(const WYRTObject& reference, WORD d, WORD f) {
    // A formula reference holds two ids, each compared with its own record. With d 5 and f 6, the
    // ids (5, 9) and (9, 6) match, but (6, 5) does not.
    if (reference.IsType(WYRTTYPE_PAB_FORMULA_REFERENCE)) {
        const WYPABFormulaReference formula(reference);
        return formula.GetPABID() == d || formula.GetFirstPABID() == f;
    }
    // A plain reference has one id, which may name either record. Without a companion the caller
    // passes f equal to d.
    const WORD id = WYPABReference(reference).GetPABID();
    return id == d || id == f;
}

}  // namespace

// The final cast is unchecked, so anything that is neither a hide-when nor a style-name record
// must be a definition. Callers filter by type first.
WORD wy::PABRecordID(const WYRTObject& record) {
    if (record.IsType(WYRTTYPE_PAB_HIDE)) return WYPABHide(record).GetPABID();
    if (record.IsType(WYRTTYPE_PAB_STYLE_NAME)) return WYPABStyleName(record).GetPABID();
    return static_cast<WYPABDefinitionBody*>(RTAccess::Body(record))->GetPABID();
}

// Must run while the selected objects are still in the tree, because every search starts from
// them. Definitions are looked for in the selection's own container, their users in the whole tree
// from the top container down. The caller has to go on with the selection as it stands afterwards,
// since either end may have changed.
unsigned long WYRTContainerBody::PreservePABDefinitions(WYRTSelection* selection, wy::EditJournal* journal) {
    WY_ASSERT_TEXT(selection != nullptr, "selection", kModule);
    const WYRTObject& held = selection->Container;
    if (held.IsNull() || held.GetOffset()) return 0;
    if (!held.IsType(WYRTTYPE_CONTAINER)) return held.IsType(WYRTTYPE_PAB) ? wy::Report(WYERR_UNEXPECTED_CALL) : 0;
    // A run holds no paragraph records.
    if (held.IsType(WYRTTYPE_STYLIZED_TEXT) || selection->FirstObject.IsNull() || selection->LastObject.IsNull())
        return 0;
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            auto* container = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(held));
            WYRTObject topObject;
            unsigned long status = RTAccess::Body(selection->FirstObject)->GetTopContainer(&topObject, FALSE);
            if (status) return status;
            auto* top = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(topObject));

            WYRTObject reference;
            // Without a reference behind the selection no definition in it is needed any more.
            // Otherwise this reference is where the search for users starts for each definition.
            status = top->FindNext(selection->LastObject, WYRTTYPE_PAB_REFERENCE, &reference);
            if (status == WYWARN_NOT_FOUND) return 0;
            if (status) return status;
            // The first definition after the selection, looked up once a definition needs it.
            WYRTObject laterDefinition;
            bool laterLooked = false;

            WYRTObject a;
            // FindNext looks beyond the object it is given, so a paragraph record that opens the
            // selection has to be taken directly or it would be passed over.
            if (selection->FirstObject.IsType(WYRTTYPE_PAB) && !selection->FirstObject.GetOffset())
                a = selection->FirstObject;
            else
                status = found(container->FindNext(selection->FirstObject, WYRTTYPE_PAB, &a));
            if (status) return status;

            while (!a.IsNull() && !selection->LastObject.IsLeftOf(a)) {
                WYRTObject n;
                // The successor is fetched before a can move; afterwards the search would continue
                // from the new place behind the selection.
                status = found(container->FindNext(a, WYRTTYPE_PAB, &n));
                if (status) return status;
                if (!a.IsType(WYRTTYPE_PAB_DEFINITION)) {
                    a = n;
                    continue;
                }
                const WORD d = wy::PABRecordID(a);
                WORD f = d;
                WYRTObject companion;
                // The companion is the very next paragraph record. n then steps past it, so the
                // loop goes on behind the whole group.
                if (!n.IsNull() && (n.IsType(WYRTTYPE_PAB_HIDE) || n.IsType(WYRTTYPE_PAB_STYLE_NAME))) {
                    companion = n;
                    f = wy::PABRecordID(companion);
                    status = found(container->FindNext(companion, WYRTTYPE_PAB, &n));
                    if (status) return status;
                    WY_ASSERT_TEXT(n.IsNull() || !n.IsType(WYRTTYPE_PAB_HIDE), "!nextPABObject.IsType(WYRTTYPE_PAB_HIDE)",
                                   kModule);
                    WY_ASSERT_TEXT(n.IsNull() || !n.IsType(WYRTTYPE_PAB_STYLE_NAME),
                                   "!nextPABObject.IsType(WYRTTYPE_PAB_STYLE_NAME)", kModule);
                }

                // The first reference after the selection that uses the definition.
                WYRTObject m = reference;
                // Starting behind the selection keeps references that are about to be deleted from
                // counting as users.
                while (!m.IsNull() && !uses(m, d, f)) {
                    WYRTObject later;
                    status = found(top->FindNext(m, WYRTTYPE_PAB_REFERENCE, &later));
                    if (status) return status;
                    m = later;
                }
                bool move = !m.IsNull();
                // The flag, not a null test, remembers the lookup, because finding no later
                // definition is a valid result too.
                if (move && !laterLooked) {
                    status = found(top->FindNext(selection->LastObject, WYRTTYPE_PAB_DEFINITION, &laterDefinition));
                    if (status) return status;
                    laterLooked = true;
                }
                // A definition of the same id after the selection and before m already serves it.
                for (WYRTObject b = laterDefinition; move && !b.IsNull() && b.IsLeftOf(m);) {
                    // For d 5, a later definition 5 followed by reference 5 cancels the move. If
                    // reference 5 comes first, the loop stops at m and the move stands.
                    if (wy::PABRecordID(b) == d) move = false;
                    WYRTObject later;
                    status = found(top->FindNext(b, WYRTTYPE_PAB_DEFINITION, &later));
                    if (status) return status;
                    b = later;
                }
                if (move) {
                    const WYRTObject& groupEnd = companion.IsNull() ? a : companion;
                    const bool startsAtGroup = selection->FirstObject == a;
                    const bool endsAtGroup = selection->LastObject == groupEnd;
                    // A selection made up of this group alone would have nothing left to span, so
                    // it is refused before the group is touched.
                    if (startsAtGroup && endsAtGroup) return wy::Report(WYERR_CORRUPT);
                    if (startsAtGroup) selection->FirstObject = n;
                    if (endsAtGroup) {
                        WYRTObject before;
                        // The search runs from a, not from the companion, so that the whole group
                        // leaves the selection. It has to come before a is taken out of the tree.
                        // With the end now in front of a, the loop stops at n.
                        status = container->FindPrevious(a, WYRTTYPE_OBJECT, &before);
                        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
                        if (status) return status;
                        selection->LastObject = before;
                    }
                    WYRTObject definition = a;
                    status = j.take(RTAccess::Body(definition), false);
                    if (!status) status = m.InsertPreviousSibling(&definition);
                    // The companion goes directly behind its definition again, as the pairing
                    // above recognises it only there.
                    if (!status && !companion.IsNull()) {
                        status = j.take(RTAccess::Body(companion), false);
                        if (!status) status = definition.InsertNextSibling(&companion);
                    }
                    if (status) return status;
                }
                a = n;
            }
            return 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
