// Form fields in rich text: a new field record with the defaults of its RT type and a checked
// name, reading its name, flags and data type, and the field handle.
#include "rthandles.h"
#include "rtkinds.h"
#include "rtlink.h"
#include "wyrtfield.h"

#include <cstring>

namespace {

constexpr WORD kFieldSignature = 0xFF8A;
// The three formulas and the name come after these 36 bytes, so the word offsets used below are
// valid once a record is known to be at least this long.
constexpr unsigned long kFixedLength = 36;  // the field record's fixed part
// Counts the bytes of the name alone, without the pad byte that may follow it.
constexpr unsigned long kNameLengthAt = 30;
constexpr unsigned long kMaxName = 32;
constexpr WORD kSharedFlag = 0x0800;

using wy::RTAccess;

// The flags, data type and separators a new field of the RT type starts with.
struct FieldDefaults {
    WORD flags;
    WORD dataType;
    WORD separators;
};

// The constructor refuses types that are not form fields before it calls this, so the default row
// serves the field types without a case of their own. It also differs in its separators, 0x3006
// instead of 0x2002.
FieldDefaults defaultsOf(WYRTTYPE type) {
    switch (type) {
    case WYRTTYPE_DATETIME_FIELD: return {0x008A, 0x0400, 0x2002};
    case WYRTTYPE_NUMBER_FIELD: return {0x008A, 0x0300, 0x2002};
    case WYRTTYPE_KEYWORDS_FIELD: return {0x028A, 0x0500, 0x2002};
    case WYRTTYPE_RICH_TEXT_FIELD: return {0x0082, 0x0001, 0x2002};
    case WYRTTYPE_NAMES_FIELD: return {0x008E, 0x0500, 0x2002};
    case WYRTTYPE_AUTHORS_FIELD: return {0x008E, 0x0700, 0x2002};
    case WYRTTYPE_READERS_FIELD: return {0x009E, 0x0500, 0x2002};
    default: return {0x008A, 0x0500, 0x3006};
    }
}

// Copies bytes because the offset need not suit the alignment of a WORD. The record must already
// reach to at + 2, since nothing here makes it longer.
void putWord(std::string* record, unsigned long at, WORD value) { std::memcpy(&(*record)[at], &value, 2); }

// Has no bounds check of its own. The callers pass offsets inside the fixed part and take their
// record from ReadRecord, which refuses anything shorter than 36 bytes.
WORD wordAt(const std::string& record, unsigned long at) {
    WORD value = 0;
    std::memcpy(&value, record.data() + at, 2);
    return value;
}

}  // namespace

// The field-name rule: not empty, at most 32 bytes, no digit first, and only letters, digits,
// '$', '.' and '_', walked one character of the engine's character set at a time.
unsigned long wy::CheckFieldName(const WYString& name) {
    const char* text = name.GetBuf();
    const unsigned long length = name.GetBufLength();
    if (length == 0) return WYERR_NULL_POINTER;
    // The limit counts bytes, so a name with multibyte characters reaches it with fewer than 32
    // characters.
    if (length > kMaxName) return WYERR_OUT_OF_RANGE;
    const CHARSETINFO* cs = EngIntlGetCharset();
    // The engine's character tests answer 0 for a match. Here 0 means that the first character is
    // a digit, and in the loop a result other than 0 means neither a letter nor a digit.
    if (EngTextIsDigit(text, cs) == 0) return WYERR_FIELD_NAME;
    const char* cursor = text;
    while (static_cast<unsigned long>(cursor - text) < length) {
        const char* here = cursor;
        if (EngTextIsAlnum(here, cs) != 0 && *here != '$' && *here != '.' && *here != '_') return WYERR_FIELD_NAME;
        // Measured before the cursor moves, so that the step below knows how many bytes of the
        // name remain and a multibyte character cut off at the end is not read past it.
        const WORD left = static_cast<WORD>(length - (cursor - text));
        // A step that yields 0 ends the check with an error; the loop could otherwise stay on the
        // same character.
        if (EngTextNextChar(&cursor, left, cs) == 0) return WYERR_FIELD_NAME;
    }
    return 0;
}

