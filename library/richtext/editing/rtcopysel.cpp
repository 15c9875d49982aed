// Copies of rich text: a selection (of a range, a count, an object or the container of a type
// around a cursor) copied into a new rich text that belongs to no note, with the paragraph
// reference in force where the copy starts, the definitions (and their hide-when or style-name
// records) that its references use, its links re-entered into the new rich text, and neither
// attachments nor OLE objects, whose data stays with the source's note. The source never
// changes.
#include "rtediting.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace {

using wy::RTAccess;

unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// A free deep copy of an object.
unsigned long copyOf(const WYRTObject& source, WYRTObject* copy) { return copy->Copy(source); }

// The paragraph records of a tree that lie before an object, looked up by kind and PAB id: the
// last one of each before it. The tree is walked backwards once, as far as the lookups need, and
// what the walk passed is remembered (a lookup of an id that no record carries walks to the
// start once), so that a copy of many references costs one walk over what lies before it.
class RecordsBefore {
public:
    RecordsBefore(WYRTBaseContainerBody* tree, const WYRTObject& from) : Tree(tree), Current(from) {}

    // The last record of the type (a definition, hide-when or style-name record) with the id
    // before the object (null: none).
    unsigned long Find(WYRTTYPE type, WORD id, WYRTObject* out) {
        *out = WYRTObject();
        const auto known = Seen.find(keyOf(type, id));
        if (known != Seen.end()) {
            *out = known->second;
            return 0;
        }
        while (!Done) {
            WYRTObject previous;
            const unsigned long status = Tree->FindPrevious(Current, WYRTTYPE_PAB, &previous);
            if (status == WYWARN_NOT_FOUND) {
                Done = true;
                break;
            }
            if (status) return status;
            Current = previous;
            const WYRTTYPE kind = previous.GetType();
            if (kind != WYRTTYPE_PAB_DEFINITION && kind != WYRTTYPE_PAB_HIDE && kind != WYRTTYPE_PAB_STYLE_NAME)
                continue;
            const WORD recordID = wy::PABRecordID(previous);
            // The first met going backwards is the last before the object.
            Seen.emplace(keyOf(kind, recordID), previous);
            if (kind == type && recordID == id) {
                *out = previous;
                return 0;
            }
        }
        return 0;
    }

private:
    static unsigned long keyOf(WYRTTYPE type, WORD id) { return (static_cast<unsigned long>(type) << 16) | id; }

    WYRTBaseContainerBody* Tree;
    WYRTObject Current;  // where the walk stands
    bool Done = false;
    std::unordered_map<unsigned long, WYRTObject> Seen;
};

}  // namespace

unsigned long WYRTContainerBody::AppendSelectionCopy(WYRTSelection* selection) {
    const WYRTObject& container = selection->Container;
    if (container.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    WYRTObjectBody* body = RTAccess::Body(container);
    WYRichText owner;
    const unsigned long status = found(body->GetRichText(&owner));
    if (status) return status;
    if (body->Parent() || owner.IsNull()) {
        WYRTObject copy;
        unsigned long copied = RTAccess::CopyRTObject(copy, container, WYRTCOPYOPTIONS_RECORD);
        if (!copied) copied = AppendChild(copy);
        if (!copied && copy.IsType(WYRTTYPE_BASE_CONTAINER) && body->IsType(WYRTTYPE_BASE_CONTAINER))
            copied = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(copy))
                         ->CopySelection(selection, static_cast<WYRTBaseContainerBody*>(body), nullptr);
        return copied;
    }
    return CopySelection(selection, static_cast<WYRTBaseContainerBody*>(body), nullptr);
}

