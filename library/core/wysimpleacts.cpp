// Simple actions: one action held as its stored record, and the list of them behind the header
// record 0x81, parsed from and written to the stored form that actions, buttons and agents
// share.
#include "wyaction.h"
#include "wycoreint.h"
#include "wymblock.h"
#include "wysimplekind.h"
#include "npendrel.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns stored action records into bodies and bodies back into records, with this pairing of type
// and signature as the key in both directions. ParseSimpleActions takes the header, ParseRecords
// walks the records behind it, and MakeSimpleActionBody picks the class for each one. A body keeps
// a fixed part in memory layout and the remaining bytes untouched in Trailing, so that Update can
// write both out again. Records start at even positions, and the size, parse and write code all
// have to agree on that padding.
struct KindSignature {
    WYSIMPLEACTIONTYPE type;
    unsigned short signature;
};

// Each type and each signature occurs once, so a search in either direction has at most one
// answer. The plain kinds have signatures that fit in one byte; the others carry 0xFF in the high
// byte.
constexpr KindSignature kKinds[] = {
    {WYSIMPLEACTIONTYPE_DATABASE, 0xFF87},       {WYSIMPLEACTIONTYPE_FOLDER_8D, 0xFF8D},
    {WYSIMPLEACTIONTYPE_PLAIN_88, 0x88},         {WYSIMPLEACTIONTYPE_FIELDS_IN_FORM, 0xFF89},
    {WYSIMPLEACTIONTYPE_PLAIN_8A, 0x8A},         {WYSIMPLEACTIONTYPE_PLAIN_8B, 0x8B},
    {WYSIMPLEACTIONTYPE_MODIFY_FIELD, 0xFF82},   {WYSIMPLEACTIONTYPE_FOLDER_8C, 0xFF8C},
    {WYSIMPLEACTIONTYPE_FOLDER_8E, 0xFF8E},      {WYSIMPLEACTIONTYPE_RUN_AGENT, 0xFF90},
    {WYSIMPLEACTIONTYPE_RUN_FORMULA, 0xFF84},    {WYSIMPLEACTIONTYPE_JAVA, 0xFF93},
    {WYSIMPLEACTIONTYPE_SCRIPT, 0xFF85},         {WYSIMPLEACTIONTYPE_PLAIN_91, 0x91},
    {WYSIMPLEACTIONTYPE_SEND_MAIL, 0xFF86},      {WYSIMPLEACTIONTYPE_SEND_NEWSLETTER, 0xFF8F},
    {WYSIMPLEACTIONTYPE_SEND_REPLY, 0xFF83},
};

// The stored structure of a plain kind's fixed part, 0 for another kind.
WORD plainStructure(WYSIMPLEACTIONTYPE type) {
    switch (type) {
    case WYSIMPLEACTIONTYPE_PLAIN_88:
        return _CDACTIONPLAIN;
    case WYSIMPLEACTIONTYPE_PLAIN_8A:
    case WYSIMPLEACTIONTYPE_PLAIN_8B:
        return _CDACTIONPLAIN2;
    case WYSIMPLEACTIONTYPE_PLAIN_91:
        return _CDACTIONPLAIN3;
    default:
        return 0;
    }
}

// The signature and whole length of the record at data, within size bytes; false when even
// its header does not fit.
bool readHeader(const char* data, unsigned long size, unsigned short* signature, unsigned long* length) {
    if (size < 2) return false;
    // The second byte decides how much header must be present: 0xFF needs 4 bytes, 0 needs 6, and
    // for other values 2 are enough. Testing this first keeps the header read inside the data; 3
    // bytes with 0xFF in the second give false.
    const auto high = static_cast<unsigned char>(data[1]);
    if ((high == 0xFF && size < 4) || (high == 0 && size < 6)) return false;
    *signature = WYReadCDRecordHeader(data, length);
    return true;
}

}  // namespace