// Reads the smaller of the length in the header and the size of the block, so a header that claims
// too much cannot lead the read past the block. On success the callers may use each offset of the
// fixed part without a further check.
unsigned long WYFormFieldBody::ReadRecord(std::string* record) {
    const unsigned long length = std::min(HeaderLength(), CurrentBlockSize());
    if (length < kFixedLength) return wy::Report(WYERR_CORRUPT);
    record->assign(length, '\0');
    return Read(length, &(*record)[0], 0);
}

// Checks the arguments first, then builds the whole record in memory and stores it in one step.
// For the 5-byte name "Total" the record has 36 + 5 = 41 bytes and one pad byte: offset 2 holds
// 42, while offset 30 still holds 5.
WYFormFieldBody::WYFormFieldBody(const WYString& name, WYRTTYPE type) : WYRTHoldingElementBody(kFieldSignature) {
    if (!WYRTTypeIsA(type, WYRTTYPE_FORM_FIELD)) wy::Throw(WYERR_INVALID_PARAMETER);
    // CheckFieldName would answer an empty name with WYERR_NULL_POINTER; testing here first gives
    // the constructor its own code for it.
    if (name.IsNull() || name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    SetType(type);
    unsigned long status = wy::CheckFieldName(name);
    if (status) wy::Throw(status);
    const FieldDefaults defaults = defaultsOf(type);
    // The zero fill also sets the formula lengths at offsets 22, 24 and 28 to 0, which is why the
    // name can be appended directly at offset 36, where GetName will look for it.
    std::string record(kFixedLength, '\0');
    putWord(&record, 0, kFieldSignature);
    putWord(&record, 4, defaults.flags);
    putWord(&record, 6, defaults.dataType);
    putWord(&record, 8, defaults.separators);
    record[10] = 2;  // two digits
    record[17] = 2;  // date and time shown
    const DWORD font = 0x0A000001;
    std::memcpy(&record[18], &font, 4);
    putWord(&record, kNameLengthAt, static_cast<WORD>(name.GetBufLength()));
    record.append(name.GetBuf(), name.GetBufLength());
    // The length is even and counts the pad byte.
    if (record.size() % 2) record.push_back('\0');
    // Cannot overflow the WORD: with a name of at most 32 bytes the record has at most 68. It has
    // to follow the padding to count the pad byte.
    putWord(&record, 2, static_cast<WORD>(record.size()));
    status = wy::ReplaceRecord(this, record);
    if (status) wy::Throw(status);
    // Uses the same font id that was put into the record at offset 18, so the style object and the
    // record agree from the start. Update brings them together again before a write.
    MakeFontStyle(font, nullptr);
}

// Finds the name by adding up the lengths of what lies before it. With formula lengths 10, 0 and 6
// it starts at 36 + 16 = 52, and a 5-byte name then needs a record of at least 57 bytes.
unsigned long WYFormFieldBody::GetName(WYString* name) {
    std::string record;
    const unsigned long status = ReadRecord(&record);
    if (status) return status;
    // The name follows the default, translation and validation formulas (offset 26 is not a
    // length).
    const unsigned long start = kFixedLength + wordAt(record, 22) + wordAt(record, 24) + wordAt(record, 28);
    const unsigned long length = wordAt(record, kNameLengthAt);
    // The lengths come from the stored record, so their sum is checked before data is taken from
    // it. They are WORDs added as unsigned long, so the sum cannot wrap.
    if (start + length > record.size()) return wy::Report(WYERR_CORRUPT);
    *name = WYString(reinterpret_cast<const int*>(record.data() + start), length);
    return 0;
}

// Leaves the output untouched when the record cannot be read; callers must look at the status
// before they use the flags.
unsigned long WYFormFieldBody::GetFlags(WORD* flags) {
    std::string record;
    const unsigned long status = ReadRecord(&record);
    if (status) return status;
    *flags = wordAt(record, 4);
    return 0;
}

// The return value has no room for a status, so a failed read is thrown, unlike in GetName and
// GetFlags.
WORD WYFormFieldBody::GetDataType() {
    std::string record;
    const unsigned long status = ReadRecord(&record);
    if (status) wy::Throw(status);
    return wordAt(record, 6);
}

// Changes the flag in a copy of the record and stores that copy whole, so formulas and name are
// carried along. Turning on 0x0800 makes 0x008A into 0x088A, and turning it off gives 0x008A back.
unsigned long WYFormFieldBody::SetFlag(WORD flag, bool on) {
    std::string record;
    const unsigned long status = ReadRecord(&record);
    if (status) return status;
    const WORD flags = wordAt(record, 4);
    const WORD changed = on ? WORD(flags | flag) : WORD(flags & ~flag);
    // A flag that already has the wanted state costs no replacement of the record.
    if (changed == flags) return 0;
    putWord(&record, 4, changed);
    return wy::ReplaceRecord(this, record);
}

// Works in a fixed order: resolve the source's shared note, take over the type, copy the record
// through the base class, then set the note and the style. A source that is not a form field goes
// straight to the base class.
unsigned long WYFormFieldBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (source && source->GetClassID() == WYCLASSID_WYFORMFIELDBODY) {
        // A copy names the same shared field; a reference not resolved yet is looked up while
        // the source still lies in its own rich text.
        auto* field = static_cast<WYFormFieldBody*>(source);
        WYNote shared;
        WORD flags = 0;
        if (field != this && !field->IsClosed() && field->GetFlags(&flags) == 0 && (flags & kSharedFlag)) {
            const unsigned long found = field->FindSharedField(&shared);
            // A shared field that cannot be found does not stop the copy; the note then stays null
            // and can be looked up later by name. Other errors end the copy before this body has
            // changed.
            if (found && found != WYWARN_NOT_FOUND) return found;
        }
        // A field takes the source's field type (a text reference can stand for a number).
        const WYRTTYPE own = GetType();
        // The type changes before the base class copies, so the old one is kept in own and put
        // back if that copy fails.
        if (field != this && IsType(WYRTTYPE_FORM_FIELD)) SetType(field->GetType());
        unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
        if (status) {
            SetType(own);
            return status;
        }
        // For a source without the shared flag this note is null, so a reference from this body's
        // earlier content does not survive the copy.
        SharedField = shared;
        // The copy's style is its own, owned by this body.
        if (field != this && !field->FontStyle.IsNull()) {
            // Copy needs a style to copy into, so a body without one first gets a style made from
            // the source's font id.
            if (FontStyle.IsNull()) MakeFontStyle(field->FontStyle.GetFontID(), nullptr);
            status = FontStyle.Copy(field->FontStyle);
            if (status) return status;
        }
        return 0;
    }
    return WYRTHoldingElementBody::CopyFrom(source, options);
}