unsigned long WYRTContainerBody::CopyParagraphDefinitions(WYRTSelection* selection) {
    try {
        // The copy does not end with a paragraph break.
        WYRTObject lastElement;
        unsigned long status = FindLast(WYRTTYPE_ELEMENT, &lastElement);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        WYRTObject mark;
        status = found(FindNext(lastElement, WYRTTYPE_NEW_PARAGRAPH, &mark));
        if (!status && !mark.IsNull()) status = AppendChild(WYStylizedText(WYString("")));
        if (status) return status;

        WYRTObject sourceTop;
        status = RTAccess::Body(selection->Container)->GetTopContainer(&sourceTop, TRUE);
        if (status) return status;
        auto* source = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(sourceTop));

        // The copy starts with the reference in force at the selection's start.
        WYRTObject firstElement;
        status = FindFirst(WYRTTYPE_ELEMENT, &firstElement);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        WYRTObject leading;
        status = found(FindPrevious(firstElement, WYRTTYPE_PAB_REFERENCE, &leading));
        if (status) return status;
        if (leading.IsNull()) {
            WYRTObject inForce;
            status = found(source->FindPrevious(selection->FirstObject, WYRTTYPE_PAB_REFERENCE, &inForce));
            if (status) return status;
            WYRTObject reference;
            if (inForce.IsNull())
                reference = WYPABReference(GetNewPABID());
            else
                status = copyOf(inForce, &reference);
            // It goes before the first object of the copy that is neither a paragraph record nor a
            // mark, so that a table or hotspot that opens the copy keeps its own records.
            WYRTObjectBody* place = FirstChild();
            while (place && (place->IsType(WYRTTYPE_PAB) || place->GetType() == WYRTTYPE_NEW_PARAGRAPH))
                place = place->Next();
            if (!place) place = RTAccess::Body(firstElement);
            if (!status) status = place->InsertPreviousSibling(RTAccess::Body(reference));
            if (status) return status;
        }

        // Every reference gets the definition (and its other records) it uses, once.
        std::vector<bool> heldIDs(0x10000, false);
        auto holds = [&](WORD id) { return static_cast<bool>(heldIDs[id]); };
        auto hold = [&](WORD id) { heldIDs[id] = true; };
        RecordsBefore before(source, selection->FirstObject);
        WYRTObject current;
        status = found(FindFirst(WYRTTYPE_PAB, &current));
        while (!status && !current.IsNull()) {
            const WYRTTYPE type = current.GetType();
            WORD definitionID = 0;
            WORD secondID = 0;
            if (type == WYRTTYPE_PAB_DEFINITION || type == WYRTTYPE_PAB_HIDE || type == WYRTTYPE_PAB_STYLE_NAME) {
                hold(wy::PABRecordID(current));
            } else if (type == WYRTTYPE_PAB_REFERENCE) {
                definitionID = secondID = WYPABReference(current).GetPABID();
            } else if (type == WYRTTYPE_PAB_FORMULA_REFERENCE) {
                const WYPABFormulaReference formula(current);
                definitionID = formula.GetPABID();
                secondID = formula.GetFirstPABID();
            } else {
                return wy::Report(WYERR_CORRUPT);
            }
            auto bring = [&](const WYRTObject& original) -> unsigned long {
                WYRTObject copy;
                unsigned long brought = copyOf(original, &copy);
                if (!brought) brought = current.InsertPreviousSibling(&copy);
                return brought;
            };
            if (definitionID && !holds(definitionID)) {
                WYRTObject definition;
                status = before.Find(WYRTTYPE_PAB_DEFINITION, definitionID, &definition);
                if (!status && !definition.IsNull()) {
                    status = bring(definition);
                    WYRTObject companion;
                    if (!status) status = found(source->FindNext(definition, WYRTTYPE_PAB, &companion));
                    if (!status && !companion.IsNull() &&
                        (companion.GetType() == WYRTTYPE_PAB_HIDE || companion.GetType() == WYRTTYPE_PAB_STYLE_NAME) &&
                        wy::PABRecordID(companion) == definitionID)
                        status = bring(companion);
                    if (!status) hold(definitionID);
                }
            }
            if (!status && secondID != definitionID && !holds(secondID)) {
                WYRTObject record;
                status = before.Find(WYRTTYPE_PAB_HIDE, secondID, &record);
                if (!status && record.IsNull())
                    status = before.Find(WYRTTYPE_PAB_STYLE_NAME, secondID, &record);
                if (!status && !record.IsNull()) {
                    status = bring(record);
                    if (!status) hold(secondID);
                }
            }
            if (status) break;
            WYRTObject next;
            status = found(FindNext(current, WYRTTYPE_PAB, &next));
            current = next;
        }
        return status;
    } catch (const std::bad_alloc&) {
        return wy::Report(WYERR_NO_MEMORY);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::RemoveAttachmentsAndOLEObjects() {
    WYRichText owner;
    unsigned long status = GetRichText(&owner);
    if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
    if (status) return status;
    for (WYRTTYPE type : {WYRTTYPE_ATTACHMENT, WYRTTYPE_OLE_OBJECT}) {
        for (;;) {
            WYRTObject object;
            status = FindFirst(type, &object);
            if (status == WYWARN_NOT_FOUND) break;
            if (status) return status;
            status = RTAccess::Body(object)->RemoveAndClose();
            if (status) return status;
        }
    }
    return 0;
}

unsigned long WYRTContainerBody::GetRichText(WYRTSelection* selection, WYRichText* out) {
    if (!selection || !out) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        // A source that did not load whole is read, but its records are not copied.
        WYRichText owner;
        unsigned long status = found(RTAccess::Body(selection->Container)->GetRichText(&owner));
        if (!status && !owner.IsNull()) status = owner.GetRichTextBody()->EnsureLoadedWhole();
        if (status) return wy::Report(status);
        auto* body = new WYRichTextBody();
        *out = WYRichText(body);
        status = body->IsInitialized() ? 0 : body->Load(0, nullptr, nullptr);
        if (status) return status;
        WYRTContainerBody* copy = body->GetTopContainerBody();
        {
            // The copied records go into blocks of the copy's own, as a deep copy's do.
            const wy::CopyScope scope(RTAccess::Body(selection->Container));
            status = copy->AppendSelectionCopy(selection);
        }
        if (!status) status = copy->CopyParagraphDefinitions(selection);
        if (status) return wy::Report(status);
        WYRichText source;
        status = found(RTAccess::Body(selection->Container)->GetRichText(&source));
        if (!status) status = copy->ConvertLinks(source, *out);
        // The copy belongs to no note, so its fields carry their shared definitions with them.
        if (!status) status = found(copy->UnshareFormFields());
        if (!status) status = copy->RemoveAttachmentsAndOLEObjects();
        if (status) return wy::Report(status);
        // A paragraph at either end keeps a text run (a run needs none).
        auto notRun = [](WYRTObjectBody* child) { return child && child->GetType() != WYRTTYPE_STYLIZED_TEXT; };
        // A table that opens the copy has no paragraph break before it, as in its source.
        if (WYRTObjectBody* first = copy->FirstChild(); notRun(first) && first->GetType() != WYRTTYPE_TABLE)
            status = first->EnsureParagraphText(TRUE, FALSE, nullptr);
        if (WYRTObjectBody* last = copy->LastChild(); !status && notRun(last))
            status = last->EnsureParagraphText(FALSE, TRUE, nullptr);
        // The copy holds records as they read back once written, or it is not given.
        if (!status) status = wy::WrittenRecordsReadBack(body, body);
        if (status) *out = WYRichText();
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetRichText(const WYRTObject& object, WYRichText* out) {
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!IsWritable() || !object.IsValid()) return wy::Report(WYERR_RT_INVALID);
    try {
        WYRTSelection selection;
        if (!IsSelectionValid(object, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        return GetRichText(&selection, out);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetRichText(const WYRTCursor& cursor, WYRTTYPE type, WYRichText* out) {
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
    WYRTCursorBody* at = RTAccess::CursorBody(cursor);
    if (!at || !at->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
    try {
        WYRTSelection selection;
        if (!IsSelectionValid(cursor, type, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        return GetRichText(&selection, out);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetRichText(const WYRTCursor& cursor, unsigned long count, WYRichText* out) {
    try {
        WYRTCursorBody* at = RTAccess::CursorBody(cursor);
        if (!at || !at->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
        return GetRichText(cursor, cursor + count, out);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) {
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
    for (const WYRTCursor* c : {&start, &end}) {
        WYRTCursorBody* at = RTAccess::CursorBody(*c);
        if (!at || !at->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
    }
    try {
        WYRTSelection selection;
        if (start == end) {
            // The one position of a body whose tables hold no text is its start and its end:
            // the range is the whole body.
            WYRTObject table;
            const unsigned long tables = !Parent() && start.IsAtStart() && end.IsAtEnd()
                                             ? FindFirst(WYRTTYPE_TABLE, &table)
                                             : WYWARN_NOT_FOUND;
            if (tables && tables != WYWARN_NOT_FOUND) return wy::Report(tables);
            if (!tables && IsSelectionValid(RTAccess::Handle(this), &selection)) return GetRichText(&selection, out);
            // Nothing selected: a new, empty rich text.
            auto* body = new WYRichTextBody();
            *out = WYRichText(body);
            return body->Load(0, nullptr, nullptr);
        }
        if (!IsSelectionValid(start, end, FALSE, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        return GetRichText(&selection, out);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
