// The font table of a note record: the "$Fonts" item (a font-table record of CDFACE entries),
// read on first use into 256 slots, looked up by face id, name or position, extended, merged
// and pruned, and written back into a fresh item value when the note is saved.
#include "rtstyles.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kModule = "font";
// Stamped into the header when a table is started and again on each save, so a written record
// carries it whatever header was read before.
constexpr WORD kFontTableSignature = 0xFF8B;

// The stored name of a face (at most 32 bytes, up to its zero).
std::size_t nameLength(const CDFACE& face) { return strnlen(face.Name, sizeof face.Name); }

// The whole field is cleared first, so no bytes of a longer old name remain and the source must
// not point into the same face. At most 31 bytes are copied, which leaves the last one zero:
// "Helv" becomes 4 bytes followed by 28 zeros.
void setName(CDFACE* face, const char* name, std::size_t length) {
    std::memset(face->Name, 0, sizeof face->Name);
    std::memcpy(face->Name, name, std::min(length, sizeof face->Name - 1));
}

// Compares bytes, so case counts: "Helv" and "HELV" are two faces. The lengths are compared first,
// which keeps memcmp inside both buffers.
bool sameName(const CDFACE& face, const WYString& name) {
    return nameLength(face) == name.GetBufLength() && std::memcmp(face.Name, name.GetBuf(), nameLength(face)) == 0;
}

// Fills in a substitute, so a caller that gets WYWARN_NOT_FOUND still holds a complete entry with
// a usable name. The id is whatever the caller asked for, or 0 for a lookup by name.
void missingFace(CDFACE* face, unsigned char id) {
    face->Face = id;
    face->Family = 0;
    setName(face, "MS_SERIF", 8);
}

// The standard faces, answered without a table.
bool standardFace(unsigned char id, CDFACE* face) {
    // Only 0, 1 and 4 have an entry. Ids 2 and 3 are also below the first table id, 5, but yield
    // false.
    static const struct {
        unsigned char id;
        unsigned char family;
        const char* name;
    } kFaces[] = {{0, 0x12, "Tms Rmn"}, {1, 0x22, "Helv"}, {4, 0x31, "Courier"}};
    for (const auto& f : kFaces) {
        if (f.id != id) continue;
        face->Face = id;
        face->Family = f.family;
        setName(face, f.name, std::strlen(f.name));
        return true;
    }
    return false;
}

}  // namespace

// ---- The body ------------------------------------------------------------------------------------

WYFontTableBody::WYFontTableBody() : WYCompositeItemBody() {}

// Starts a table in memory from one face. Ids below 5 are kept for the standard faces, so such a
// face is refused by a throw, as is any failure of AddFace, since a constructor has no status to
// return.
WYFontTableBody::WYFontTableBody(const CDFACE& face) : WYCompositeItemBody() {
    if (face.Face < 5) wy::Throw(WYERR_INVALID_PARAMETER);
    // Has to be set before AddFace: zero means "not read yet" and would send AddFace off to read a
    // value. Four is the floor, so the first id handed out is 5.
    HighestFace = 4;
    HeaderSignature = kFontTableSignature;
    HeaderLength = ODSLength(_CDFONTTABLE);
    Count = 0;
    const unsigned long status =
        AddFace(0, face.Face, face.Family, wy::EngineString(face.Name, nameLength(face)), nullptr);
    if (status) wy::Throw(status);
}

WYFontTableBody::WYFontTableBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYCompositeItemBody(note, item, type, flags, value, size) {}

// An exception leaving a destructor would end the program, so whatever Close throws stops here.
WYFontTableBody::~WYFontTableBody() {
    try {
        if (IsOpen()) WYFontTableBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
    HighestFace = 0;
    Count = 0;
}

WYCLASSID WYFontTableBody::GetClassID() const { return WYCLASSID_WYFONTTABLEBODY; }

unsigned long WYFontTableBody::Close() { return WYCompositeItemBody::Close(); }

// Entries read earlier came from the old value, so they are given up once the base class has taken
// over the new one.
void WYFontTableBody::Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    WYCompositeItemBody::Reattach(item, type, flags, value, size);
    InvalidateContent();
}

