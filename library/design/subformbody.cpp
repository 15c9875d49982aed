// The body of a subform note: a new subform with its design flags and empty "$Body", the name
// and aliases held until saving, the dialog flags, and the field lookup in "$Body". The field
// items that rich-text editing adds are formfields.cpp's.
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"
#include "wyrichtx.h"
#include "npendrel.h"

namespace {

constexpr unsigned long kNameLimit = 130;  // name and aliases together stay below it

// Second flag word: the letters of a subform's attributes.
constexpr unsigned short kInSubformDialog = 0x0001;  // "A"
constexpr unsigned short kCreated = 0x0002;          // "C"
constexpr unsigned short kInNewFormDialog = 0x0010;  // "N"
constexpr unsigned short kSubform = 0x0020;          // "U"
constexpr unsigned short kHideFromR3 = 0x0040;       // "x"
// Fourth flag word.
constexpr unsigned short kDesignedIn3 = 0x0400;  // "3"

// A name split at its first "|" or ";" (trimmed): the name and what follows it, if anything.
unsigned long splitName(const WYString& text, WYString* name, WYString* extra) {
    WYText pieces;
    const unsigned long status = text.Parse(WYString("|;"), &pieces, 3);
    if (status && status != WYWARN_NOT_FOUND) return status;
    *name = pieces.GetCount() ? WYString(pieces[0]) : WYString("");
    *extra = pieces.GetCount() > 1 ? WYString(pieces[1]) : WYString("");
    return 0;
}

}  // namespace

WYSubformBody::WYSubformBody(WYDatabaseBody* db, const WYString& name, unsigned long* wyerror)
    : WYNoteBody(db, NOTE_CLASS_FORM, wyerror) {
    WYAssert(db && wyerror ? 1 : 0, "db && wyerror", "wysbform", 1);
    DesignFlags.Clear();
    if (*wyerror) return;
    if (name.IsNull() || name.GetBufLength() == 0) {
        *wyerror = WYERR_NULL_STRING;
        return;
    }
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        // Text after the first separator is the new subform's alias.
        unsigned long status = splitName(name, &Name, &Alias);
        if (status) return status;
        TitleModified = InfoModified = AttributesLoaded = 1;
        DesignFlags.SetSecondWordFlag(kCreated | kSubform | kInSubformDialog, 1);
        DesignFlags.SetFourthWordFlag(kDesignedIn3, 1);
        // A failed write keeps the flags marked, so that Save writes them.
        wy::Unreported(DesignFlags.WriteToNote(this));
        WYRichText body;
        return CreateItem(WYString("$Body"), &body, 8, WYITEMOPTION_ADD_ANOTHER);
    });
}

WYSubformBody::WYSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {
    DesignFlags.Clear();
    if (*wyerror) return;
    if (!(GetNoteType() & NOTE_CLASS_FORM)) {
        *wyerror = WYERR_NOTE_TYPE;
        return;
    }
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        // The note-body factory has told the note a subform by every element of its "$Flags"
        // (WYNote::IsSubform); the flags held are those of the first element.
        wy::Unreported(DesignFlags.ReadFromNote(this));
        DesignFlags.FourthWord &= static_cast<std::uint16_t>(~WYDESFLAGS_MODIFIED);
        const unsigned long status = GetTitleNameAndAlias(&Name, &Alias);
        if (status) return status;
        // Opened with its attributes read: a second Open is "already open".
        AttributesLoaded = 1;
        return 0;
    });
}

WYSubformBody::~WYSubformBody() { AttributesLoaded = 0; }

WYCLASSID WYSubformBody::GetClassID() const { return WYCLASSID_WYSUBFORMBODY; }

unsigned long WYSubformBody::Open(unsigned long flags) {
    if (AttributesLoaded) return WYWARN_ALREADY_OPEN;
    const unsigned long status = WYNoteBody::Open(flags);
    if (status && status != WYWARN_ALREADY_OPEN) return WYCheckStatus(status);
    TitleModified = InfoModified = 0;
    WYString name(""), alias("");
    const unsigned long read = GetTitleNameAndAlias(&name, &alias);
    if (read) return read;
    Name = name;
    Alias = alias;
    AttributesLoaded = 1;
    return 0;
}

unsigned long WYSubformBody::Close() {
    AttributesLoaded = 0;
    return WYNoteBody::Close();
}

WYString WYSubformBody::GetName() {
    if (!IsOpen()) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return Name;
}

WYString WYSubformBody::GetAlias() {
    if (!IsOpen()) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return Alias;
}

int WYSubformBody::IsModified() {
    if (TitleModified || InfoModified || (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED)) return 1;
    return WYNoteBody::IsModified();
}