// ---- One action ------------------------------------------------------------------------------------------

WYSimpleActionBody::WYSimpleActionBody(WYSIMPLEACTIONTYPE type) : Type(type) {}

// Serves the plain kinds only, as plainStructure gives 0 for the rest. ReadFixed has to run first,
// because the length byte is taken from Fixed and because it throws when the record is shorter
// than its structure.
WYSimpleActionBody::WYSimpleActionBody(unsigned short signature, const char* record, unsigned long length) {
    const WYSIMPLEACTIONTYPE type = TypeOfSignature(signature);
    const WORD structure = plainStructure(type);
    if (!structure) wy::Throw(WYERR_INVALID_PARAMETER);
    ReadFixed(record, length, structure, 6);
    Type = type;
    // The record's own length byte says how long it is.
    const unsigned long stored = static_cast<unsigned char>(Fixed[1]);
    // Capping at length keeps the trailing copy inside the record: a length byte of 12 in a
    // 10-byte record counts as 10.
    const unsigned long declared = stored ? std::min(stored, length) : 2;
    const unsigned long status = SetTrailingBytes(declared, ODSLength(structure), record + ODSLength(structure));
    if (status) wy::Throw(status);
}

WYCLASSID WYSimpleActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONBODY; }

// The result is a long so that -1, for a type without a table entry, stays distinct from every
// 16-bit signature.
long WYSimpleActionBody::GetSignature(WYSIMPLEACTIONTYPE type) {
    for (const auto& kind : kKinds)
        if (kind.type == type) return kind.signature;
    return -1;
}

// Not a full inverse of GetSignature: 0xFF92 gives the run-formula type, whose signature is then
// reported as 0xFF84. An unlisted signature gives the NONE type, which ParseRecords refuses.
WYSIMPLEACTIONTYPE WYSimpleActionBody::TypeOfSignature(unsigned short signature) {
    // A stored run-formula record may carry the older signature 0xFF92.
    if (signature == 0xFF92) return WYSIMPLEACTIONTYPE_RUN_FORMULA;
    for (const auto& kind : kKinds)
        if (kind.signature == signature) return kind.type;
    return WYSIMPLEACTIONTYPE_NONE;
}

unsigned long WYSimpleActionBody::SetSimpleActionType(WYSIMPLEACTIONTYPE type) {
    // The range test relies on DATABASE and SEND_REPLY being the lowest and highest values that
    // may be set.
    if (type < WYSIMPLEACTIONTYPE_DATABASE || type > WYSIMPLEACTIONTYPE_SEND_REPLY || type == WYSIMPLEACTIONTYPE_JAVA ||
        type == WYSIMPLEACTIONTYPE_SCRIPT || type == WYSIMPLEACTIONTYPE_PLAIN_91)
        return WYCheckStatus(WYERR_INAPPROPRIATE);
    Type = type;
    return 0;
}

unsigned long WYSimpleActionBody::SetTrailingBytes(unsigned long recordLength, unsigned long consumed, const char* from) {
    Trailing.clear();
    // For a 10-byte record with 6 bytes consumed, the last 4 are kept. The comparison also stops
    // the unsigned subtraction from wrapping when the record is no longer than its fixed part.
    if (recordLength > consumed) Trailing.assign(from, recordLength - consumed);
    return 0;
}

unsigned long WYSimpleActionBody::CopyTrailingBytes(const WYSimpleActionBody& other) {
    Trailing = other.Trailing;
    return 0;
}

// Reads through memcpy, so the offset need not be aligned. In a 6-byte fixed part offset 4 is the
// last that works; beyond it the result is 0, the same as a stored zero.
unsigned short WYSimpleActionBody::Word(unsigned long offset) const {
    unsigned short value = 0;
    if (offset + 2 <= Fixed.size()) std::memcpy(&value, Fixed.data() + offset, 2);
    return value;
}