// Loads header and entries from the item value. Count and HighestFace are set only after every
// entry has been read, so a failed read leaves HighestFace at zero and the next use tries again.
// Statuses are returned raw; the callers pass them through WYCheckStatus or throw them.
unsigned long WYFontTableBody::ReadEntries() {
    if (!IsOpen()) return WYERR_ALREADY_CLOSED;
    WY_ASSERT_TEXT(HighestFace == 0, "HighestFace == 0", kModule);
    // An empty value is a valid table without faces. HighestFace still becomes 4, which marks it
    // as read.
    if (FirstBlock.GetSize() == 0) {
        Count = 0;
        HighestFace = 4;
        return 0;
    }
    unsigned char header[6];
    // The offset 2 skips the type word at the start of the value; WriteContent puts it there. The
    // header is three 2-byte fields: signature, length and count.
    unsigned long status = FirstBlock.ReadODS(_CDFONTTABLE, header, 2);
    if (status) return status;
    std::memcpy(&HeaderSignature, header, 2);
    std::memcpy(&HeaderLength, header + 2, 2);
    WORD count = 0;
    std::memcpy(&count, header + 4, 2);
    // 255 entries fit the 256 slots, and AddFace stops at the same number.
    if (count > 255) return WYERR_TOO_MANY_FONTS;
    // A value too short for the count it declares is refused (0xC000009D) by the reads.
    unsigned char highest = 4;
    for (WORD i = 0; i < count; ++i) {
        // Entry i lies behind the type word, the header and the i entries before it.
        status = FirstBlock.ReadODS(_CDFACE, &Faces[i], ODSLength(_CDFONTTABLE) + i * ODSLength(_CDFACE) + 2);
        if (status) {
            // Wipes the entries already copied, so that no partly read table stays behind.
            std::memset(Faces, 0, sizeof Faces);
            return status;
        }
        // Entries need not be in id order: ids 5, 9 and 7 give 9, and the next free id is then 10.
        highest = std::max(highest, Faces[i].Face);
    }
    Count = count;
    HighestFace = highest;
    return 0;
}

// A table that has been read has a HighestFace of at least 4, so zero safely stands for "not read
// yet", even when there are no faces.
unsigned long WYFontTableBody::EnsureRead() { return HighestFace ? 0 : ReadEntries(); }

// The return value is the count, so a failed read can only be thrown. Callers that return a status
// catch it or wrap the call in StatusOrThrown.
unsigned long WYFontTableBody::GetCount() {
    if (!HighestFace) {
        const unsigned long status = ReadEntries();
        if (status) wy::Throw(status);
    }
    return Count;
}

// Searches the slots as they are and does not trigger a read, so the caller must have done that.
// The first match wins, and position is left alone when there is none.
int WYFontTableBody::FindName(const WYString& name, unsigned long* position) {
    for (unsigned long i = 0; i < Count; ++i) {
        if (sameName(Faces[i], name)) {
            *position = i;
            return TRUE;
        }
    }
    return FALSE;
}