// Lets go of the notes and the style before the base class closes the body. The reference added
// for that time is taken off by a plain decrement, so the body still exists when the status is
// returned.
unsigned long WYFormFieldBody::Close() {
    SharedField = WYNote();
    DefiningNote = nullptr;
    // Letting go of the style drops its reference on this body, which must outlive the close.
    ++RefCount;
    RTAccess::SetFontStyle(FontStyle, nullptr);
    const unsigned long status = WYRTHoldingElementBody::Close();
    --RefCount;
    return status;
}

unsigned long WYFormFieldBody::RemoveAndClose() {
    try {
        // Runs before the removal, while the field can still lead to its form note. A closed body
        // passes null instead. A returned or thrown status stops here, and the field stays in
        // place.
        const unsigned long status = wy::LeaveFormLists(this, Closed ? nullptr : wy::FormNoteOf(this));
        if (status) return status;
    } catch (unsigned long status) {
        return status;
    }
    return WYRTHoldingElementBody::RemoveAndClose();
}

// Answers from the cached note if there is one, otherwise looks the field name up in the database
// that holds this rich text. Without a note, a database or a name the answer is WYWARN_NOT_FOUND,
// not an error.
unsigned long WYFormFieldBody::FindSharedField(WYNote* sharedField) {
    *sharedField = WYNote();
    if (!SharedField.IsNull()) {
        *sharedField = SharedField;
        return 0;
    }
    WYRichText richText;
    unsigned long status = GetRichText(&richText);
    if (status) return status;
    WYNoteBody* note = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
    WYDatabaseBody* database = note ? note->GetDatabaseBody() : nullptr;
    if (!database) return WYWARN_NOT_FOUND;
    WYString name;
    status = GetName(&name);
    if (status) return status;
    if (name.GetBufLength() == 0) return WYWARN_NOT_FOUND;
    status = database->FindSharedField(name, sharedField);
    // Caches successful lookups only, so a shared field created later can still be found by the
    // next call.
    if (status == 0) SharedField = *sharedField;
    return status;
}

