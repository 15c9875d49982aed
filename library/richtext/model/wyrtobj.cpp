// The rich-text object handle: a counted reference to a rich-text body, or to one character
// position of a text run (a nonzero offset, registered with the run); type checks of the
// handle classes, copies into new bodies of the source's kind, and the forwarding of tree and
// text operations to the body.
#include "wyrtint.h"
#include "rtkinds.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace {

constexpr const char* kModule = "wyrtobj";

// The cast is unchecked. It holds because the constructors and assignments in this file take in
// nothing but rich-text object bodies.
WYRTObjectBody* asObject(WYBody* body) { return static_cast<WYRTObjectBody*>(body); }

// Null counts as no run, so callers can pass the body of an empty handle without testing it first.
bool isRun(WYRTObjectBody* body) { return body && body->IsType(WYRTTYPE_STYLIZED_TEXT); }

// A plain record body of the type.
WYRTObjectBody* plain(WYRTTYPE type) {
    // The WORD constructor leaves the type at WYRTTYPE_OBJECT, so the real type has to be set
    // right after it.
    auto* body = new WYRTObjectBody(static_cast<WORD>(0));
    body->SetType(type);
    return body;
}

// Same as plain(), but the body is a WYRTElementBody, for the types whose bodies must be of that
// class.
WYRTObjectBody* element(WYRTTYPE type) {
    auto* body = new WYRTElementBody(static_cast<WORD>(0));
    body->SetType(type);
    return body;
}

// The bodies a copy makes: the first row whose type the source's type is makes it.
struct CopyRow {
    WYRTTYPE type;
    // Receives the source's exact type. Most rows ignore it; the link, form-field and base-subform
    // rows pass it to the constructor, because there one row serves several exact types through
    // one body class.
    WYRTObjectBody* (*make)(WYRTTYPE exact);
};