// Puts a face in front of the one at position; position equal to the count appends. A requested id
// of 0 means "pick the next one", 5 and above asks for that very id, and 1 to 4 are refused. Ids
// and names must both be new to the table. The change stays in memory until WriteContent.
unsigned long WYFontTableBody::AddFace(unsigned long position, unsigned char requested, unsigned char family,
                                       const WYString& name, unsigned char* faceID) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    try {
        // GetCount also reads the table if need be, which the name search and HighestFace below
        // rely on.
        if (position > GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    if (requested >= 1 && requested <= 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // A name must fit the 32-byte field with its terminating zero.
    if (name.GetBufLength() > sizeof(CDFACE::Name) - 1) return WYCheckStatus(WYERR_STRING_TOO_LONG);
    CDFACE found{};
    if (requested >= 5) {
        // Here "not found" is the wanted answer. Any other failure has already been through
        // WYCheckStatus and is passed on as it is.
        const unsigned long status = GetCDFaceByFaceID(requested, &found);
        if (status == 0) return WYCheckStatus(WYERR_FACE_EXISTS);
        if (status != WYWARN_NOT_FOUND) return status;
    }
    unsigned long at = 0;
    if (FindName(name, &at)) return WYCheckStatus(WYERR_FACE_EXISTS);
    // Ids are single bytes, so with HighestFace at 255 the next one would wrap round to 0.
    if (Count >= 255 || HighestFace >= 255) return WYCheckStatus(WYERR_TOO_MANY_FONTS);
    const unsigned char id = requested ? requested : static_cast<unsigned char>(HighestFace + 1);
    HighestFace = std::max(HighestFace, id);
    // The ranges overlap, hence memmove. With 3 faces and position 1, slots 1 and 2 move to 2 and
    // 3; when appending, nothing moves.
    std::memmove(&Faces[position + 1], &Faces[position], (Count - position) * sizeof(CDFACE));
    Faces[position].Face = id;
    Faces[position].Family = family;
    setName(&Faces[position], name.GetBuf(), name.GetBufLength());
    ++Count;
    if (faceID) *faceID = id;
    // Without this mark WriteContent would return at once and the new face would never be saved.
    SetDirty(TRUE);
    return 0;
}

// Removes count faces from position on and closes the gap, so the positions of later faces drop by
// count while their ids stay the same.
unsigned long WYFontTableBody::DeleteFaces(unsigned long position, unsigned long count) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    try {
        const unsigned long total = GetCount();
        // Written as a subtraction so that a huge count cannot overflow position + count. With 3
        // faces and position 1, a count of up to 2 passes. The position must exist even when count
        // is 0.
        if (position >= total || count > total - position) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    if (count == 0) return 0;
    bool highest = false;
    // Checked before the move below overwrites the entries being removed.
    for (unsigned long i = position; i < position + count; ++i) highest = highest || Faces[i].Face == HighestFace;
    std::memmove(&Faces[position], &Faces[position + count], (Count - position - count) * sizeof(CDFACE));
    // Clears the ids in the slots left over at the end; the searches stop at Count and do not look
    // there.
    for (unsigned long i = Count - count; i < Count; ++i) Faces[i].Face = 0;
    Count = static_cast<std::uint16_t>(Count - count);
    // Only the loss of the highest id calls for a new search. Removing 9 from 5, 6 and 9 gives 6,
    // so the next face gets 7; a removed highest id can therefore be given out again.
    if (highest) {
        unsigned char h = 4;
        for (unsigned long i = 0; i < Count; ++i) h = std::max(h, Faces[i].Face);
        HighestFace = h;
    }
    SetDirty(TRUE);
    return 0;
}

// Ids below 5 are answered from the standard faces without reading the table. For others that are
// missing, face receives a substitute carrying the asked id, together with WYWARN_NOT_FOUND.
unsigned long WYFontTableBody::GetCDFaceByFaceID(unsigned char faceID, CDFACE* face) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!face) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (faceID < 5) {
        // Ids 2 and 3 end here, and this failure is thrown rather than returned, so callers
        // passing on arbitrary ids must be ready for it.
        if (!standardFace(faceID, face)) wy::Throw(WYERR_INVALID_PARAMETER);
        return 0;
    }
    const unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    for (unsigned long i = 0; i < Count; ++i) {
        if (Faces[i].Face == faceID) {
            *face = Faces[i];
            return 0;
        }
    }
    missingFace(face, faceID);
    return WYWARN_NOT_FOUND;
}

// Searches only the table: a standard name such as "Helv" is not found unless the table has an
// entry for it. The substitute for a missing name has id 0.
unsigned long WYFontTableBody::GetCDFaceByName(const WYString& name, CDFACE* face) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!face) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    unsigned long at = 0;
    if (FindName(name, &at)) {
        *face = Faces[at];
        return 0;
    }
    missingFace(face, 0);
    return WYWARN_NOT_FOUND;
}

