// Embedded objects of rich text: the hotspot-begin record 0xFFA9 that opens them (its hotspot
// type, flags and data, which only the derived kinds interpret), their hotspot end, copies,
// and the protected handle that derived handles build on. Stored lengths are checked before
// they are used; a change is checked whole before the record is touched.
#include "rthandles.h"
#include "rtkinds.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A whole begin record: the fixed part (structure 230) and the data.
std::string beginRecord(const wy::HotspotBegin& begin, const char* data, unsigned long size) {
    // The structure is copied as bytes, then cut or zero-filled to the stored length of the fixed
    // part. The data must start exactly at that offset, because ReadData looks for it there.
    std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    record.resize(ODSLength(_CDHOTSPOTBEGIN), '\0');
    if (size) record.append(data, size);
    return record;
}

}  // namespace

// ---- The body -------------------------------------------------------------------------------------------

unsigned long WYRTEmbeddedObjectBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    // The source is tested before the state of this object, so a null or foreign source gives
    // WYERR_WRONG_TYPE even when this object is closed.
    if (!source || !source->IsType(WYRTTYPE_EMBEDDED_OBJECT)) return wy::Report(WYERR_WRONG_TYPE);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    return WYRTElementBody::CopyFrom(source, options);
}

// Failures are thrown, including a status from ReplaceRecord. Size 0 with null data is accepted
// and gives a record of the fixed part alone.
void WYRTEmbeddedObjectBody::WriteHotspotBegin(WORD type, DWORD flags, const void* data, WORD size) {
    if (size && !data) wy::Throw(WYERR_INVALID_PARAMETER);
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // The sum is formed as unsigned long, where a size near 65535 cannot wrap. Formed as a WORD it
    // could come out small and pass the check.
    if (fixed + size > wy::kMaxStoredRecord) wy::Throw(WYERR_INVALID_PARAMETER);
    const wy::HotspotBegin begin{0xFFA9, static_cast<WORD>(fixed + size), type, flags, size};
    const unsigned long status = wy::ReplaceRecord(this, beginRecord(begin, static_cast<const char*>(data), size));
    if (status) wy::Throw(status);
}

void WYRTEmbeddedObjectBody::AppendHotspotEnd() {
    WYRTObjectBody* end = wy::NewHotspotEnd(0xAA);
    // The handle is made before the reference from NewHotspotEnd is released; the other way round
    // the object could be gone before AppendChild sees it.
    const WYRTObject handle = wy::RTAccess::Handle(end);
    wy::ReleaseReference(end, "wyrtattb");
    const unsigned long status = AppendChild(handle);
    if (status) wy::Throw(status);
}

unsigned long WYRTEmbeddedObjectBody::ReadData(std::string* data) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) return status;
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // The length field counts the data (the data-length word is the writer's and is not
    // trusted); one that lies would read past the record.
    if (begin.length < fixed || begin.length > RecordSize()) return wy::Report(WYERR_RT_INVALID);
    // A stored length of fixed + 10 gives 10 bytes, read from offset fixed. A length equal to
    // fixed gives an empty string and success without a read.
    data->assign(begin.length - fixed, '\0');
    return data->empty() ? 0 : Read(static_cast<DWORD>(data->size()), &(*data)[0], fixed);
}

unsigned long WYRTEmbeddedObjectBody::GetData(unsigned short* size, char** data) {
    // Whichever output was given is cleared first, so a failing call leaves size 0 and a null
    // pointer.
    if (size) *size = 0;
    if (data) *data = nullptr;
    if (!size || !data) return wy::Report(WYERR_NULL_POINTER);
    std::string bytes;
    const unsigned long status = ReadData(&bytes);
    if (status) return status;
    // A record without data is an error here, although ReadData accepts it.
    if (bytes.empty()) return wy::Report(WYERR_INVALID_PARAMETER);
    // The buffer passes to the caller, who has to release it with free.
    char* buffer = static_cast<char*>(std::malloc(bytes.size()));
    if (!buffer) return wy::Report(WYERR_NO_MEMORY);
    std::memcpy(buffer, bytes.data(), bytes.size());
    *size = static_cast<unsigned short>(bytes.size());
    *data = buffer;
    return 0;
}

// The size is the number of bytes stored, while dataLength only goes into the data-length word.
// With size 6 and dataLength 5 the record grows to fixed + 6, the word says 5, and ReadData later
// returns 6 bytes.
unsigned long WYRTEmbeddedObjectBody::SetData(unsigned short size, unsigned short dataLength, const char* data) {
    if (!data || size == 0) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    if (fixed + size > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    wy::HotspotBegin begin{};
    // The old fixed part is read first so that the hotspot type and flags carry over into the
    // replacement record.
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) return status;
    begin.length = static_cast<WORD>(fixed + size);
    begin.dataLength = dataLength;
    return wy::ReplaceRecord(this, beginRecord(begin, data, size));
}

DWORD WYRTEmbeddedObjectBody::GetHotspotFlags() {
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    // The return value is the flags themselves and leaves no room for a status, so a failed read
    // is thrown.
    if (status) wy::Throw(status);
    return begin.flags;
}

WORD WYRTEmbeddedObjectBody::GetHotspotType() {
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) wy::Throw(status);
    return begin.type;
}

unsigned long WYRTEmbeddedObjectBody::SetHotspotFlags(DWORD flags) {
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) return status;
    // Setting the flags to their present value succeeds without a write.
    if (begin.flags == flags) return 0;
    begin.flags = flags;
    return WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
}

// The fixed part is read, changed in one field and written back, so the stored length and flags
// stay as they were.
unsigned long WYRTEmbeddedObjectBody::SetHotspotType(WORD type) {
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) return status;
    begin.type = type;
    return WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
}

// ---- The handle ---------------------------------------------------------------------------------------------

WY_RT_HANDLE_PARTS(WYRTEmbeddedObject, WYRTElement, WYRTTYPE_EMBEDDED_OBJECT, false, WYCLASSID_WYRTEMBEDDEDOBJECT)

WYRTEmbeddedObject::WYRTEmbeddedObject(const WYRTObject& other) : WYRTElement() {
    // Binds to the body of the other handle, so both refer to one object and a change through
    // either is seen by both.
    wy::RTAccess::Bind(*this, wy::RTAccess::Body(other));
}

WYRTEmbeddedObjectBody* WYRTEmbeddedObject::GetEmbeddedObjectBody() const {
    return wy::RequireBody<WYRTEmbeddedObjectBody>(*this);
}

unsigned long WYRTEmbeddedObject::GetData(unsigned short* size, char** data) const {
    return GetEmbeddedObjectBody()->GetData(size, data);
}

unsigned long WYRTEmbeddedObject::SetData(unsigned short size, unsigned short dataLength, char* data) {
    return GetEmbeddedObjectBody()->SetData(size, dataLength, data);
}

unsigned long WYRTEmbeddedObject::GetHotspotFlags() const { return GetEmbeddedObjectBody()->GetHotspotFlags(); }

unsigned short WYRTEmbeddedObject::GetHotspotType() const { return GetEmbeddedObjectBody()->GetHotspotType(); }

unsigned long WYRTEmbeddedObject::SetHotspotFlags(unsigned long flags) {
    return GetEmbeddedObjectBody()->SetHotspotFlags(static_cast<DWORD>(flags));
}

unsigned long WYRTEmbeddedObject::SetHotspotType(unsigned short type) {
    return GetEmbeddedObjectBody()->SetHotspotType(type);
}
