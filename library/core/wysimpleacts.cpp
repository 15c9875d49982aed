// Simple actions: one action held as its stored record, and the list of them behind the header
// record 0x81, parsed from and written to the stored form that actions, buttons and agents
// share.
#include "wyaction.h"
#include "wycoreint.h"
#include "wymblock.h"
#include "npendrel.h"

#include <cstring>

namespace {

struct KindSignature {
    WYSIMPLEACTIONTYPE type;
    unsigned short signature;
};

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
    const auto high = static_cast<unsigned char>(data[1]);
    if ((high == 0xFF && size < 4) || (high == 0 && size < 6)) return false;
    *signature = WYReadCDRecordHeader(data, length);
    return true;
}

unsigned long even(unsigned long n) { return n + (n & 1); }

}  // namespace

// ---- One action ------------------------------------------------------------------------------------------

WYCLASSID WYSimpleActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONBODY; }

long WYSimpleActionBody::GetSignature(WYSIMPLEACTIONTYPE type) {
    for (const auto& kind : kKinds)
        if (kind.type == type) return kind.signature;
    return -1;
}

WYSIMPLEACTIONTYPE WYSimpleActionBody::TypeOfSignature(unsigned short signature) {
    // A stored run-formula record may carry the older signature 0xFF92.
    if (signature == 0xFF92) return WYSIMPLEACTIONTYPE_RUN_FORMULA;
    for (const auto& kind : kKinds)
        if (kind.signature == signature) return kind.type;
    return WYSIMPLEACTIONTYPE_NONE;
}

WYSimpleAction::WYSimpleAction() = default;

WYSimpleAction::WYSimpleAction(const WYSimpleAction& other) : WYSmartPtr(other) {}

WYSimpleAction::WYSimpleAction(WYSimpleActionBody* body) : WYSmartPtr(body) {}

WYSimpleAction::WYSimpleAction(WYSIMPLEACTIONTYPE type) {
    const WORD structure = plainStructure(type);
    if (!structure) wy::Throw(WYERR_INVALID_PARAMETER);
    auto* body = new WYSimpleActionBody();
    WYSmartPtr::operator=(body);
    body->Type = type;
    const WORD length = ODSLength(structure);
    body->Record.assign(length, '\0');
    body->Record[0] = static_cast<char>(WYSimpleActionBody::GetSignature(type));
    body->Record[1] = static_cast<char>(length);
}

WYSimpleAction::~WYSimpleAction() = default;

WYSimpleAction& WYSimpleAction::operator=(const WYSimpleAction& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYSimpleAction::GetClassID() const { return WYCLASSID_WYSIMPLEACTION; }

WYSIMPLEACTIONTYPE WYSimpleAction::GetSimpleActionType() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleActionBody*>(Body)->Type;
}

// ---- The list --------------------------------------------------------------------------------------------

WYCLASSID WYSimpleActionsBody::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONSBODY; }

unsigned long WYSimpleActionsBody::ParseRecords(const char* from, unsigned long size) {
    unsigned long at = 0;
    while (at < size) {
        unsigned short signature = 0;
        unsigned long length = 0;
        if (!readHeader(from + at, size - at, &signature, &length) || length > size - at)
            return WYWARN_CD_LENGTH_MISMATCH;
        const WYSIMPLEACTIONTYPE type = WYSimpleActionBody::TypeOfSignature(signature);
        if (type == WYSIMPLEACTIONTYPE_NONE || type == WYSIMPLEACTIONTYPE_JAVA || type == WYSIMPLEACTIONTYPE_SCRIPT)
            return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        // A plain record is at least its fixed part.
        const WORD structure = plainStructure(type);
        if (structure && length < ODSLength(structure)) return WYCheckStatus(WYERR_RT_INVALID);
        auto* body = new WYSimpleActionBody();
        const WYSimpleAction action(body);
        body->Type = type;
        body->Record.assign(from + at, length);
        Actions.push_back(Entry{action});
        at += even(length);
    }
    return 0;
}

unsigned long WYSimpleActionsBody::GetSize() const {
    unsigned long size = even(static_cast<unsigned long>(Header.size()));
    for (const Entry& entry : Actions)
        size += even(static_cast<unsigned long>(static_cast<WYSimpleActionBody*>(entry.action.GetBody())->Record.size()));
    return size;
}

