// Links inside rich text and the note's link table: the link-table ids inside a selection,
// removing every link of a container that names a table entry, removing or renumbering links
// by deleted ids, and dropping entries from the note's link table with every rich-text item of
// the note following (a link hotspot whose link goes becomes plain content). Links stored
// inline have no entry (their id 0 names none): the table's changes never touch them.
#include "rtobjects.h"
#include "rtkinds.h"

#include <algorithm>
#include <cstring>

namespace {

using wy::RTAccess;

// Keeps the links of rich text in step with the note's link table, whose entries they name by id.
// The work rests on tableLinkOf, which turns a visited object into its table link or null, and on
// two passes over a container, links first and link hotspots second. DeleteLinkTableEntries
// gathers the note's rich-text bodies, runs DeleteLinks or DeleteLinksByID on the top container of
// each under one shared journal, and queues the table's own change for the commit. deleteLinkTable
// takes the same path when the table item is deleted by name. ClearHotspot unwraps a hotspot for
// both deleters.
constexpr const char* kModule = "wyrtcb1";

// For a search, finding nothing is a normal end, so that one warning becomes 0 while other
// statuses pass through unchanged.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// The link of a link or of a link hotspot (null for a hotspot without one).
WYRTLinkBody* linkOf(WYRTObjectBody* body) {
    // The static cast is sound only because the type test comes first. Hotspots go through
    // dynamic_cast instead, so an object of some other kind gives null and callers may pass in
    // whatever they meet.
    if (body->IsType(WYRTTYPE_LINK)) return static_cast<WYRTLinkBody*>(body);
    auto* hotspot = dynamic_cast<WYLinkHotspotBody*>(body);
    return hotspot ? hotspot->Link() : nullptr;
}

// The link of a link or link hotspot that names a link-table entry; null for one stored inline
// (its id 0 is no entry) or a hotspot without a link.
WYRTLinkBody* tableLinkOf(WYRTObjectBody* body) {
    WYRTLinkBody* link = linkOf(body);
    return link && !link->IsInline() ? link : nullptr;
}

// Visits the objects of the type inside the container in document order; the next one is
// found before the visitor may change the current one. The visitor gives a status.
template <class Visit>
unsigned long forEachOfType(WYRTBaseContainerBody* container, WYRTTYPE type, Visit visit) {
    // A container without objects of the type counts as success. The visitor's stop flag is left
    // unused, so a visitor can end the walk early only through the status it returns.
    return found(wy::VisitObjectsOfType(container, type, [&](WYRTObject& current, bool*) { return visit(current); }));
}

}  // namespace