// A write that does not fit in Fixed is dropped without a status, so the fixed part must have its
// full size beforehand.
void WYSimpleActionBody::SetWord(unsigned long offset, unsigned short value) {
    if (offset + 2 <= Fixed.size()) std::memcpy(&Fixed[offset], &value, 2);
}

unsigned long WYSimpleActionBody::Dword(unsigned long offset) const {
    std::uint32_t value = 0;
    if (offset + 4 <= Fixed.size()) std::memcpy(&value, Fixed.data() + offset, 4);
    return value;
}

void WYSimpleActionBody::SetDword(unsigned long offset, unsigned long value) {
    // unsigned long may be 8 bytes wide; going through 32 bits keeps the write to the 4 bytes of
    // the field and drops higher bits.
    const auto v = static_cast<std::uint32_t>(value);
    if (offset + 4 <= Fixed.size()) std::memcpy(&Fixed[offset], &v, 4);
}

// Converts the stored structure into its memory layout. memoryLength must cover that whole layout,
// because EngOdsRead writes into the buffer sized here. The cursor is local, so a caller that
// wants the bytes behind the structure adds ODSLength itself.
void WYSimpleActionBody::ReadFixed(const char* record, unsigned long length, unsigned short structure,
                                   unsigned long memoryLength) {
    if (!record) wy::Throw(WYERR_INVALID_PARAMETER);
    if (length < ODSLength(structure)) wy::Throw(WYERR_RT_INVALID);
    Fixed.assign(memoryLength, '\0');
    void* cursor = const_cast<char*>(record);
    EngOdsRead(&cursor, structure, &Fixed[0], 1);
}

// Type must be set before this call, since it supplies the signature. The second word is the
// length of the stored form, not memoryLength, and does not count trailing bytes. This is the
// layout with 16-bit signature and length; plain kinds use one byte for each.
void WYSimpleActionBody::NewFixed(unsigned short structure, unsigned long memoryLength) {
    Fixed.assign(memoryLength, '\0');
    SetWord(0, static_cast<unsigned short>(GetSignature(Type)));
    SetWord(2, ODSLength(structure));
}

unsigned long WYSimpleActionBody::GetSize() const {
    // Rounding covers the sum of both parts, to match the single padding byte EndUpdate may add: 6
    // fixed and 3 trailing bytes make 9, so 10.
    return wy::EvenSize(static_cast<unsigned long>(Fixed.empty() ? 0 : ODSLength(plainStructure(Type))) +
                        static_cast<unsigned long>(Trailing.size()));
}

// First half of writing a record: it puts out the fixed part and leaves in *at the place where the
// rest goes, for EndUpdate to finish. An odd destination is refused because EndUpdate pads by
// address, which equals padding by length only from an even start.
unsigned long WYSimpleActionBody::BeginUpdate(char* dest, char** next, unsigned short structure, char** at) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (Fixed.empty() || !ODSLength(structure) || Type == WYSIMPLEACTIONTYPE_NONE)
        return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    void* cursor = dest;
    EngOdsWrite(&cursor, structure, Fixed.data(), 1);
    *at = static_cast<char*>(cursor);
    return 0;
}

// Adds the trailing bytes and, if the address is then odd, one zero byte, so the next record
// starts even. There is no bound on the output here; the caller's buffer must hold at least what
// GetSize reports.
unsigned long WYSimpleActionBody::EndUpdate(char* at, char** next) const {
    if (!Trailing.empty()) std::memcpy(at, Trailing.data(), Trailing.size());
    at += Trailing.size();
    if (reinterpret_cast<std::uintptr_t>(at) & 1) *at++ = '\0';
    *next = at;
    return 0;
}

// Writes plain kinds only; another type is answered with a status before anything is written.
// *next is set only on success.
unsigned long WYSimpleActionBody::Update(char* dest, char** next) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (Fixed.empty() || Type == WYSIMPLEACTIONTYPE_NONE) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WORD structure = plainStructure(Type);
    if (!structure) return WYCheckStatus(WYERR_INAPPROPRIATE);
    char* at = nullptr;
    const unsigned long status = BeginUpdate(dest, next, structure, &at);
    return status ? status : EndUpdate(at, next);
}