unsigned long WYSimpleActionsBody::Update(char* dest, char** next) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    char* at = dest;
    auto put = [&at](const std::string& bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
        if (bytes.size() & 1) *at++ = '\0';
    };
    put(Header);
    for (const Entry& entry : Actions) put(static_cast<WYSimpleActionBody*>(entry.action.GetBody())->Record);
    *next = at;
    return 0;
}

WYSimpleActions::WYSimpleActions() = default;

WYSimpleActions::WYSimpleActions(const WYSimpleActions& other) : WYSmartPtr() { *this = other; }

WYSimpleActions::~WYSimpleActions() = default;

WYSimpleActions& WYSimpleActions::operator=(const WYSimpleActions& other) {
    if (&other == this) return *this;
    if (!other.Body) {
        DeleteBody();
        return *this;
    }
    // A list of its own that shares the action bodies.
    auto* body = new WYSimpleActionsBody();
    const WYSimpleActionsBody* from = other.GetSimpleActionsBody();
    WYSmartPtr::operator=(body);
    body->Header = from->Header;
    body->Actions = from->Actions;
    return *this;
}

WYCLASSID WYSimpleActions::GetClassID() const { return WYCLASSID_WYSIMPLEACTIONS; }

WYSimpleActionsBody* WYSimpleActions::GetSimpleActionsBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleActionsBody*>(Body);
}

void WYSimpleActions::MakeOwnBody() {
    if (Body) return;
    auto* body = new WYSimpleActionsBody();
    WYSmartPtr::operator=(body);
    const WORD length = ODSLength(_CDACTIONHEADER);
    body->Header.assign(length, '\0');
    body->Header[0] = static_cast<char>(0x81);
    body->Header[1] = static_cast<char>(length);
}

unsigned long WYSimpleActions::Append(const WYSimpleAction& action) {
    if (action.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    MakeOwnBody();
    GetSimpleActionsBody()->Actions.push_back(WYSimpleActionsBody::Entry{action});
    return 0;
}

unsigned long WYSimpleActions::GetCount() const {
    return static_cast<unsigned long>(GetSimpleActionsBody()->Actions.size());
}

WYSimpleAction WYSimpleActions::operator[](unsigned long index) const {
    const WYSimpleActionsBody* body = GetSimpleActionsBody();
    if (index >= body->Actions.size()) wy::Throw(WYERR_SUBSCRIPT);
    return body->Actions[index].action;
}

unsigned long WYSimpleActions::ParseSimpleActions(const char* data, unsigned long length) {
    if (!data) return WYCheckStatus(WYERR_NULL_POINTER);
    unsigned short signature = 0;
    unsigned long header = 0;
    if (!readHeader(data, length, &signature, &header) || header > length) return WYCheckStatus(WYERR_RT_INVALID);
    if (!Body) {
        if (signature != 0x81) return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        auto* body = new WYSimpleActionsBody();
        body->Header.assign(data, header);
        WYSmartPtr::operator=(body);
    } else {
        // A list takes more action records, never a second header.
        if (signature == 0x81) return WYCheckStatus(WYERR_RT_TYPE_EXPECTED);
        header = 0;
    }
    header = even(header);
    if (header >= length) return 0;
    return GetSimpleActionsBody()->ParseRecords(data + header, length - header);
}

unsigned long WYSimpleActions::ParseSimpleActions(void* memory, unsigned long offset, unsigned long length) {
    const auto handle = static_cast<MEMHANDLE>(reinterpret_cast<std::uintptr_t>(memory));
    if (!handle) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The range must lie inside the block.
    DWORD size = 0;
    if (EngMemGetSize(handle, &size) != 0 || offset > size || length > size - offset)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    auto* base = static_cast<const char*>(EngMemLock(handle));
    if (!base) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    try {
        status = ParseSimpleActions(base + offset, length);
    } catch (...) {
        wy::Unreported(EngMemUnlock(handle));
        throw;
    }
    const STATUS unlocked = EngMemUnlock(handle);
    return status ? status : WYCheckStatus(unlocked);
}

unsigned long WYSimpleActions::GetSize() const { return GetSimpleActionsBody()->GetSize(); }

unsigned long WYSimpleActions::Update(char* dest, char** next) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetSimpleActionsBody()->Update(dest, next);
}