// The order of the rows is part of their meaning. A type that fits two rows gets the body of the
// earlier one, so a specific type must stand before a more general type that it also is. A row
// placed too late is never reached for such a type, and the copy is then made with the general
// class.
const CopyRow kCopyRows[] = {
    {WYRTTYPE_STYLIZED_TEXT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYStylizedTextBody(); }},
    {WYRTTYPE_NEW_PARAGRAPH, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_NEW_PARAGRAPH); }},
    {WYRTTYPE_PAB_FORMULA_REFERENCE, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_PAB_FORMULA_REFERENCE); }},
    {WYRTTYPE_PAB_REFERENCE, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_PAB_REFERENCE); }},
    {WYRTTYPE_PAB_HIDE, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_PAB_HIDE); }},
    {WYRTTYPE_PAB_DEFINITION, [](WYRTTYPE) -> WYRTObjectBody* { return new WYPABDefinitionBody(); }},
    {WYRTTYPE_PAB_STYLE_NAME, [](WYRTTYPE) -> WYRTObjectBody* { return new WYPABStyleNameBody(); }},
    {WYRTTYPE_TABLE_END, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_TABLE_END); }},
    {WYRTTYPE_TABLE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYTableBody(); }},
    {WYRTTYPE_TABLE_CELL, [](WYRTTYPE) -> WYRTObjectBody* { return new WYTableCellBody(); }},
    {WYRTTYPE_OLE_OBJECT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYRTOLEObjectBody(); }},
    {WYRTTYPE_OLE_OBJECT_END, [](WYRTTYPE) -> WYRTObjectBody* { return new WYRTOLEObjectEndBody(); }},
    {WYRTTYPE_ATTACHMENT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYRTAttachmentBody(); }},
    {WYRTTYPE_HOTSPOT_END, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_HOTSPOT_END); }},
    {WYRTTYPE_GRAPHIC, [](WYRTTYPE) -> WYRTObjectBody* { return new WYGraphicBody(); }},
    {WYRTTYPE_CGM_METAFILE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYCGMMetafileBody(); }},
    {WYRTTYPE_MAC_METAFILE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYMacMetafileBody(); }},
    {WYRTTYPE_MAC_METAFILE_SEGMENT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYMacMetafileSegmentBody(); }},
    {WYRTTYPE_PM_METAFILE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYPMMetafileBody(); }},
    {WYRTTYPE_PM_METAFILE_SEGMENT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYPMMetafileSegmentBody(); }},
    {WYRTTYPE_WIN_METAFILE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYWinMetafileBody(); }},
    {WYRTTYPE_WIN_METAFILE_SEGMENT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYWinMetafileSegmentBody(); }},
    {WYRTTYPE_BITMAP, [](WYRTTYPE) -> WYRTObjectBody* { return new WYBitmapBody(); }},
    {WYRTTYPE_BITMAP_SEGMENT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYBitmapSegmentBody(); }},
    {WYRTTYPE_BITMAP_COLOR_TABLE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYBitmapColorTableBody(); }},
    {WYRTTYPE_BITMAP_PATTERN_TABLE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYBitmapPatternTableBody(); }},
    {WYRTTYPE_BITMAP_TRANSPARENCY_TABLE, [](WYRTTYPE) -> WYRTObjectBody* { return new WYBitmapTransparencyTableBody(); }},
    {WYRTTYPE_COMPOSITE_DATA, [](WYRTTYPE) -> WYRTObjectBody* { return element(WYRTTYPE_COMPOSITE_DATA); }},
    {WYRTTYPE_LINK, [](WYRTTYPE exact) -> WYRTObjectBody* { return new WYRTLinkBody(exact); }},
    {WYRTTYPE_ANCHOR_LOCATION, [](WYRTTYPE) -> WYRTObjectBody* { return element(WYRTTYPE_ANCHOR_LOCATION); }},
    {WYRTTYPE_LINK_HOTSPOT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYLinkHotspotBody(); }},
    {WYRTTYPE_ACTION_HOTSPOT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYActionHotspotBody(); }},
    {WYRTTYPE_BUTTON, [](WYRTTYPE) -> WYRTObjectBody* { return new WYButtonBody(); }},
    {WYRTTYPE_BUTTON_RECORD, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_BUTTON_RECORD); }},
    {WYRTTYPE_ACTION_RECORD, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_ACTION_RECORD); }},
    {WYRTTYPE_URL_LINK, [](WYRTTYPE) -> WYRTObjectBody* { return new WYURLLinkBody(); }},
    {WYRTTYPE_TEXT_POPUP, [](WYRTTYPE) -> WYRTObjectBody* { return new WYTextPopupBody(); }},
    {WYRTTYPE_FORMULA_POPUP, [](WYRTTYPE) -> WYRTObjectBody* { return new WYFormulaPopupBody(); }},
    {WYRTTYPE_FORM_FIELD, [](WYRTTYPE exact) -> WYRTObjectBody* { return new WYFormFieldBody(exact); }},
    {WYRTTYPE_FIELD_PREFIX, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_FIELD_PREFIX); }},
    {WYRTTYPE_BASE_SUBFORM, [](WYRTTYPE exact) -> WYRTObjectBody* { return new WYRTSubformBody(exact); }},
    {WYRTTYPE_CONTAINER, [](WYRTTYPE) -> WYRTObjectBody* { return new WYRTContainerBody(static_cast<WORD>(0)); }},
    {WYRTTYPE_TEXT_RUN_PREFIX, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_TEXT_RUN_PREFIX); }},
    {WYRTTYPE_BUTTON_HOTSPOT, [](WYRTTYPE) -> WYRTObjectBody* { return plain(WYRTTYPE_BUTTON_HOTSPOT); }},
    {WYRTTYPE_JAVA_APPLET, [](WYRTTYPE) -> WYRTObjectBody* { return new WYRTJavaAppletBody(); }},
    {WYRTTYPE_ACTIVE_OBJECT, [](WYRTTYPE) -> WYRTObjectBody* { return new WYActiveObjectBody(); }},
};

// For each rich-text type, the index of its row (-1: none), found once: the type tests of the
// rows depend on the type alone.
const std::array<std::int8_t, 70>& copyRowOfType() {
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads arrive at once. Later calls only read the array.
    static const std::array<std::int8_t, 70> rows = [] {
        std::array<std::int8_t, 70> found{};
        // The table covers type values 0 to 69. A type of 70 or more has no entry, so newBodyFor
        // finds no row for it until the array is made larger.
        for (unsigned type = 0; type < found.size(); ++type) {
            // The array starts out zeroed, and 0 is a real index, that of the stylized-text row.
            // Without this line a type that fits no row would be copied as a text run.
            found[type] = -1;
            for (std::size_t i = 0; i < std::size(kCopyRows); ++i) {
                if (wy::RTTypeIsA(type, kCopyRows[i].type)) {
                    // The index is kept in eight signed bits, so the table of rows can grow to 128
                    // entries (index 127) before this type has to change.
                    found[type] = static_cast<std::int8_t>(i);
                    // Stopping at the first match is what gives earlier rows their precedence.
                    break;
                }
            }
        }
        return found;
    }();
    return rows;
}