unsigned long WYRTContainerBody::GetSelectionLinkIDs(const WYRTSelection* selection, std::vector<std::uint32_t>* ids) {
    WY_ASSERT_TEXT(ids != nullptr, "array", "wyrtcb2");
    WY_ASSERT_TEXT(selection != nullptr, "selection", "wyrtcb2");
    // Cleared before the early returns, so a selection that holds no table links leaves an empty
    // list and not the caller's old contents.
    ids->clear();
    const WYRTObject& container = selection->Container;
    // A container handle with an offset points inside an object and does not stand for the object
    // itself, so it yields no ids.
    if (container.IsNull() || container.GetOffset()) return 0;
    if (container.IsType(WYRTTYPE_LINK)) {
        WYRTLinkBody* link = tableLinkOf(RTAccess::Body(container));
        std::uint32_t id = 0;
        const unsigned long status = link ? link->GetLinkID(&id) : 0;
        if (link && !status) ids->push_back(id);
        return status;
    }
    if (!container.IsType(WYRTTYPE_CONTAINER) || selection->FirstObject.IsNull()) return 0;
    try {
        // The objects of the selection are walked (and the subtrees of the containers among
        // them searched), not the rest of the tree; the link hotspot around the first object
        // counts too.
        auto add = [&](WYRTObjectBody* object) -> unsigned long {
            WYRTLinkBody* body = tableLinkOf(object);
            if (!body) return 0;
            std::uint32_t id = 0;
            const unsigned long read = body->GetLinkID(&id);
            if (!read) ids->push_back(id);
            return read;
        };
        std::function<unsigned long(WYRTObjectBody*)> addWithin = [&](WYRTObjectBody* object) -> unsigned long {
            unsigned long status = add(object);
            // The object's own link has been added by now; this decides whether to go deeper. Text
            // runs are left out by name, so they are not searched even where they pass the
            // base-container test.
            if (status || !object->IsType(WYRTTYPE_BASE_CONTAINER) || object->IsType(WYRTTYPE_STYLIZED_TEXT))
                return status;
            auto* inside = static_cast<WYRTBaseContainerBody*>(object);
            for (WYRTObjectBody* child = inside->FirstChild(); child && !status; child = child->Next())
                status = addWithin(child);
            return status;
        };
        const WYRTObject& first = selection->FirstObject;
        WYRTObject around;
        // The selection may begin in the middle of a hotspot, in which case the walk to the right
        // would not meet the hotspot itself. Finding no hotspot around the first object is fine
        // and becomes 0.
        unsigned long status = found(RTAccess::Body(first)->FindContainer(WYRTTYPE_LINK_HOTSPOT, &around));
        if (!status && !around.IsNull()) status = add(RTAccess::Body(around));
        // A first object with an offset is only partly selected, so its subtree is not searched;
        // the hotspot around it has already been counted.
        if (!status && !first.GetOffset()) status = addWithin(RTAccess::Body(first));
        WYRTObject current = first;
        while (!status) {
            WYRTObject next;
            status = FindNext(current, WYRTTYPE_OBJECT, &next);
            // The walk ends when nothing follows or when the next object lies to the right of the
            // last selected one. Both are normal ends, hence the reset to 0.
            if (status == WYWARN_NOT_FOUND || selection->LastObject.IsLeftOf(next)) {
                status = 0;
                break;
            }
            if (!status && !next.GetOffset()) status = addWithin(RTAccess::Body(next));
            current = next;
        }
        if (status) {
            // A failure partway gives no partial list: the ids gathered so far are dropped along
            // with the error.
            ids->clear();
            return status;
        }
        // Ascending order is what DeleteLinksByID counts on. Repeats stay in: two links to entry 3
        // and one to entry 1 give 1, 3, 3.
        std::sort(ids->begin(), ids->end());
        return 0;
    } catch (unsigned long status) {
        ids->clear();
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::ClearHotspot(WYRTBaseContainerBody* hotspot, wy::EditJournal* journal) {
    if (!hotspot) return wy::Report(WYERR_NULL_POINTER);
    if (!hotspot->Parent()) return wy::Report(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            // Both neighbours are taken down before anything moves, because the hotspot's own
            // sibling links no longer lead to them once it is out of the tree.
            const wy::BodyRef<WYRTObjectBody> previous(hotspot->Previous());
            const wy::BodyRef<WYRTObjectBody> next(hotspot->Next());
            // The content takes the hotspot's place, in its order.
            while (WYRTObjectBody* child = hotspot->FirstChild()) {
                unsigned long status = j.take(child, false);
                // Inserting each first child just before the hotspot keeps the order: with
                // children A and B, the first round gives A, hotspot and the second A, B, hotspot.
                // The child must be taken out first, or FirstChild would return it again and the
                // loop would not end.
                if (!status) status = hotspot->InsertPreviousSibling(child);
                if (status) return status;
            }
            unsigned long status = j.take(hotspot, false);
            if (status) return status;
            auto emptyRun = [](WYRTObjectBody* body) {
                return body && body->GetType() == WYRTTYPE_STYLIZED_TEXT && body->Parent() &&
                       static_cast<WYStylizedTextBody*>(body)->GetByteCount() == 0;
            };
            auto isRun = [](WYRTObjectBody* body) { return body && body->GetType() == WYRTTYPE_STYLIZED_TEXT; };
            // An empty run is dropped only if another run stands beside it. The tests go one after
            // the other on the changed tree: if an empty hotspot stood alone between two empty
            // runs, the previous one goes, and the next one, now without a run before it, stays.
            if (emptyRun(previous.get()) && isRun(previous->Next())) {
                status = j.take(previous.get(), false);
                if (status) return status;
            }
            if (emptyRun(next.get()) && isRun(next->Previous())) return j.take(next.get(), false);
            return 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::DeleteLinks(wy::EditJournal* journal) {
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            unsigned long status = forEachOfType(this, WYRTTYPE_LINK, [&j](WYRTObject& link) {
                // Inline links return 0 here and remain in the text, since no table entry stands
                // behind them.
                return tableLinkOf(RTAccess::Body(link)) ? j.take(RTAccess::Body(link), false) : 0UL;
            });
            if (!status) status = SetDirty(TRUE);
            // Only errors stop the work at this point; a warning, from SetDirty for instance, must
            // not keep the hotspots from being handled.
            if (WYIsError(status)) return status;
            status = forEachOfType(this, WYRTTYPE_LINK_HOTSPOT, [&](WYRTObject& hotspot) {
                WYRTObjectBody* body = RTAccess::Body(hotspot);
                // Handing over &j puts the unwrapping into the same journal as the removed links,
                // so both are undone or kept together.
                return tableLinkOf(body) ? ClearHotspot(static_cast<WYRTBaseContainerBody*>(body), &j) : 0UL;
            });
            if (!status) status = SetDirty(TRUE);
            return WYIsError(status) ? status : 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Needs ids in ascending order without repeats, because the number of smaller deleted ids is also
// the distance a surviving id moves down. With ids 2 and 5 deleted, a link with id 1 stays, 3
// becomes 2, 7 becomes 5, and links with id 2 or 5 are removed.
unsigned long WYRTContainerBody::DeleteLinksByID(unsigned long count, const std::uint32_t* ids,
                                                 wy::EditJournal* journal) {
    WY_ASSERT_TEXT(count > 0, "count > 0", kModule);
    WY_ASSERT_TEXT(ids != nullptr, "array", kModule);
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            auto visit = [&](WYRTObject& object) -> unsigned long {
                WYRTLinkBody* link = tableLinkOf(RTAccess::Body(object));
                if (!link) return 0;
                std::uint32_t id = 0;
                unsigned long status = link->GetLinkID(&id);
                if (status) return status;
                unsigned long below = 0;
                while (below < count && ids[below] < id) ++below;
                // The bounds test has to come first: when every deleted id is smaller, below
                // equals count and ids[below] would read past the array.
                if (below == count || ids[below] != id) {
                    if (!below) return 0;
                    status = link->SetLinkID(id - below);
                    if (status) return status;
                    // The undo step captures a handle and the old id, not the raw pointer, so it
                    // can still reach the link when it runs later. It is registered only after
                    // SetLinkID has succeeded.
                    const WYRTObject kept = RTAccess::Handle(link);
                    j.onRollBack([kept, id] { static_cast<WYRTLinkBody*>(RTAccess::Body(kept))->SetLinkID(id); });
                    return 0;
                }
                // A plain link is taken out whole, while a hotspot loses only its wrapping and its
                // content stays in the text.
                if (object.IsType(WYRTTYPE_LINK))
                    status = j.take(RTAccess::Body(object), false);
                else
                    status = ClearHotspot(static_cast<WYRTBaseContainerBody*>(RTAccess::Body(object)), &j);
                if (!status) status = SetDirty(TRUE);
                return WYIsError(status) ? status : 0;
            };
            const unsigned long status = forEachOfType(this, WYRTTYPE_LINK, visit);
            return status ? status : forEachOfType(this, WYRTTYPE_LINK_HOTSPOT, visit);
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Moves ids from first upward by delta: with first 4 and delta 2, id 3 stays and id 4 becomes 6.
// It takes no journal, so no undo step is recorded for the ids it changes.
unsigned long WYRTContainerBody::AdjustLinkIDs(unsigned long first, long delta) {
    try {
        auto visit = [&](WYRTObject& object) -> unsigned long {
            WYRTLinkBody* link = tableLinkOf(RTAccess::Body(object));
            if (!link) return 0;
            std::uint32_t id = 0;
            const unsigned long status = link->GetLinkID(&id);
            if (status || id < first) return status;
            // The sum is formed as a signed long so that a negative delta lowers the id: 5 with
            // delta -1 gives 4.
            return link->SetLinkID(static_cast<std::uint32_t>(static_cast<long>(id) + delta));
        };
        const unsigned long status = forEachOfType(this, WYRTTYPE_LINK, visit);
        return status ? status : forEachOfType(this, WYRTTYPE_LINK_HOTSPOT, visit);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::DeleteLinkTableEntries(unsigned long count, const std::uint32_t* ids,
                                                        wy::EditJournal* journal) {
    if (count == 0) return 0;
    try {
        WYRichText owner;
        unsigned long status = GetRichText(&owner);
        // A container outside any rich-text item, or a note without a link table, has nothing to
        // keep in step, so both count as success.
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) return status;
        WYRichTextBody* richText = owner.GetRichTextBody();
        if (!richText) return 0;
        WYLinks table;
        status = richText->GetLinkTable(&table);
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) return status;
        WYNoteBody* note = richText->GetNoteBody();
        WY_ASSERT_TEXT(note != nullptr, "noteBody", kModule);

        WYItemArray items;
        status = note->GetItems(&items, WYITEMTYPE_COMPOSITE);
        if (status) return status;
        // Every rich-text item of the note follows, the one that holds this container included.
        std::vector<WYRichTextBody*> texts{richText};
        for (WYPendrelClass* p = note->GetItemBodies().GetFirst(); p; p = note->GetItemBodies().GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            // The owning item is already first in the list; skipping it here matters because a
            // second pass would lower its surviving ids twice.
            if (body != richText && body->GetClassID() == WYCLASSID_WYRICHTEXTBODY)
                texts.push_back(static_cast<WYRichTextBody*>(body));
        }
        // Deleting as many ids as the table has entries is taken to mean all of them, which again
        // needs ids without repeats. Three ids against a table of three remove every table link
        // and then the whole item.
        const bool whole = count == table.GetCount();
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            for (WYRichTextBody* text : texts) {
                unsigned long done = text->EnsureLoaded();
                if (!done) {
                    WYRTContainerBody* top = text->GetTopContainerBody();
                    done = whole ? top->DeleteLinks(&j) : top->DeleteLinksByID(count, ids, &j);
                }
                if (done) return done;
            }
            // The table changes once the links have followed: a failure before leaves it whole.
            if (whole) {
                const WYString name(WYRichTextBody::LinkTableName(note));
                j.atCommit([note, name] { return note->DeleteItem(name, FALSE); });
            } else {
                // The ids are copied because the commit step may run after the caller's array is
                // gone when the journal belongs to the caller. The copy also widens them to the
                // unsigned long that Delete expects.
                std::vector<unsigned long> indexes(ids, ids + count);
                j.atCommit([table, indexes]() mutable {
                    return table.Delete(static_cast<unsigned long>(indexes.size()), indexes.data());
                });
            }
            return 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

namespace {

// A caller deleting the note record's link table: every rich-text item of the note drops its
// links first, and the table goes once they all have (a failure leaves both as they were).
unsigned long deleteLinkTable(WYNoteBody* note, const WYString& name) {
    try {
        const char* table = WYRichTextBody::LinkTableName(note);
        const WORD length = static_cast<WORD>(std::strlen(table));
        // The name must match in length and in every byte. WYWARN_NOT_FOUND tells the caller that
        // this deletion is not one for this function, and nothing has been changed by then.
        if (!note || !note->IsOpen() || name.GetBufLength() != length || std::memcmp(name.GetBuf(), table, length) != 0)
            return WYWARN_NOT_FOUND;
        WYItemBody* found = note->FindItemBody(table, length);
        if (!found || found->GetTypeWord() != TYPE_LINK_LIST) return WYWARN_NOT_FOUND;
        WYItemArray items;
        unsigned long status = note->GetItems(&items, WYITEMTYPE_COMPOSITE);
        // A note without composite items is no obstacle: the table can still be deleted with no
        // links to remove first.
        if (status && status != WYWARN_NOT_FOUND) return status;
        std::vector<WYRichTextBody*> texts;
        for (WYPendrelClass* p = note->GetItemBodies().GetFirst(); p; p = note->GetItemBodies().GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            if (body->GetClassID() == WYCLASSID_WYRICHTEXTBODY) texts.push_back(static_cast<WYRichTextBody*>(body));
        }
        return wy::Journaled(nullptr, [&](wy::EditJournal& j) -> unsigned long {
            for (WYRichTextBody* text : texts) {
                unsigned long done = text->EnsureLoaded();
                // The whole table goes, so no id survives and DeleteLinks is enough, with no
                // renumbering.
                if (!done) done = text->GetTopContainerBody()->DeleteLinks(&j);
                if (done) return done;
            }
            const WYString owned(table);
            j.atCommit([note, owned] { return note->DeleteItem(owned, FALSE); });
            return 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// The constructor of the one global object hooks deleteLinkTable in during static initialization.
// The registry it writes to must therefore be usable before other files' globals are sure to be
// built.
struct LinkTableDeletion {
    LinkTableDeletion() { wy::RegisterLinkTableDeleter(&deleteLinkTable); }
} g_linkTableDeletion;

}  // namespace