unsigned long WYFontTableBody::GetCDFaceByPosition(unsigned long position, CDFACE* face) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (!face) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    // A position past the end is an error, not a "not found" warning, and face stays unchanged.
    if (position >= Count) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    *face = Faces[position];
    return 0;
}

// Leaves the removal to DeleteFaces, which also corrects HighestFace and marks the table dirty. A
// missing id changes nothing and returns the warning.
unsigned long WYFontTableBody::DeleteByFaceID(unsigned char faceID) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    for (unsigned long i = 0; i < Count; ++i)
        if (Faces[i].Face == faceID) return DeleteFaces(i, 1);
    return WYWARN_NOT_FOUND;
}

unsigned long WYFontTableBody::DeleteByName(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    unsigned long at = 0;
    if (FindName(name, &at)) return DeleteFaces(at, 1);
    return WYWARN_NOT_FOUND;
}

// The id is set only on success, so the substitute's id 0 never reaches the caller as if it were a
// match.
unsigned long WYFontTableBody::FindFaceName(const char* name, unsigned long length, unsigned char* faceID) {
    CDFACE face{};
    const unsigned long status = GetCDFaceByName(wy::EngineString(name, length), &face);
    if (status == 0) *faceID = face.Face;
    return status;
}

// Builds a complete new value (type word, header, entries) in its own memory and swaps it in only
// once it is fully written, so a failed write leaves the old value in place.
unsigned long WYFontTableBody::WriteContent() {
    if (!IsDirty()) return 0;
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    unsigned long status = EnsureRead();
    if (status) return WYCheckStatus(status);
    // An empty table cannot be saved: after its last face is deleted, saving reports
    // WYERR_NO_FONTS.
    if (Count == 0) return WYCheckStatus(WYERR_NO_FONTS);
    WY_ASSERT_TEXT(HighestFace != 0, "HighestFace != 0", kModule);
    // The length of the record alone. The type word in front of it is not counted, hence the "+ 2"
    // wherever the whole value is meant.
    const unsigned long length = ODSLength(_CDFONTTABLE) + ODSLength(_CDFACE) * Count;
    HeaderSignature = kFontTableSignature;
    HeaderLength = static_cast<std::uint16_t>(length);
    MEMHANDLE handle = 0;
    const STATUS engine = EngMemAlloc(0, static_cast<DWORD>(length + 2), &handle);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WYMemoryBlock block;
    // From here on a failure is kept in status and the remaining writes are skipped, so all of
    // them share the one cleanup below.
    status = block.Attach(handle, 0, length + 2);
    const WORD type = TYPE_COMPOSITE;
    if (!status) status = block.Write(2, &type, 0);
    unsigned char header[6];
    std::memcpy(header, &HeaderSignature, 2);
    std::memcpy(header + 2, &HeaderLength, 2);
    std::memcpy(header + 4, &Count, 2);
    if (!status) status = block.WriteODS(_CDFONTTABLE, header, 2);
    for (unsigned long i = 0; i < Count && !status; ++i)
        status = block.WriteODS(_CDFACE, &Faces[i], ODSLength(_CDFONTTABLE) + ODSLength(_CDFACE) * i + 2);
    if (status) {
        // The caller needs the status of the failed write, so the result of freeing the memory is
        // not reported.
        wy::Unreported(EngMemFree(handle));
        return status;
    }
    // A value this body made before and still owns is freed with the old block.
    const bool ownedOld = (State & kOwnsValue) && Value.pool;
    // Noted before the swap, which replaces the value block.
    const MEMHANDLE old = Value.pool;
    status = SwapValueBlock(block);
    if (status) {
        wy::Unreported(EngMemFree(handle));
        return status;
    }
    // Freed only after the swap has succeeded. The comparison keeps the block just installed from
    // being freed.
    if (ownedOld && old != handle) return WYCheckStatus(EngMemFree(old));
    return 0;
}

