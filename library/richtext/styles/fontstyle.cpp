// Font styles: a 32-bit font id (face, attribute byte, colour, point size) with the face's
// description for custom faces and the record that owns the style; the mapping between the
// attribute word of the interface and the attribute byte of the id, merges under a style mask,
// and the registration of custom faces in the note's font table.
#include "rtstyles.h"

#include <cstring>

namespace {

constexpr const char* kModule = "font";

// The id packs four bytes, lowest first: face, attributes, colour, point size. For 0x0A020104 that
// gives face 4 (Courier), attribute byte 0x01, colour 2 and 10 points. The masks throughout this
// code rely on that layout.
unsigned char faceOf(unsigned long id) { return static_cast<unsigned char>(id & 0xFF); }
unsigned char attributesOf(unsigned long id) { return static_cast<unsigned char>((id >> 8) & 0xFF); }

struct StandardFace {
    unsigned char id;
    unsigned char pitch;
    unsigned char family;
    const char* name;
};

constexpr StandardFace kStandard[] = {{0, 2, 0x10, "Tms Rmn"}, {1, 2, 0x20, "Helv"}, {4, 1, 0x30, "Courier"}};

// The standard face of an id below 5; ids 2 and 3 name none (0xC0000019 thrown).
const StandardFace& standardFace(unsigned char id) {
    // A linear search over the three entries. An id that matches none ends in the throw, so a
    // caller gets either a valid reference or an exception, and no null to check for.
    for (const auto& f : kStandard)
        if (f.id == id) return f;
    wy::Throw(WYERR_INVALID_PARAMETER);
}

void setName(CDFACE* face, const char* name, std::size_t length) {
    // Zeroing the whole field first supplies the terminator: at most sizeof Name - 1 bytes are
    // copied over it, so a longer name is cut and still ends in a zero byte.
    std::memset(face->Name, 0, sizeof face->Name);
    std::memcpy(face->Name, name, length < sizeof face->Name ? length : sizeof face->Name - 1);
}

}  // namespace

// ---- Attribute words and bytes -------------------------------------------------------------------------

unsigned short WYFontStyleBody::WordOfByte(unsigned char attributes) {
    // With bit 0x80 clear the byte already has the layout of the word and passes through. With it
    // set, bits 0x10 and 0x20 stop meaning superscript and subscript and instead select the
    // effect: 0x80 shadow, 0x90 emboss, 0xA0 extrude.
    if (!(attributes & 0x80)) return attributes;
    unsigned short word = attributes & 0x0F;
    // Plain shadow has to be the last branch, because bit 0x80 is set for the other two effects as
    // well. Byte 0x91 fails the 0xA0 test, passes the 0x90 test and becomes emboss plus the low
    // bit 0x01.
    if ((attributes & 0xA0) == 0xA0)
        word |= WYFONTATTRIB_EXTRUDE;
    else if ((attributes & 0x90) == 0x90)
        word |= WYFONTATTRIB_EMBOSS;
    else
        word |= WYFONTATTRIB_SHADOW;
    return word;
}

// The reverse of WordOfByte. The byte has room for one of subscript, superscript, shadow, emboss
// or extrude, so the first match in this chain wins and the others are dropped without an error.
// Check the word with IsValidAttributes first if a combination has to be refused. Emboss with low
// bit 0x01 gives 0x91, which WordOfByte turns back into the same word.
unsigned char WYFontStyleBody::ByteOfWord(unsigned short attributes) {
    unsigned char byte = attributes & 0x0F;
    if (attributes & WYFONTATTRIB_SUBSCRIPT)
        byte |= 0x20;
    else if (attributes & WYFONTATTRIB_SUPERSCRIPT)
        byte |= 0x10;
    else if (attributes & WYFONTATTRIB_SHADOW)
        byte |= 0x80;
    else if (attributes & WYFONTATTRIB_EMBOSS)
        byte |= 0x90;
    else if (attributes & WYFONTATTRIB_EXTRUDE)
        byte |= 0xA0;
    return byte;
}