// The copy has its own fixed and trailing bytes, so changing it leaves this body alone. The caller
// takes over the new object.
WYSimpleActionBody* WYSimpleActionBody::Clone() const {
    auto* copy = new WYSimpleActionBody(Type);
    copy->Fixed = Fixed;
    copy->Trailing = Trailing;
    return copy;
}

// A signature without a case goes to the general constructor, which accepts the plain kinds and
// throws for the others, 0xFF85 and 0xFF93 among them. Bad records are thus reported by exception,
// and the caller owns the body returned.
WYSimpleActionBody* wy::MakeSimpleActionBody(unsigned short signature, const char* record, unsigned long size) {
    switch (signature) {
    case 0xFF82:
        return new WYSimpleModifyFieldActionBody(record, size);
    case 0xFF83:
        return new WYSimpleSendReplyActionBody(record, size);
    case 0xFF84:
    case 0xFF92:
        return new WYSimpleRunFormulaActionBody(record, size);
    case 0xFF86:
        return new WYSimpleSendMailActionBody(record, size);
    case 0xFF87:
        return new WYSimpleDatabaseActionBody(record, size);
    case 0xFF89:
        return new WYSimpleFieldsInFormActionBody(record, size);
    case 0xFF8C:
    case 0xFF8D:
    case 0xFF8E:
        return new WYSimpleFolderActionBody(record, size);
    case 0xFF8F:
        return new WYSimpleSendNewsletterActionBody(record, size);
    case 0xFF90:
        return new WYSimpleRunAgentActionBody(record, size);
    default:
        return new WYSimpleActionBody(signature, record, size);
    }
}

// Treats a null body and one with an empty fixed part alike, which fits SetterBody, as that
// returns null in both cases.
unsigned long wy::SetterStatus(const WYSimpleActionBody* body) {
    return WYCheckStatus(body && !body->Fixed.empty() ? 0 : WYERR_OBJECT_NOT_INITIALIZED);
}

