// The rich-text handle: it holds only its body and hands every operation to it; without a
// body it makes an empty rich text first (appending, import, export, cursors, SetValue),
// refuses (0xC000001E), throws, or answers from the handle alone.
#include "rtitems.h"
#include "wydocument.h"

namespace {

// It gives no result, so it can refuse only by throwing. MakeBody calls it before allocating
// anything, and when MakeBody runs inside guarded the throw becomes a returned status.
void requireStarted() { wy::RequireStarted(); }

// A status the body threw is reported as it would have been returned.
template <class Operation>
unsigned long guarded(Operation operation) {
    // A catch clause does no integer conversion, so only a thrown value of type unsigned long is
    // turned into a result. Code below that throws an int, a WORD or a standard exception such as
    // std::bad_alloc is not caught here and reaches the caller as an exception.
    try {
        return operation();
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// The operator forms throw every nonzero status, warnings included.
void throwAny(unsigned long status) {
    // Zero is the only value that counts as success here. Code that must accept a warning has to
    // call the named method, such as Append, and look at its result.
    if (status) wy::Throw(status);
}

}  // namespace

// ---- Construction and assignment ------------------------------------------------------------------------

WYRichText::WYRichText() = default;
// Needs no class check, unlike the WYItem overloads: the source is already a rich text handle, so
// the base class can do all the work.
WYRichText::WYRichText(const WYRichText& other) : WYItem(other) {}

// The start check comes first so that its failure leaves the constructor directly. Append then
// creates the body through MakeBody, so even an empty text goes through the path that gives the
// handle a body.
WYRichText::WYRichText(const WYString& text) {
    requireStarted();
    throwAny(Append(text, 0));
}

// The assignment below does the class check, so constructing from an item of another class throws
// WYERR_CONVERSION and no handle comes into being. An item without a body passes that check.
WYRichText::WYRichText(const WYItem& item) {
    requireStarted();
    *this = item;
}

// A null body is accepted and leaves the handle without one. Otherwise the note is taken from the
// body itself, so that the handle's note and body belong together.
WYRichText::WYRichText(WYRichTextBody* body) {
    if (body) Assign(body->GetNoteBody(), body);
}

WYRichText::~WYRichText() = default;

WYRichText& WYRichText::operator=(const WYRichText& other) {
    WYItem::operator=(other);
    return *this;
}

// The class is checked before the base assignment, so a refused item leaves this handle as it was.
// This check is what allows GetRichTextBody to cast without testing; a new way of setting Body
// must keep the same rule.
WYRichText& WYRichText::operator=(const WYItem& item) {
    if (&item == this) return *this;
    // An item without a body has no class to compare, so it is let through and assigned like a
    // rich text without a body.
    const WYBody* body = item.GetBody();
    if (body && body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(item);
    return *this;
}

// Unlike the constructor, this passes null on to Assign instead of skipping the call, because the
// handle may already hold a body that the assignment has to replace.
WYRichText& WYRichText::operator=(WYRichTextBody* body) {
    Assign(body ? body->GetNoteBody() : nullptr, body);
    return *this;
}

WYCLASSID WYRichText::GetClassID() const { return WYCLASSID_WYRICHTEXT; }

// The cast is unchecked and relies on the assignments admitting only rich text bodies. Null stays
// null, so callers must test the result or use MakeBody or RequireRichTextBody. The method is
// const but yields a body that can be changed, which lets the const readers use the same macros as
// the writers.
WYRichTextBody* WYRichText::GetRichTextBody() const { return static_cast<WYRichTextBody*>(Body); }

// Creates at most one body: once Body is set, later calls just return it. A new body is attached
// with a null note, so it belongs to no document yet. If the start check throws, nothing has been
// allocated and Body is still null.
WYRichTextBody* WYRichText::MakeBody() {
    if (!Body) {
        requireStarted();
        Assign(nullptr, new WYRichTextBody());
    }
    return GetRichTextBody();
}

// For getters whose return type has no room for a status: an absent body has to be thrown, because
// every number they could return might be taken for a real answer.
WYRichTextBody* WYRichText::RequireRichTextBody() const {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

// Runs an operation on the body, or refuses without one.
#define WY_WITH_BODY(call)                                                  \
    do {                                                                    \
        WYRichTextBody* body_ = GetRichTextBody();                          \
        if (!body_) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);     \
        return guarded([&] { return body_->call; });             \
    } while (0)

// Runs an operation on the body, made first when the handle has none.
#define WY_MAKING_BODY(call)                                                \
    do {                                                                    \
        return guarded([&] { return MakeBody()->call; });        \
    } while (0)

// ---- Operators ---------------------------------------------------------------------------------------------

WYRichText& WYRichText::operator<<(const WYString& text) {
    // A status thrown inside the body takes two steps to get here: guarded catches it and Append
    // returns it, then throwAny throws it again. The chain `rt << a << b` therefore stops at the
    // first failure, with whatever was appended before it still in place.
    throwAny(Append(text, 0));
    return *this;
}

WYRichText& WYRichText::operator<<(const WYRichText& other) {
    throwAny(Append(other));
    return *this;
}

WYRichText& WYRichText::operator<<(const WYRTObject& object) {
    throwAny(Append(object, nullptr));
    return *this;
}

// ---- Appending, inserting, replacing ----------------------------------------------------------------------

unsigned long WYRichText::Append(const WYString& text, int newParagraphs) { WY_MAKING_BODY(Append(text, newParagraphs)); }
unsigned long WYRichText::Append(const WYRichText& other) { WY_MAKING_BODY(Append(other)); }
// MakeBody runs inside the guarded call, ahead of the operation. If the operation then fails, the
// handle keeps the new body, and later calls no longer take their path for a handle without one.
unsigned long WYRichText::Append(const WYRTObject& object, WYRTObject* result) {
    WY_MAKING_BODY(Append(object, result));
}

unsigned long WYRichText::AppendRenderedDocument(const WYDocument& document) {
    // The cast picks the overload that takes a note. A bare nullptr has no type of its own and
    // could also match a parameter that is built from a pointer, such as the form name in the
    // other overload.
    WY_MAKING_BODY(AppendRenderedDocument(document, static_cast<const WYNote*>(nullptr)));
}

unsigned long WYRichText::AppendRenderedDocument(const WYDocument& document, const WYString& formName) {
    WY_MAKING_BODY(AppendRenderedDocument(document, formName));
}

// The body finds the filter by extension. With a null fileType, "a/report.htm" gives ".HTM", which
// the installed entry "HTML,HTML,wyfilter_html.so,,.HTM,.HTML," lists, so the library is
// wyfilter_html.so and the argument is empty. A fileType of "txt" would give ".TXT" whatever the
// file is called.
unsigned long WYRichText::Import(const WYString& file, WYRTCursor* cursor, const WYString& fileType) {
    WY_MAKING_BODY(Import(file, cursor, fileType));
}

// Skips the extension lookup and runs the named library. An empty library name is refused with
// WYERR_NO_IMPORT_FILTER; the configured filters are not tried in its place.
unsigned long WYRichText::Import(const WYString& file, const WYString& library, WYRTCursor* cursor,
                                 const WYString& argument) {
    WY_MAKING_BODY(Import(file, library, cursor, argument));
}

// Not const, because it may have to create the body. With null cursors, a handle without a body
// exports as an empty document: the exchange file holds just its 2-byte type word, and the filter
// still runs and is told the size 2.
unsigned long WYRichText::Export(const WYString& file, const WYRTCursor& start, const WYRTCursor& end,
                                 const WYString& fileType) {
    WY_MAKING_BODY(Export(file, start, end, fileType));
}

unsigned long WYRichText::Export(const WYString& file, const WYString& library, const WYRTCursor& start,
                                 const WYRTCursor& end, const WYString& argument) {
    WY_MAKING_BODY(Export(file, library, start, end, argument));
}

unsigned long WYRichText::Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs) {
    // Without a cursor this is an append, which creates a missing body. With a cursor the body
    // must already exist, so the same call on an empty handle succeeds or is refused depending on
    // this one argument.
    if (!cursor) return Append(text, newParagraphs);
    WY_WITH_BODY(Insert(text, cursor, newParagraphs));
}

unsigned long WYRichText::Insert(const WYRichText& other, WYRTCursor* cursor) {
    if (!cursor) return Append(other);
    WY_WITH_BODY(Insert(other, cursor));
}

unsigned long WYRichText::Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result) {
    // The result pointer goes along to Append, so the caller can receive the new object on either
    // path.
    if (!cursor) return Append(object, result);
    WY_WITH_BODY(Insert(object, cursor, result));
}

unsigned long WYRichText::SetValue(const WYString& text, int newParagraphs) {
    // With no body there is no old value to replace, so appending to a fresh body gives the same
    // outcome. Without this branch, setting the value of a new handle would be refused.
    if (!Body) return Append(text, newParagraphs);
    WY_WITH_BODY(SetValue(text, newParagraphs));
}

// ---- Deleting ------------------------------------------------------------------------------------------------

unsigned long WYRichText::Delete(WYRTCursor* start, WYRTCursor* end) { WY_WITH_BODY(Delete(start, end)); }
// The macro returns on every path, so nothing written after it would run. Its lambda holds the
// parameters by reference, which is sound because it is called before the method returns.
unsigned long WYRichText::Delete(WYRTCursor* cursor, unsigned long count) { WY_WITH_BODY(Delete(cursor, count)); }
unsigned long WYRichText::Delete(WYRTObject* object) { WY_WITH_BODY(Delete(object)); }

// ---- Creating objects ---------------------------------------------------------------------------------

unsigned long WYRichText::CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result) {
    // Creating objects never makes a body, even when the cursor is null. A new handle must get one
    // first, for example through Append or GetCursor. A refusal comes before the result is
    // touched, so the caller's object keeps its old content.
    WY_WITH_BODY(CreateTable(rows, columns, cursor, result));
}

