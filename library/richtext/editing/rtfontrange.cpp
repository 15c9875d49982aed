// Font styles over rich text: at a cursor (the rest of the cursor's run takes a whole style) and
// over a range between two cursors with a mask of the font attributes to take. Runs split at the
// range ends so that exactly the characters inside change; a run of a note's rich text has a
// new face entered in the note's font table. A failure half-way leaves the tree as it was.
#include "rtediting.h"

namespace {

using wy::RTAccess;

constexpr DWORD kEffectBit = 0x8000;

WYStylizedTextBody* asRun(WYRTObjectBody* body) {
    return body && body->GetType() == WYRTTYPE_STYLIZED_TEXT ? static_cast<WYStylizedTextBody*>(body) : nullptr;
}

// The 1-based character position a cursor stands at in the run (0: elsewhere).
unsigned long positionIn(const WYRTCursor& cursor, WYStylizedTextBody* run) {
    WYRTCursorBody* body = RTAccess::CursorBody(cursor);
    const WYRTObject& element = body->GetElement();
    if (!element.GetOffset() || RTAccess::Body(element) != run) return 0;
    return body->GetOffset();
}

// Splits the run before the character at position; the new run follows it.
unsigned long split(WYStylizedTextBody* run, unsigned long position, wy::EditJournal& journal) {
    journal.keepRun(run);
    const unsigned long status = run->SplitText(position);
    if (status) return status;
    if (!asRun(run->Next())) return wy::Report(WYERR_CORRUPT);
    journal.added(run->Next());
    return 0;
}

// The run takes the parts of the style that the mask names.
unsigned long restyle(WYStylizedTextBody* run, const WYFontStyle& style, unsigned long mask,
                      wy::EditJournal& journal) {
    WYFontStyle current;
    unsigned long status = run->GetFontStyle(&current);
    if (!status) status = RTAccess::SetFontStyleParts(current, style, mask);
    if (status) return status;
    WYRichText owner;
    status = run->GetRichText(&owner);
    if (status && status != WYWARN_NOT_FOUND) return status;
    if (!status && owner.GetRichTextBody() && (mask & WYFONTMASK_FACE)) {
        status = owner.GetRichTextBody()->RegisterFontStyle(&current, &current, mask);
        if (status) return status;
    }
    // A face of the note record's table is read through that table from now on (the run may
    // have been read before the note record had one).
    WYFontTable table;
    if ((current.GetFontID() & 0xFF) >= 5 && owner.GetRichTextBody() &&
        owner.GetRichTextBody()->GetFontTable(&table) == 0 && !table.IsNull() &&
        RTAccess::FontTableBody(table) != run->GetFontTableBody()) {
        WYFontTable before;
        if (run->GetFontTableBody()) RTAccess::SetFontTable(before, run->GetFontTableBody());
        run->SetFontTableBody(RTAccess::FontTableBody(table));
        journal.onRollBack([run, before] {
            run->SetFontTableBody(before.IsNull() ? nullptr : RTAccess::FontTableBody(before));
        });
    }
    const DWORD fontID = static_cast<DWORD>(current.GetFontID());
    if (fontID == run->GetFontID()) return 0;
    journal.keepRun(run);
    wy::RunHeader header{};
    status = run->ReadODS(_CDTEXT, &header, 0);
    if (status) return status;
    header.fontID = fontID;
    status = run->WriteODS(_CDTEXT, &header, 0, 0);
    if (status) return status;
    // An effect record before the run carries the full font id.
    for (WYRTObjectBody* child = run->FirstChild(); child; child = child->Next()) {
        if (child->GetType() != WYRTTYPE_TEXT_RUN_PREFIX) continue;
        DWORD old = 0;
        status = child->Read(4, &old, 4);
        if (!status && (fontID & kEffectBit)) {
            status = child->Write(4, &fontID, 4, 0);
            if (!status) journal.onRollBack([child, old] { child->Write(4, &old, 4, 0); });
        }
        if (status) return status;
    }
    return run->SetDirty(TRUE);
}

// The range [a, b) over one run.
unsigned long styleRun(WYStylizedTextBody* run, const WYRTCursor& a, const WYRTCursor& b, const WYFontStyle& style,
                       unsigned long mask, wy::EditJournal& journal) {
    if (b < a) return wy::Report(WYERR_INVALID_PARAMETER);
    if (run->GetCharacterCount() == 0) {
        // An empty run takes the style when a range end stands on it or it lies inside the range.
        const bool holds = RTAccess::Body(RTAccess::CursorBody(a)->GetElement()) == run ||
                           RTAccess::Body(RTAccess::CursorBody(b)->GetElement()) == run;
        WYRTCursor at;
        unsigned long status = run->GetCursor(&at);
        if (status && status != WYWARN_NOT_FOUND) return status;
        if (holds || (status == 0 && a < at && at < b)) return restyle(run, style, mask, journal);
        return 0;
    }
    WYRTCursor s;
    WYRTCursor t;
    unsigned long status = run->GetCursor(&s);
    if (!status) status = run->GetEndCursor(&t);
    if (status) return status;
    if (t <= a || s >= b) return 0;
    if (s >= a && t <= b) return restyle(run, style, mask, journal);
    if (s >= a) {
        const unsigned long at = positionIn(b, run);
        if (!at) return wy::Report(WYERR_CORRUPT);
        status = split(run, at, journal);
        return status ? status : restyle(run, style, mask, journal);
    }
    if (t > b) {
        const unsigned long at = positionIn(b, run);
        if (!at) return wy::Report(WYERR_CORRUPT);
        status = split(run, at, journal);
        if (status) return status;
    }
    const unsigned long from = positionIn(a, run);
    if (!from) return wy::Report(WYERR_CORRUPT);
    status = split(run, from, journal);
    return status ? status : restyle(asRun(run->Next()), style, mask, journal);
}

// The child of the container where a walk over the range starts: the one that holds the range's
// first object (with the empty runs right before it, which a range end may stand on), else the
// first child. Children before it lie wholly before the range, so that an edit costs what it
// touches, not what precedes it.
WYRTObjectBody* startChild(WYRTBaseContainerBody* container, WYRTObjectBody* first) {
    WYRTObjectBody* child = first;
    while (child && child->Parent() != container) child = child->Parent();
    if (!child) return container->FirstChild();
    while (WYRTObjectBody* before = child->Previous()) {
        WYStylizedTextBody* run = asRun(before);
        if (!run || run->GetCharacterCount() != 0) break;
        child = before;
    }
    return child;
}

// Every child of the container that the range [a, b) reaches, from the one that holds the
// range's first object up to the last object.
unsigned long styleChildren(WYRTBaseContainerBody* container, const WYRTCursor& a, const WYRTCursor& b,
                            WYRTObjectBody* first, const WYRTObject& last, const WYFontStyle& style,
                            unsigned long mask, wy::EditJournal& journal) {
    for (WYRTObjectBody* child = startChild(container, first); child;) {
        // Runs that a split puts after this one are done with it: the walk goes on after them.
        WYRTObjectBody* next = child->Next();
        if (last.IsLeftOf(RTAccess::Handle(child))) return 0;
        unsigned long status = 0;
        if (WYStylizedTextBody* run = asRun(child)) {
            status = styleRun(run, a, b, style, mask, journal);
        } else if (child->IsType(WYRTTYPE_FORM_FIELD)) {
            // A field keeps its own style.
            status = child->SetFontStyle(a, b, style, mask);
        } else if (child->IsType(WYRTTYPE_BASE_CONTAINER) && !child->IsType(WYRTTYPE_COMPOSITE_DATA)) {
            status = styleChildren(static_cast<WYRTBaseContainerBody*>(child), a, b, first, last, style, mask,
                                   journal);
        } else {
            status = child->SetFontStyle(a, b, style, mask);
        }
        if (status) return status;
        child = next;
    }
    return 0;
}

}  // namespace

