// The operations of a rich-text item body: each refuses a closed body, loads the item into its
// object tree on first use, checks the tree and hands the call to the top container; the tests
// for objects of a type, emptiness and plain text, text extraction with a text-end cursor, and
// appending or inserting another rich text.
#include "rtitems.h"

namespace {

// Throws any nonzero status (the value tests report only by throwing).
void throwIf(unsigned long status) {
    // Zero passes through; a caller for whom a nonzero status is an ordinary answer must sort it
    // out first, as HasObjectOfType does with WYWARN_NOT_FOUND.
    if (status) wy::Throw(status);
}

}  // namespace

// ---- Shared checks --------------------------------------------------------------------------------------

int WYRichTextBody::IsValid() const {
    // Asking never loads the item: a body whose tree is not yet built answers FALSE, which is why
    // Ready loads before it tests validity.
    if (Closed || !Top) return FALSE;
    return wy::RTAccess::Handle(Top.get()).IsValid();
}

// The gate of the forwarding methods. The order matters: closed is tested first so that a closed
// body is never loaded again, then the tree is built if absent, then it is checked if validity is
// asked for. Callers touch Top only after a zero status, since before that it may be null.
unsigned long WYRichTextBody::Ready(bool validity, bool load) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!Top) {
        // With load false a missing tree is an error of the caller, not a reason to read the item;
        // ClearHotspot relies on this.
        if (!load) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
        const unsigned long status = Load(0, nullptr, nullptr);
        if (status) return status;
    }
    if (validity && !IsValid()) return WYCheckStatus(WYERR_RT_INVALID);
    return 0;
}

// ---- Forwarding -----------------------------------------------------------------------------------------

unsigned long WYRichTextBody::Append(const WYString& text, int newParagraphs) {
    const unsigned long status = Ready(true);
    return status ? status : Top->Append(text, newParagraphs);
}

unsigned long WYRichTextBody::Append(const WYRTObject& object, WYRTObject* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->Append(object, result);
}

unsigned long WYRichTextBody::Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs) {
    const unsigned long status = Ready(true);
    if (status) return status;
    // No cursor means the end of the text: the call becomes an append, so the container's Insert
    // is never given a null cursor from here. The object overload below does the same.
    return cursor ? Top->Insert(text, cursor, newParagraphs) : Top->Append(text, newParagraphs);
}

unsigned long WYRichTextBody::Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result) {
    const unsigned long status = Ready(true);
    if (status) return status;
    return cursor ? Top->Insert(object, cursor, result) : Top->Append(object, result);
}

// An empty rich text has no start for the container to replace from: its value is set by
// appending (the container alone would answer 0xD00000FA and set nothing).
unsigned long WYRichTextBody::SetValue(const WYString& text, int newParagraphs) {
    const unsigned long status = Ready(true);
    if (status) return status;
    return Top->HasChildren() ? Top->SetValue(text, newParagraphs) : Top->Append(text, newParagraphs);
}

unsigned long WYRichTextBody::GetCursor(WYRTCursor* cursor) {
    const unsigned long status = Ready(true);
    return status ? status : Top->GetCursor(cursor);
}

unsigned long WYRichTextBody::GetEndCursor(WYRTCursor* cursor) {
    const unsigned long status = Ready(true);
    return status ? status : Top->GetEndCursor(cursor);
}

unsigned long WYRichTextBody::Delete(WYRTCursor* start, WYRTCursor* end) {
    const unsigned long status = Ready(true);
    return status ? status : Top->Delete(start, end);
}

unsigned long WYRichTextBody::Delete(WYRTCursor* cursor, unsigned long count) {
    const unsigned long status = Ready(true);
    return status ? status : Top->Delete(cursor, count);
}

unsigned long WYRichTextBody::Delete(WYRTObject* object) {
    const unsigned long status = Ready(true);
    return status ? status : Top->Delete(object);
}

unsigned long WYRichTextBody::GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) {
    const unsigned long status = Ready(true);
    return status ? status : Top->GetRichText(start, end, out);
}

unsigned long WYRichTextBody::GetRichText(const WYRTObject& object, WYRichText* out) {
    const unsigned long status = Ready(true);
    return status ? status : Top->GetRichText(object, out);
}

