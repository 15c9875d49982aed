// OLE objects of rich text: the begin record 0xFFA7 (flags, clipboard format and the attachment,
// class and third names with any bytes behind them), the records the object holds in stream
// order (runs, presentation picture, end record 0xFFA8), new objects for a note record's OLE
// object, the link to that object, removal and the public handles. Stored lengths are checked
// before they are used; a change is built whole before it replaces the record.
//
// Only the records live here: the OLE object's data is the note record's OLE object and its
// storage (a compound file kept among the note's attachments). Nothing here runs the object's
// server: a picture shown for the object is the one stored with it, or the built-in one.
#include "rthandles.h"
#include "rtkinds.h"
#include "wygraphic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers run from 0 to 32767, so five digits hold each of them and a name such as EXT00042 has
// eight characters.
constexpr unsigned kNameCount = 32768;
// The low four flag bits belong to the object type and are cleared together when a type is set;
// the separate flags start at 0x10 and must stay clear of this mask.
constexpr DWORD kTypeBits = 0x0F;

// Both creation and the format setter ask this before a format is written. ReadFixed does not ask
// it, so a stored record with another format can still be read.
bool acceptedFormat(unsigned format) {
    return format == 1 || format == 2 || format == 3 || format == 4 || format == 9;
}

// The bytes of the struct are cut or zero-padded to the stored size of the fixed part. The names
// are appended straight behind it, and ReadNames looks for them at exactly that offset, so the
// string must have this length and not sizeof.
std::string fixedBytes(const wy::OLEBegin& begin) {
    std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    record.resize(ODSLength(_CDOLEBEGIN), '\0');
    return record;
}

// A held run stands outside the child list with the whole index range.
void placeApart(WYRTObjectBody* body) {
    body->SetIndexValue(WYRT_MIN_INDEX_VALUE);
    if (body->IsType(WYRTTYPE_BASE_CONTAINER))
        static_cast<WYRTBaseContainerBody*>(body)->SetEndIndexValue(wy::kRTMaxIndex);
}

// The note record whose rich text holds the object, or null.
WYNoteBody* noteOf(WYRTObjectBody* body, unsigned long* status) {
    WYRichText richText;
    *status = body->GetRichText(&richText);
    // An object that stands in no rich text is no failure: the status becomes 0 and the result
    // null. Callers must therefore test the status first and the pointer second.
    if (*status == WYWARN_NOT_FOUND) *status = 0;
    if (*status || richText.IsNull()) return nullptr;
    return richText.GetRichTextBody()->GetNoteBody();
}

}  // namespace

unsigned long wy::ChooseOLEAttachmentName(const WYNote& note, std::string* name) {
    WYNote& held = const_cast<WYNote&>(note);
    // The storage of the new object is an attachment of the name: no other attachment (a file,
    // another storage's page or table) may bear it.
    auto taken = [&](const WYString& candidate) {
        // With a null note handle no name counts as taken, so the first candidate is accepted.
        return !held.IsNull() && (held.HasOLEObject(candidate) || held.HasAttachment(candidate));
    };
    // The search starts at a random number and wraps around, trying each name once. A start of
    // 32766 gives EXT32766, EXT32767, EXT00000 and so on.
    const unsigned start = static_cast<unsigned>(std::rand()) % kNameCount;
    for (unsigned i = 0; i < kNameCount; ++i) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "EXT%05u", (start + i) % kNameCount);
        if (!taken(WYString(candidate))) {
            *name = candidate;
            return 0;
        }
    }
    return Report(WYERR_ITEM_EXISTS);
}

// ---- The end record -------------------------------------------------------------------------------------

unsigned long WYRTOLEObjectEndBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || !source->IsType(WYRTTYPE_OLE_OBJECT_END)) return wy::Report(WYERR_WRONG_TYPE);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    return WYRTObjectBody::CopyFrom(source, options);
}

// The record is its signature at offset 0, its length at offset 2 and zeros up to that length. A
// failure is thrown, since the constructor that calls this has no status to return.
void WYRTOLEObjectEndBody::WriteEmptyRecord() {
    const WORD length = static_cast<WORD>(ODSLength(_CDOLEEND));
    std::string record(length, '\0');
    wy::PutWord(&record, 0, 0xFFA8);
    wy::PutWord(&record, 2, length);
    const unsigned long status = wy::ReplaceRecord(this, record);
    if (status) wy::Throw(status);
}

