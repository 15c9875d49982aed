// Records that the library builds in code (the pictures of new attachment and OLE objects): the
// little-endian fields of a record, long-header records, and bodies made over such bytes.
#include "rtkinds.h"
#include "rtobjects.h"

void wy::PutWord(std::string* record, std::size_t at, unsigned value) {
    (*record)[at] = static_cast<char>(value & 0xFF);
    (*record)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void wy::PutDword(std::string* record, std::size_t at, unsigned long value) {
    PutWord(record, at, static_cast<unsigned>(value & 0xFFFF));
    PutWord(record, at + 2, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

std::string wy::LongRecord(WORD signature, std::size_t size) {
    std::string record(size, '\0');
    PutWord(&record, 0, signature);
    PutDword(&record, 2, static_cast<unsigned long>(size));
    return record;
}

WYRTObject wy::MadeOver(WYRTObjectBody* body, const std::string& record) {
    const WYRTObject handle = RTAccess::Handle(body);
    const unsigned long status = ReplaceRecord(body, record);
    if (status) Throw(status);
    return handle;
}

void wy::AppendOrThrow(WYRTBaseContainerBody* parent, const WYRTObject& child) {
    const unsigned long status = parent->AppendChild(child);
    if (status) Throw(status);
}