// A new body for a copy of an object of the source's type; null when no row fits.
WYRTObjectBody* newBodyFor(WYRTObjectBody* source) {
    const WYRTTYPE exact = source->GetType();
    const auto& rows = copyRowOfType();
    // The range test comes before the indexing, so a type value past the end of the table gives -1
    // and is not read from beyond the array.
    const std::int8_t row = static_cast<unsigned>(exact) < rows.size() ? rows[static_cast<unsigned>(exact)] : -1;
    if (row >= 0) return kCopyRows[row].make(exact);
    // A record no class owns, kept as it is (an active object's alternate-text record).
    if (exact == WYRTTYPE_OBJECT) return plain(WYRTTYPE_OBJECT);
    // CopyRTObject turns this null into WYERR_UNEXPECTED_CALL.
    return nullptr;
}

}  // namespace

// ---- Construction and assignment ------------------------------------------------------------------

WYRTObject::WYRTObject() = default;

WYRTObject::WYRTObject(const WYRTObject& other) : WYSmartPtr(other) {
    // The base part already holds the body when this test runs. The destructor of this class does
    // not run for an object whose constructor throws, so the body is let go by hand first.
    if (!WYIsPendrelInitialized()) {
        DeleteBody();
        wy::Throw(WYERR_NOT_INITIALIZED);
    }
    Offset = other.Offset;
    // Registration is by handle address, so a copied character handle needs its own. Offset must
    // be set before this call, because RegisterChar does nothing while it is zero.
    RegisterChar();
}

WYRTObject::WYRTObject(WYRTObjectBody* body) : WYSmartPtr(body) {}

WYRTObject::WYRTObject(WYStylizedTextBody* run, unsigned long offset) : WYSmartPtr(run) {
    // A run has to come with a nonzero offset, since zero is the mark of a handle to the whole
    // object.
    WY_ASSERT_TEXT(!(run && offset == 0), "!(stylizedTextBody && offset == 0)", kModule);
    Offset = static_cast<std::uint32_t>(offset);
    RegisterChar();
}

WYRTObject::~WYRTObject() {
    try {
        // The character goes first: unregistering needs the run, which ReleaseBody may close and
        // delete.
        ReleaseChar();
        ReleaseBody();
    } catch (...) {
        // A destructor cannot report it; the handle lets go either way.
    }
}

WYCLASSID WYRTObject::GetClassID() const { return WYCLASSID_WYRTOBJECT; }

// Hands the run the address of this handle. Each registration must therefore be undone through
// ReleaseChar before the handle is destroyed or bound to another body. It does nothing for a
// handle to a whole object.
void WYRTObject::RegisterChar() {
    if (Offset && isRun(GetRTObjectBody())) static_cast<WYStylizedTextBody*>(GetRTObjectBody())->RegisterRTChar(this);
}

// Undoes RegisterChar while the body is still the old run, so it must be called before the body is
// replaced.
void WYRTObject::ReleaseChar() {
    if (Offset && isRun(GetRTObjectBody()))
        static_cast<WYStylizedTextBody*>(GetRTObjectBody())->UnregisterRTChar(this);
    // From here on the handle stands for the whole body. A caller that wants a character again
    // must set Offset and register anew.
    Offset = 0;
}

// Lets go of the body, closing it first when nothing but this handle and its tree hold it.
void WYRTObject::ReleaseBody() {
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) return;
    // IsUnreferenced is true for an open body with a count below 2. With a count of 1, this
    // handle's own, the body is closed and then released; with a count of 2 another holder remains
    // and only this handle's count goes. A body already closed is not closed twice.
    if (body->IsUnreferenced()) body->Close();
    DeleteBody();
}