WY_RT_HANDLE(WYRTOLEObjectEnd, WYRTObject, WYRTTYPE_OLE_OBJECT_END, false, WYCLASSID_WYRTOLEOBJECTEND)

WYRTOLEObjectEnd::WYRTOLEObjectEnd(int make) : WYRTObject() {
    if (!make) return;
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    auto* body = new WYRTOLEObjectEndBody();
    // The handle takes the body before the record is written, so the body already has a holder if
    // the write throws.
    wy::RTAccess::Bind(*this, body);
    body->WriteEmptyRecord();
}

WYRTOLEObjectEndBody* WYRTOLEObjectEnd::GetRTOLEObjectEndBody() const {
    return wy::RequireBody<WYRTOLEObjectEndBody>(*this);
}

// ---- The begin record --------------------------------------------------------------------------------------

unsigned long WYRTOLEObjectBody::ReadFixed(wy::OLEBegin* begin) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    const unsigned long status = ReadODS(_CDOLEBEGIN, begin, 0);
    if (status) return status;
    const unsigned long fixed = ODSLength(_CDOLEBEGIN);
    // The sum is taken in unsigned long: three 16-bit lengths can add up to more than a WORD
    // holds, and a wrapped sum would pass the test below.
    const unsigned long names =
        static_cast<unsigned long>(begin->attachmentNameLength) + begin->classNameLength + begin->thirdNameLength;
    // The order matters: the length is known to reach the fixed size before that size is
    // subtracted, so the unsigned difference cannot wrap. A record 10 bytes longer than its fixed
    // part may hold names of 4, 6 and 0 bytes, but not of 4, 6 and 1.
    if (begin->length < fixed || begin->length > RecordSize() || names > begin->length - fixed)
        return wy::Report(WYERR_RT_INVALID);
    return 0;
}

// Null outputs are skipped, so a caller asks just for the parts it needs. When a read fails,
// outputs filled before it keep their new contents.
unsigned long WYRTOLEObjectBody::ReadNames(std::string* attachmentName, std::string* className,
                                           std::string* thirdName, std::string* further) {
    wy::OLEBegin begin{};
    unsigned long status = ReadFixed(&begin);
    if (status) return status;
    const unsigned long fixed = ODSLength(_CDOLEBEGIN);
    const unsigned long lengths[3] = {begin.attachmentNameLength, begin.classNameLength, begin.thirdNameLength};
    std::string* outs[3] = {attachmentName, className, thirdName};
    unsigned long at = fixed;
    for (int i = 0; i < 3; ++i) {
        if (outs[i]) {
            outs[i]->assign(lengths[i], '\0');
            if (lengths[i] && (status = Read(lengths[i], &(*outs[i])[0], at)) != 0) return status;
        }
        // The offset advances for skipped names too; otherwise the next name would be read from
        // the wrong place.
        at += lengths[i];
    }
    if (further) {
        // ReadFixed has ensured that the names end within the record, so this difference is zero
        // or more. What is left are the bytes behind the third name.
        further->assign(begin.length - at, '\0');
        if (!further->empty() && (status = Read(static_cast<unsigned long>(further->size()), &(*further)[0], at)) != 0)
            return status;
    }
    return 0;
}