// The flags are the 32-bit word at offset 4 of the fixed part. The body must not be null here;
// unlike SetterStatus, this reads it straight away.
int wy::ActionFlag(const WYSimpleActionBody* body, unsigned long bit) {
    if (body->Fixed.empty()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return (body->Dword(4) & bit) ? 1 : 0;
}

unsigned long wy::SetActionFlag(WYSimpleActionBody* body, unsigned long bit, int on) {
    if (const unsigned long status = SetterStatus(body)) return status;
    const unsigned long flags = body->Dword(4);
    // Only the given bit changes: flags 5 with bit 2 on become 7, and with bit 4 off become 1.
    body->SetDword(4, on ? (flags | bit) : (flags & ~bit));
    return 0;
}

WYSimpleAction::WYSimpleAction() = default;

WYSimpleAction::WYSimpleAction(const WYSimpleAction& other) : WYSmartPtr(other) {}

WYSimpleAction::WYSimpleAction(WYSimpleActionBody* body) : WYSmartPtr(body) {}

WYSimpleAction::WYSimpleAction(WYSIMPLEACTIONTYPE type) {
    const WORD structure = plainStructure(type);
    if (!structure) wy::Throw(WYERR_INVALID_PARAMETER);
    auto* body = new WYSimpleActionBody(type);
    WYSmartPtr::operator=(body);
    // The plain fixed part: signature byte, length byte, a 32-bit word.
    body->Fixed.assign(6, '\0');
    // The cast loses nothing, since plain signatures such as 0x88 fit in one byte. The length byte
    // covers the structure alone because a new action has no trailing bytes.
    body->Fixed[0] = static_cast<char>(WYSimpleActionBody::GetSignature(type));
    body->Fixed[1] = static_cast<char>(ODSLength(structure));
}

WYSimpleAction::~WYSimpleAction() = default;

WYSimpleAction& WYSimpleAction::operator=(const WYSimpleAction& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYSimpleAction::GetClassID() const { return WYCLASSID_WYSIMPLEACTION; }

WYSIMPLEACTIONTYPE WYSimpleAction::GetSimpleActionType() const { return KindBody()->Type; }

unsigned long WYSimpleAction::GetSize() const { return KindBody()->GetSize(); }

unsigned long WYSimpleAction::Update(char* dest, char** next) const {
    // A null handle yields a status here, whereas GetSize and GetSimpleActionType throw through
    // KindBody.
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleActionBody*>(Body)->Update(dest, next);
}

WYSimpleActionBody* WYSimpleAction::KindBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleActionBody*>(Body);
}

// Without a body the kind makes a fresh one; otherwise the given body is cloned, so the two
// handles do not share it. The class must match exactly, and takesType checks the type as well,
// since one class can serve several, as the folder body does for three signatures. The handle's
// present body is replaced last, so a refused conversion leaves it in place.
void WYSimpleAction::CreateKindBody(const WYSimpleActionBody* body, const WYSimpleActionKind& kind) {
    if (body && (body->GetClassID() != kind.body || !kind.takesType(body->Type))) wy::Throw(WYERR_CONVERSION);
    WYSimpleActionBody* made = body ? body->Clone() : kind.make();
    WYSmartPtr::operator=(made);
}

void WYSimpleAction::TakeCopyOf(const WYSimpleAction& source, const WYSimpleActionKind& kind) {
    if (&source == this) return;
    const WYCLASSID from = source.GetClassID();
    // Only a general action handle or one of the same kind may be the source.
    if (from != WYCLASSID_WYSIMPLEACTION && from != kind.handle) wy::Throw(WYERR_CONVERSION);
    if (!source.Body) {
        // A null source gives a fresh body only when it is a general handle and the kind allows
        // it; a null handle of the same kind throws.
        if (!kind.convertsNull || from != WYCLASSID_WYSIMPLEACTION) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
        CreateKindBody(nullptr, kind);
        return;
    }
    CreateKindBody(static_cast<const WYSimpleActionBody*>(source.Body), kind);
}

// Returns null when there is nothing to write to, which SetterStatus turns into a status. What
// comes back is the handle's current body and not a copy, so a change shows in every handle
// sharing it.
WYSimpleActionBody* WYSimpleAction::SetterBody(const WYSimpleActionKind& kind) {
    if (!Body && kind.makesBody) CreateKindBody(nullptr, kind);
    auto* body = static_cast<WYSimpleActionBody*>(Body);
    return body && !body->Fixed.empty() ? body : nullptr;
}

// ---- The list --------------------------------------------------------------------------------------------

WYCLASSID WYSimpleActionsBody::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONSBODY; }

// Appends while reading, so actions parsed before a bad record stay in the list when a status is
// returned.
unsigned long WYSimpleActionsBody::ParseRecords(const char* from, unsigned long size) {
    unsigned long at = 0;
    while (at < size) {
        unsigned short signature = 0;
        unsigned long length = 0;
        // Comparing with the bytes left, not adding to the position, cannot overflow. A cut-off
        // record ends the parse with a warning code.
        if (!readHeader(from + at, size - at, &signature, &length) || length > size - at)
            return WYWARN_CD_LENGTH_MISMATCH;
        const WYSIMPLEACTIONTYPE type = WYSimpleActionBody::TypeOfSignature(signature);
        if (type == WYSIMPLEACTIONTYPE_NONE || type == WYSIMPLEACTIONTYPE_JAVA || type == WYSIMPLEACTIONTYPE_SCRIPT)
            return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        WYSimpleActionBody* body = nullptr;
        // The body constructors report bad records by throwing; this turns that into a status, as
        // callers of the parse expect one.
        const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
            body = wy::MakeSimpleActionBody(signature, from + at, length);
            return 0;
        });
        if (status) return WYCheckStatus(status);
        Actions.push_back(Entry{WYSimpleAction(body)});
        // A 9-byte record moves the position by 10. If the last record lacks its padding byte, the
        // position passes size and the loop simply ends.
        at += wy::EvenSize(length);
    }
    return 0;
}