unsigned long WYRichText::CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor,
                                       WYButton* result) {
    WY_WITH_BODY(CreateButton(label, formula, cursor, result));
}

unsigned long WYRichText::CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result) {
    WY_WITH_BODY(CreateDatabaseLink(database, cursor, result));
}

unsigned long WYRichText::CreateDatabaseLink(TIMEDATE replicaID, const WYString& description,
                                             WYPendrelSession* session, WYRTCursor* cursor, WYDatabaseLink* result) {
    WY_WITH_BODY(CreateDatabaseLink(replicaID, description, session, cursor, result));
}

unsigned long WYRichText::CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                                         WYPendrelSession* session, WYRTCursor* cursor, WYViewLink* result) {
    WY_WITH_BODY(CreateViewLink(replicaID, view, description, session, cursor, result));
}

unsigned long WYRichText::CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                             const UNIVERSALNOTEID* document, const WYString& description,
                                             WYPendrelSession* session, WYRTCursor* cursor, WYDocumentLink* result) {
    WY_WITH_BODY(CreateDocumentLink(replicaID, view, document, description, session, cursor, result));
}

unsigned long WYRichText::CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                           const UNIVERSALNOTEID* document, const WYString& description,
                                           const WYString& anchorText, WYPendrelSession* session, WYRTCursor* cursor,
                                           WYAnchorLink* result) {
    WY_WITH_BODY(CreateAnchorLink(replicaID, view, document, description, anchorText, session, cursor, result));
}

