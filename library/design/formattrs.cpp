// A form's attributes between opening and saving: the new form, reading the items of an opened
// form, the name and aliases, and writing back only what changed ("$Info" and the items that
// stand for options by their presence).
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"
#include "wyrichtx.h"
#include "wyrtint.h"
#include "npendrel.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves a form's attributes between note items and members. LoadAttributes sets defaults, reads
// the items over them and sets FormOpen at its end, which the name and alias accessors require.
// The setters here change members and mark bits in Changed; WriteAttributes later stores what is
// marked and clears a bit once its item is stored, so a save that failed can be repeated. Inside
// both, a failing step throws its status through check, and the outer method catches it and
// returns it as an ordinary status. A new form takes its name before LoadAttributes runs, an
// opened one gets it from there.
constexpr std::uint8_t kInfoSignature = 0x86;
constexpr unsigned long kNameLimit = 130;  // name and aliases together stay below it

// The record's length as stored, not sizeof: the structure in memory may be padded. Offsets into a
// stored record must be counted with this value.
std::size_t infoLength() { return ODSLength(_CDDESIGNINFO); }

// The options of a new form, with zero in the fields not named here. LoadAttributes also starts an
// opened form from them, so they are what remains when "$Info" is missing. Length covers the fixed
// part alone; WriteInfo counts it again with the inherited name.
WYFormBody::InfoRecord newInfo() {
    WYFormBody::InfoRecord info = {};
    info.Signature = kInfoSignature;
    info.Length = static_cast<std::uint8_t>(infoLength());
    info.MappedColor = 1;
    info.Flags1 = 0x0080;
    info.BackgroundColor = 1;
    return info;
}

// The cast to an int pointer selects the WYString constructor taking a pointer and a length; the
// length passed counts bytes, so the data needs no terminating zero.
WYString bytesString(const std::string& bytes) {
    return WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

// A status thrown as an exception, so that a chain of steps stops at its first failure;
// warnings (an item read to its end) are no failure.
void check(unsigned long status) {
    // The top four bits tell the kind of status: 0xD0000001 passes as a warning, 0xC0000001 is
    // thrown. The thrown type is plain unsigned long, which the catch clauses of the callers must
    // name exactly.
    if (status && (status & 0xF0000000UL) != 0xD0000000UL) throw status;
}

}  // namespace

namespace wy {
namespace form {

// Gives the item's bytes from the signature on, wherever the record begins. On failure *record
// keeps its old content. A missing item comes back as the status of the read, which ReadInfo
// relies on to tell it from an item with foreign content.
unsigned long ReadRecordItem(WYNoteBody* note, const char* name, unsigned signature, int signatureBytes,
                             std::string* record) {
    std::string value;
    unsigned long status = agent::ReadItemBytes(note, name, &value);
    // A rich-text body reads fewer bytes than its size counts (no type words).
    if (status == WYWARN_END_OF_DATA) status = 0;
    if (status) return status;
    // The size is tested before the bytes are touched, so an empty or cut item just fails to
    // match.
    const auto signedAt = [&](std::size_t at) {
        if (value.size() < at + static_cast<std::size_t>(signatureBytes)) return false;
        // Without the unsigned char cast, a byte 0x86 would turn negative where char is signed and
        // would not equal the signature 0x86.
        const unsigned found = signatureBytes == 1 ? static_cast<unsigned char>(value[at]) : agent::Word(value, at);
        return found == signature;
    };
    // A rich-text body gives the records alone, a plain body its type word first.
    if (signedAt(0)) {
        *record = std::move(value);
        return 0;
    }
    // Example: a type word followed by 0x86 fails at offset 0, matches at offset 2, and is handed
    // on without its first two bytes.
    if (value.size() >= 2 && agent::Word(value, 0) == TYPE_COMPOSITE && signedAt(2)) {
        *record = value.substr(2);
        return 0;
    }
    return WYERR_NO_MATCH;
}

// The default record in stored form, without a leading type word. The buffer gets its full length
// first, because EngOdsWrite writes through the cursor and cannot make the string grow.
std::string NewInfoRecord() {
    WYFormBody::InfoRecord info = newInfo();
    std::string record(infoLength(), '\0');
    void* cursor = &record[0];
    EngOdsWrite(&cursor, _CDDESIGNINFO, &info, 1);
    return record;
}

// Adds the aliases behind what the list already holds, leaving out empty pieces: "A||B;C" adds A,
// B and C. When parsing fails, the list is left as it was.
unsigned long AppendAliases(const WYString& alias, WYText* title) {
    if (alias.IsNull() || alias.GetBufLength() == 0) return 0;
    WYText pieces;
    const unsigned long parsed = alias.Parse(WYString("|;"), &pieces, 1);
    // The not-found warning means that no separator occurs, which is the normal case of a single
    // alias.
    if (parsed && parsed != WYWARN_NOT_FOUND) return parsed;
    for (unsigned long i = 0; i < pieces.GetCount(); ++i) {
        const WYString piece(pieces[i]);
        if (piece.GetBufLength()) *title << piece;
    }
    return 0;
}

}  // namespace form
}  // namespace wy