// Rebinds the handle in a fixed order: check the type, hold the new body, unregister from the old
// run, close the old body if this was its last holder, switch, then register with the new run.
WYRTObject& WYRTObject::operator=(const WYRTObject& other) {
    if (&other == this) return *this;
    // A refusal throws here, before anything has changed, so the handle keeps its old body and
    // offset.
    ValidateRTType(other);
    // Body and offset are both read before the old body is let go, since closing it can drop
    // references to its neighbours and so reach further objects.
    WYRTObjectBody* incoming = other.GetRTObjectBody();
    const std::uint32_t offset = other.Offset;
    if (incoming) ++incoming->RefCount;  // kept while the old body goes
    ReleaseChar();
    // Closing drops the old body's links to its parent and siblings. The new body may be one of
    // those neighbours, held by nothing else, which is why its count was raised first.
    if (GetRTObjectBody() && GetRTObjectBody() != incoming && GetRTObjectBody()->IsUnreferenced())
        GetRTObjectBody()->Close();
    WYSmartPtr::operator=(static_cast<WYBody*>(incoming));
    // The extra count is given back only after the base assignment has made the handle a holder in
    // its own right.
    if (incoming) wy::ReleaseReference(incoming, kModule);
    // ReleaseChar has zeroed Offset, so it is set again here, and before RegisterChar, which tests
    // it.
    Offset = offset;
    RegisterChar();
    return *this;
}

// Binds the handle to a whole object. ReleaseChar leaves Offset at zero, so assigning a run to a
// handle on one of its characters turns it into a handle to the run itself. Null empties the
// handle.
WYRTObject& WYRTObject::operator=(WYRTObjectBody* body) {
    ValidateRTType(body);
    if (body) ++body->RefCount;
    ReleaseChar();
    if (GetRTObjectBody() && GetRTObjectBody() != body && GetRTObjectBody()->IsUnreferenced())
        GetRTObjectBody()->Close();
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    if (body) wy::ReleaseReference(body, kModule);
    return *this;
}

// Differs from the assignment in two ways: the type is not checked, and an old body that loses its
// last holder is not closed here first. The caller answers for both.
void WYRTObject::BindBody(WYRTObjectBody* body) {
    if (body) ++body->RefCount;
    ReleaseChar();
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    if (body) wy::ReleaseReference(body, kModule);
}

// Compares identity, not content: two bodies with equal records are different, and so are two
// characters of one run at different offsets.
int WYRTObject::operator==(const WYRTObject& other) const { return Body == other.Body && Offset == other.Offset; }

int WYRTObject::operator!=(const WYRTObject& other) const { return !(*this == other); }

// This class accepts every body. A check refuses by throwing a status, which the assignments let
// through and CopyRTObject turns into a returned status.
void WYRTObject::ValidateRTType(const WYRTObjectBody*) const {}

void WYRTObject::ValidateRTType(const WYRTObject&) const {}

WYRTObjectBody* WYRTObject::GetRTObjectBody() const { return asObject(Body); }

// For the queries that have no status to return: an empty handle throws. The operations that do
// return a status test Body themselves and report the same code.
WYRTObjectBody* WYRTObject::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return asObject(Body);
}

// An empty handle gives null, while a body of another kind throws WYERR_CONVERSION. The type test
// is what makes the downcast below valid.
WYRTBaseContainerBody* WYRTObject::GetRTBaseContainerBody() const {
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) return nullptr;
    if (!body->IsType(WYRTTYPE_BASE_CONTAINER)) wy::Throw(WYERR_CONVERSION);
    return static_cast<WYRTBaseContainerBody*>(body);
}

// ---- Type and state ------------------------------------------------------------------------------------

WYRTTYPE WYRTObject::GetType() const {
    // A character handle answers for the character, not for the run that holds it.
    if (Offset) return WYRTTYPE_CHAR;
    return RequireBody()->GetType();
}

int WYRTObject::IsType(WYRTTYPE type) const {
    if (Offset) return WYRTTypeIsA(WYRTTYPE_CHAR, type);
    return RequireBody()->IsType(type);
}

unsigned long WYRTObject::GetSize() const {
    WYRTObjectBody* body = RequireBody();
    // A character has no record of its own and so has size 0. An empty handle has already thrown
    // above.
    return Offset ? 0 : body->GetSize();
}

int WYRTObject::IsDirty() const { return RequireBody()->IsDirty(); }

int WYRTObject::IsLeftOf(const WYRTObject& other) const {
    // Tested before this handle's own body, so even an empty handle counts as left of an empty one
    // and does not throw.
    if (other.IsNull()) return TRUE;
    WYRTObjectBody* body = RequireBody();
    // Within one run the offsets decide: 3 is left of 7, but 7 is not left of 7. In all other
    // cases the bodies are compared and the offsets play no part.
    if (Offset && other.Offset && Body == other.Body) return Offset < other.Offset ? TRUE : FALSE;
    return body->IsLeftOf(other.GetRTObjectBody());
}