long WYSimpleActionsBody::GetFirstActionSignature() const {
    if (Actions.empty()) return -1;
    // Derived from the type and not from the stored bytes, so a record read as 0xFF92 is reported
    // as 0xFF84.
    return WYSimpleActionBody::GetSignature(Actions.front().action.GetSimpleActionType());
}

unsigned long WYSimpleActionsBody::CopyFrom(const WYSimpleActionsBody* other) {
    if (!other) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (other == this) return 0;
    Header = other->Header;
    // The lists themselves are separate: adding to one does not lengthen the other, but a change
    // inside a shared action body shows in both.
    Actions = other->Actions;  // shares the action bodies
    return 0;
}

unsigned long WYSimpleActionsBody::GetSize() const {
    unsigned long size = wy::EvenSize(static_cast<unsigned long>(Header.size()));
    for (const Entry& entry : Actions) size += entry.action.GetSize();
    return size;
}

unsigned long WYSimpleActionsBody::Update(char* dest, char** next) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    char* at = dest;
    // The header goes out exactly as it was parsed or created. As dest is even, its size alone
    // tells whether a padding byte is needed.
    std::memcpy(at, Header.data(), Header.size());
    at += Header.size();
    if (Header.size() & 1) *at++ = '\0';
    for (const Entry& entry : Actions) {
        // Each action needs an even start and leaves the position even for the next one. If one
        // fails, *next is not set, though earlier records are already in the buffer.
        const unsigned long status = entry.action.Update(at, &at);
        if (status) return WYCheckStatus(status);
    }
    *next = at;
    return 0;
}

WYSimpleActions::WYSimpleActions() = default;

// Goes through assignment so that the copy gets a list body of its own.
WYSimpleActions::WYSimpleActions(const WYSimpleActions& other) : WYSmartPtr() { *this = other; }

WYSimpleActions::~WYSimpleActions() = default;

WYSimpleActions::WYSimpleActions(const WYSimpleActionsBody* body) : WYSmartPtr() { CreateBody(body); }

WYSimpleActions& WYSimpleActions::operator=(const WYSimpleActions& other) {
    if (&other == this) return *this;
    // Assigning a null list makes this one null too; it does not become an empty list.
    if (!other.Body) {
        DeleteBody();
        return *this;
    }
    CreateBody(other.GetSimpleActionsBody());
    return *this;
}

WYCLASSID WYSimpleActions::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONS; }

WYSimpleActionsBody* WYSimpleActions::GetSimpleActionsBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleActionsBody*>(Body);
}

// With no source it builds an empty list whose header holds signature 0x81, its length byte and
// zeros. The new body is filled before it replaces the old one, so the source is still intact
// while it is read.
void WYSimpleActions::CreateBody(const WYSimpleActionsBody* from) {
    if (from && from->GetClassID() != WYCLASSID_WYSIMPLEACTIONSBODY) wy::Throw(WYERR_CONVERSION);
    auto* body = new WYSimpleActionsBody();
    if (from) {
        body->CopyFrom(from);
    } else {
        const WORD length = ODSLength(_CDACTIONHEADER);
        body->Header.assign(length, '\0');
        body->Header[0] = static_cast<char>(0x81);
        body->Header[1] = static_cast<char>(length);
    }
    WYSmartPtr::operator=(body);
}