// Points the body at the value of the note's "$Fonts" item. Entries are not parsed here but on the
// next use.
unsigned long WYFontTableBody::ReadContent() {
    if (!IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    const NOTEHANDLE note = GetOwningNoteHandle();
    BLOCKID item = {0, 0};
    STATUS engine = EngItemFind(note, "$Fonts", 6, &item, nullptr, nullptr, nullptr);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WORD flags = 0;
    WORD type = 0;
    BLOCKID value = {0, 0};
    DWORD length = 0;
    engine = EngItemQuery(note, item, nullptr, 0, nullptr, &flags, &type, &value, &length);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Comes after both engine calls have succeeded, so a failed lookup leaves the entries already
    // read untouched.
    InvalidateContent();
    ItemType = type;
    Item = item;
    WYMemoryBlock block;
    unsigned long status = block.Attach(value.pool, value.block, length);
    if (!status) status = SwapValueBlock(block);
    if (status) return status;
    // The value just attached belongs to the note, so the next save must not free it.
    State &= static_cast<std::uint16_t>(~kOwnsValue);
    return 0;
}

// ---- Registration with the note's choice of composite bodies -----------------------------------------

WYItemBody* MakeFontTableItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    return new WYFontTableBody(note, item, type, flags, value, size);
}

namespace {

// Constructed during static initialisation, so no code here has to make the registration by an
// explicit call.
const wy::CompositeBodyRegistration g_fontTableRegistration("$Fonts", &MakeFontTableItemBody);

}  // namespace

// ---- The handle ------------------------------------------------------------------------------------

WYFontTable::WYFontTable() = default;
WYFontTable::WYFontTable(const WYFontTable& other) : WYItem(other) {}
WYFontTable::WYFontTable(const WYItem& item) : WYItem() { *this = item; }
WYFontTable::WYFontTable(WYFontTableBody* body) : WYItem() { *this = body; }
WYFontTable::~WYFontTable() = default;

WYFontTable& WYFontTable::operator=(const WYFontTable& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

// An empty item is accepted and empties the handle. A body of another class is refused before
// anything changes, which is what makes the unchecked cast in GetFontTableBody valid.
WYFontTable& WYFontTable::operator=(const WYItem& item) {
    if (&item == this) return *this;
    WYBody* body = item.GetBody();
    if (body && body->GetClassID() != WYCLASSID_WYFONTTABLEBODY) wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(item);
    return *this;
}

WYFontTable& WYFontTable::operator=(WYFontTableBody* body) {
    Assign(body ? body->GetNoteBody() : nullptr, body);
    return *this;
}

WYCLASSID WYFontTable::GetClassID() const { return WYCLASSID_WYFONTTABLE; }

WYFontTableBody* WYFontTable::GetFontTableBody() const { return static_cast<WYFontTableBody*>(Body); }

// For callers that have no status to return, such as operator[].
WYFontTableBody* WYFontTable::RequireTable() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody();
}

// Gives an empty handle a table without a value. Its first use finds an empty block and counts as
// read, so the first face added gets id 5. The new table remains even if the addition that asked
// for it then fails.
WYFontTableBody* WYFontTable::MakeTable() {
    if (!Body) *this = new WYFontTableBody();
    return GetFontTableBody();
}

namespace {

// The family byte of a face built from its parts, as the font style's named-face constructor
// makes it (its failures are thrown).
unsigned char familyByte(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                         int monospaced) {
    // The style object only serves to combine and check the parts; of the resulting face just the
    // family byte is used.
    const WYFontStyle style(pitch, family, name, trueType, monospaced);
    CDFACE face{};
    const unsigned long status = style.GetCDFace(&face);
    if (status) wy::Throw(status);
    return face.Family;
}

}  // namespace