int WYRTObject::IsValid() const {
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) return FALSE;
    // False for a closed body and for one whose record header states more bytes than its block
    // holds.
    if (!body->IsWritable()) return FALSE;
    // The conditional applies to the whole "or": a handle to a whole object passes, and a
    // character handle passes only while its body is a stylized text.
    return !Offset || body->GetType() == WYRTTYPE_STYLIZED_TEXT ? TRUE : FALSE;
}

void WYRTObject::SetOffset(unsigned long offset) {
    // The offset may move but may not change what the handle is. Going from 5 to 9 is accepted; 0
    // to 9 or 5 to 0 throws, because the registration with the run would no longer match.
    if ((Offset == 0) != (offset == 0)) wy::Throw(WYERR_CORRUPT);
    Offset = static_cast<std::uint32_t>(offset);
}

// Points the handle at a character of a run, in the same order of steps as the assignment. The
// type check of the handle class is not called.
void WYRTObject::SetRTChar(WYStylizedTextBody* run, unsigned long offset) {
    if (run && offset == 0) wy::Throw(WYERR_CORRUPT);
    WYRTObjectBody* incoming = run;
    if (incoming) ++incoming->RefCount;
    ReleaseChar();
    if (GetRTObjectBody() && GetRTObjectBody() != incoming && GetRTObjectBody()->IsUnreferenced())
        GetRTObjectBody()->Close();
    WYSmartPtr::operator=(static_cast<WYBody*>(incoming));
    if (incoming) wy::ReleaseReference(incoming, kModule);
    Offset = static_cast<std::uint32_t>(offset);
    RegisterChar();
}

// On a character handle this marks the whole run, and the base body passes the mark on to its
// parents.
unsigned long WYRTObject::SetDirty(int dirty) {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return GetRTObjectBody()->SetDirty(dirty);
}

// ---- Status operations ------------------------------------------------------------------------------

unsigned long WYRTObject::GetText(WYString* text) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    // Text is read from whole objects only. A character handle is refused with a different code
    // from the tree operations below, which report WYERR_INAPPROPRIATE.
    if (Offset) return wy::Report(WYERR_UNEXPECTED_CALL);
    return GetRTObjectBody()->GetText(text);
}

unsigned long WYRTObject::GetText(const WYRTCursor& from, const WYRTCursor& to, WYString* text) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (Offset) return wy::Report(WYERR_UNEXPECTED_CALL);
    return GetRTObjectBody()->GetTextBetween(from, to, text);
}

unsigned long WYRTObject::InsertNextSibling(WYRTObject* object) {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    // Characters are not members of the object tree, only their run is, so a character handle
    // cannot serve as the place to insert at.
    if (Offset) return wy::Report(WYERR_INAPPROPRIATE);
    return GetRTObjectBody()->InsertNextSibling(object ? object->GetRTObjectBody() : nullptr);
}

unsigned long WYRTObject::InsertPreviousSibling(WYRTObject* object) {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (Offset) return wy::Report(WYERR_INAPPROPRIATE);
    return GetRTObjectBody()->InsertPreviousSibling(object ? object->GetRTObjectBody() : nullptr);
}

unsigned long WYRTObject::RemoveThis(int keepChildren) {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (Offset) return wy::Report(WYERR_INAPPROPRIATE);
    // Only the tree links are the body's to undo; this handle goes on holding the body afterwards.
    return GetRTObjectBody()->Unlink(keepChildren);
}

unsigned long WYRTObject::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (Offset) return wy::Report(WYERR_INAPPROPRIATE);
    // The base body copies its record into the block being written and sets next to the position
    // just after it: a 6-byte record placed at 10 gives 16.
    return GetRTObjectBody()->Update(offset, richText, next);
}

// Also works on a character handle, where the search starts from the run.
unsigned long WYRTObject::FindContainer(WYRTTYPE type, WYRTObject* out) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return GetRTObjectBody()->FindContainer(type, out);
}