// Counts how many of the five mutually exclusive bits are set. None or one is valid; two or more
// cannot be stored in the attribute byte. The low four bits combine freely and are not looked at.
int WYFontStyleBody::IsValidAttributes(unsigned short attributes) const {
    int n = 0;
    for (unsigned short bit : {0x0010, 0x0020, 0x0080, 0x0100, 0x0200})
        if (attributes & bit) ++n;
    return n <= 1 ? TRUE : FALSE;
}

int WYFontStyleBody::IsValidAttributeByte(unsigned char attributes) const {
    // Bits 0x10 and 0x20 together would mean superscript and subscript at once, or emboss and
    // extrude at once when 0x80 is set, so both 0x30 and 0xB0 are refused.
    return (attributes & 0x30) == 0x30 ? FALSE : TRUE;
}

// The invariant of the body: a usable attribute byte, and for a face id of 5 or more a description
// in Face that carries the same id. Code that changes one of FontID and Face has to keep the other
// in step.
int WYFontStyleBody::IsValid() const {
    if (!IsValidAttributeByte(attributesOf(FontID))) return FALSE;
    return faceOf(FontID) < 5 || faceOf(FontID) == Face.Face ? TRUE : FALSE;
}

void WYFontStyleBody::AssertValid() const { WY_ASSERT_TEXT(IsValid(), "IsValid()", kModule); }

// Builds the id that results from taking the fields chosen by mask from other and the rest from
// this style. Nothing in the body changes; the caller stores the result, and on an error *result
// is not written.
unsigned long WYFontStyleBody::Merge(unsigned long other, unsigned long mask, unsigned long* result) const {
    // The low 16 bits of the mask select single attributes in word form, so attributes are merged
    // as words and encoded back to a byte afterwards. Merging the bytes directly would mix up the
    // effect codes.
    const unsigned short bits = static_cast<unsigned short>(mask & 0xFFFF);
    const unsigned short word = static_cast<unsigned short>((WordOfByte(attributesOf(FontID)) & ~bits) |
                                                            (WordOfByte(attributesOf(other)) & bits));
    // A mask that adds one effect without covering the old one fails here. If this style has
    // shadow and other has emboss, a mask with just the emboss bit leaves both set; the mask must
    // include the shadow bit too, so that shadow is cleared.
    if (!IsValidAttributes(word)) return WYERR_INVALID_PARAMETER;
    std::uint32_t select = 0;
    if (mask & WYFONTMASK_COLOR) select |= 0x00FF0000u;
    if (mask & WYFONTMASK_FACE) select |= 0x000000FFu;
    if (mask & WYFONTMASK_SIZE) select |= 0xFF000000u;
    std::uint32_t merged = (FontID & ~select) | (static_cast<std::uint32_t>(other) & select);
    // The attribute byte is left out of select and written here from the merged word, whatever the
    // mask holds. With no attribute bits in the mask, the word is this style's own.
    merged = (merged & 0xFFFF00FFu) | (static_cast<std::uint32_t>(ByteOfWord(word)) << 8);
    *result = merged;
    return 0;
}

// ---- The body ---------------------------------------------------------------------------------------------

WYFontStyleBody::WYFontStyleBody() = default;

WYFontStyleBody::WYFontStyleBody(unsigned long fontID, const WYFontTable* table) {
    // A constructor has no status to return, so errors are thrown. Warnings do not stop the
    // construction.
    const unsigned long status = Assign(fontID, table, nullptr);
    if (WYIsError(status)) wy::Throw(status);
}

WYFontStyleBody::WYFontStyleBody(unsigned long fontID, WYNoteBody* note) {
    const unsigned long status = Assign(fontID, note);
    if (WYIsError(status)) wy::Throw(status);
}

WYFontStyleBody::WYFontStyleBody(unsigned long fontID, const WYFontTable* table, WYRTObjectBody* owner,
                                 const WYRTObject* prefix) {
    const unsigned long status = Assign(fontID, table, owner, prefix);
    if (WYIsError(status)) wy::Throw(status);
}