// Creates the note through the base class, then names the form and loads the defaults of a new
// one. The outcome is left in *wyerror, since a constructor has no result; a null or empty name is
// refused before anything is set up.
WYFormBody::WYFormBody(WYDatabaseBody* db, const WYString& name, unsigned long* wyerror)
    : WYNoteBody(db, NOTE_CLASS_FORM, wyerror) {
    WYAssert(db && wyerror ? 1 : 0, "db && wyerror", "wyformb", 73);
    DesignFlags.Clear();
    if (*wyerror) return;
    if (name.IsNull() || name.GetBufLength() == 0) {
        *wyerror = WYCheckStatus(WYERR_NULL_STRING);
        return;
    }
    // Must come before SetName, which turns away a form that is neither open nor new; FormOpen is
    // set later, by LoadAttributes.
    NewForm = 1;
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        // The name goes first because LoadAttributes writes it into "$$ScriptName" for a new form.
        unsigned long status = SetName(name);
        if (!status) status = LoadAttributes();
        // SetName has marked the title already, but LoadAttributes resets Changed to 0. Without
        // marking it again the first save would leave out "$TITLE".
        if (!status) Changed |= kTitleChanged;
        return status;
    });
}

// Both conditions count: the note must be open and its attributes loaded to the end. After a
// failed LoadAttributes the note can be open while FormOpen is still 0.
unsigned long WYFormBody::RequireOpen() const { return IsOpen() && FormOpen ? 0 : WYERR_FORM_NOT_OPEN; }

// The result is the name itself, so a form that is not open can be reported by throwing alone.
WYString WYFormBody::GetName() {
    if (RequireOpen()) throw WYERR_FORM_NOT_OPEN;
    return Name;
}

WYString WYFormBody::GetAlias() {
    if (RequireOpen()) throw WYERR_FORM_NOT_OPEN;
    return Alias;
}

// ---- Reading --------------------------------------------------------------------------------------