unsigned long WYRichText::CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                                       WYButton* result) {
    WY_WITH_BODY(CreateButton(label, action, cursor, result));
}

unsigned long WYRichText::CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                                       WYButton* result) {
    WY_WITH_BODY(CreateButton(label, actions, cursor, result));
}

unsigned long WYRichText::CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                                       WYButton* result) {
    WY_WITH_BODY(CreateButton(label, script, cursor, result));
}

unsigned long WYRichText::CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                         WYViewLink* result) {
    WY_WITH_BODY(CreateViewLink(database, view, cursor, result));
}

unsigned long WYRichText::CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                             WYDocumentLink* result) {
    WY_WITH_BODY(CreateDocumentLink(view, document, cursor, result));
}

unsigned long WYRichText::CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location,
                                           WYRTCursor* cursor, WYAnchorLink* result) {
    WY_WITH_BODY(CreateAnchorLink(view, location, cursor, result));
}

unsigned long WYRichText::CreateAnchorLink(const WYViewFolder& view, const WYDocument& document,
                                           const WYString& anchorName, WYRTCursor* cursor, WYAnchorLink* result) {
    WY_WITH_BODY(CreateAnchorLink(view, document, anchorName, cursor, result));
}

unsigned long WYRichText::CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result) {
    WY_WITH_BODY(CreateAnchorLocation(name, cursor, result));
}

unsigned long WYRichText::CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor,
                                                  WYRTComputedSubform* result) {
    WY_WITH_BODY(CreateRTComputedSubform(formula, cursor, result));
}

