// Subforms in rich text: a new computed subform with the empty runs around it, the name of a
// named subform and the formula of a computed one (bytes after the code kept), and the two
// subform handles.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyrtsubf.h"

namespace {

using wy::RTAccess;

// This bit in the begin record's flags tells the two kinds apart when a record is read back: a
// computed subform is written with 0x19, which contains 0x10, and a named one with 0x09, which
// does not.
constexpr DWORD kComputed = 0x10;

// A new held run outside the child list.
WYRTObject emptyRun() { return WYStylizedText(WYString("")); }

}  // namespace

// Builds a whole computed subform in memory: begin record, formula code, end record and runs. A
// constructor has no status to return, so each failing step ends in a throw.
WYRTSubformBody::WYRTSubformBody(const WYFormula& formula) : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) {
    if (formula.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    if (formula.GetCodeLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    SetType(WYRTTYPE_COMPUTED_SUBFORM);
    wy::HotspotBegin begin{0xFFAD, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)), 14, 0x19, 0};
    unsigned long status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    // The code is passed with its explicit length, so zero bytes inside it survive. No closing
    // zero byte is added, unlike the name of a named subform.
    if (!status) status = wy::WriteHotspotData(this, std::string(formula.GetCode(), formula.GetCodeLength()), 0);
    if (status) wy::Throw(status);
    AddEndAndRuns();
}

WYRTSubformBody::WYRTSubformBody(const WYString& name) : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) {
    SetType(WYRTTYPE_SUBFORM);
    // A null name is refused before its buffer is read for the data below.
    if (name.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    wy::HotspotBegin begin{0xFFAD, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)), 14, 0x09, 0};
    unsigned long status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    // The name with its zero byte; a record past 16 bits is refused by the data write.
    if (!status) status = wy::WriteHotspotData(this, std::string(name.GetBuf(), name.GetBufLength()) + '\0', 0);
    if (status) wy::Throw(status);
    AddEndAndRuns();
}

// The end record 0xAE and the empty runs before and after a new subform.
void WYRTSubformBody::AddEndAndRuns() {
    // Both constructors end here, after the begin record is complete. The steps are chained on the
    // status, so the first failure skips the rest and is thrown to the constructor's caller.
    WYStylizedText leading = emptyRun();
    WYStylizedText trailing = emptyRun();
    auto* end = new WYRTObjectBody(static_cast<WORD>(0xAE));
    end->SetType(WYRTTYPE_HOTSPOT_END);
    const WYRTObject endHandle = RTAccess::Handle(end);
    // Two chars in braces make a string of exactly two bytes, the signature and then the length in
    // a single byte. With parentheses they would be taken as a count and a fill character.
    const std::string endRecord{char(0xAE), char(ODSLength(_CDHOTSPOTEND))};
    unsigned long status = wy::ReplaceRecord(end, endRecord);
    if (!status) status = SetLeadingText(&leading);
    if (!status) status = SetHotspotEnd(endHandle);
    if (!status) status = SetTrailingText(&trailing);
    if (status) wy::Throw(status);
}

// The remembered note is dropped first, so a closed subform keeps no handle to it.
unsigned long WYRTSubformBody::Close() {
    SubformNote = WYNote();
    return WYRTHoldingElementBody::Close();
}

unsigned long WYRTSubformBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    // The base copies the record and may refuse the source, so the remembered note is taken over
    // only after it succeeds. The class is checked before the cast because the parameter is just a
    // general body.
    const unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
    if (status) return status;
    // A copy knows the same subform note.
    if (source->GetClassID() == WYCLASSID_WYRTSUBFORMBODY) SubformNote = static_cast<WYRTSubformBody*>(source)->SubformNote;
    return 0;
}