// The flags and the format come from the present record, and the bytes behind the names are
// carried over, so callers need to pass the three names alone. The old record stands until
// ReplaceRecord, whatever fails before it.
unsigned long WYRTOLEObjectBody::WriteNames(const std::string& attachmentName, const std::string& className,
                                            const std::string& thirdName) {
    wy::OLEBegin begin{};
    std::string further;
    unsigned long status = ReadNames(nullptr, nullptr, nullptr, &further);
    if (status) return status;
    status = ReadFixed(&begin);
    if (status) return status;
    const unsigned long length =
        ODSLength(_CDOLEBEGIN) + attachmentName.size() + className.size() + thirdName.size() + further.size();
    // The length field is a WORD: a total of 65536 would be stored as 0. Since each name is
    // shorter than the total, this one test also covers the three casts below.
    if (length > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    begin.length = static_cast<WORD>(length);
    begin.attachmentNameLength = static_cast<WORD>(attachmentName.size());
    begin.classNameLength = static_cast<WORD>(className.size());
    begin.thirdNameLength = static_cast<WORD>(thirdName.size());
    return wy::ReplaceRecord(this, fixedBytes(begin) + attachmentName + className + thirdName + further);
}

// Only the fixed part is written back and the names stay where they are. The callback may change
// the flags or the format, but must leave the length fields alone, or the names behind them would
// be read at wrong offsets.
unsigned long WYRTOLEObjectBody::ChangeFixed(const std::function<void(wy::OLEBegin*)>& change) {
    wy::OLEBegin begin{};
    const unsigned long status = ReadFixed(&begin);
    if (status) return status;
    change(&begin);
    return WriteODS(_CDOLEBEGIN, &begin, 0, begin.length);
}

// ---- New objects, the picture and the note record's object ------------------------------------------------

void WYRTOLEObjectBody::CreateInNote(WORD format, const std::string& attachmentName, const std::string& className) {
    // Format and size are checked before the record is replaced, so a refused argument leaves the
    // body unchanged. Failures are thrown here, not returned.
    if (!acceptedFormat(format)) wy::Throw(WYERR_INVALID_PARAMETER);
    const unsigned long fixed = ODSLength(_CDOLEBEGIN);
    if (fixed + attachmentName.size() + className.size() > 0xFFFF) wy::Throw(WYERR_INVALID_PARAMETER);
    // The flags value 1 makes GetOLEObjectType answer 1 for a new object. The third name has
    // length 0, and the total ends with the class name, so no further bytes follow.
    const wy::OLEBegin begin{0xFFA7,
                             static_cast<WORD>(fixed + attachmentName.size() + className.size()),
                             2,
                             1,
                             format,
                             static_cast<WORD>(attachmentName.size()),
                             static_cast<WORD>(className.size()),
                             0};
    unsigned long status = wy::ReplaceRecord(this, fixedBytes(begin) + attachmentName + className);
    if (status) wy::Throw(status);
    // What a new object holds, in stream order: a run, the picture, a run, the end record.
    HeldObjects.close();
    // All four records are built before the first is added, so a throw while building the picture
    // adds none of them.
    const WYRTObject leading = wy::RTAccess::Handle(new WYStylizedTextBody(WYString("")));
    const WYRTObject graphic = wy::NewOLEDefaultGraphic();
    const WYRTObject trailing = wy::RTAccess::Handle(new WYStylizedTextBody(WYString("")));
    const WYRTOLEObjectEnd end(1);
    for (const WYRTObject* held : {&leading, &graphic, &trailing}) {
        placeApart(wy::RTAccess::Body(*held));
        HeldObjects.add(wy::RTAccess::Body(*held), ChildCount);
    }
    // The end record goes in under kAfterChildren, so it closes the object even when children
    // stand between it and the other held records.
    HeldObjects.add(wy::RTAccess::Body(end), wy::HeldRecords::kAfterChildren);
    ParseState = 3;
}

WYRTObject WYRTOLEObjectBody::Graphic() const { return wy::RTAccess::Handle(HeldObjects.find(WYRTTYPE_GRAPHIC)); }

unsigned long WYRTOLEObjectBody::ReplaceGraphic(const WYRTObject& graphic) {
    WYRTObjectBody* given = wy::RTAccess::Body(graphic);
    if (!given || !given->IsType(WYRTTYPE_GRAPHIC)) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* old = HeldObjects.find(WYRTTYPE_GRAPHIC);
    // Setting the picture that is already held changes nothing and does not mark the object dirty.
    if (given == old) return 0;
    // A picture that stands in a tree keeps its place there; the object holds a copy.
    WYRTObject held = graphic;
    if (given->Parent()) {
        // The handle is emptied first, since it still names the caller's graphic and is now to
        // receive the copy. The held list has not been touched yet, so a failed copy leaves the
        // old picture in place.
        held = WYRTObject();
        const unsigned long status = wy::RTAccess::CopyRTObject(held, graphic, WYRTCOPYOPTIONS_DEEP);
        if (status) return status;
    }
    WYRTObjectBody* body = wy::RTAccess::Body(held);
    placeApart(body);
    // A new picture takes the exact place of the old one; a place has to be searched for only when
    // none is held.
    if (old) {
        HeldObjects.replace(old, body);
    } else {
        // After the leading run, else before whatever is held first (the end record).
        WYRTObjectBody* next = nullptr;
        bool afterRun = false;
        // The walk cannot be broken off, so once a place is found the remaining items are ignored.
        // For run, run, end the first run is passed and the second becomes the place, which puts
        // the picture between them. For an end record alone the picture goes before it. If there
        // is just one run or nothing at all, no place is found and the picture is added at the
        // back.
        HeldObjects.forEach([&](WYRTObjectBody* item, std::uint32_t) {
            if (next) return;
            if (afterRun || !item->IsType(WYRTTYPE_STYLIZED_TEXT)) {
                next = item;
                return;
            }
            afterRun = true;
        });
        if (next)
            HeldObjects.insertBefore(next, body);
        else
            HeldObjects.add(body, afterRun ? ChildCount : 0);
    }
    // The state is raised to 2 if it was lower, and a higher one is kept.
    if (ParseState < 2) ParseState = 2;
    return SetDirty(TRUE);
}

unsigned long WYRTOLEObjectBody::GetOLEObject(WYOLEObject* out) {
    if (!out) return wy::Report(WYERR_NULL_ARGUMENT);
    // Once found, the object is kept in NoteObject, and later calls answer from it without reading
    // the name or asking the note again.
    if (NoteObject.IsNull()) {
        unsigned long status = 0;
        WYNoteBody* note = noteOf(this, &status);
        if (status) return wy::Report(status);
        if (!note) return WYWARN_NOT_FOUND;
        std::string name;
        status = ReadNames(&name, nullptr, nullptr, nullptr);
        if (status) return status;
        // Asking first makes a missing object the same plain warning as a missing note or an empty
        // name. RemoveAndClose depends on this: it takes the warning to mean that there is nothing
        // to delete, and any other status as a reason to stop.
        if (name.empty() || !note->HasOLEObject(wy::TextOfBytes(name))) return WYWARN_NOT_FOUND;
        WYItem found;
        status = note->GetOLEObject(wy::TextOfBytes(name), &found);
        if (status) return wy::Report(status);
        NoteObject = WYOLEObject(found);
    }
    *out = NoteObject;
    return 0;
}

// ---- Copies, removal and searches ---------------------------------------------------------------------------

unsigned long WYRTOLEObjectBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || !source->IsType(WYRTTYPE_OLE_OBJECT)) return wy::Report(WYERR_WRONG_TYPE);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    const unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
    // The state is set only after a successful copy, to the same value that CreateInNote gives a
    // complete new object.
    if (!status) ParseState = 3;
    return status;
}

