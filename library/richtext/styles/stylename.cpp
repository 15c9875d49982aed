// Style-name records 0xA6: a paragraph definition's style name with its flags, an optional font
// id (the style's font style) and an optional user name; the body that keeps the font style in
// step with the record, and the internal handle.
#include "rtstyles.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kModule = "stylename";
// These bits also fix the layout of the record. kHasFont says that a four-byte font id follows the
// fixed part, kAllDocuments that a counted user name comes after that. Setting either without
// moving the bytes behind it makes the record unreadable; kCycleList has no data of its own.
constexpr DWORD kHasFont = 0x0001;
constexpr DWORD kCycleList = 0x0002;
constexpr DWORD kAllDocuments = 0x0004;
// A byte record's length byte: 0x00 and 0xFF mark the other header forms.
constexpr unsigned long kMaxByteRecord = 0xFE;

#pragma pack(push, 1)
// One byte each for signature and length, four for the flags, two for the id and 36 for the name
// make 44. The optional parts lie beyond this structure and are read by offset.
struct StyleName {
    BYTE signature;
    BYTE length;
    DWORD flags;
    WORD pabID;
    char name[36];
};
#pragma pack(pop)
static_assert(sizeof(StyleName) == 44, "the fixed part of a style-name record is 44 bytes");

unsigned long fixedLength() { return ODSLength(_CDSTYLENAME); }

// Clears the field first so that no rest of a longer old name stays behind. At most 35 bytes are
// copied, which leaves a final zero: a 40-byte name keeps its first 35.
void setName(StyleName* record, const WYString& name) {
    std::memset(record->name, 0, sizeof record->name);
    const char* text = name;
    std::memcpy(record->name, text, std::min<std::size_t>(std::strlen(text), sizeof record->name - 1));
}

}  // namespace

// ---- The body ---------------------------------------------------------------------------------------

WYPABStyleNameBody::WYPABStyleNameBody() : WYRTObjectBody(static_cast<WORD>(SIG_CD_STYLENAME)) {
    SetType(WYRTTYPE_PAB_STYLE_NAME);
    // A new body always holds a complete record, with id 0 and a placeholder name, so it can be
    // read before SetName or SetPABID is called.
    MakeRecord(0, WYString("NoName"));
}

// Takes over a record that already exists in memory. With kHasFont set, a font style body is built
// from the stored id and linked to this body, which establishes the rule the other methods rely
// on: FontStyle is non-null exactly when the flag is set.
WYPABStyleNameBody::WYPABStyleNameBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length,
                                       WYFontTable* fonts)
    : WYRTObjectBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_PAB_STYLE_NAME);
    StyleName record{};
    unsigned long status = ReadODS(_CDSTYLENAME, &record, 0);
    if (status) wy::Throw(status);
    if (record.flags & kHasFont) {
        DWORD fontID = 0;
        status = ReadODS(_DWORD, &fontID, fixedLength());
        if (status) wy::Throw(status);
        wy::RTAccess::SetFontStyle(FontStyle, new WYFontStyleBody(fontID, fonts, this, nullptr));
        // Remembers the id the font style reports, not the stored one. Update compares against it
        // to notice that the font style has since been given another id.
        KnownFontID = static_cast<std::uint32_t>(FontStyle.GetFontID());
    }
}

