// The code records that buttons and action hotspots share: hotspot-begin records with their
// data, the action record that carries a script's object code, and the stored simple-action
// list behind its value-type word.
#include "rthandles.h"
#include "rtkinds.h"

#include <cstring>

namespace {

// First two bytes of what SimpleActionsData returns; the stored action list starts right after
// them.
constexpr WORD kSimpleActionsMark = 0x0010;

void put16(std::string& bytes, std::size_t at, WORD value) { std::memcpy(&bytes[at], &value, 2); }

}  // namespace

// Puts the header in front of the data. The length field covers both and the data length covers
// the data alone, so 5 data bytes give a length 5 above the header's. Both fields are WORDs, so
// the total has to fit in 65535.
std::string wy::HotspotBeginRecord(WORD signature, WORD type, DWORD flags, const std::string& data) {
    wy::HotspotBegin begin{signature, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN) + data.size()), type, flags,
                           static_cast<WORD>(data.size())};
    return std::string(reinterpret_cast<const char*>(&begin), sizeof begin) + data;
}

// The handle is taken before the record is filled, so the new body already has an owner when a
// failed ReplaceRecord leaves by the throw.
WYRTObject wy::NewRecordObject(WORD signature, WYRTTYPE type, const std::string& bytes) {
    auto* body = new WYRTObjectBody(signature);
    body->SetType(type);
    const WYRTObject handle = RTAccess::Handle(body);
    const unsigned long status = wy::ReplaceRecord(body, bytes);
    if (status) wy::Throw(status);
    return handle;
}

unsigned long wy::ScriptActionRecord(const WYMivoraScript& script, std::string* record) {
    const std::size_t fixed = ODSLength(_CDACTION);
    const std::size_t code = script.HasObjectCode() ? script.GetObjectCodeLength() : 0;
    // The record's length field is a WORD, so a longer record is refused before anything is
    // written to the output.
    if (fixed + code > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    record->assign(fixed, '\0');
    put16(*record, 0, 0xFFB1);
    // ReadScriptObjectCode takes this length back from offset 2 and treats everything past the
    // fixed part as object code. The other fixed bytes stay zero.
    put16(*record, 2, static_cast<WORD>(fixed + code));
    if (code) record->append(script.GetObjectCode(), code);
    return 0;
}

unsigned long wy::SimpleActionsData(const WYSimpleActions& actions, std::string* data) {
    try {
        WYSimpleActions list(actions);
        if (list.IsNull()) {
            // A null list is stored as a bare header whose second byte is its own length, so the
            // code below has a list to store in either case.
            list.ParseSimpleActions(std::string{char(0x81), char(ODSLength(_CDACTIONHEADER))}.data(),
                                    ODSLength(_CDACTIONHEADER));
        }
        const unsigned long size = WYButtonBody::StoredSize(list);
        std::string stored(size + 1, '\0');  // room for the pad byte of an odd start
        char* start = &stored[0];
        // StoreActions gets an even address. With a size of 10 the buffer has 11 bytes, and an odd
        // start uses the last 10 of them.
        if (reinterpret_cast<std::uintptr_t>(start) & 1) ++start;
        char* next = nullptr;
        const unsigned long status = WYButtonBody::StoreActions(list, start, &next);
        if (status) return status;
        // StoredSize and StoreActions must agree to the byte, because size is what gets copied
        // out. The output is first touched after this check.
        if (next != start + size) return wy::Report(WYERR_CORRUPT);
        data->assign(2, '\0');
        put16(*data, 0, kSimpleActionsMark);
        data->append(start, size);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long wy::ReadScriptObjectCode(WYRTObjectBody* action, std::string* code) {
    code->clear();
    // No action record means no object code, which counts as success with an empty result.
    if (!action) return 0;
    const unsigned long size = action->RecordSize();
    const unsigned long fixed = ODSLength(_CDACTION);
    if (size < fixed) return wy::Report(WYERR_CORRUPT);
    std::string record(size, '\0');
    const unsigned long status = action->Read(size, &record[0], 0);
    if (status) return status;
    // The object code ends where the record's length says, inside the record.
    WORD length = 0;
    std::memcpy(&length, &record[2], 2);
    // A length below the fixed part would wrap the subtraction below, and one above size would
    // claim bytes that were not read. A length equal to the fixed part gives empty code.
    if (length < fixed || length > size) return wy::Report(WYERR_CORRUPT);
    code->assign(record, fixed, length - fixed);
    return 0;
}

// Builds a script from source, object code or both. When both are empty the target script is left
// as it was. With source, the work happens on a local script, so an exception on the way does not
// disturb the target.
unsigned long wy::MakeScript(const std::string& source, const std::string& code, WYMivoraScript* script) {
    try {
        if (source.empty()) {
            if (!code.empty()) *script = WYMivoraScript(code.data(), static_cast<unsigned long>(code.size()));
            return 0;
        }
        WYMivoraScript made(EngineText(source));
        if (!code.empty()) made.WriteObjectCode(0, code.data(), static_cast<unsigned long>(code.size()));
        *script = made;
        return 0;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}

std::string wy::EngineBytes(const WYString& text) {
    return text.IsNull() ? std::string() : std::string(text.GetBuf(), text.GetBufLength());
}

WYString wy::EngineText(const std::string& bytes) {
    // The length passed is a count of bytes, although the pointer is cast to int.
    return bytes.empty() ? WYString("")
                         : WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}