unsigned long WYRichText::CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end,
                                          WYTextPopup* result) {
    // The range cursors are passed by non-const pointer, so the body is able to change them.
    // Callers should not count on them standing where they did before the call.
    WY_WITH_BODY(CreateTextPopup(text, start, end, result));
}

unsigned long WYRichText::CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                             WYFormulaPopup* result) {
    WY_WITH_BODY(CreateFormulaPopup(formula, start, end, result));
}

unsigned long WYRichText::CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result) {
    WY_WITH_BODY(CreateURLLink(url, start, end, result));
}

unsigned long WYRichText::CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                            WYLinkHotspot* result) {
    WY_WITH_BODY(CreateLinkHotspot(link, start, end, result));
}

unsigned long WYRichText::CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end) {
    WY_WITH_BODY(CreateStringSection(title, start, end));
}

unsigned long WYRichText::CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end) {
    WY_WITH_BODY(CreateFormulaSection(title, start, end));
}

unsigned long WYRichText::CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor,
                                          WYFormField* result) {
    WY_WITH_BODY(CreateFormField(name, type, cursor, result));
}

unsigned long WYRichText::GetFormField(const WYString& name, WYFormField* result) {
    // Without a body this is refused as an error and the result is left alone, whereas
    // GetAttachment and GetOLEObject answer "not found" and reset their result.
    WY_WITH_BODY(GetFormField(name, result));
}

unsigned long WYRichText::GetRTSubform(const WYString& name, WYRTSubform* result) {
    WY_WITH_BODY(GetRTSubform(name, result));
}

unsigned long WYRichText::DeleteFormField(const WYString& name) { WY_WITH_BODY(DeleteFormField(name)); }
unsigned long WYRichText::DeleteRTSubform(const WYString& name) { WY_WITH_BODY(DeleteRTSubform(name)); }


// ---- Reading --------------------------------------------------------------------------------------------------

unsigned long WYRichText::GetCursor(WYRTCursor* cursor) {
    // MakeBody alone would not do: a rich text without elements has no position for a cursor. The
    // empty text is appended only while Body is null, so repeated calls do not add more of it.
    if (!Body) {
        const unsigned long status = Append(WYString(""), 0);
        if (status) return status;
    }
    WY_WITH_BODY(GetCursor(cursor));
}

unsigned long WYRichText::GetEndCursor(WYRTCursor* cursor) {
    // Repeats the first step of GetCursor, so either method may be the first call on a new handle.
    if (!Body) {
        const unsigned long status = Append(WYString(""), 0);
        if (status) return status;
    }
    WY_WITH_BODY(GetEndCursor(cursor));
}

unsigned long WYRichText::GetText(WYString* text, WYRTCursor* stop) const {
    // A handle without a body reads as empty text and reports success. It stays without one, since
    // a const reader must not create it. The null test is needed here because this branch writes
    // through the pointer itself.
    if (!Body) {
        if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        *text = WYString("");
        return 0;
    }
    WY_WITH_BODY(GetText(text, stop));
}

unsigned long WYRichText::GetText(const WYRTCursor& start, const WYRTCursor& end, WYString* text,
                                  WYRTCursor* stop) const {
    // A range needs positions in an existing body, so this overload is refused without one instead
    // of giving an empty text.
    WY_WITH_BODY(GetText(start, end, text, stop));
}

unsigned long WYRichText::GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const {
    WY_WITH_BODY(GetRichText(start, end, out));
}

// ---- Attachment hotspots and OLE objects by name ------------------------------------------------------