unsigned long WYRichTextBody::SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style) {
    unsigned long status = Ready(true);
    if (status) return status;
    WYFontStyle copy;
    // The style is const and stays as the caller gave it; registration fills a separate copy, and
    // that copy is what the tree receives. This overload has no mask parameter, so it passes one
    // with every bit set.
    status = RegisterFontStyle(&style, &copy, 0xFFFFFFFFul);
    return status ? status : Top->SetFontStyle(cursor, copy);
}

unsigned long WYRichTextBody::SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                           unsigned long mask) {
    unsigned long status = Ready(true);
    if (status) return status;
    WYFontStyle copy;
    // The caller's mask is used twice, for the registration and for the change to the range; the
    // two must agree, or the tree would apply parts of the copy that were registered under a
    // different selection.
    status = RegisterFontStyle(&style, &copy, mask);
    return status ? status : Top->SetFontStyle(start, end, copy, mask);
}

// The styles at a cursor are the cursor's to tell; the body only checks that it is open.
unsigned long WYRichTextBody::GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) {
    // Ready(false) still builds the tree on first use but leaves out the validity test, so reading
    // a style is not refused with WYERR_RT_INVALID by this body.
    const unsigned long status = Ready(false);
    return status ? status : cursor.GetFontStyle(style);
}

unsigned long WYRichTextBody::GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) {
    const unsigned long status = Ready(false);
    return status ? status : cursor.GetParagraphStyle(style);
}

unsigned long WYRichTextBody::SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end,
                                                const WYParagraphStyle& style) {
    const unsigned long status = Ready(true);
    // Unlike a font style, a paragraph style goes to the container as given, with no registration
    // step before it.
    return status ? status : Top->SetParagraphStyle(start, end, style);
}

unsigned long WYRichTextBody::SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style) {
    const unsigned long status = Ready(true);
    return status ? status : Top->SetParagraphStyle(cursor, style);
}

unsigned long WYRichTextBody::MergeNextParagraph(WYRTCursor* cursor) {
    const unsigned long status = Ready(true);
    return status ? status : Top->MergeNextParagraph(cursor);
}

unsigned long WYRichTextBody::MergePreviousParagraph(WYRTCursor* cursor) {
    const unsigned long status = Ready(true);
    return status ? status : Top->MergePreviousParagraph(cursor);
}

unsigned long WYRichTextBody::MergeParagraphs(WYRTCursor* first, WYRTCursor* second) {
    const unsigned long status = Ready(true);
    return status ? status : Top->MergeParagraphs(first, second);
}

unsigned long WYRichTextBody::StartNewParagraph(WYRTCursor* cursor) {
    const unsigned long status = Ready(true);
    return status ? status : Top->StartNewParagraph(cursor);
}

unsigned long WYRichTextBody::ClearHotspot(WYHotspot* hotspot) {
    // A body that is not loaded yet answers WYERR_UNEXPECTED_CALL here instead of reading its
    // item.
    const unsigned long status = Ready(true, false);
    if (status) return status;
    // The call goes through a container handle bound to the top body, not to the body directly as
    // in the other forwards.
    WYRTContainer top;
    wy::RTAccess::Bind(top, Top.get());
    return top.ClearHotspot(hotspot);
}

// ---- Text --------------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::GetText(WYString* text, WYRTCursor* stop) {
    // Ready would test this too, but testing it here fixes the order of errors: a closed body
    // reports that even when text is null, and a null text is refused before anything is loaded.
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = Ready(true);
    if (status) return status;
    // The caller's cursor is registered only for the length of the extraction and withdrawn
    // whatever status comes back. A return placed between the two registrations would leave it
    // registered for a later extraction.
    RegisterTextEndCursor(stop);
    status = Top->GetText(text);
    RegisterTextEndCursor(nullptr);
    // The 64K warning is handed back as it is, without passing through WYCheckStatus, so the
    // caller can tell it from the other results.
    return status == WYWARN_RT_TEXT_64K ? status : WYCheckStatus(status);
}