unsigned long WYFormBody::LoadAttributes() {
    // Defaults come first and items are read over them, so a missing item simply leaves its
    // default. FormOpen is cleared here and set again after the last step; a load that stops
    // midway leaves the form closed to its accessors.
    FieldsLoaded = 0;
    Changed = 0;
    MergeConflicts = AllowAllAuthors = AllowAllReaders = PublicAccess = KeepPrivate = 0;
    UserCanOverride = 1;
    Info = newInfo();
    // Every attribute is read again, so that nothing of an earlier opening is left behind.
    HTMLAttributes = QueryOpen = QuerySave = WindowTitle = WYFormula();
    Authors = Readers = Keys = WYText();
    InheritName = WYString("");
    ResetAutoLaunch();
    FormOpen = 0;
    try {
        // A new form has nothing to read. It gets its body, flags and script name at once, and
        // Name is kept because SetName has just set it; the branch for an opened form empties it
        // before reading.
        if (IsNewForm()) {
            // No setter has run yet, so without this bit the first save would not store the
            // default record.
            Changed |= kInfoChanged;
            Signed = 1;
            WYRichText body;
            check(CreateItem(WYString("$Body"), &body, 1, WYITEMOPTION_ADD_ANOTHER));
            // The status of this write is dropped, so unlike the steps around it a failing status
            // here does not keep the form from opening.
            wy::Unreported(DesignFlags.WriteToNote(this));
            check(wy::agent::WriteItem(this, "$$ScriptName", wy::agent::kTypeTextList,
                                       wy::agent::TextListValue(Name), 1));
            FormOpen = 1;
            return 0;
        }
        Name = WYString("");
        Alias = WYString("");
        check(GetTitleNameAndAlias(&Name, &Alias));
        // Cleared before reading, so that a note without a flags item ends with empty flags
        // instead of those of an earlier opening.
        DesignFlags.Clear();
        const unsigned long flags = DesignFlags.ReadFromNote(this);
        if (flags != WYWARN_NOT_FOUND) check(flags);
        // IsModified and WriteAttributes take this bit as the sign of an unsaved change. Left set
        // from the stored value, it would make a form just opened count as changed.
        DesignFlags.FourthWord &= static_cast<std::uint16_t>(~WYDESFLAGS_MODIFIED);
        check(ReadFormula("$HTMLBodyTag", &HTMLAttributes));
        check(ReadFormula("$WEBQueryOpen", &QueryOpen));
        check(ReadFormula("$WEBQuerySave", &QuerySave));
        check(ReadFormula("$WindowTitle", &WindowTitle));
        check(ReadInfo());
        check(ReadAutoLaunch());
        MergeConflicts = HasItem(WYString("$ConflictAction"));
        // Here a missing item means that everybody is allowed, so the list is read just when the
        // item exists. The same holds for "$Readers".
        AllowAllAuthors = !HasItem(WYString("$FormUsers"));
        if (!AllowAllAuthors) check(GetItem(WYString("$FormUsers"), &Authors));
        AllowAllReaders = !HasItem(WYString("$Readers"));
        if (!AllowAllReaders) check(GetItem(WYString("$Readers"), &Readers));
        PublicAccess = HasItem(WYString("$PublicAccess"));
        if (HasItem(WYString("SecretEncryptionKeys"))) check(GetItem(WYString("SecretEncryptionKeys"), &Keys));
        KeepPrivate = HasItem(WYString("$KeepPrivate"));
        // Inverted, because the item stands for the ban: with "$NoBackgroundOverride" present the
        // user cannot override.
        UserCanOverride = !HasItem(WYString("$NoBackgroundOverride"));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    FormOpen = 1;
    return 0;
}

// A missing item, or one of another type, gives 0 and leaves *formula as the caller prepared it.
// Otherwise the code follows the two-byte type word: from an item of 10 bytes, 8 go to SetCode.
unsigned long WYFormBody::ReadFormula(const char* name, WYFormula* formula) {
    WYAssert(name && formula ? 1 : 0, "name && length && formula", "wyformb", 1);
    std::string value;
    const unsigned long status = wy::agent::ReadItemBytes(this, name, &value);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    if (value.size() < 2 || wy::agent::Word(value, 0) != wy::agent::kTypeFormula) return 0;
    // A type word with nothing behind it is an empty formula, set as empty text rather than as
    // code of length zero.
    if (value.size() == 2) return formula->SetText(WYString(""), nullptr, nullptr);
    return formula->SetCode(value.data() + 2, static_cast<unsigned long>(value.size() - 2), 0);
}

// Needs Info and InheritName at their defaults, as LoadAttributes leaves them, because a missing
// item returns success without touching either.
unsigned long WYFormBody::ReadInfo() {
    std::string record;
    const unsigned long status = wy::form::ReadRecordItem(this, "$Info", kInfoSignature, 1, &record);
    // A form stored without the record (made through the engine) has the options of a new one.
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    // A record shorter than its fixed part is not one.
    const std::size_t fixed = infoLength();
    // Protects EngOdsRead from reading past the record, and keeps the subtraction below from
    // wrapping round.
    if (record.size() < fixed) return WYERR_NO_MATCH;
    void* cursor = &record[0];
    EngOdsRead(&cursor, _CDDESIGNINFO, &Info, 1);
    // The inherited name lies directly behind the fixed part and counts when its flag is set. With
    // a stored length of 40 but 12 bytes left, 12 are taken.
    if ((Info.Flags2 & 0x0001) && Info.InheritNameLength) {
        // A stored length that reaches past the record is cut to what is there.
        const std::size_t length = std::min<std::size_t>(Info.InheritNameLength, record.size() - fixed);
        InheritName = bytesString(record.substr(fixed, length));
    }
    return 0;
}

// ---- Names ----------------------------------------------------------------------------------------

unsigned long WYFormBody::CheckNameFree(const WYString& name) {
    // A lookup that succeeds means the name is taken, so the statuses turn round: no match gives
    // 0, a hit gives an error. Other failures are passed on, so that a name that could not be
    // looked up is not taken for a free one.
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db) return WYERR_DATABASE_NOT_OPEN;
    WYNote other;
    unsigned long status = 0;
    // The lookup can report by return or by throwing; both end in status and are judged by the
    // same tests.
    try {
        status = db->FindFormNote(name, 0, &other);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    // A name too long to be stored cannot name another form.
    if (status == WYERR_NO_MATCH || status == WYERR_FORM_NAME_TOO_LONG) return 0;
    if (status) return status;
    // The form itself keeps its own name.
    if (!IsNewForm() && other.GetNoteID() == GetNoteID()) return 0;
    return WYERR_FORM_EXISTS;
}

// Splits at "|" into name and aliases: "Order|Ord|O" gives the name "Order" and the alias "Ord;O".
// A name without "|" leaves the present alias alone. The checks come before the first assignment,
// so a refused name changes nothing. The note itself gets the title in WriteTitle.
unsigned long WYFormBody::SetName(const WYString& name) {
    // NewForm is accepted too, because the constructor names the form before FormOpen is set.
    if (!IsOpen() || (!FormOpen && !NewForm)) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    const unsigned long bytes = name.IsNull() ? 0 : name.GetBufLength();
    if (bytes == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (bytes >= kNameLimit) return WYCheckStatus(WYERR_FORM_NAME_TOO_LONG);
    WYText pieces;
    unsigned long status = name.Parse(WYString("|"), &pieces, 1);
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    const bool hasAliases = status == 0;
    const WYString first = pieces.GetCount() ? WYString(pieces[0]) : WYString("");
    if (first.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    status = CheckNameFree(first);
    if (status) return WYCheckStatus(status);
    Name = first;
    // The pieces are joined with ";", one of the two separators at which AppendAliases splits the
    // alias again for "$TITLE".
    if (hasAliases) {
        WYString joined("");
        for (unsigned long i = 1; i < pieces.GetCount(); ++i) {
            if (i > 1) joined << WYString(";");
            joined << WYString(pieces[i]);
        }
        Alias = joined;
    }
    Changed |= kTitleChanged;
    return 0;
}

// Null or empty removes the alias. Other text is kept as given and split when the title is
// written.
unsigned long WYFormBody::SetAlias(const WYString& alias) {
    if (RequireOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    const unsigned long bytes = alias.IsNull() ? 0 : alias.GetBufLength();
    if (bytes == 0) {
        Alias = WYString("");
    } else {
        // With a name of 100 bytes, an alias of 29 is accepted and one of 30 is refused, since the
        // sum must stay below 130.
        if (Name.GetBufLength() + bytes >= kNameLimit) return WYCheckStatus(WYERR_FORM_NAME_TOO_LONG);
        Alias = alias;
    }
    Changed |= kTitleChanged;
    return 0;
}

// ---- Writing --------------------------------------------------------------------------------------

int WYFormBody::IsModified() {
    // The marks in memory are tested first, because the body has to be fetched from the note
    // before it can be asked.
    if (Changed || LaunchChanged || (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED)) return 1;
    WYRichText body;
    const unsigned long status = GetFormBody(&body);
    // A failure to get the body comes back as its status, which is not zero and so reads as
    // modified to a caller that tests for truth.
    if (status) return static_cast<int>(status);
    if (body.GetRichTextBody() && body.GetRichTextBody()->IsDirty()) return 1;
    return WYNoteBody::IsModified();
}

// Stores the name as the first entry of "$TITLE" and the aliases behind it. The last entry becomes
// "$$ScriptName": with the name "Order" and the alias "Ord;O" that is "O", without an alias it is
// the name.
void WYFormBody::WriteTitle() {
    if (Name.GetBufLength() == 0) throw WYERR_FORM_NO_NAME;
    WYText title;
    title << Name;
    const unsigned long parsed = wy::form::AppendAliases(Alias, &title);
    if (parsed) throw parsed;
    // The list holds at least the name, so the index cannot fall below zero.
    const WYString last(title[title.GetCount() - 1]);
    check(CreateItem(WYString("$TITLE"), title, 5, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    Changed &= ~static_cast<unsigned>(kTitleChanged);
    check(wy::agent::WriteItem(this, "$$ScriptName", wy::agent::kTypeTextList, wy::agent::TextListValue(last), 1));
}

// A null formula removes the item. Otherwise the code is copied with its length, since compiled
// code may contain zero bytes; the type word is not part of it but given as an argument.
void WYFormBody::WriteFormula(const char* name, const WYFormula& formula) {
    if (formula.IsNull()) {
        check(wy::agent::DeleteItem(this, name));
        return;
    }
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    check(wy::agent::WriteItem(this, name, wy::agent::kTypeFormula, code, 1));
}

// The item's existence is the value and its text "1" is not read back here. An item already there
// is left alone, with the content and flags it has.
void WYFormBody::WritePresence(const char* name, int present, unsigned short flags) {
    if (!present) {
        check(wy::agent::DeleteItem(this, name));
        return;
    }
    if (!HasItem(WYString(name))) check(wy::agent::WriteItem(this, name, wy::agent::kTypeText, "1", flags));
}

// Allowing everybody is stored by removing the item, which is how LoadAttributes recognises it.
void WYFormBody::WriteList(const char* name, WYText& list, int allowAll) {
    if (allowAll) {
        check(wy::agent::DeleteItem(this, name));
        return;
    }
    // A null list is stored as one empty entry. The values are copied first: the held list may
    // be bound to the very item that the write replaces.
    WYText values;
    // The empty entry keeps the item in existence. Without an item the next opening would read the
    // list as allowing everybody.
    if (list.IsNull()) values << WYString("");
    else values << list;
    WYText written;
    check(CreateItem(WYString(name), values, 4, WYITEMOPTION_REPLACE_EXISTING, &written));
    // The old item has been replaced, so the member takes over the list that CreateItem returned
    // for the new one.
    list = written;
}

void WYFormBody::WriteInfo() {
    const unsigned long nameLength = InheritName.IsNull() ? 0 : InheritName.GetBufLength();
    const std::size_t fixed = infoLength();
    // Both lengths are counted afresh from InheritName, whatever was read before. The flag in
    // Flags2 is not touched here, and ReadInfo takes the name back just when it is set.
    Info.InheritNameLength = static_cast<std::uint16_t>(nameLength);
    Info.Length = static_cast<std::uint8_t>(fixed + nameLength);
    std::string record(fixed, '\0');
    void* cursor = &record[0];
    EngOdsWrite(&cursor, _CDDESIGNINFO, &Info, 1);
    if (nameLength) record.append(InheritName.GetBuf(), nameLength);
    check(wy::agent::WriteItem(this, "$Info", TYPE_COMPOSITE, record, 1));
}

// Stops at the first failure. Items stored until then have lost their marks, the rest keep theirs,
// so calling again goes on with what is left.
unsigned long WYFormBody::WriteAttributes() {
    try {
        if (Changed & kTitleChanged) WriteTitle();
        if (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED) check(DesignFlags.WriteToNote(this));
        const struct {
            unsigned flag;
            const char* name;
            const WYFormula* formula;
        } formulas[] = {{kHTMLChanged, "$HTMLBodyTag", &HTMLAttributes},
                        {kQueryOpenChanged, "$WEBQueryOpen", &QueryOpen},
                        {kQuerySaveChanged, "$WEBQuerySave", &QuerySave},
                        {kWindowTitleChanged, "$WindowTitle", &WindowTitle}};
        for (const auto& f : formulas) {
            if (!(Changed & f.flag)) continue;
            WriteFormula(f.name, *f.formula);
            Changed &= ~f.flag;
        }
        // The bit is cleared after the write has returned; a write that throws leaves it set for
        // the next attempt.
        const auto step = [this](unsigned flag, const auto& write) {
            if (!(Changed & flag)) return;
            write();
            Changed &= ~flag;
        };
        step(kConflictsChanged, [&] { WritePresence("$ConflictAction", MergeConflicts, 4); });
        step(kAuthorsChanged, [&] { WriteList("$FormUsers", Authors, AllowAllAuthors); });
        step(kReadersChanged, [&] { WriteList("$Readers", Readers, AllowAllReaders); });
        step(kPublicChanged, [&] { WritePresence("$PublicAccess", PublicAccess, 4); });
        // Unlike WriteList, an empty list removes the item instead of storing an empty entry.
        step(kKeysChanged, [&] {
            if (Keys.IsNull() || Keys.GetCount() == 0) {
                check(wy::agent::DeleteItem(this, "SecretEncryptionKeys"));
                // Leaves the lambda alone; step still clears the bit afterwards.
                return;
            }
            WYText values;
            values << Keys;
            WYText written;
            check(CreateItem(WYString("SecretEncryptionKeys"), values, 4, WYITEMOPTION_REPLACE_EXISTING, &written));
            Keys = written;
        });
        // Writes the item even when one exists, so its content and flags are renewed, where
        // WritePresence would keep them.
        step(kPrivateChanged, [&] {
            if (!KeepPrivate) {
                check(wy::agent::DeleteItem(this, "$KeepPrivate"));
                return;
            }
            check(wy::agent::WriteItem(this, "$KeepPrivate", wy::agent::kTypeText, "1", 5));
        });
        step(kOverrideChanged, [&] { WritePresence("$NoBackgroundOverride", !UserCanOverride, 4); });
        // Before "$Info": the launch settings derive some of its bits.
        if (LaunchChanged) {
            WriteAutoLaunch();
            LaunchChanged = 0;
        }
        step(kInfoChanged, [&] { WriteInfo(); });
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}
