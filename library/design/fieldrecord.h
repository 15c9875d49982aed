// The stored records of a form field, decoded: the field record 0xFF8A (fixed part and its six
// variable members) and the field extension record 0xFFB0 (options, choices source, look-up
// view and the HTML attributes block), with reading and writing them on a field body.
#pragma once

#include "rtkinds.h"
#include "wyrtfield.h"

#include <array>
#include <string>

namespace wy {

// The field record. Members are plain bytes in stored order; a record that comes back
// unchanged is written byte for byte as it was read (its length word and any bytes past the
// last member included).
struct FieldRecord {
    enum Member { Default = 0, Translation, Validation, Name, Description, Choices, MemberCount };
    static constexpr unsigned long kFixed = 36;

    WORD flags = 0;
    WORD dataType = 0;
    WORD separators = 0;
    std::array<BYTE, 4> numberFormat{};
    std::array<BYTE, 4> datetimeFormat{};
    DWORD fontId = 0;
    WORD reserved = 0;
    std::array<std::string, MemberCount> members;

    // Decodes a whole record; a length word below the fixed part, or members that pass it,
    // give 0xC000009D.
    unsigned long Parse(const std::string& bytes);
    // The record's bytes; a record past 0xFFFF bytes gives 0xC0000083 and nothing.
    unsigned long Encode(std::string* bytes) const;
    // Offset of a member from the record's start.
    unsigned long OffsetOf(Member member) const;
    // Replaces a member; the record then ends right after its last member (padded to even).
    void SetMember(Member member, std::string value);
    // The length words and fixed fields were changed: drop what was kept past the members.
    void Changed() { keepTail = false; }

    std::string tail;      // bytes past the last member up to the length word (pad included)
    bool keepTail = true;  // write tail back (the record is as read)
};

// The extension record; a field without one reads as the empty extension.
struct FieldExtension {
    static constexpr unsigned long kFixed = 20;

    DWORD options = 0;
    DWORD options2 = 0;
    WORD choicesKind = 0;
    WORD viewColumn = 0;
    std::string viewDatabase;
    std::string view;
    // The HTML attributes block (present when options2 has 0x2): its second word and code.
    WORD htmlWord = 0;
    std::string html;
    // The stored block did not fit the record (0xC0000081 for the operations that use it);
    // the bytes after the names are then kept as they were in rest.
    bool htmlBroken = false;
    std::string rest;

    unsigned long Parse(const std::string& bytes);
    // The record's bytes (length exact, possibly odd); past 0xFFFF bytes: 0xC0000083.
    unsigned long Encode(std::string* bytes) const;
    // Nothing stored beyond a bare header: the field keeps no extension record.
    bool IsEmpty() const;
};

// The field record of a body (0xC000001D when the body is closed).
unsigned long ReadField(WYFormFieldBody* field, FieldRecord* record);
// Writes the field record; a failure leaves the record as it was.
unsigned long WriteField(WYFormFieldBody* field, const FieldRecord& record);
// The field's extension (the empty one when it has none).
unsigned long ReadExtension(WYFormFieldBody* field, FieldExtension* extension);
// Writes the extension; an empty one is dropped, a missing one made before the field record.
unsigned long WriteExtension(WYFormFieldBody* field, const FieldExtension& extension);
// Drops the extension record whatever it holds.
unsigned long DropExtension(WYFormFieldBody* field);
// The normalisation a field record passes before its form is saved: separators by data type,
// keyword rules, the computed-field check (0xC0000082), the size check (0xC0000083), and an
// extension without options dropped. Nothing is written on failure.
unsigned long NormalizeField(WYFormFieldBody* field);

// The records of a body, read failures thrown.
FieldRecord FieldRecordOf(WYFormFieldBody* field);
FieldExtension FieldExtensionOf(WYFormFieldBody* field);

// Reads a record, changes it (a failing change returns its status, reported) and writes it.
template <class Change>
unsigned long ChangeFieldRecord(WYFormFieldBody* field, Change change) {
    FieldRecord record;
    unsigned long status = ReadField(field, &record);
    if (status) return status;
    status = change(record);
    if (status) return Report(status);
    return WriteField(field, record);
}

template <class Change>
unsigned long ChangeFieldExtension(WYFormFieldBody* field, Change change) {
    FieldExtension extension;
    unsigned long status = ReadExtension(field, &extension);
    if (status) return status;
    status = change(extension);
    if (status) return Report(status);
    return WriteExtension(field, extension);
}

// Whether the record marks the field a reference to a shared field; read failures thrown.
bool IsSharedReference(WYFormFieldBody* field);
// The field body of the shared field a reference names, its note opened and kept open by the
// reference; a shared field that cannot be found throws 0xC000001E.
WYFormFieldBody* SharedFieldBody(WYFormFieldBody* field);
// Validates a field as a form's save does: a reference whose shared field is open takes its
// definition first (still marked shared), then the record is normalised.
unsigned long ValidateField(WYFormFieldBody* field);
// Renames a field's body: the field-name rule, then no other field of that name in the rich
// text it lies in (0xC000007F).
unsigned long RenameField(WYFormFieldBody* field, const WYString& name);
// Sets or clears an option bit of the extension record.
unsigned long SetExtensionOption(WYFormFieldBody* field, DWORD bit, int on);

}  // namespace wy
