// Documents: the handle's class rules and full-text score, and the body over an opened
// document note.
#include "wynoteint.h"
#include "wydocument.h"
#include "wytext.h"

// ---- WYDocumentBody -----------------------------------------------------------------------------

WYDocumentBody::WYDocumentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {
    if (*wyerror == 0 && !(Class & 0x103)) *wyerror = WYERR_NOTE_TYPE;
}

// ---- New documents ----

WYDocumentBody::WYDocumentBody(WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type)
    : WYNoteBody(db, NOTE_CLASS_DOCUMENT, wyerror) {
    WY_ASSERT_TEXT(type == WYMAILMSGTYPE_DOCUMENT || type == WYMAILMSGTYPE_MEMO,
                   "type == WYMAILMSGTYPE_DOCUMENT || type == WYMAILMSGTYPE_MEMO", "wydocb");
    // A memo needs its rich-text "Body", which comes with the rich-text items.
    if (*wyerror == 0 && type == WYMAILMSGTYPE_MEMO) *wyerror = WYERR_NOT_IMPLEMENTED;
}

// ---- end of new documents ----

WYDocumentBody::~WYDocumentBody() = default;

WYCLASSID WYDocumentBody::GetClassID() const { return WYCLASSID_WYDOCUMENTBODY; }

// ---- WYDocument ---------------------------------------------------------------------------------

WYDocument::WYDocument() = default;

WYDocument::WYDocument(const WYDocument& other)
    : WYNote(other), CloseDatabase(other.CloseDatabase), FTScore(other.FTScore) {
    ValidateNoteType(static_cast<const WYNote&>(other));
}

WYDocument::WYDocument(const WYNote& note, unsigned long score) : WYNote(note), FTScore(static_cast<std::uint32_t>(score)) {
    ValidateNoteType(note);
}

WYDocument::WYDocument(WYDatabaseBody* db, unsigned long noteID, unsigned long score)
    : WYNote(db, noteID), FTScore(static_cast<std::uint32_t>(score)) {
    if (db) ValidateNoteType(static_cast<unsigned short>(GetNoteType()));
}

WYDocument::~WYDocument() = default;

WYDocument& WYDocument::operator=(const WYDocument& other) {
    if (&other == this) return *this;
    WYNote::operator=(other);
    CloseDatabase = other.CloseDatabase;
    FTScore = other.FTScore;
    return *this;
}

WYDocument& WYDocument::operator=(const WYNote& note) {
    WYNote::operator=(note);
    CloseDatabase = 0;
    FTScore = 0;
    return *this;
}

WYDocument& WYDocument::operator=(WYDocumentBody* body) {
    if (!body) {
        CloseDatabase = 0;
        FTScore = 0;
        WYNote::operator=(static_cast<WYNoteBody*>(nullptr));
        return *this;
    }
    if (body->GetClassID() != WYCLASSID_WYDOCUMENTBODY) wy::Throw(WYERR_NOTE_TYPE);
    CloseDatabase = body->CloseDatabase;
    FTScore = body->FTScore;
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYDocument::GetClassID() const { return WYCLASSID_WYDOCUMENT; }

void WYDocument::SetCloseDatabase(int on) {
    CloseDatabase = on ? 1 : 0;
    if (GetBody()) static_cast<WYDocumentBody*>(GetNoteBody())->CloseDatabase = CloseDatabase;
}

unsigned long WYDocument::SetFormNote(const WYString& form) {
    if (!GetBody()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    WYNoteBody* body = GetNoteBody();
    if (!body->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYText value;
    const unsigned long status = value.SetValue(form);
    if (status) return status;
    return body->CreateItem(WYString(reinterpret_cast<const int*>("Form")), value, WYITEMFLAG_SUMMARY,
                            WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

unsigned long WYDocument::GetFTSearchScore() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return FTScore;
}

void WYDocument::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, 0x103); }

void WYDocument::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYDOCUMENTBODY); }

void WYDocument::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYDOCUMENT, WYCLASSID_WYNOTE, WYCLASSID_WYMAILMESSAGE, WYCLASSID_WYCALENDARENTRY},
                           WYCLASSID_WYDOCUMENTBODY);
}