WYFontStyleBody::WYFontStyleBody(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                                 int monospaced) {
    // The limit leaves one byte of the Name field for the terminator, so setName below has nothing
    // to cut.
    if (name.GetBufLength() > sizeof(Face.Name) - 1) wy::Throw(WYERR_STRING_TOO_LONG);
    for (const auto& f : kStandard) {
        if (WYStringCompare(name, WYString(f.name), 0) != 0) continue;
        // The name of a standard face may be used only with that face's own pitch and family.
        // "Courier" with pitch 1 and family 0x30 yields face id 4 and needs no description; with
        // pitch 2 it throws.
        if (pitch != f.pitch || family != f.family) wy::Throw(WYERR_STANDARD_FACE);
        FontID = (FontID & 0xFFFFFF00u) | f.id;
        return;
    }
    // Id 5, the first custom id, is provisional. Registering the style in a note's font table
    // replaces it with the id the table hands out.
    FontID = (FontID & 0xFFFFFF00u) | 5;
    Face.Face = 5;
    // One byte holds pitch, family and both flags, and the getters take them apart by mask. Pitch
    // 2, family 0x20 and TrueType give 0x26, which reads back as family 0x20, pitch 2 and
    // TrueType.
    Face.Family = static_cast<unsigned char>(pitch | family | (trueType ? 0x04 : 0) | (monospaced ? 0x08 : 0));
    const char* text = name;
    setName(&Face, text, std::strlen(text));
}

// The copy takes the font but not the Owner, so changes to it do not mark the original's record
// dirty. The description matters only for custom faces and is left at its default otherwise.
WYFontStyleBody::WYFontStyleBody(const WYFontStyleBody& other) : WYBody(other.GetSession()) {
    FontID = other.FontID;
    if (faceOf(other.FontID) >= 5) Face = other.Face;
}