// Without a table the body constructor takes the face and throws if its id is below 5. With one,
// an id of 0 asks for the next free id.
unsigned long WYFontTable::Append(const CDFACE& face) {
    if (!Body) {
        *this = new WYFontTableBody(face);
        return 0;
    }
    // A table that cannot be read reports why (thrown only in throw-all mode).
    return WYCheckStatus(wy::StatusOrThrown([&] { return Insert(GetCount(), face); }));
}

unsigned long WYFontTable::Append(unsigned char family, const WYString& name, unsigned char* faceID) {
    return WYCheckStatus(wy::StatusOrThrown([&] {
        // Both steps are inside the lambda because GetCount throws when the table cannot be read.
        WYFontTableBody* body = MakeTable();
        return Insert(body->GetCount(), family, name, faceID);
    }));
}

// The face's parts are checked first, and a failure there is thrown (before a table is made).
unsigned long WYFontTable::Append(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                                  int monospaced, unsigned char* faceID) {
    const unsigned char byte = familyByte(pitch, family, name, trueType, monospaced);
    return WYCheckStatus(wy::StatusOrThrown([&] {
        WYFontTableBody* body = MakeTable();
        return body->AddFace(body->GetCount(), 0, byte, name, faceID);
    }));
}

// Without a table the only position that exists is 0.
unsigned long WYFontTable::Insert(unsigned long position, const CDFACE& face) {
    if (!Body && position != 0) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!Body) {
        *this = new WYFontTableBody(face);
        return 0;
    }
    return GetFontTableBody()->AddFace(position, face.Face, face.Family,
                                       wy::EngineString(face.Name, strnlen(face.Name, sizeof face.Name)), nullptr);
}

unsigned long WYFontTable::Insert(unsigned long position, unsigned char family, const WYString& name,
                                  unsigned char* faceID) {
    if (!Body && position != 0) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return MakeTable()->AddFace(position, 0, family, name, faceID);
}

unsigned long WYFontTable::Insert(unsigned long position, unsigned char pitch, unsigned char family,
                                  const WYString& name, int trueType, int monospaced, unsigned char* faceID) {
    if (!Body && position != 0) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned char byte = familyByte(pitch, family, name, trueType, monospaced);
    return WYCheckStatus(wy::StatusOrThrown([&] { return MakeTable()->AddFace(position, 0, byte, name, faceID); }));
}

// Returns the handle so that calls can be chained, which leaves throwing as the only way to report
// a failure.
WYFontTable& WYFontTable::operator<<(const CDFACE& face) {
    const unsigned long status = wy::StatusOrThrown([&] { return Append(face); });
    if (status) wy::Throw(status);
    return *this;
}

unsigned long WYFontTable::DeleteByFaceID(unsigned char faceID) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->DeleteByFaceID(faceID);
}

unsigned long WYFontTable::DeleteByName(const WYString& name) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->DeleteByName(name);
}

unsigned long WYFontTable::DeleteByPosition(unsigned long position, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->DeleteFaces(position, count);
}

unsigned long WYFontTable::GetCDFaceByFaceID(unsigned char faceID, CDFACE* face) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->GetCDFaceByFaceID(faceID, face);
}

unsigned long WYFontTable::GetCDFaceByName(const WYString& name, CDFACE* face) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->GetCDFaceByName(name, face);
}

unsigned long WYFontTable::GetCDFaceByPosition(unsigned long position, CDFACE* face) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->GetCDFaceByPosition(position, face);
}

// Returns a copy, so later changes to the table do not show in it. An empty handle and a position
// past the end are both thrown.
CDFACE WYFontTable::operator[](unsigned long position) const {
    CDFACE face{};
    const unsigned long status = wy::StatusOrThrown([&] { return RequireTable()->GetCDFaceByPosition(position, &face); });
    if (status) wy::Throw(status);
    return face;
}