// The note's object is dealt with before the records are unlinked, because both the note and the
// other objects are reached through the tree this object stands in. If the deletion fails, the
// records stay where they are.
unsigned long WYRTOLEObjectBody::RemoveAndClose() {
    WYOLEObject entry;
    unsigned long status = GetOLEObject(&entry);
    if (status && status != WYWARN_NOT_FOUND) return status;
    if (!status) {
        // Another object of this rich text that shows the same OLE object keeps it.
        std::string name;
        status = ReadNames(&name, nullptr, nullptr, nullptr);
        if (status) return status;
        // Sharing is decided by equal bytes of the attachment name. If two objects name EXT00012,
        // removing the first leaves the note's object for the second, and removing the second then
        // deletes it.
        bool shared = false;
        WYRTObject top;
        if (GetTopContainer(&top, TRUE) == 0 && !top.IsNull()) {
            auto* container = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top));
            wy::VisitObjectsOfType(container, WYRTTYPE_OLE_OBJECT, [&](const WYRTObject& other, bool* stop) {
                WYRTObjectBody* body = wy::RTAccess::Body(other);
                std::string otherName;
                if (body != this && static_cast<WYRTOLEObjectBody*>(body)->ReadNames(&otherName, nullptr, nullptr,
                                                                                   nullptr) == 0 &&
                    otherName == name)
                    shared = *stop = true;
                return 0UL;
            });
        }
        unsigned long found = 0;
        WYNoteBody* note = noteOf(this, &found);
        if (found) return wy::Report(found);
        // The entry may have come from NoteObject without a fresh lookup, so the note is asked
        // again whether it still has the name before anything is deleted.
        if (!shared && note && note->HasOLEObject(wy::TextOfBytes(name))) {
            status = note->DeleteOLEObject(&entry, 0);
            if (status) return wy::Report(status);
        }
    }
    // This is also reached when the note had no such object or another object keeps it; the
    // records go in either case.
    return Unlink(FALSE);
}

