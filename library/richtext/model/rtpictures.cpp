// The bodies of bitmaps, metafiles and their parts: fields read afresh from the record's
// structure, records made from structures in memory, the checks of copying, reads of the data
// behind a header bounded by what the record says and holds, and parts found by index.
#include "rtpictures.h"

#include <cstring>

namespace wy {

// Puts the field together from its bytes, lowest first, after ReadODS has filled the local copy.
// With width 2, bytes 0x40 and 0x01 at the offset give 0x40 | 0x01 << 8, which is 0x140 or 320.
// The result is unsigned, so a signed field has to be narrowed and widened by its caller.
unsigned long PictureField(WYRTObjectBody* body, WORD structure, unsigned offset, unsigned width) {
    unsigned char fields[64] = {};
    // ReadODS fills the whole structure whatever the width asked for, so all of it has to fit the
    // 64-byte buffer.
    WY_ASSERT_TEXT(ODSLength(structure) <= sizeof fields && offset + width <= ODSLength(structure),
                   "offset + width <= ODSLength(structure)", "rtpictures");
    const unsigned long status = body->ReadODS(structure, fields, 0);
    if (status) Throw(status);
    unsigned long value = 0;
    for (unsigned i = 0; i < width; ++i) value |= static_cast<unsigned long>(fields[offset + i]) << (8 * i);
    return value;
}

void WriteStructure(WYRTObjectBody* body, WORD structure, const void* memory) {
    if (!memory) Throw(WYERR_NULL_POINTER);
    DWORD length = 0;
    // The length stands behind the two-byte signature, and memcpy reads it without needing the
    // address to be aligned.
    std::memcpy(&length, static_cast<const unsigned char*>(memory) + 2, sizeof length);
    if (length > kMaxRecordLength) Throw(WYERR_INVALID_PARAMETER);
    // Rounds an odd length up: 7 becomes 8, while 8 stays 8.
    const unsigned long status = body->WriteODS(structure, memory, 0, (length + 1) & ~1ul);
    if (status) Throw(status);
}

unsigned long CheckPictureCopy(WYRTObjectBody* target, WYRTObjectBody* source, WYRTTYPE type) {
    if (!source) return Report(WYERR_INVALID_PARAMETER);
    // Stands before the self test, so a closed body copied to itself is reported as closed.
    if (source->IsClosed() || target->IsClosed()) return Report(WYERR_ALREADY_CLOSED);
    if (source == target) return Report(WYERR_INVALID_PARAMETER);
    if (source->GetType() != type) return Report(WYERR_INAPPROPRIATE);
    return 0;
}

unsigned long ReadPictureData(WYRTObjectBody* body, unsigned long count, void* buffer, unsigned long offset,
                              unsigned long readable, unsigned long header) {
    if (!buffer) return Report(WYERR_NULL_POINTER);
    // The first test keeps the subtraction from wrapping, and no sum of offset and count is formed
    // that could overflow. With 100 readable bytes and offset 90, a count of 20 exceeds the
    // remaining 10 and is refused.
    if (offset > readable || count > readable - offset) return Report(WYERR_OUT_OF_RANGE);
    return body->Read(count, buffer, header + offset);
}

WYRTObject NthPicturePart(WYRTBaseContainerBody* container, WYRTTYPE type, unsigned long index,
                          unsigned long count, bool anyFailureCorrupt) {
    if (index >= count) Throw(WYERR_SUBSCRIPT);
    auto failed = [&](unsigned long status) {
        Throw(status == WYWARN_NOT_FOUND || anyFailureCorrupt ? WYERR_CORRUPT : status);
    };
    WYRTObject found;
    // The qualified name bypasses the virtual call. A bitmap overrides FindFirst to find nothing,
    // so its segments would be unreachable through the override.
    unsigned long status = container->WYRTBaseContainerBody::FindFirst(type, &found);
    if (status) failed(status);
    // The first search has already given part 0, so index 2 takes two further steps.
    for (unsigned long step = 0; step < index; ++step) {
        WYRTObject next;
        status = container->FindNext(found, type, &next);
        if (status) failed(status);
        found = next;
    }
    return found;
}

unsigned long TableEntry(WYRTObjectBody* table, unsigned long header, unsigned long count, unsigned long index,
                         unsigned long component) {
    if (index >= count) Throw(WYERR_SUBSCRIPT);
    if (component > 2) Throw(WYERR_INVALID_PARAMETER);
    unsigned char byte = 0;
    // Index 4 with component 1 reads the byte at header + 13. The end of the record is left to
    // Read to check.
    const unsigned long status = table->Read(1, &byte, header + 3 * index + component);
    if (status) Throw(status);
    return byte;
}

}  // namespace wy

// Like a graphic, a bitmap hides its parts from searches of the rich text around it.
unsigned long WYBitmapBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYBitmapBody::FindLast(WYRTTYPE type, WYRTObject* out) { return FindFirst(type, out); }

// Walks the direct children itself, because this class's own FindFirst answers every search with
// not found.
unsigned long WYBitmapBody::GetTable(WYRTTYPE type, WYRTObject* out) const {
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (child->GetType() == type) {
            *out = wy::RTAccess::Handle(child);
            return 0;
        }
    }
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}