unsigned long WYFormFieldBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    WORD flags = 0;
    unsigned long status = GetFlags(&flags);
    if (status) return status;
    // Changes made to the definition live in the open shared note, so that note is saved along
    // with the field. If it is the very note being updated it is skipped, or the update would
    // start a second save of the same note.
    if ((flags & kSharedFlag) && SharedField.IsOpen() && richText &&
        SharedField.GetBody() != richText->GetNoteBody()) {
        status = SharedField.Save(0);
        if (status) return status;
    }
    // The record carries the style's font id.
    status = SyncFontID();
    if (status) return status;
    return WYRTHoldingElementBody::Update(offset, richText, next);
}

// Clears the shared flag when the database has no shared field of this name. If the rich text has
// no open database, nothing can be decided and the flag stays.
void WYFormFieldBody::DropDanglingReference(const WYRichText& richText) {
    WORD flags = 0;
    unsigned long status = GetFlags(&flags);
    if (status) wy::Throw(status);
    if (!(flags & kSharedFlag) || richText.IsNull()) return;
    WYNoteBody* note = richText.GetRichTextBody()->GetNoteBody();
    WYDatabaseBody* database = note ? note->GetDatabaseBody() : nullptr;
    if (!database || !database->IsOpen()) return;
    WYString name;
    status = GetName(&name);
    if (status) wy::Throw(status);
    WYNote found;
    status = name.GetBufLength() ? database->FindSharedField(name, &found) : WYWARN_NOT_FOUND;
    // Only a definite "not found" clears the flag, and the status of SetFlag takes its place.
    // Another lookup error leaves the flag alone and is thrown below.
    if (status == WYWARN_NOT_FOUND) status = SetFlag(kSharedFlag, false);
    if (status) wy::Throw(status);
}