// A search inside the object finds nothing, whatever the type, so walks do not enter its held
// records. The held picture is reached through Graphic instead. The output is emptied first, so a
// caller is not left with an older result.
unsigned long WYRTOLEObjectBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTOLEObjectBody::FindLast(WYRTTYPE type, WYRTObject* out) { return FindFirst(type, out); }

// ---- The handle ---------------------------------------------------------------------------------------------

namespace {

WYRTOLEObjectBody* oleBody(const WYRTObject& handle) { return wy::RequireBody<WYRTOLEObjectBody>(handle); }

// The getters built on this return plain values and have no room for a status, so a failed read is
// thrown.
wy::OLEBegin fixedOf(const WYRTObject& handle) {
    wy::OLEBegin begin{};
    const unsigned long status = oleBody(handle)->ReadFixed(&begin);
    if (status) wy::Throw(status);
    return begin;
}

int flagOf(const WYRTObject& handle, DWORD bit) { return (fixedOf(handle).flags & bit) ? 1 : 0; }

// The flags are read, changed in one bit and written back, so the other flags and the type bits
// survive. Any nonzero value switches the bit on.
unsigned long setFlag(const WYRTObject& handle, DWORD bit, int on) {
    return wy::WithBody<WYRTOLEObjectBody>(handle, [&](WYRTOLEObjectBody* body) {
        return body->ChangeFixed([&](wy::OLEBegin* begin) {
            begin->flags = on ? (begin->flags | bit) : (begin->flags & ~bit);
        });
    });
}

}  // namespace

WYRTOLEObject::WYRTOLEObject(WYRTOLEObjectBody* body) : WYRTElement() { wy::RTAccess::Bind(*this, body); }

WYRTOLEObject::WYRTOLEObject(const WYNote& note, WYOLECLIPBOARDFORMAT format, const WYString& className,
                             WYString* attachmentName)
    : WYRTElement() {
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    auto* body = new WYRTOLEObjectBody();
    wy::RTAccess::Bind(*this, body);
    if (!acceptedFormat(format)) wy::Throw(WYERR_INVALID_PARAMETER);
    if (!attachmentName) wy::Throw(WYERR_NULL_POINTER);
    std::string name = wy::BytesOfText(*attachmentName);
    // A name from the caller is used as it stands; only an empty one is replaced by a free name,
    // which is also handed back. The caller needs it, because this constructor makes the records
    // alone and puts nothing into the note record.
    if (name.empty()) {
        const unsigned long status = wy::ChooseOLEAttachmentName(note, &name);
        if (status) wy::Throw(status);
        *attachmentName = wy::TextOfBytes(name);
    }
    body->CreateInNote(format, name, wy::BytesOfText(className));
}

WYRTOLEObjectBody* WYRTOLEObject::GetRTOLEObjectBody() const { return oleBody(*this); }

WYString WYRTOLEObject::GetOLEClassName() const {
    std::string name;
    const unsigned long status = oleBody(*this)->ReadNames(nullptr, &name, nullptr, nullptr);
    if (status) wy::Throw(status);
    return wy::TextOfBytes(name);
}

WYOLECLIPBOARDFORMAT WYRTOLEObject::GetOLEClipboardFormat() const { return fixedOf(*this).format; }