// ---- Names ----------------------------------------------------------------------------------------

unsigned long WYSubformBody::CheckNameFree(const WYString& name) {
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    WYNote other;
    const unsigned long status = wy::StatusOrThrown([&] { return db->FindFormNote(name, 1, &other); });
    // A name too long to be looked up cannot name another subform.
    if (status == WYERR_NO_MATCH || status == WYERR_SUBFORM_NAME_TOO_LONG) return 0;
    if (status) return status;
    // The subform keeps its own name.
    if (GetNoteID() != 0 && other.GetNoteID() == GetNoteID()) return 0;
    return WYERR_SUBFORM_EXISTS;
}

unsigned long WYSubformBody::SetName(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const unsigned long bytes = name.IsNull() ? 0 : name.GetBufLength();
    if (bytes == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (bytes + Alias.GetBufLength() >= kNameLimit) return WYCheckStatus(WYERR_SUBFORM_NAME_TOO_LONG);
    WYString first, extra;
    unsigned long status = splitName(name, &first, &extra);
    if (status) return WYCheckStatus(status);
    if (first.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    status = CheckNameFree(first);
    if (status) return WYCheckStatus(status);
    Name = first;
    if (extra.GetBufLength()) {
        if (Alias.GetBufLength() == 0) {
            Alias = extra;
        } else {
            WYString joined = Alias;
            joined << WYString("|") << extra;
            Alias = joined;
        }
    }
    TitleModified = 1;
    return 0;
}

unsigned long WYSubformBody::SetAlias(const WYString& alias) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const unsigned long bytes = alias.IsNull() ? 0 : alias.GetBufLength();
    if (bytes == 0) {
        Alias = WYString("");
    } else {
        if (Name.GetBufLength() + bytes >= kNameLimit) return WYCheckStatus(WYERR_SUBFORM_NAME_TOO_LONG);
        Alias = alias;
    }
    TitleModified = 1;
    return 0;
}

// ---- Saving ---------------------------------------------------------------------------------------

unsigned long WYSubformBody::Save(unsigned short flags) {
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        if (TitleModified) {
            // Only the name's first piece is stored; the rest is in the alias already.
            WYString name, rest;
            unsigned long step = splitName(Name, &name, &rest);
            if (step) return step;
            if (name.GetBufLength() == 0) return WYERR_SUBFORM_NO_NAME;
            step = CheckNameFree(name);
            if (step) return step;
            WYText title;
            title << name;
            step = wy::form::AppendAliases(Alias, &title);
            if (!step) step = CreateItem(WYString("$TITLE"), title, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (step) return step;
            TitleModified = 0;
        }
        if (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED) {
            const unsigned long step = DesignFlags.WriteToNote(this);
            if (step) return step;
        }
        if (InfoModified) {
            const unsigned long step =
                wy::agent::WriteItem(this, "$Info", TYPE_COMPOSITE, wy::form::NewInfoRecord(), 1);
            if (step) return step;
            InfoModified = 0;
        }
        return 0;
    });
    if (status) return WYCheckStatus(status);
    return WYNoteBody::Save(flags);
}

// ---- Dialog flags ---------------------------------------------------------------------------------

int WYSubformBody::GetHideFromR3Users() const { return (DesignFlags.SecondWord & kHideFromR3) ? 1 : 0; }
int WYSubformBody::GetIncludeInSubformDialog() const { return (DesignFlags.SecondWord & kInSubformDialog) ? 1 : 0; }
int WYSubformBody::GetIncludeInNewFormDialog() const { return (DesignFlags.SecondWord & kInNewFormDialog) ? 1 : 0; }
void WYSubformBody::SetHideFromR3Users(int on) { DesignFlags.SetSecondWordFlag(kHideFromR3, on); }
void WYSubformBody::SetIncludeInSubformDialog(int on) { DesignFlags.SetSecondWordFlag(kInSubformDialog, on); }
void WYSubformBody::SetIncludeInNewFormDialog(int on) { DesignFlags.SetSecondWordFlag(kInNewFormDialog, on); }

// ---- "$Body" and its fields -------------------------------------------------------------------------

unsigned long WYSubformBody::GetSubformBody(WYRichText* richText) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!richText) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYString name("$Body");
    if (HasItem(name)) return GetItem(name, richText);
    return CreateItem(name, richText, 8, WYITEMOPTION_ADD_ANOTHER);
}

unsigned long WYSubformBody::GetSubformField(const WYString& name, WYFormField* field) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYRichText body;
    const unsigned long status = GetSubformBody(&body);
    if (status) return status;
    WYFormField found;
    const unsigned long walked = body.GetFormField(name, &found);
    if (field) *field = walked ? WYFormField() : found;
    return walked;
}