unsigned long WYFormFieldBody::SetSharedField(const WYNote& sharedField) {
    if (sharedField.IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // The flag goes first: if the record cannot be changed, the body does not end up with a note
    // that its flags deny.
    const unsigned long status = SetFlag(kSharedFlag, true);
    if (status) return status;
    SharedField = sharedField;
    return 0;
}

// Turns a reference into an ordinary field by copying the definition over it. A field without the
// shared flag gives a warning and is left unchanged.
unsigned long WYFormFieldBody::Unshare() {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WORD flags = 0;
    unsigned long status = GetFlags(&flags);
    if (status) return status;
    if (!(flags & kSharedFlag)) return WYWARN_FIELD_NOT_SHARED;
    WYFormFieldBody* definition = nullptr;
    status = ResolveSharedField(&definition);
    if (status) return status;
    // A definition cannot be replaced by a copy of itself.
    if (definition == this) return wy::Report(WYERR_INVALID_PARAMETER);
    {
        // The definition's record replaces this one; the field stays where it is in the tree.
        WYRTObject self = RTAccess::Handle(this);
        status = RTAccess::CopyRTObject(self, RTAccess::Handle(definition), WYRTCOPYOPTIONS_IN_PLACE);
    }
    // The record is now a copy of the definition's, so the flag is cleared on the new record,
    // after the copy. The cached note is dropped last, when both steps have succeeded.
    if (!status) status = SetFlag(kSharedFlag, false);
    if (status) return status;
    SharedField = WYNote();
    return 0;
}

namespace {

// The first form field of a shared-field note's "$Body" (the note open); none: 0xC000001E.
unsigned long definingField(WYNote& note, WYRTObject* found) {
    WYRichText body;
    unsigned long status = note.GetItem(WYString("$Body"), &body);
    if (!status && body.IsNull()) status = WYERR_OBJECT_NOT_INITIALIZED;
    // The rich text must be loaded before its top container can be searched.
    if (!status) status = body.GetRichTextBody()->EnsureLoaded();
    if (status) return status;
    WYRTContainerBody* top = body.GetRichTextBody()->GetTopContainerBody();
    status = top ? top->FindFirst(WYRTTYPE_FORM_FIELD, found) : WYERR_OBJECT_NOT_INITIALIZED;
    return status == WYWARN_NOT_FOUND ? WYERR_OBJECT_NOT_INITIALIZED : status;
}

}  // namespace

// Returns a bare pointer without a reference for the caller. It is valid while SharedField keeps
// the note open, so it must not be used after this body has closed or changed its note.
unsigned long WYFormFieldBody::ResolveSharedField(WYFormFieldBody** definition) {
    *definition = nullptr;
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYNote found;
    unsigned long status = FindSharedField(&found);
    if (status == WYWARN_NOT_FOUND || (!status && SharedField.IsNull())) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (status) return status;
    // The member itself is opened, so that the note (and the changes made to its field) stays
    // while this body refers to it.
    if (!SharedField.IsOpen()) {
        status = SharedField.Open(0);
        if (status) return status;
    }
    WYRTObject field;
    status = definingField(SharedField, &field);
    if (status) return wy::Report(status);
    *definition = static_cast<WYFormFieldBody*>(RTAccess::Body(field));
    return 0;
}

// Opens the note only if it is not open yet, and closes it again only in that case, so a note the
// caller had open stays open.
unsigned long wy::WithSharedFieldDefinition(const WYNote& sharedField,
                                            const std::function<unsigned long(const WYFormField&)>& use) {
    if (sharedField.IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    WYNote note = sharedField;
    const bool opened = !note.IsOpen();
    unsigned long status = opened ? note.Open(0) : 0;
    if (status) return status;
    WYRTObject found;
    status = definingField(note, &found);
    // The field must be used up inside the callback, because the note may be closed right after
    // it.
    if (!status) status = use(WYFormField(found));
    if (opened) {
        const unsigned long closed = note.Close();
        // An earlier error wins over one from closing.
        if (!status) status = closed;
    }
    return status ? wy::Report(status) : 0;
}

// ---- Handle -------------------------------------------------------------------------------------------

WY_RT_HANDLE(WYFormField, WYRTElement, WYRTTYPE_FORM_FIELD, false, WYCLASSID_WYFORMFIELD)

WYFormField::WYFormField(WYFormFieldBody* body) { *this = body; }

WYFormField& WYFormField::operator=(WYFormFieldBody* body) {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYFormField::WYFormField(const WYString& name, WYRTTYPE type) {
    wy::RequireStarted();
    BindBody(new WYFormFieldBody(name, type));
}

// Turns the body's status into an exception, since the name itself is the return value.
WYString WYFormField::GetName() const {
    WYString name;
    const unsigned long status = wy::RequireBody<WYFormFieldBody>(*this)->GetName(&name);
    if (status) wy::Throw(status);
    return name;
}

int WYFormField::IsShared() const {
    WORD flags = 0;
    const unsigned long status = wy::RequireBody<WYFormFieldBody>(*this)->GetFlags(&flags);
    if (status) wy::Throw(status);
    // A field counts as shared either by its flag, as a reference, or by having a defining note,
    // even with the flag clear. The conditional operator binds last, so it covers both tests.
    return (flags & kSharedFlag) || GetFormFieldBody()->GetDefiningNote() ? TRUE : FALSE;
}

unsigned short WYFormField::GetDataType() const { return wy::RequireBody<WYFormFieldBody>(*this)->GetDataType(); }