namespace {

// Takes the family byte apart; outputs passed as null are skipped. For 0x12 the pitch is 0x02 and
// the family 0x10, with both flags 0; for 0x31 the pitch is 0 and the family 0x30.
void split(const CDFACE& face, unsigned char* faceID, unsigned char* pitch, unsigned char* family, WYString* name,
           int* trueType, int* monospaced) {
    if (faceID) *faceID = face.Face;
    if (pitch) *pitch = face.Family & 0x02;
    if (family) *family = face.Family & 0xF0;
    if (name) *name = wy::EngineString(face.Name, strnlen(face.Name, sizeof face.Name));
    if (trueType) *trueType = (face.Family & 0x04) ? 1 : 0;
    if (monospaced) *monospaced = (face.Family & 0x08) ? 1 : 0;
}

}  // namespace

unsigned long WYFontTable::GetFaceByFaceID(unsigned char faceID, unsigned char* pitch, unsigned char* family,
                                           WYString* name, int* trueType, int* monospaced) const {
    CDFACE face{};
    const unsigned long status = GetCDFaceByFaceID(faceID, &face);
    // On "not found" the outputs stay untouched: the substitute face is not handed on.
    if (status) return status;
    split(face, nullptr, pitch, family, name, trueType, monospaced);
    return 0;
}

unsigned long WYFontTable::GetFaceByName(const WYString& name, unsigned char* faceID, unsigned char* pitch,
                                         unsigned char* family, int* trueType, int* monospaced) const {
    CDFACE face{};
    const unsigned long status = GetCDFaceByName(name, &face);
    if (status) return status;
    split(face, faceID, pitch, family, nullptr, trueType, monospaced);
    return 0;
}

unsigned long WYFontTable::GetFaceByPosition(unsigned long position, unsigned char* faceID, unsigned char* pitch,
                                             unsigned char* family, WYString* name, int* trueType,
                                             int* monospaced) const {
    CDFACE face{};
    const unsigned long status = GetCDFaceByPosition(position, &face);
    if (status) return status;
    split(face, faceID, pitch, family, name, trueType, monospaced);
    return 0;
}

// An empty handle counts as no faces, but a table that cannot be read throws.
unsigned long WYFontTable::GetCount() const { return Body ? GetFontTableBody()->GetCount() : 0; }

// Finds or adds: a face already in the table under this name keeps its id and family, and the
// family passed in is then ignored. The id is the real result, so a null faceID is refused before
// a table is made.
unsigned long WYFontTable::AddFace(unsigned char family, const char* name, unsigned char* faceID) {
    if (!faceID) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYFontTableBody* body = MakeTable();
    const WYString text(name);
    CDFACE face{};
    const unsigned long status = body->GetCDFaceByName(text, &face);
    if (status == 0) {
        *faceID = face.Face;
        return 0;
    }
    if (status != WYWARN_NOT_FOUND) return status;
    // The lookup above has already read the table, so GetCount cannot throw here.
    return body->AddFace(body->GetCount(), 0, family, text, faceID);
}

// Matches faces by name, so ids of the other table do not carry over. If this table has A as 5 and
// B as 6 and the other has B as 5 and C as 6, B stays 6 and C is added as 7. A failure part-way
// leaves the faces added so far.
unsigned long WYFontTable::Merge(const WYFontTable& other) {
    // Tested first, so merging an empty handle succeeds even when this one is empty too.
    if (other.IsNull()) return 0;
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!GetFontTableBody()->IsOpen()) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    WYFontTableBody* from = other.GetFontTableBody();
    unsigned long count = 0;
    const unsigned long read = wy::StatusOrThrown([&] {
        count = from->GetCount();
        return 0ul;
    });
    if (read) return WYCheckStatus(read);
    for (unsigned long i = 0; i < count; ++i) {
        CDFACE face{};
        unsigned long status = from->GetCDFaceByPosition(i, &face);
        if (status) return status;
        const WYString name = wy::EngineString(face.Name, strnlen(face.Name, sizeof face.Name));
        unsigned char id = 0;
        status = AddFace(face.Family, static_cast<const char*>(name), &id);
        if (status) return status;
    }
    return 0;
}

// Costs nothing when the table has not changed, as WriteContent returns at once unless it is
// dirty.
unsigned long WYFontTable::Update() {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFontTableBody()->WriteContent();
}
