// Rich-text records: the stored length of one record, read from its header, for the services
// that walk a composite value (compound text, the plain text of a value).
#pragma once

#include "npendrel_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

// The stored length of the record at offset (its pad byte included), or 0 when its header
// does not fit the bytes or lies about its length.
inline size_t recordLength(const uint8_t* bytes, size_t size, size_t offset) {
    if (size - offset < 2) return 0;
    const BYTE high = bytes[offset + 1];
    size_t length;
    size_t header;
    if (high == 0x00) {
        header = 6;
        if (size - offset < 6) return 0;
        length = bytes[offset + 2] | (bytes[offset + 3] << 8) | (size_t(bytes[offset + 4]) << 16) |
                 (size_t(bytes[offset + 5]) << 24);
    } else if (high == 0xFF) {
        header = 4;
        if (size - offset < 4) return 0;
        length = bytes[offset + 2] | (bytes[offset + 3] << 8);
    } else {
        header = 2;
        length = high;
    }
    if (length < header) return 0;
    length = (length + 1) & ~size_t(1);
    return length <= size - offset ? length : 0;
}

// The plain text of a composite value (type word first): the text runs, one line per paragraph,
// lines joined with the delimiter and cut at width characters (0: never). With strip, blanks and
// delimiters at the end are dropped. ERR_CORRUPT for a damaged record, the text before it kept
// (cdtext.cpp).
STATUS compositePlainText(const uint8_t* value, DWORD length, const std::string& delimiter, WORD width, bool strip,
                          std::string* text);

}  // namespace eng