WYOLEOBJECTTYPE WYRTOLEObject::GetOLEObjectType() const {
    const DWORD flags = fixedOf(*this).flags;
    // Bit 0x01 wins over the others, so 0x07 still gives 1. Without it, 0x06 gives 2 and 0x0A
    // gives 3, while 0x02 alone gives 0.
    if (flags & 0x01) return 1;
    if (flags & 0x02) return (flags & 0x04) ? 2 : (flags & 0x08) ? 3 : 0;
    return 0;
}

int WYRTOLEObject::GetNewObjectFlag() const { return flagOf(*this, 0x10); }
int WYRTOLEObject::GetPastedFlag() const { return flagOf(*this, 0x20); }
int WYRTOLEObject::GetSaveWhenChangedFlag() const { return flagOf(*this, 0x40); }
int WYRTOLEObject::GetNoVisualizeFlag() const { return flagOf(*this, 0x80); }
unsigned long WYRTOLEObject::SetNewObjectFlag(int on) { return setFlag(*this, 0x10, on); }
unsigned long WYRTOLEObject::SetPastedFlag(int on) { return setFlag(*this, 0x20, on); }
unsigned long WYRTOLEObject::SetSaveWhenChangedFlag(int on) { return setFlag(*this, 0x40, on); }
unsigned long WYRTOLEObject::SetNoVisualizeFlag(int on) { return setFlag(*this, 0x80, on); }

unsigned long WYRTOLEObject::SetOLEObjectType(WYOLEOBJECTTYPE type) {
    // Indexed by type, these are the bits that GetOLEObjectType reads back as the same number;
    // entry 0 is not reached, as types below 1 are refused. Setting type 3 on flags 0x31 keeps
    // 0x30 and gives 0x3A.
    static const DWORD kBits[4] = {0, 0x1, 0x6, 0xA};
    // The result is dropped on purpose: the call throws for a handle without a body, so that
    // failure comes before the one for a bad argument. SetOLEClipboardFormat does the same.
    oleBody(*this);
    if (type < 1 || type > 3) return wy::Report(WYERR_INVALID_PARAMETER);
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) {
        return body->ChangeFixed(
            [&](wy::OLEBegin* begin) { begin->flags = (begin->flags & ~kTypeBits) | kBits[type]; });
    });
}

unsigned long WYRTOLEObject::SetOLEClipboardFormat(WYOLECLIPBOARDFORMAT format) {
    oleBody(*this);
    if (!acceptedFormat(format)) return wy::Report(WYERR_INVALID_PARAMETER);
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) {
        return body->ChangeFixed([&](wy::OLEBegin* begin) { begin->format = format; });
    });
}

unsigned long WYRTOLEObject::SetOLEClassName(const WYString& className) {
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) {
        // WriteNames replaces all three names at once, so the two that stay must be read and
        // passed back. The bytes behind them are kept by WriteNames itself.
        std::string attachmentName, thirdName;
        const unsigned long status = body->ReadNames(&attachmentName, nullptr, &thirdName, nullptr);
        if (status) return status;
        return body->WriteNames(attachmentName, wy::BytesOfText(className), thirdName);
    });
}

unsigned long WYRTOLEObject::GetGraphic(WYGraphic* graphic) const {
    WYRTOLEObjectBody* body = oleBody(*this);
    // A handle without a body has already thrown at this point, while a null argument gives a
    // returned status.
    if (!graphic) return wy::Report(WYERR_NULL_POINTER);
    *graphic = body->Graphic();
    return 0;
}

unsigned long WYRTOLEObject::SetGraphic(const WYGraphic& graphic) {
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) { return body->ReplaceGraphic(graphic); });
}

unsigned long WYRTOLEObject::GetOLEObject(WYOLEObject* object) const {
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) { return body->GetOLEObject(object); });
}

unsigned long WYRTOLEObject::Detach(const WYString& path, int) {
    return wy::WithBody<WYRTOLEObjectBody>(*this, [&](WYRTOLEObjectBody* body) {
        WYOLEObject entry;
        const unsigned long status = body->GetOLEObject(&entry);
        // The not-found warning goes back to the caller too, and the path is then not used.
        if (status) return status;
        return entry.Detach(path);
    });
}