WYPABStyleNameBody::~WYPABStyleNameBody() {
    try {
        if (!Closed) WYPABStyleNameBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYPABStyleNameBody::GetClassID() const { return WYCLASSID_WYPABSTYLENAMEBODY; }

// The extra count holds this body while its font style is released, because that style may own a
// reference back to it and dropping the reference could otherwise end the body in the middle of
// Close.
unsigned long WYPABStyleNameBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    ++RefCount;
    wy::RTAccess::SetFontStyle(FontStyle, nullptr);
    const unsigned long status = WYRTObjectBody::Close();
    --RefCount;
    return status;
}

// Writes a fresh fixed part with all flags clear, so it suits new records only: on a record with a
// font id or user name, the flags announcing them would be lost. Use setName on a record read back
// to keep them.
void WYPABStyleNameBody::MakeRecord(WORD pabID, const WYString& name) {
    if (name.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    StyleName record{};
    record.signature = SIG_CD_STYLENAME;
    record.length = static_cast<BYTE>(fixedLength());
    record.pabID = pabID;
    setName(&record, name);
    const unsigned long status = WriteODS(_CDSTYLENAME, &record, 0, 0);
    if (status) wy::Throw(status);
}

// A font style owned by this body accounts for one reference of its own. With such a style a count
// of 2 still means that nobody else uses the body; without one the limit is 1.
int WYPABStyleNameBody::IsUnreferenced() const {
    if (Closed) return FALSE;
    const WYFontStyleBody* style = wy::RTAccess::FontStyleBody(FontStyle);
    const std::uint32_t back = style && style->GetOwner() == this ? 1 : 0;
    return RefCount <= 1 + back ? TRUE : FALSE;
}

// The forms taking cursors accept the call and change nothing. The font of a style name applies to
// the whole record and is set by the overload that takes just the style.
unsigned long WYPABStyleNameBody::SetFontStyle(const WYRTCursor&, const WYFontStyle&) { return 0; }

unsigned long WYPABStyleNameBody::SetFontStyle(const WYRTCursor&, const WYRTCursor&, const WYFontStyle&,
                                               unsigned long) {
    return 0;
}

// The record is rebuilt whole: the fixed part, the font id when there is a font style, then the
// user name when the record carries one, so that giving or taking the font style keeps the user
// name; a record the length byte cannot describe is refused.
unsigned long WYPABStyleNameBody::SetFontStyle(const WYFontStyle& style) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (style.IsNull() && FontStyle.IsNull()) return 0;
    try {
        StyleName record{};
        unsigned long status = ReadODS(_CDSTYLENAME, &record, 0);
        if (status) return status;
        const unsigned long fixed = fixedLength();
        std::string user;
        if (record.flags & kAllDocuments) {
            // The user name's place depends on the old flags, so it is worked out before they
            // change. With a 44-byte fixed part it starts at 48 after a font id and at 44 without
            // one.
            const unsigned long at = fixed + ((record.flags & kHasFont) ? 4 : 0);
            WORD n = 0;
            status = ReadODS(_WORD, &n, at);
            if (status) return status;
            // The two count bytes are kept with the text, so the block can be written back
            // unchanged at its new place. It has to be read before the record is resized and
            // overwritten.
            user.assign(2 + n, '\0');
            status = Read(static_cast<unsigned long>(user.size()), &user[0], at);
            if (status) return status;
        }
        const unsigned long total = fixed + (style.IsNull() ? 0 : 4) + user.size();
        // For example, 44 fixed bytes, a font id and a user block of 8 make 56, which fits. With a
        // font id the user block can take 206 bytes at most. The test comes before FontStyle is
        // touched, so a refusal changes nothing.
        if (total > kMaxByteRecord) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        if (style.IsNull()) {
            record.flags &= ~kHasFont;
            wy::RTAccess::SetFontStyle(FontStyle, nullptr);
        } else {
            record.flags |= kHasFont;
            // The body keeps a copy with itself as owner, not the caller's style. IsUnreferenced
            // looks at that owner to discount the back reference.
            WYFontStyle copy;
            status = copy.Copy(style);
            if (status) return status;
            wy::RTAccess::FontStyleBody(copy)->SetOwner(this);
            wy::RTAccess::SetFontStyle(FontStyle, wy::RTAccess::FontStyleBody(copy));
        }
        record.length = static_cast<BYTE>(total);
        ResizeValueBlock(total);
        status = WriteODS(_CDSTYLENAME, &record, 0, total);
        if (status) return status;
        unsigned long at = fixed;
        if (!style.IsNull()) {
            // The id is taken from the copy now attached, and KnownFontID is set to match, so the
            // next Update sees no change.
            const DWORD fontID = static_cast<DWORD>(FontStyle.GetFontID());
            status = WriteODS(_DWORD, &fontID, at, total);
            if (status) wy::Throw(status);
            KnownFontID = fontID;
            at += 4;
        }
        if (!user.empty()) {
            status = Write(static_cast<unsigned long>(user.size()), user.data(), at, total);
            if (status) return status;
        }
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    return 0;
}

// Carries a changed font id into the record before the base update runs. If the known and stored
// ids are 5 and the style now reports 7, then 7 is written and remembered. When the record already
// holds the current id, nothing is written.
unsigned long WYPABStyleNameBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    if (!FontStyle.IsNull()) {
        DWORD stored = 0;
        const unsigned long status = ReadODS(_DWORD, &stored, fixedLength());
        if (status) return status;
        const auto current = static_cast<DWORD>(FontStyle.GetFontID());
        if (current != KnownFontID && stored != current) {
            const unsigned long written = WriteODS(_DWORD, &current, fixedLength(), 0);
            if (written) wy::Throw(written);
        }
        KnownFontID = current;
    }
    return WYRTObjectBody::Update(offset, richText, next);
}

// Fonts can be registered only with the rich text body of a note item; for other items, or without
// a font style, there is nothing to do and that counts as success. The class check is what makes
// the cast below valid.
unsigned long WYPABStyleNameBody::RegisterFonts(const WYItem& item) {
    if (FontStyle.IsNull() || item.IsNull() || !item.IsNoteItem()) return 0;
    WYBody* body = item.GetBody();
    if (body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return 0;
    return static_cast<WYRichTextBody*>(body)->RegisterFontStyle(&FontStyle, &FontStyle, WYFONTMASK_ALL);
}

// The type test must precede the cast. The font style is copied separately because the base copy
// knows nothing of it, and the copy is owned by this body, not by the source.
unsigned long WYPABStyleNameBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || source->GetType() != WYRTTYPE_PAB_STYLE_NAME) return WYCheckStatus(WYERR_INAPPROPRIATE);
    if (source->IsClosed()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    auto* from = static_cast<WYPABStyleNameBody*>(source);
    if (from->FontStyle.IsNull()) {
        wy::RTAccess::SetFontStyle(FontStyle, nullptr);
    } else {
        WYFontStyle copy;
        const unsigned long status = copy.Copy(from->FontStyle);
        if (status) return status;
        wy::RTAccess::FontStyleBody(copy)->SetOwner(this);
        wy::RTAccess::SetFontStyle(FontStyle, wy::RTAccess::FontStyleBody(copy));
        // Taking the source's known id means that a copy reporting a different id is noticed and
        // written by the next Update.
        KnownFontID = from->KnownFontID;
    }
    return WYRTObjectBody::CopyFrom(source, options);
}

// ---- The handle ------------------------------------------------------------------------------------------

namespace {

void requireType(const WYRTObjectBody* body) {
    if (body && !body->IsType(WYRTTYPE_PAB_STYLE_NAME)) wy::Throw(WYERR_CONVERSION);
}

}  // namespace

WYPABStyleName::WYPABStyleName() = default;
WYPABStyleName::WYPABStyleName(const WYPABStyleName& other) : WYRTObject(other) {}
WYPABStyleName::WYPABStyleName(const WYRTObject& other) : WYRTObject(other) {}

WYPABStyleName& WYPABStyleName::operator=(const WYPABStyleName& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYPABStyleName& WYPABStyleName::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYPABStyleName::GetClassID() const { return WYCLASSID_WYPABSTYLENAME; }

void WYPABStyleName::ValidateRTType(const WYRTObjectBody* body) const { requireType(body); }

void WYPABStyleName::ValidateRTType(const WYRTObject& object) const {
    if (!object.IsNull() && !object.IsType(WYRTTYPE_PAB_STYLE_NAME)) wy::Throw(WYERR_CONVERSION);
}

WYPABStyleNameBody* WYPABStyleName::StyleNameBody() const {
    return static_cast<WYPABStyleNameBody*>(GetRTObjectBody());
}

namespace {

// The fixed part of an open record (a closed one throws 0xC000001D; another signature fails
// the assertion).
StyleName readFixed(WYPABStyleNameBody* body) {
    // The value getters hand over their body without testing it, so the null case is caught here.
    // Failures are thrown; status methods that call this do so inside a try block.
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (body->IsClosed()) wy::Throw(WYERR_ALREADY_CLOSED);
    WY_ASSERT_TEXT(body->GetCDSignature() == SIG_CD_STYLENAME, "GetCDSignature() == SIG_CD_STYLENAME", kModule);
    StyleName record{};
    const unsigned long status = body->ReadODS(_CDSTYLENAME, &record, 0);
    if (status) wy::Throw(status);
    return record;
}

unsigned long setFlag(WYPABStyleNameBody* body, DWORD flag, bool on) {
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        StyleName record = readFixed(body);
        // The comparison turns the masked bits into a plain yes or no before matching it with
        // `on`. A flag already in the wanted state returns 0 without a write.
        if (((record.flags & flag) != 0) == on) return 0;
        if (on)
            record.flags |= flag;
        else
            record.flags &= ~flag;
        return body->WriteODS(_CDSTYLENAME, &record, 0, 0);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

}  // namespace

WYString WYPABStyleName::GetName() const {
    const StyleName record = readFixed(StyleNameBody());
    // The length is bounded by the field, so a stored name that fills all 36 bytes without a final
    // zero is still read correctly.
    return wy::EngineString(record.name, strnlen(record.name, sizeof record.name));
}

unsigned long WYPABStyleName::SetName(const WYString& name) {
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        if (IsNull()) {
            // The new body is bound before its record is written, so the handle owns it if
            // MakeRecord throws. The name replaces the placeholder from the constructor, and the
            // id stays 0.
            auto* body = new WYPABStyleNameBody();
            BindBody(body);
            body->MakeRecord(0, name);
            return 0;
        }
        // Changing the name in a copy of the fixed part keeps flags and id, and the font id and
        // user name behind it are not part of the write.
        StyleName record = readFixed(StyleNameBody());
        setName(&record, name);
        return StyleNameBody()->WriteODS(_CDSTYLENAME, &record, 0, 0);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

WYString WYPABStyleName::GetUserNameA() const {
    const StyleName record = readFixed(StyleNameBody());
    if (!(record.flags & kAllDocuments)) return WYString("");
    // Finds the count with the same offset rule as the body's SetFontStyle; the two must be
    // changed together.
    const unsigned long at = fixedLength() + ((record.flags & kHasFont) ? 4 : 0);
    WORD n = 0;
    unsigned long status = StyleNameBody()->ReadODS(_WORD, &n, at);
    if (status) wy::Throw(status);
    // Returning here keeps the n - 1 below from going under zero. The last counted byte is not
    // taken as text: a count of 6 gives at most 5 bytes, fewer if a zero comes earlier.
    if (n == 0) return WYString("");
    std::string bytes(n, '\0');
    status = StyleNameBody()->Read(n, &bytes[0], at + 2);
    if (status) wy::Throw(status);
    return wy::EngineString(bytes.data(), strnlen(bytes.data(), n - 1));
}

WORD WYPABStyleName::GetPABID() const { return readFixed(StyleNameBody()).pabID; }

unsigned long WYPABStyleName::SetPABID(WORD id) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        StyleName record = readFixed(StyleNameBody());
        if (record.pabID == id) return 0;
        record.pabID = id;
        return StyleNameBody()->WriteODS(_CDSTYLENAME, &record, 0, 0);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// The answer comes from the record's flag. The assertions check that the font style handle agrees
// with it in both directions.
int WYPABStyleName::HasFontStyle() const {
    const StyleName record = readFixed(StyleNameBody());
    const bool has = (record.flags & kHasFont) != 0;
    if (has)
        WY_ASSERT_TEXT(!StyleNameBody()->FontStyleHandle().IsNull(), "!FontStyle.IsNull()", kModule);
    else
        WY_ASSERT_TEXT(StyleNameBody()->FontStyleHandle().IsNull(), "FontStyle.IsNull()", kModule);
    return has ? TRUE : FALSE;
}

unsigned long WYPABStyleName::GetFontStyle(WYFontStyle* style) const {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!style) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The caller's handle is cleared first, so it is null after WYWARN_NOT_FOUND and never shows
    // an older style. On success it receives a copy, not the body's own font style.
    wy::RTAccess::SetFontStyle(*style, nullptr);
    const WYFontStyle& own = StyleNameBody()->FontStyleHandle();
    if (own.IsNull()) return WYWARN_NOT_FOUND;
    return style->Copy(own);
}

unsigned long WYPABStyleName::SetFontStyle(const WYFontStyle& style) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The signature is checked only on an open body; a closed one goes on to the body's method,
    // which returns the already-closed error.
    if (!StyleNameBody()->IsClosed())
        WY_ASSERT_TEXT(StyleNameBody()->GetCDSignature() == SIG_CD_STYLENAME, "GetCDSignature() == SIG_CD_STYLENAME",
                       kModule);
    return StyleNameBody()->SetFontStyle(style);
}

// Returns the bit itself, 2 when set, so test the result for nonzero and do not compare it with
// TRUE. GetIsAvailableToAllDocuments likewise returns 4.
int WYPABStyleName::IsOnCycleList() const { return (readFixed(StyleNameBody()).flags & kCycleList) ? 2 : 0; }

unsigned long WYPABStyleName::AssignToCycleList() { return setFlag(StyleNameBody(), kCycleList, true); }

unsigned long WYPABStyleName::RemoveFromCycleList() { return setFlag(StyleNameBody(), kCycleList, false); }

int WYPABStyleName::GetIsAvailableToAllDocuments() const {
    return (readFixed(StyleNameBody()).flags & kAllDocuments) ? 4 : 0;
}

unsigned long WYPABStyleName::SetIsAvailableToAllDocuments(int) { return WYCheckStatus(WYERR_NOT_IMPLEMENTED); }

// Removes the font style and the cycle-list flag but leaves name, id and user name alone. Passing
// a null font style makes the body rebuild its record without the font id. The font goes first,
// and a failure there leaves the flag unchanged.
unsigned long WYPABStyleName::SetDefaults() {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!StyleNameBody()->FontStyleHandle().IsNull()) {
        const unsigned long status = StyleNameBody()->SetFontStyle(WYFontStyle());
        if (status) return status;
    }
    return RemoveFromCycleList();
}

// A null handle equals only another null one, and a shared body is equal without being read, even
// when closed. Otherwise font style, id, flags and name must all agree, and a closed body throws.
int WYPABStyleName::operator==(const WYRTObject& other) const {
    if (other.IsNull()) return IsNull();
    if (other.GetType() != WYRTTYPE_PAB_STYLE_NAME) return FALSE;
    if (GetBody() == other.GetBody()) return TRUE;
    if (IsNull()) return FALSE;
    if (StyleNameBody()->IsClosed()) wy::Throw(WYERR_ALREADY_CLOSED);
    const WYPABStyleName that(other);
    if (!(StyleNameBody()->FontStyleHandle() == that.StyleNameBody()->FontStyleHandle())) return FALSE;
    const StyleName a = readFixed(StyleNameBody());
    const StyleName b = readFixed(that.StyleNameBody());
    if (a.pabID != b.pabID || a.flags != b.flags) return FALSE;
    const WYString nameA = wy::EngineString(a.name, strnlen(a.name, sizeof a.name));
    const WYString nameB = wy::EngineString(b.name, strnlen(b.name, sizeof b.name));
    return WYStringCompare(nameA, nameB, 0) == 0 ? TRUE : FALSE;
}