unsigned long WYRichTextBody::GetText(const WYRTCursor& start, const WYRTCursor& end, WYString* text,
                                      WYRTCursor* stop) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = Ready(true);
    if (status) return status;
    RegisterTextEndCursor(stop);
    // Same bracket as in the whole-text overload; only the extraction differs, being bounded by
    // start and end.
    status = Top->GetTextBetween(start, end, text);
    RegisterTextEndCursor(nullptr);
    return status == WYWARN_RT_TEXT_64K ? status : WYCheckStatus(status);
}

// ---- Tests -------------------------------------------------------------------------------------------------

int WYRichTextBody::HasObjectOfType(WYRTTYPE type) {
    if (Closed) wy::Throw(WYERR_ALREADY_CLOSED);
    // The return value has no room for a status, so a failed load is thrown. Ready is not used,
    // and the validity of the tree is not tested.
    if (!Top) throwIf(Load(0, nullptr, nullptr));
    WYRTObject found;
    const unsigned long status = Top->FindFirst(type, &found);
    if (status == WYWARN_NOT_FOUND) return FALSE;
    throwIf(status);
    return TRUE;
}

int WYRichTextBody::HasLinks() {
    // The conditional covers the whole "or": the tree is searched for hotspots only when no plain
    // link was found.
    return HasObjectOfType(WYRTTYPE_LINK) || HasObjectOfType(WYRTTYPE_LINK_HOTSPOT) ? TRUE : FALSE;
}

// Looks at the top container's direct children only. Paragraph definitions ahead of the first run
// and runs of zero bytes count as nothing: a definition followed by an empty run is empty, but a
// further definition after that run makes the answer FALSE, as does a lone paragraph break. A
// closed body counts as empty instead of throwing.
int WYRichTextBody::IsEmpty() {
    if (Closed) return TRUE;
    if (!Top) throwIf(Load(0, nullptr, nullptr));
    bool runs = false;
    for (WYRTObjectBody* child = Top->FirstChild(); child; child = child->Next()) {
        if (child->IsType(WYRTTYPE_STYLIZED_TEXT)) {
            runs = true;
            if (static_cast<WYStylizedTextBody*>(child)->GetByteCount() != 0) return FALSE;
        } else if (runs || !child->IsType(WYRTTYPE_PAB)) {
            return FALSE;
        }
    }
    return TRUE;
}

int WYRichTextBody::IsPlainText() {
    if (Closed) return TRUE;
    if (!Top) throwIf(Load(0, nullptr, nullptr));
    // Only the kind of each direct child counts, not its style, so a run in bold is still plain
    // text. A text without children is plain as well.
    for (WYRTObjectBody* child = Top->FirstChild(); child; child = child->Next())
        if (!child->IsType(WYRTTYPE_PAB) && !child->IsType(WYRTTYPE_NEW_PARAGRAPH) &&
            !child->IsType(WYRTTYPE_STYLIZED_TEXT))
            return FALSE;
    return TRUE;
}

WYRTTYPE WYRichTextBody::GetType() {
    if (Closed) wy::Throw(WYERR_ALREADY_CLOSED);
    if (!Top) throwIf(Load(0, nullptr, nullptr));
    return Top->GetType();
}

// ---- Appending and inserting another rich text --------------------------------------------------------------

// The container's insertion worker does the work: the source is copied first (so that a rich
// text appended to itself is copied once), its paragraph ids go above this one's, its faces
// and links are re-entered into this note record and the paragraphs at the joins are repaired.
unsigned long WYRichTextBody::Append(const WYRichText& other) {
    unsigned long status = Ready(true);
    if (status) return status;
    WYRichTextBody* source = other.GetRichTextBody();
    if (!source) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The source may be a body nobody has read yet; its tree must be built and valid before the
    // container copies from it. When source is this same body, the second call finds the tree
    // already there.
    status = source->Ready(true);
    return status ? status : Top->Append(other);
}

unsigned long WYRichTextBody::Insert(const WYRichText& other, WYRTCursor* cursor) {
    // Append makes all the checks itself, so the call is handed over before any is made here.
    if (!cursor) return Append(other);
    unsigned long status = Ready(true);
    if (status) return status;
    WYRichTextBody* source = other.GetRichTextBody();
    if (!source) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    status = source->Ready(true);
    return status ? status : Top->Insert(other, cursor);
}