unsigned long WYRTObject::GetParentContainer(WYRTTYPE type, WYRTContainer* out) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    // The search fills a general handle first, because out is of a narrower class. It starts
    // empty, so if the search sets nothing, out is emptied too.
    WYRTObject found;
    const unsigned long status = GetRTObjectBody()->FindContainer(type, &found);
    try {
        *out = found;
    } catch (unsigned long thrown) {
        // The assignment checks the type and can throw; the caller gets that as a status in place
        // of the search's own.
        return wy::Report(thrown);
    }
    return status;
}

unsigned long WYRTObject::GetParentContainer(WYRTObject* out) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    // A character handle gives the parent of its run. The sibling calls below treat the offset the
    // same way.
    return GetRTObjectBody()->GetParentContainer(out);
}

unsigned long WYRTObject::GetNextSibling(WYRTObject* out) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    return GetRTObjectBody()->GetNextSibling(out);
}

unsigned long WYRTObject::GetPreviousSibling(WYRTObject* out) const {
    if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    return GetRTObjectBody()->GetPreviousSibling(out);
}

// ---- Copying -------------------------------------------------------------------------------------------

unsigned long WYRTObject::Copy(const WYRTObject& source) {
    // The target's body must not already sit in a tree, since the base body's CopyFrom drops its
    // parent and sibling links.
    if (Body && GetRTObjectBody()->Parent()) return wy::Report(WYERR_RT_ALREADY_MEMBER);
    unsigned long status = CopyRTObject(source, WYRTCOPYOPTIONS_DEEP);
    // A warning is nonzero too, so it also ends the copy before the links are converted.
    if (status) return status;
    WYRTObjectBody* body = GetRTObjectBody();
    // Links and containers other than runs get a second step for their links. The body asked is
    // the copy's, while the rich text comes from the source.
    if (body && ((body->IsType(WYRTTYPE_CONTAINER) && !body->IsType(WYRTTYPE_STYLIZED_TEXT)) ||
                 body->IsType(WYRTTYPE_LINK))) {
        WYRichText richText;
        status = source.GetRTObjectBody()->GetRichText(&richText);
        // A source that belongs to no rich text is no failure; the conversion goes on without one.
        if (status && status != WYWARN_NOT_FOUND) return status;
        status = body->ConvertLinks(richText, WYRichText());
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTObject::CopyRTObject(const WYRTObject& source, WYRTCOPYOPTIONS options) {
    try {
        // This check and the next come before ReleaseChar, so a refused source leaves this handle
        // as it was.
        ValidateRTType(source);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    if (source.Offset) return wy::Report(WYERR_INAPPROPRIATE);
    ReleaseChar();
    WYRTObjectBody* from = source.GetRTObjectBody();
    if (!from) {
        *this = static_cast<WYRTObjectBody*>(nullptr);
        return 0;
    }
    try {
        // Only a deep copy names a source here. The scope has to last until CopyFrom returns,
        // because the base body looks for the current copy blocks while it copies and otherwise
        // puts the record in a value block of its own.
        const wy::CopyScope scope(options == WYRTCOPYOPTIONS_DEEP ? from : nullptr);
        // A body already present is filled again and not replaced. The base body's CopyFrom
        // refuses a source that is not of its type, and one that is the same body.
        if (Body) return GetRTObjectBody()->CopyFrom(from, options);
        WYRTObjectBody* fresh = newBodyFor(from);
        if (!fresh) return wy::Report(WYERR_UNEXPECTED_CALL);
        // The handle takes the body through its typed assignment (a wrong class throws).
        ++fresh->RefCount;
        // The count taken above keeps the new body alive if the assignment refuses it. Giving that
        // count back in the handler then lets the body go instead of leaking it.
        try {
            *this = fresh;
        } catch (...) {
            wy::ReleaseReference(fresh, kModule);
            throw;
        }
        // The handle now holds the body itself, so the pointer stays good for the calls below.
        wy::ReleaseReference(fresh, kModule);
        // If this fails, the handle keeps the new body; it does not go back to being empty.
        const unsigned long status = fresh->CopyFrom(from, options);
        // A run that the copy did not fill is an empty run.
        if (status && fresh->GetType() == WYRTTYPE_STYLIZED_TEXT && !fresh->IsClosed() && !fresh->RecordSize())
            wy::Unreported(static_cast<WYStylizedTextBody*>(fresh)->WriteRecord(std::string()));
        // The status of the copy is returned even when the empty record was written in its place.
        return status;
    } catch (unsigned long status) {
        // Only thrown statuses become return values here; an exception of another type passes
        // through to the caller.
        return wy::Report(status);
    }
}