// A subform offers no elements of its own to a search, whatever type is asked for. The caller's
// handle is emptied so that no earlier result is mistaken for a hit.
unsigned long WYRTSubformBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTSubformBody::FindLast(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

// A named subform must leave the form's lists before the base takes it out of the tree. If that
// fails, the status is returned and the subform stays where it is. Computed and already closed
// subforms go straight to the base.
unsigned long WYRTSubformBody::RemoveAndClose() {
    if (!Closed && !IsComputed()) {
        try {
            const unsigned long status = wy::LeaveFormLists(this, wy::FormNoteOf(this));
            if (status) return status;
        } catch (unsigned long status) {
            // The list helpers may throw a status, and callers of this method expect it as a
            // return value.
            return status;
        }
    }
    return WYRTHoldingElementBody::RemoveAndClose();
}

// Finds the note a named subform stands for: first the remembered note, then a search by name in
// the given database or, without one, in the database of the note that holds the rich text.
unsigned long WYRTSubformBody::FindSubformNote(WYDatabaseBody* database, WYNote* note) {
    *note = WYNote();
    // A computed subform has only a formula in its record and no fixed name to search for.
    if (IsComputed()) return WYWARN_NOT_FOUND;
    if (!SubformNote.IsNull()) {
        *note = SubformNote;
        return 0;
    }
    // Only a result from the subform's own database is remembered further down. A note found in a
    // database the caller chose would otherwise answer later lookups and be saved by Update.
    const bool own = database == nullptr;
    if (own) {
        WYRichText richText;
        const unsigned long status = GetRichText(&richText);
        // Standing outside any rich text is no error here: the handle stays null, no database
        // results, and the method ends with the not-found warning.
        if (status && status != WYWARN_NOT_FOUND) return status;
        WYNoteBody* holder = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
        database = holder ? holder->GetDatabaseBody() : nullptr;
    }
    if (!database) return WYWARN_NOT_FOUND;
    WYString name;
    unsigned long status = GetName(&name);
    if (status) return status;
    if (name.GetBufLength() == 0) return WYWARN_NOT_FOUND;
    status = database->FindFormNote(name, 1, note);
    // The database's error for a missing name becomes the same warning as the other not-found
    // cases, so callers have one value to test.
    if (status == WYERR_NO_MATCH) return WYWARN_NOT_FOUND;
    if (status) return status;
    if (own) SubformNote = *note;
    return 0;
}

// The base writes the subform's own record first. The remembered note follows only if that worked
// and there is one.
unsigned long WYRTSubformBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    unsigned long status = WYRTHoldingElementBody::Update(offset, richText, next);
    if (status || SubformNote.IsNull()) return status;
    WYNoteBody* holder = richText ? richText->GetNoteBody() : nullptr;
    WYDatabaseBody* here = holder ? holder->GetDatabaseBody() : nullptr;
    try {
        // The note is saved only when it lives in the database of the rich text being updated. For
        // a note of another database the update ends here with success and the note untouched.
        if (!wy::SameDatabase(here, SubformNote.GetDatabase().GetDatabaseBody())) return 0;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
    WYNote note = SubformNote;
    // The note is left as it was found: opened here only if it was closed, and closed again only
    // if it was opened here.
    const bool opened = !note.IsOpen();
    status = opened ? note.Open(0) : 0;
    if (status) return status;
    status = note.Save(0);
    if (opened) {
        // The close runs even after a failed save, and its status counts only when the save
        // succeeded, so the first error is the one reported.
        const unsigned long closed = note.Close();
        if (!status) status = closed;
    }
    return status;
}

namespace {

// Walks the siblings on one side of the subform over empty runs and paragraph records, noting
// the first paragraph mark and the first paragraph reference met; true when it ran out of
// siblings.
bool walkParagraph(WYRTObjectBody* from, bool forward, WYRTObjectBody** mark, WYRTObjectBody** reference) {
    *mark = nullptr;
    *reference = nullptr;
    // Walking away from the subform means the first mark and reference noted are the nearest ones.
    // Going backwards over mark, reference, empty run, the walk passes the run, notes both records
    // and returns false at the mark.
    for (WYRTObjectBody* at = forward ? from->Next() : from->Previous(); at; at = forward ? at->Next() : at->Previous()) {
        if (at->GetType() == WYRTTYPE_STYLIZED_TEXT) {
            if (static_cast<WYStylizedTextBody*>(at)->GetCharacterCount() != 0) return false;
        } else if (at->GetType() == WYRTTYPE_PAB_REFERENCE) {
            if (!*reference) *reference = at;
        } else if (at->GetType() == WYRTTYPE_NEW_PARAGRAPH) {
            if (!*mark) *mark = at;
        } else if (at->GetType() > WYRTTYPE_PAB) {
            // The test before this relies on the numeric order of the types: those up to
            // WYRTTYPE_PAB are passed over, and a higher one counts as content and ends the walk.
            return false;
        }
        if (*mark && *reference) return false;
    }
    return true;
}

}  // namespace

// Gives the subform paragraph records of its own: with before set, a mark and a reference with a
// new ID ahead of it; with after set, a mark and a reference behind it that return to the
// paragraph style in force earlier.
unsigned long WYRTSubformBody::EnsureParagraphText(int before, int after, WYRTCursor* cursor) {
    try {
        // The ID has to be read now, because the part for before may remove that very reference.
        // With no reference found, 1 is used.
        WYRTBaseContainerBody* parent = Parent();
        // The paragraph the subform came into: the nearest reference before it.
        WORD previousID = 1;
        if (parent) {
            WYRTObject found;
            const unsigned long status = parent->FindPrevious(RTAccess::Handle(this), WYRTTYPE_PAB_REFERENCE, &found);
            if (status == 0 && !found.IsNull()) previousID = WYPABReference(found).GetPABID();
            else if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
        }
        WYRTObject self = RTAccess::Handle(this);
        WYRTObjectBody* mark = nullptr;
        WYRTObjectBody* reference = nullptr;
        unsigned long status = 0;
        if (before) {
            WORD newID = 1;
            if (parent) {
                WYRTObject container = RTAccess::Handle(parent);
                // New IDs come from a container, so when the parent is some other kind of element
                // the enclosing container is looked up.
                if (!parent->IsType(WYRTTYPE_CONTAINER)) {
                    status = parent->FindContainer(WYRTTYPE_CONTAINER, &container);
                    if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
                }
                if (!container.IsNull()) newID = static_cast<WYRTContainerBody*>(RTAccess::Body(container))->GetNewPABID();
            }
            const bool ranOut = walkParagraph(this, false, &mark, &reference);
            // A new mark is needed when none was met, or when the siblings ran out before both a
            // mark and a reference were seen.
            if (!mark || ranOut) {
                WYNewParagraph newMark;
                newMark.Create();
                status = self.InsertPreviousSibling(&newMark);
                if (status) return status;
            }
            // The nearest old reference goes, since the fresh one inserted next takes its place
            // directly before the subform. The result reads mark, reference, subform.
            if (reference) {
                status = reference->RemoveAndClose();
                if (status) return status;
            }
            WYRTObject fresh = WYPABReference(newID);
            status = self.InsertPreviousSibling(&fresh);
            if (status) return status;
        }
        if (after) {
            walkParagraph(this, true, &mark, &reference);
            WYRTObject placedReference;
            if (!mark) {
                // Both records are inserted directly behind the subform, so the reference goes in
                // first and the mark then pushes it back: subform, mark, reference.
                placedReference = WYPABReference(previousID);
                status = self.InsertNextSibling(&placedReference);
                if (status) return status;
                WYNewParagraph newMark;
                newMark.Create();
                status = self.InsertNextSibling(&newMark);
                if (status) return status;
                mark = RTAccess::Body(newMark);
            } else if (!reference) {
                placedReference = WYPABReference(previousID);
                status = self.InsertNextSibling(&placedReference);
                if (status) return status;
            } else {
                placedReference = RTAccess::Handle(reference);
            }
            // Text typed after the subform needs a run to go into, so an empty one is added unless
            // a run or another element already follows the reference.
            WYRTObjectBody* following = RTAccess::Body(placedReference)->Next();
            if (!following || !(following->IsType(WYRTTYPE_STYLIZED_TEXT) || following->IsType(WYRTTYPE_ELEMENT))) {
                WYRTObject run = WYStylizedText(WYString(""));
                status = placedReference.InsertNextSibling(&run);
                if (status) return status;
            }
            // The cursor moves to the mark behind the subform. Without after it is left alone.
            if (cursor) {
                status = cursor->GotoObject(RTAccess::Handle(mark));
                if (status) return status;
            }
        }
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTSubformBody::GetName(WYString* name) {
    wy::HotspotBegin begin{};
    std::string data;
    const unsigned long status = wy::ReadHotspotData(this, &begin, &data);
    if (status) return status;
    *name = WYString("");
    // A computed subform yields an empty name with status 0, not a warning.
    if (begin.flags & kComputed) return 0;
    // The name ends at its zero byte, which must lie inside the data.
    const std::size_t end = data.find('\0');
    // Bytes after the zero are ignored: data of A, b, zero, x gives the name Ab. Data without a
    // zero is reported as corrupt instead of being read to its end.
    if (end == std::string::npos) return wy::Report(WYERR_CORRUPT);
    if (end) *name = WYString(reinterpret_cast<const int*>(data.data()), static_cast<unsigned long>(end));
    return 0;
}

unsigned long WYRTSubformBody::GetFormula(WYFormula* formula) {
    if (!formula) return wy::Report(WYERR_INVALID_PARAMETER);
    wy::HotspotBegin begin{};
    std::string code;
    const unsigned long status = wy::ReadHotspotData(this, &begin, &code);
    if (status) return status;
    // For a named subform the caller's formula is reset to a null one and the warning says there
    // is none.
    if (!(begin.flags & kComputed)) {
        *formula = WYFormula();
        return WYWARN_NOT_FOUND;
    }
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

// Swaps the code inside the existing record. Everything is checked and assembled first and written
// in one replacement at the end, so a refusal on the way leaves the old record as it was.
unsigned long WYRTSubformBody::SetFormula(const WYFormula& formula) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (formula.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    wy::HotspotBegin begin{};
    std::string code;
    unsigned long status = wy::ReadHotspotData(this, &begin, &code);
    if (status) return status;
    if (!(begin.flags & kComputed)) return wy::Report(WYERR_WRONG_TYPE);
    if (formula.GetCodeLength() == 0) return wy::Report(WYERR_NULL_POINTER);
    // Bytes after the old code (up to the record's length) stay after the new one.
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // The smaller of the two lengths bounds the read below, so a header claiming more than the
    // record holds does not lead past its end.
    const unsigned long length = std::min<unsigned long>(begin.length, RecordSize());
    std::string rest;
    // With a fixed part of 12, old code of 20 and a length of 40, the rest starts at 32 and has 8
    // bytes. New code of 30 then gives a record of 50.
    const unsigned long restStart = fixed + begin.dataLength;
    if (length > restStart) {
        rest.assign(length - restStart, '\0');
        status = Read(static_cast<unsigned long>(rest.size()), &rest[0], restStart);
        if (status) return status;
    }
    const std::string newCode(formula.GetCode(), formula.GetCodeLength());
    // This has to come before the casts to WORD, which would silently cut off a larger length.
    if (fixed + newCode.size() + rest.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    begin.length = static_cast<WORD>(fixed + newCode.size() + rest.size());
    begin.dataLength = static_cast<WORD>(newCode.size());
    // The other header fields keep the values read above. The lengths count the fixed part by
    // ODSLength while sizeof bytes are copied, so the two must agree.
    const std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    return wy::ReplaceRecord(this, record + newCode + rest);
}

// ---- Handles ----------------------------------------------------------------------------------------

WY_RT_HANDLE(WYRTSubform, WYRTElement, WYRTTYPE_SUBFORM, true, WYCLASSID_WYRTSUBFORM)
WY_RT_HANDLE(WYRTComputedSubform, WYRTElement, WYRTTYPE_COMPUTED_SUBFORM, true, WYCLASSID_WYRTCOMPUTEDSUBFORM)

WYString WYRTSubform::GetName() const {
    // This getter returns the name itself, so a bad status from the body is thrown.
    WYRTSubformBody* body = wy::RequireBody<WYRTSubformBody>(*this);
    WYString name;
    const unsigned long status = body->GetName(&name);
    if (status) wy::Throw(status);
    return name;
}

WYRTComputedSubform::WYRTComputedSubform(const WYFormula& formula) {
    // The library must be running before a body is created, because the body's constructor already
    // writes records.
    wy::RequireStarted();
    BindBody(new WYRTSubformBody(formula));
}

unsigned long WYRTComputedSubform::GetFormula(WYFormula* formula) const {
    return wy::WithBody<WYRTSubformBody>(*this, [&](WYRTSubformBody* body) { return body->GetFormula(formula); });
}

unsigned long WYRTComputedSubform::SetFormula(const WYFormula& formula) {
    return wy::WithBody<WYRTSubformBody>(*this, [&](WYRTSubformBody* body) { return body->SetFormula(formula); });
}