unsigned long WYSimpleActions::Append(const WYSimpleAction& action) {
    // Tested before a body is created, so a refused action leaves a null list null.
    if (action.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!Body) CreateBody(nullptr);
    GetSimpleActionsBody()->Actions.push_back(WYSimpleActionsBody::Entry{action});
    return 0;
}

unsigned long WYSimpleActions::Insert(unsigned long index, const WYSimpleAction& action) {
    if (action.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!Body) CreateBody(nullptr);
    auto& actions = GetSimpleActionsBody()->Actions;
    // An index past the end means append: with 3 actions, index 9 becomes 3.
    index = std::min<unsigned long>(index, static_cast<unsigned long>(actions.size()));
    actions.insert(actions.begin() + static_cast<long>(index), WYSimpleActionsBody::Entry{action});
    return 0;
}

unsigned long WYSimpleActions::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return wy::EraseRange(GetSimpleActionsBody()->Actions, index, count, true);
}

unsigned long WYSimpleActions::GetCount() const {
    return static_cast<unsigned long>(GetSimpleActionsBody()->Actions.size());
}

// Hands back a handle by value, so assigning to the result does not replace the entry in the list.
WYSimpleAction WYSimpleActions::operator[](unsigned long index) const {
    const WYSimpleActionsBody* body = GetSimpleActionsBody();
    if (index >= body->Actions.size()) wy::Throw(WYERR_SUBSCRIPT);
    return body->Actions[index].action;
}

// Can be called repeatedly: on a null list the data must start with the 0x81 header, and on an
// existing list it must start directly with an action record.
unsigned long WYSimpleActions::ParseSimpleActions(const char* data, unsigned long length) {
    if (!data) return WYCheckStatus(WYERR_NULL_POINTER);
    unsigned short signature = 0;
    unsigned long header = 0;
    if (!readHeader(data, length, &signature, &header) || header > length) return WYCheckStatus(WYERR_RT_INVALID);
    if (!Body) {
        if (signature != 0x81) return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        auto* body = new WYSimpleActionsBody();
        body->Header.assign(data, header);
        // Attached before the records are read, so the header and the actions read so far remain
        // if a later record is refused.
        WYSmartPtr::operator=(body);
    } else {
        // A list takes more action records, never a second header.
        if (signature == 0x81) return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        header = 0;
    }
    header = wy::EvenSize(header);
    // Data that ends with the header is valid and leaves an empty list.
    if (header >= length) return 0;
    return GetSimpleActionsBody()->ParseRecords(data + header, length - header);
}

unsigned long WYSimpleActions::ParseSimpleActions(void* memory, unsigned long offset, unsigned long length) {
    // The pointer argument carries a memory handle's value and is never dereferenced; the bytes
    // are reached only through the lock.
    const auto handle = static_cast<MEMHANDLE>(reinterpret_cast<std::uintptr_t>(memory));
    if (!handle) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The range must lie inside the block.
    DWORD size = 0;
    // The offset is tested first so that size - offset cannot wrap. In a 100-byte block, offset 90
    // with length 20 is refused, as only 10 bytes remain.
    if (EngMemGetSize(handle, &size) != 0 || offset > size || length > size - offset)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    auto* base = static_cast<const char*>(EngMemLock(handle));
    if (!base) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    try {
        status = ParseSimpleActions(base + offset, length);
    } catch (...) {
        // The block must be unlocked even when parsing throws, and the first exception is the one
        // passed on.
        wy::Unreported(EngMemUnlock(handle));
        throw;
    }
    const STATUS unlocked = EngMemUnlock(handle);
    // A parse status, warnings included, takes precedence over a failed unlock.
    return status ? status : WYCheckStatus(unlocked);
}

unsigned long WYSimpleActions::GetSize() const { return GetSimpleActionsBody()->GetSize(); }

// Call GetSize first to find the buffer length; note that it throws on a null list where this
// returns a status.
unsigned long WYSimpleActions::Update(char* dest, char** next) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetSimpleActionsBody()->Update(dest, next);
}