WYFontStyleBody::~WYFontStyleBody() {
    try {
        WYFontStyleBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYFontStyleBody::GetClassID() const { return WYCLASSID_WYFONTSTYLEBODY; }

unsigned long WYFontStyleBody::Close() {
    Face = CDFACE{};
    Owner.reset();
    FontID = 0;
    return 0;
}

// Overwrites the font in place; Owner stays as it was and is not marked dirty. Face.Face is copied
// even for a standard face, so that no old custom id is left beside the new FontID, which
// GetFaceID would report as corrupt.
void WYFontStyleBody::CopyStyle(const WYFontStyleBody& other) {
    FontID = other.FontID;
    Face.Face = other.Face.Face;
    if (faceOf(other.FontID) >= 5) {
        Face.Family = other.Face.Family;
        std::memcpy(Face.Name, other.Face.Name, sizeof Face.Name);
    }
}

// A style without an owner has nothing to mark and succeeds. Warnings from the owner are turned
// into 0, so callers can treat a nonzero result as an error.
unsigned long WYFontStyleBody::MarkOwnerDirty() {
    if (!Owner) return 0;
    const unsigned long status = Owner->SetDirty(TRUE);
    return WYIsError(status) ? status : 0;
}

unsigned long WYFontStyleBody::Assign(unsigned long fontID, const WYFontTable* table, const WYRTObject* prefix) {
    unsigned long id = fontID;
    // When a prefix record is given, its font id replaces the fontID argument. It must have
    // signature 0xFFC3, and the id is the four bytes at offset 4 of the effect data.
    if (prefix && !prefix->IsNull()) {
        WYRTObjectBody* record = wy::RTAccess::Body(*prefix);
        if (record->GetCDSignature() != 0xFFC3) return WYERR_RT_TYPE_EXPECTED;
        unsigned char effect[8];
        const unsigned long status = record->ReadODS(_CDEFFECTDATA, effect, 0);
        if (status) return status;
        DWORD value = 0;
        // Copied with memcpy because the byte buffer has no guaranteed alignment for a DWORD.
        std::memcpy(&value, effect + 4, 4);
        id = value;
    }
    FontID = static_cast<std::uint32_t>(id);
    const unsigned char face = faceOf(id);
    if (face < 5) {
        Face = CDFACE{};
    } else if (!table || table->IsNull()) {
        // Without a table a custom face cannot be looked up. A description already held is kept
        // and relabelled with the new id; with none, the face falls back to 1 (Helv). Id
        // 0x0A000007 then becomes 0x0A000001, still 10 points. Either way FontID and Face agree
        // for AssertValid.
        if (Face.Face != 0)
            Face.Face = face;
        else
            FontID = (FontID & 0xFFFFFF00u) | 1;
    } else {
        const unsigned long status = table->GetCDFaceByFaceID(face, &Face);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    const unsigned long dirty = MarkOwnerDirty();
    if (dirty) return dirty;
    AssertValid();
    return 0;
}

// Looks up the note's font table and hands over to the table overload. A null note, or one without
// a font table, leaves the table null, so a custom face goes through the fallback there.
unsigned long WYFontStyleBody::Assign(unsigned long fontID, WYNoteBody* note) {
    WYFontTable table;
    if (note) {
        const unsigned long status = note->GetFontTable(&table);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    const unsigned long status = Assign(fontID, &table, nullptr);
    if (status) return status;
    const unsigned long dirty = MarkOwnerDirty();
    if (dirty) return dirty;
    AssertValid();
    return 0;
}

unsigned long WYFontStyleBody::Assign(unsigned long fontID, const WYFontTable* table, WYRTObjectBody* owner,
                                      const WYRTObject* prefix) {
    const unsigned long status = Assign(fontID, table, prefix);
    if (status) return status;
    // The owner is replaced only after the id was accepted, so a failed assign keeps the old one.
    // The inner Assign has marked the previous owner; the new one is marked here. With an
    // unchanged owner there is nothing left to do.
    if (owner != Owner.get()) {
        Owner.reset(owner);
        return MarkOwnerDirty();
    }
    return 0;
}

// ---- The handle -------------------------------------------------------------------------------------------

WYFontStyle::WYFontStyle() = default;

WYFontStyle::WYFontStyle(const WYFontStyle& other) : WYSmartPtr() {
    if (!other.Body) return;
    wy::RequireStarted();
    // Copying a handle makes a new body, so the two styles change independently. A null source
    // gives a null handle, without the check that the library is started.
    WYSmartPtr::operator=(new WYFontStyleBody(*other.GetFontStyleBody()));
}

WYFontStyle::WYFontStyle(unsigned long fontID, const WYFontTable* table) {
    wy::RequireStarted();
    WYSmartPtr::operator=(new WYFontStyleBody(fontID, table));
}

WYFontStyle::WYFontStyle(unsigned long fontID, WYNoteBody* note) {
    wy::RequireStarted();
    WYSmartPtr::operator=(new WYFontStyleBody(fontID, note));
}

WYFontStyle::WYFontStyle(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                         int monospaced) {
    wy::RequireStarted();
    WYSmartPtr::operator=(new WYFontStyleBody(pitch, family, name, trueType, monospaced));
}

WYFontStyle::WYFontStyle(WYFontStyleBody* body) : WYSmartPtr(body) {}

WYFontStyle::~WYFontStyle() = default;

WYFontStyle& WYFontStyle::operator=(const WYFontStyle& other) {
    if (&other == this) return *this;
    // Copy can report a failure as a status or by throwing; both are brought to one status here
    // and thrown. Unlike the copy constructor, this refuses a null source.
    const unsigned long status = wy::StatusOrThrown([&] { return Copy(other); });
    if (status) wy::Throw(status);
    return *this;
}

WYFontStyle& WYFontStyle::operator=(WYFontStyleBody* body) {
    WYSmartPtr::operator=(body);
    return *this;
}

WYCLASSID WYFontStyle::GetClassID() const { return WYCLASSID_WYFONTSTYLE; }

WYFontStyleBody* WYFontStyle::GetFontStyleBody() const { return static_cast<WYFontStyleBody*>(Body); }

// Getters go through this and throw on a null handle, while setters go through MakeStyle, which
// creates a default body first.
WYFontStyleBody* WYFontStyle::RequireStyle() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontStyleBody();
}

WYFontStyleBody* WYFontStyle::MakeStyle() {
    if (!Body) WYSmartPtr::operator=(new WYFontStyleBody());
    return GetFontStyleBody();
}

unsigned long WYFontStyle::Copy(const WYFontStyle& other) {
    if (!other.Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // A null handle gets its own new body. An existing body is overwritten in place, which keeps
    // its owner, and other handles on that body see the new font.
    if (!Body) {
        WYSmartPtr::operator=(new WYFontStyleBody(*other.GetFontStyleBody()));
        return 0;
    }
    GetFontStyleBody()->CopyStyle(*other.GetFontStyleBody());
    return 0;
}

unsigned long WYFontStyle::Assign(unsigned long fontID, const WYFontTable* table) {
    try {
        // The body is attached only after its constructor succeeded, so a failure leaves the
        // handle null. The constructor reports errors by throwing, and the catch turns them into
        // the returned status.
        if (!Body) {
            WYSmartPtr::operator=(new WYFontStyleBody(fontID, table));
            return 0;
        }
        return WYCheckStatus(GetFontStyleBody()->Assign(fontID, table, nullptr));
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYFontStyle::Assign(unsigned long fontID, WYNoteBody* note) {
    try {
        if (!Body) {
            WYSmartPtr::operator=(new WYFontStyleBody(fontID, note));
            return 0;
        }
        return WYCheckStatus(GetFontStyleBody()->Assign(fontID, note));
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// ---- Getters ----------------------------------------------------------------------------------------------

unsigned long WYFontStyle::GetFontID() const { return RequireStyle()->FontID; }

unsigned char WYFontStyle::GetFaceID() const {
    const WYFontStyleBody* body = RequireStyle();
    const unsigned char face = faceOf(body->FontID);
    // A leftover custom id in Face.Face is an error even when FontID names a standard face. That
    // is why the setters zero Face.Face when they switch to a standard face.
    if (body->Face.Face > 4 && body->Face.Face != face) wy::Throw(WYERR_CORRUPT);
    return face;
}

unsigned short WYFontStyle::GetAttributes() const {
    return WYFontStyleBody::WordOfByte(attributesOf(RequireStyle()->FontID));
}

unsigned short WYFontStyle::GetColor() const { return static_cast<unsigned short>((RequireStyle()->FontID >> 16) & 0xFF); }

unsigned long WYFontStyle::GetPointSize() const { return (RequireStyle()->FontID >> 24) & 0xFF; }

WYString WYFontStyle::GetFaceName() const {
    const WYFontStyleBody* body = RequireStyle();
    const unsigned char face = faceOf(body->FontID);
    // The length is bounded by the field size because a description passed in from outside through
    // SetCDFace is stored unchecked and may fill Name without a terminator.
    if (face >= 5) return wy::EngineString(body->Face.Name, strnlen(body->Face.Name, sizeof body->Face.Name));
    return WYString(standardFace(face).name);
}

unsigned char WYFontStyle::GetFamily() const {
    const WYFontStyleBody* body = RequireStyle();
    const unsigned char face = faceOf(body->FontID);
    if (face >= 5) return body->Face.Family & 0xF0;
    return standardFace(face).family;
}

unsigned char WYFontStyle::GetPitch() const {
    const WYFontStyleBody* body = RequireStyle();
    const unsigned char face = faceOf(body->FontID);
    if (face >= 5) return body->Face.Family & 0x02;
    return standardFace(face).pitch;
}

int WYFontStyle::IsTrueType() const { return (RequireStyle()->Face.Family & 0x04) ? 1 : 0; }

int WYFontStyle::IsMonospaced() const { return (RequireStyle()->Face.Family & 0x08) ? 1 : 0; }

unsigned long WYFontStyle::GetShadowOffset() const {
    if (!(GetAttributes() & WYFONTATTRIB_SHADOW)) return 0;
    // Integer division, so the offset starts at 1 and grows by one for each full 14 points: 10
    // points give 1, 28 points give 3. Emboss and extrude give 0, as WordOfByte reports them
    // without the shadow bit.
    return GetPointSize() / 14 + 1;
}

unsigned long WYFontStyle::GetCDFace(CDFACE* face) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!face) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYFontStyleBody* body = GetFontStyleBody();
    const unsigned char id = faceOf(body->FontID);
    if (id >= 5) {
        // Checked before *face is written, so a description that belongs to another id is not
        // handed out.
        if (body->Face.Face != id) return WYCheckStatus(WYERR_CORRUPT);
        *face = body->Face;
        return 0;
    }
    const StandardFace& f = standardFace(id);
    face->Face = id;
    // Standard faces store no description, so one is built from the table with family and pitch
    // packed as in a custom face: Courier gives 0x30 | 1 = 0x31.
    face->Family = static_cast<unsigned char>(f.family | f.pitch);
    setName(face, f.name, std::strlen(f.name));
    return 0;
}

unsigned long WYFontStyle::GetFontTable(WYFontTable* table) const {
    if (!table) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    *table = WYFontTable();
    return WYCheckStatus(WYERR_NOT_IMPLEMENTED);
}

// ---- Setters ----------------------------------------------------------------------------------------------

unsigned long WYFontStyle::SetFaceID(unsigned char faceID) {
    WYFontStyleBody* body = MakeStyle();
    // Custom ids are refused because a bare id brings no description with it; SetCDFace or
    // SetFontStyle is the way to set one.
    if (faceID > 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->FontID = (body->FontID & 0xFFFFFF00u) | faceID;
    body->Face.Face = 0;
    return WYCheckStatus(body->MarkOwnerDirty());
}

unsigned long WYFontStyle::SetAttributes(unsigned short attributes) {
    WYFontStyleBody* body = MakeStyle();
    if (!body->IsValidAttributes(attributes)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Replaces the whole attribute byte, so attributes missing from the argument are switched off.
    // To change just some of them, use SetFontID with a mask.
    body->FontID = (body->FontID & 0xFFFF00FFu) |
                   (static_cast<std::uint32_t>(WYFontStyleBody::ByteOfWord(attributes)) << 8);
    return WYCheckStatus(body->MarkOwnerDirty());
}

unsigned long WYFontStyle::SetColor(unsigned short color) {
    WYFontStyleBody* body = MakeStyle();
    body->FontID = (body->FontID & 0xFF00FFFFu) | (static_cast<std::uint32_t>(color & 0xFF) << 16);
    return WYCheckStatus(body->MarkOwnerDirty());
}

unsigned long WYFontStyle::SetPointSize(unsigned long pointSize) {
    WYFontStyleBody* body = MakeStyle();
    // The size has one byte, so higher bits are cut off: 300 is stored as 44.
    body->FontID = (body->FontID & 0x00FFFFFFu) | (static_cast<std::uint32_t>(pointSize & 0xFF) << 24);
    return WYCheckStatus(body->MarkOwnerDirty());
}

unsigned long WYFontStyle::SetFontID(unsigned long fontID, unsigned long mask) {
    WYFontStyleBody* body = MakeStyle();
    unsigned long merged = 0;
    const unsigned long status = body->Merge(fontID, mask, &merged);
    if (status) return WYCheckStatus(status);
    // A new custom face is refused, since an id alone carries no description. Without the face bit
    // in the mask, the style keeps its own custom face and the description that goes with it.
    if ((mask & WYFONTMASK_FACE) && faceOf(merged) > 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->FontID = static_cast<std::uint32_t>(merged);
    if (faceOf(merged) < 5) body->Face.Face = 0;
    body->AssertValid();
    return WYCheckStatus(body->MarkOwnerDirty());
}

unsigned long WYFontStyle::SetDefaults() {
    WYFontStyleBody* body = MakeStyle();
    body->Face.Face = 0;
    // Goes through SetFontID with the full mask, so the merge, the validity check and the marking
    // of the owner all apply to the default font too.
    return SetFontID(WYFONTID_DEFAULT, WYFONTMASK_ALL);
}

unsigned long WYFontStyle::SetCDFace(CDFACE face) {
    WYFontStyleBody* body = MakeStyle();
    if (face.Face < 5) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Description and id are set together to keep the invariant, and before the registration,
    // which reads both from this style.
    body->Face = face;
    body->FontID = (body->FontID & 0xFFFFFF00u) | face.Face;
    if (WYRTObjectBody* owner = body->GetOwner()) {
        WYRichText richText;
        const unsigned long status = owner->GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        if (!status && richText.GetRichTextBody()) {
            // The style is source and target at once, so nothing is copied. Registration may
            // assign another face id, the one used by the note's font table. It updates the
            // existing body in place, so the pointer body stays valid.
            const unsigned long registered = richText.GetRichTextBody()->RegisterFontStyle(this, this, WYFONTMASK_ALL);
            if (registered) return registered;
        }
    }
    const unsigned long dirty = body->MarkOwnerDirty();
    if (dirty) return WYCheckStatus(dirty);
    body->AssertValid();
    return 0;
}

unsigned long WYFontStyle::SetFontStyle(const WYFontStyle& other, unsigned long mask) {
    WYFontStyleBody* body = MakeStyle();
    const unsigned long otherID = other.GetFontID();
    unsigned long merged = 0;
    unsigned long status = body->Merge(otherID, mask, &merged);
    if (status) return WYCheckStatus(status);
    WYRichText richText;
    bool found = false;
    if (WYRTObjectBody* owner = body->GetOwner()) {
        body->MarkOwnerDirty();
        // The rich text is looked up before the font is changed, so an error here leaves FontID
        // and Face as they were.
        status = owner->GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        found = status == 0 && richText.GetRichTextBody();
    }
    // The description has to travel with the face id; otherwise the merged id would point at this
    // style's old description.
    if (mask & WYFONTMASK_FACE) {
        const WYFontStyleBody* from = other.GetFontStyleBody();
        body->Face.Face = from->Face.Face;
        if (faceOf(merged) >= 5) {
            body->Face.Family = from->Face.Family;
            std::memcpy(body->Face.Name, from->Face.Name, sizeof body->Face.Name);
        }
    }
    body->FontID = static_cast<std::uint32_t>(merged);
    if (found) {
        // The other style may come from a note whose font table numbers its faces differently, so
        // the face is registered in this note's table and the style takes the id found there.
        // Without the face bit in the mask there is nothing to register.
        status = richText.GetRichTextBody()->RegisterFontStyle(this, this, mask);
        if (status) return status;
    }
    body->AssertValid();
    return 0;
}

// Two null handles are equal, and so are two handles on one body. Otherwise the visible font is
// compared field by field, not the raw id.
int WYFontStyle::operator==(const WYFontStyle& other) const {
    if (!other.Body) return Body == nullptr;
    if (Body == other.Body) return TRUE;
    if (!Body) return FALSE;
    const WYFontStyleBody* a = GetFontStyleBody();
    const WYFontStyleBody* b = other.GetFontStyleBody();
    // Compared as words because different bytes can mean the same attributes: 0x80 and 0xC0 both
    // decode to plain shadow.
    if (WYFontStyleBody::WordOfByte(attributesOf(a->FontID)) != WYFontStyleBody::WordOfByte(attributesOf(b->FontID)))
        return FALSE;
    if (((a->FontID >> 16) & 0xFF) != ((b->FontID >> 16) & 0xFF)) return FALSE;
    if ((a->FontID >> 24) != (b->FontID >> 24)) return FALSE;
    // For a custom face the id is left out of the comparison, since it is only a number within one
    // font table. Family byte and name decide instead.
    if (faceOf(a->FontID) >= 5) {
        if (a->Face.Family != b->Face.Family) return FALSE;
        const WYString nameA = wy::EngineString(a->Face.Name, strnlen(a->Face.Name, sizeof a->Face.Name));
        const WYString nameB = wy::EngineString(b->Face.Name, strnlen(b->Face.Name, sizeof b->Face.Name));
        return WYStringCompare(nameA, nameB, 0) == 0 ? TRUE : FALSE;
    }
    return faceOf(a->FontID) == faceOf(b->FontID) ? TRUE : FALSE;
}

// ---- The note's font table and the rich text's registration of faces ------------------------------------

unsigned long WYNoteBody::GetFontTable(WYFontTable* table) {
    if (!table) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Has to run before FontTable is looked at, because the bodies are created on demand.
    const unsigned long made = MakeDeferredBodies();
    if (made) return made;
    // The class id is what makes the static_cast below valid. With no usable table the caller gets
    // a null handle and a warning, which callers here treat as an empty table rather than a
    // failure.
    if (!FontTable || FontTable->GetClassID() != WYCLASSID_WYFONTTABLEBODY) {
        *table = WYFontTable();
        return WYWARN_NOT_FOUND;
    }
    wy::RTAccess::SetFontTable(*table, static_cast<WYFontTableBody*>(FontTable));
    return 0;
}

unsigned long WYNoteBody::RegisterFontFace(WYFontStyle* style) {
    if (!style) return WYCheckStatus(WYERR_NULL_POINTER);
    if (style->IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        const unsigned long fontID = style->GetFontID();
        // Standard faces have fixed ids and need no entry in the table.
        if (faceOf(fontID) < 5) return 0;
        CDFACE face{};
        unsigned long status = style->GetCDFace(&face);
        if (status) return status;
        WYFontTable table;
        status = GetFontTable(&table);
        if (status && status != WYWARN_NOT_FOUND) return status;
        unsigned char id = 5;
        if (!table.IsNull()) {
            const WYString name = wy::EngineString(face.Name, strnlen(face.Name, sizeof face.Name));
            status = wy::RTAccess::AddFace(table, face.Family, static_cast<const char*>(name), &id);
            if (status) return status;
        } else {
            // The note has no table yet, so one is made with this face as its first entry, id 5,
            // matching the initial value of id. Its content is written before the $Fonts item is
            // created from it, and the table is then fetched again from the note.
            face.Face = 5;
            WYFontTable made;
            wy::RTAccess::SetFontTable(made, new WYFontTableBody(face));
            status = wy::RTAccess::FontTableBody(made)->WriteContent();
            if (status) return status;
            status = CreateItem(WYString("$Fonts"), made, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status) return status;
            status = GetFontTable(&table);
            if (status && status != WYWARN_NOT_FOUND) return status;
        }
        // Only the face byte changes; attributes, colour and size are kept. With table id 7,
        // 0x0C000105 becomes 0x0C000107, and Assign loads the matching description from the table.
        return style->Assign((fontID & 0xFFFFFF00u) | id, &table);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichTextBody::RegisterFontStyle(const WYFontStyle* source, WYFontStyle* target, unsigned long mask) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const unsigned long loaded = EnsureLoaded();
    if (WYIsError(loaded)) return loaded;
    if (!target) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // When both are the same style there is nothing to copy. Otherwise the target receives the
    // font first, and it is the target that takes the note's face id while the source keeps its
    // own.
    if (source != target) {
        const unsigned long status = target->Copy(*source);
        if (status) return status;
    }
    // Without a note, or when the mask leaves the face out, no table entry is needed and the call
    // succeeds.
    if (Note && (mask & WYFONTMASK_FACE)) return Note->RegisterFontFace(target);
    return 0;
}