unsigned long WYRichText::GetAttachment(const WYString& name, WYRTAttachment* result) const {
    // Searching nothing is a normal outcome, so the warning is returned directly, without
    // WYCheckStatus. The result is reset first; otherwise a caller reusing one variable for
    // several names would still see the object of an earlier search.
    if (!Body) {
        if (result) *result = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    WY_WITH_BODY(GetAttachment(name, result));
}

unsigned long WYRichText::GetOLEObject(const WYString& name, WYRTOLEObject* result) const {
    if (!Body) {
        if (result) *result = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    WY_WITH_BODY(GetOLEObject(name, result));
}

unsigned long WYRichText::DeleteAttachment(const WYString& name, int deleteData) {
    WY_WITH_BODY(DeleteAttachment(name, deleteData));
}

unsigned long WYRichText::DeleteAttachment(WYAttachment* attachment, int deleteData) {
    // A null attachment is reported only when there is a body. Without one, the macro returns
    // WYERR_OBJECT_NOT_INITIALIZED before the lambda runs, so the null pointer is not dereferenced
    // on either path.
    if (Body && !attachment) return WYCheckStatus(WYERR_NULL_POINTER);
    WY_WITH_BODY(DeleteAttachment(*attachment, deleteData));
}

unsigned long WYRichText::DeleteOLEObject(const WYString& name, int deleteData) {
    WY_WITH_BODY(DeleteOLEObject(name, deleteData));
}

unsigned long WYRichText::DeleteOLEObject(const WYRTOLEObject& object, int deleteData) {
    WY_WITH_BODY(DeleteOLEObject(object, deleteData));
}

unsigned long WYRichText::GetRichText(const WYRTObject& object, WYRichText* out) const {
    WY_WITH_BODY(GetRichText(object, out));
}

// ---- Styles -------------------------------------------------------------------------------------------------

unsigned long WYRichText::SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style) {
    WY_WITH_BODY(SetFontStyle(cursor, style));
}

unsigned long WYRichText::SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                       unsigned long mask) {
    WY_WITH_BODY(SetFontStyle(start, end, style, mask));
}

// ---- Tests ----------------------------------------------------------------------------------------------------

int WYRichText::HasAttachments() const { return Body ? GetRichTextBody()->HasAttachments() : FALSE; }
// These tests answer for a missing body instead of failing: such a handle is empty and plain text,
// but not valid and without attachments or OLE objects. IsEmpty and IsValid therefore do not
// exclude each other. They bypass guarded, since an int result could not be told from a status.
int WYRichText::HasOLEObjects() const { return Body ? GetRichTextBody()->HasOLEObjects() : FALSE; }
int WYRichText::IsEmpty() const { return Body ? GetRichTextBody()->IsEmpty() : TRUE; }
int WYRichText::IsPlainText() const { return Body ? GetRichTextBody()->IsPlainText() : TRUE; }
int WYRichText::IsValid() const { return Body ? GetRichTextBody()->IsValid() : FALSE; }
// Throws without a body, so callers that may hold an empty handle should ask IsValid first.
WYRTTYPE WYRichText::GetType() const { return RequireRichTextBody()->GetType(); }
unsigned long WYRichText::GetValueSize() const { return RequireRichTextBody()->GetValueSize(); }

// ---- Saving -----------------------------------------------------------------------------------------------------

unsigned long WYRichText::Save(const char* name) {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The null test must come before the string is built. Flush gets a null pointer to show that
    // no name was given, which is different from a pointer to an empty name.
    if (!name) return body->Flush(nullptr);
    // This local string lives only until the return, so Flush may use the pointer during the call
    // but must not keep it.
    const WYString newName(name);
    return body->Flush(&newName);
}

// ---- Paragraphs and styles ---------------------------------------------------------------------------------

unsigned long WYRichText::GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const {
    // Without a body the style is not written, so the caller must check the status before using
    // it.
    WY_WITH_BODY(GetFontStyle(cursor, style));
}

unsigned long WYRichText::GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const {
    WY_WITH_BODY(GetParagraphStyle(cursor, style));
}

unsigned long WYRichText::SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end,
                                            const WYParagraphStyle& style) {
    WY_WITH_BODY(SetParagraphStyle(start, end, style));
}

unsigned long WYRichText::SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style) {
    WY_WITH_BODY(SetParagraphStyle(cursor, style));
}

unsigned long WYRichText::MergeNextParagraph(WYRTCursor* cursor) { WY_WITH_BODY(MergeNextParagraph(cursor)); }

unsigned long WYRichText::MergePreviousParagraph(WYRTCursor* cursor) { WY_WITH_BODY(MergePreviousParagraph(cursor)); }

unsigned long WYRichText::MergeParagraphs(WYRTCursor* first, WYRTCursor* second) {
    WY_WITH_BODY(MergeParagraphs(first, second));
}

unsigned long WYRichText::StartNewParagraph(WYRTCursor* cursor) { WY_WITH_BODY(StartNewParagraph(cursor)); }

// The pointer is handed on as it is, null included, so a check for null is up to the body.
// DeleteAttachment has to test its own pointer because it dereferences it here.
unsigned long WYRichText::ClearHotspot(WYHotspot* hotspot) { WY_WITH_BODY(ClearHotspot(hotspot)); }