// ---- Containers -----------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) {
    if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
    WYRTCursorBody* cursor = RTAccess::CursorBody(at);
    if (!cursor || !cursor->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
    if (style.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTObject object;
        unsigned long status = cursor->GetRTObject(&object);
        if (status && status != WYWARN_NOT_FOUND) return status;
        WYRTObjectBody* body = object.IsNull() ? RTAccess::Body(cursor->GetElement()) : RTAccess::Body(object);
        if (!body) return wy::Report(WYERR_RT_CURSOR_INVALID);
        if (WYStylizedTextBody* run = asRun(body)) return run->SetFontStyle(at, style);
        if (body->IsType(WYRTTYPE_FORM_FIELD)) return body->SetFontStyle(at, style);
        return wy::Report(WYERR_RT_CURSOR_INVALID);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::SetFontStyle(const WYRTCursor& a, const WYRTCursor& b, const WYFontStyle& style,
                                              unsigned long mask) {
    if (!RTAccess::CursorBody(a) || !RTAccess::CursorBody(b) || style.IsNull())
        return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        if (a == b) return 0;
        if (b < a) return wy::Report(WYERR_INVALID_PARAMETER);
        WYRTObject first;
        unsigned long status = RTAccess::GetNextObject(a, &first);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_INVALID_PARAMETER);
        if (status) return status;
        WYRTObject last;
        status = RTAccess::GetPreviousObject(b, &last);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        if (last.IsLeftOf(first)) return wy::Report(WYERR_INVALID_PARAMETER);
        const WYRTObject self = RTAccess::Handle(this);
        // A range before or after this container leaves it alone.
        if (last.IsLeftOf(self) || self.IsLeftOf(first)) return 0;
        status = wy::Journaled(nullptr, [&](wy::EditJournal& journal) {
            return styleChildren(this, a, b, RTAccess::Body(first), last, style, mask, journal);
        });
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Runs ------------------------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) {
    if (!RTAccess::CursorBody(at) || style.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long position = positionIn(at, this);
    if (!position) return wy::Report(WYERR_OUT_OF_RANGE);
    try {
        return wy::Report(wy::Journaled(nullptr, [&](wy::EditJournal& journal) -> unsigned long {
            if (position == 1) return restyle(this, style, WYFONTMASK_ALL, journal);
            const unsigned long status = split(this, position, journal);
            return status ? status : restyle(asRun(Next()), style, WYFONTMASK_ALL, journal);
        }));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYStylizedTextBody::SetFontStyle(const WYRTCursor& a, const WYRTCursor& b, const WYFontStyle& style,
                                               unsigned long mask) {
    if (!RTAccess::CursorBody(a) || !RTAccess::CursorBody(b) || style.IsNull())
        return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        return wy::Report(wy::Journaled(nullptr, [&](wy::EditJournal& journal) {
            return styleRun(this, a, b, style, mask, journal);
        }));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYStylizedTextBody::SetFontStyle(const WYFontStyle& style) {
    if (style.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        return wy::Report(wy::Journaled(nullptr, [&](wy::EditJournal& journal) {
            return restyle(this, style, WYFONTMASK_ALL, journal);
        }));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
