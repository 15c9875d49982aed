// Decoding and encoding the field record and the field extension record of a form field, their
// reading and writing on the field body, and the normalisation before a form is saved.
#include "fieldrecord.h"
#include "rtediting.h"
#include "wyform.h"

#include <algorithm>
#include <cstring>

namespace {

// The signature is the first word of a record. Encode writes it and ReadField compares it, since
// Parse itself looks only at the length word and what follows.
constexpr WORD kFieldSignature = 0xFF8A;
constexpr WORD kExtensionSignature = 0xFFB0;
// Most bytes the six members may take together, their pad included. NormalizeField applies it; a
// record that passes encodes to at most 36 + 60000 = 60036 bytes, well inside the 0xFFFF that the
// length word can express.
constexpr unsigned long kMaxVariable = 60000;

// The length words of the members, at their offsets in the fixed part (26 is not a length).
constexpr unsigned long kLengthAt[] = {22, 24, 28, 30, 32, 34};

// Copies with memcpy because a value in the buffer need not be aligned. Nothing is checked here:
// the caller must know that at + 2 lies within the bytes, which is why both Parse methods test the
// size first.
WORD word(const std::string& bytes, unsigned long at) {
    WORD value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

DWORD dword(const std::string& bytes, unsigned long at) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The argument's type picks the width, two bytes for a WORD and four for a DWORD. Sizes therefore
// have to be cast to WORD at the call, or the stored layout shifts.
void put(std::string* bytes, WORD value) { bytes->append(reinterpret_cast<const char*>(&value), 2); }
void put(std::string* bytes, DWORD value) { bytes->append(reinterpret_cast<const char*>(&value), 4); }

// Null when the field holds no records or none of this kind. Callers take that as a field without
// an extension, not as an error.
WYRTObjectBody* extensionOf(WYFormFieldBody* field) {
    wy::HeldRecords* held = field->Held();
    return held ? held->find(WYRTTYPE_FIELD_PREFIX, true) : nullptr;
}

// A record's bytes up to its length word (the block may hold more).
unsigned long readRecord(WYRTObjectBody* body, std::string* bytes) {
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    // Both records have the word header: signature, then the length of the whole record.
    const unsigned long block = body->CurrentBlockSize();
    // The header read below takes four bytes, so a shorter block is refused first.
    if (block < 4) return wy::Report(WYERR_RT_INVALID);
    char header[4];
    unsigned long status = body->Read(4, header, 0);
    if (status) return status;
    WORD length = 0;
    std::memcpy(&length, header + 2, 2);
    // A length word larger than the block is cut to the block here and refused later: with length
    // 50 in a block of 40, Parse gets 40 bytes, still reads 50 in the header and reports the
    // record invalid.
    const unsigned long size = std::min<unsigned long>(length, block);
    if (size < 4) return wy::Report(WYERR_RT_INVALID);
    bytes->assign(size, '\0');
    // Reads the header again with the rest, because the offsets used by Parse count from the
    // record's start.
    return body->Read(size, &(*bytes)[0], 0);
}

}  // namespace

// ---- Field record ---------------------------------------------------------------------------------

unsigned long wy::FieldRecord::Parse(const std::string& bytes) {
    // A buffer too short for a header counts as length 0, so the next test refuses it without
    // reading past its end.
    const unsigned long length = bytes.size() >= 4 ? word(bytes, 2) : 0;
    if (length < kFixed || length > bytes.size()) return wy::Report(WYERR_RT_INVALID);
    flags = word(bytes, 4);
    dataType = word(bytes, 6);
    separators = word(bytes, 8);
    std::memcpy(numberFormat.data(), bytes.data() + 10, 4);
    std::memcpy(datetimeFormat.data(), bytes.data() + 14, 4);
    fontId = dword(bytes, 18);
    reserved = word(bytes, 26);
    // The members lie one after another behind the fixed part with no offsets stored, so each
    // start is the sum of the lengths before it. With lengths 5, 0 and 3 for the first three, Name
    // starts at 36 + 5 + 0 + 3 = 44. A failure in the loop leaves the record partly filled, so
    // callers must not use it then.
    unsigned long at = kFixed;
    for (int m = 0; m < MemberCount; ++m) {
        const unsigned long size = word(bytes, kLengthAt[m]);
        if (at + size > length) return wy::Report(WYERR_RT_INVALID);
        members[m] = bytes.substr(at, size);
        at += size;
    }
    // What lies between the last member and the length word is kept, so that Encode gives back the
    // same bytes as long as nothing is changed.
    tail = bytes.substr(at, length - at);
    keepTail = true;
    return 0;
}

// Builds the record in a local string and moves it out at the end, so on failure the caller's
// string is untouched.
unsigned long wy::FieldRecord::Encode(std::string* bytes) const {
    unsigned long total = kFixed;
    for (const std::string& member : members) {
        // Each member's length is stored in one word, and the casts below would cut a larger size
        // without notice.
        if (member.size() > 0xFFFF) return wy::Report(WYERR_FIELD_TOO_LARGE);
        total += member.size();
    }
    // An unchanged record gets its old tail back; a changed one gets a single zero byte if its
    // length is odd. With 5 bytes of members, 36 + 5 = 41 becomes 42, and the length word counts
    // the pad.
    total += keepTail ? tail.size() : (total % 2);
    if (total > 0xFFFF) return wy::Report(WYERR_FIELD_TOO_LARGE);
    std::string out;
    out.reserve(total);
    put(&out, kFieldSignature);
    put(&out, static_cast<WORD>(total));
    put(&out, flags);
    put(&out, dataType);
    put(&out, separators);
    out.append(reinterpret_cast<const char*>(numberFormat.data()), 4);
    out.append(reinterpret_cast<const char*>(datetimeFormat.data()), 4);
    put(&out, fontId);
    // The order of these words must match kLengthAt. The reserved word stands between the lengths
    // of Translation and Validation, at offset 26.
    put(&out, static_cast<WORD>(members[Default].size()));
    put(&out, static_cast<WORD>(members[Translation].size()));
    put(&out, reserved);
    put(&out, static_cast<WORD>(members[Validation].size()));
    put(&out, static_cast<WORD>(members[Name].size()));
    put(&out, static_cast<WORD>(members[Description].size()));
    put(&out, static_cast<WORD>(members[Choices].size()));
    for (const std::string& member : members) out += member;
    if (keepTail)
        out += tail;
    else
        out.resize(total, '\0');
    *bytes = std::move(out);
    return 0;
}

// Works from the members' present sizes, so after SetMember it gives the offset in the record that
// Encode would write, not in the one still on the body.
unsigned long wy::FieldRecord::OffsetOf(Member member) const {
    unsigned long at = kFixed;
    for (int m = 0; m < member; ++m) at += members[m].size();
    return at;
}

void wy::FieldRecord::SetMember(Member member, std::string value) {
    members[member] = std::move(value);
    keepTail = false;
}

// ---- Extension record -----------------------------------------------------------------------------

unsigned long wy::FieldExtension::Parse(const std::string& bytes) {
    const unsigned long length = bytes.size() >= 4 ? word(bytes, 2) : 0;
    if (length < kFixed || length > bytes.size()) return wy::Report(WYERR_RT_INVALID);
    options = dword(bytes, 4);
    options2 = dword(bytes, 8);
    choicesKind = word(bytes, 12);
    const unsigned long databaseLength = word(bytes, 14);
    const unsigned long viewLength = word(bytes, 16);
    viewColumn = word(bytes, 18);
    // The two names follow the fixed part, and the rest begins at base. With names of 8 and 4
    // bytes, base is 20 + 8 + 4 = 32.
    const unsigned long base = kFixed + databaseLength + viewLength;
    if (base > length) return wy::Report(WYERR_RT_INVALID);
    viewDatabase = bytes.substr(kFixed, databaseLength);
    view = bytes.substr(kFixed + databaseLength, viewLength);
    // The object may have been filled before, and the branches below do not set all of these.
    html.clear();
    htmlWord = 0;
    htmlBroken = false;
    rest.clear();
    if (options2 & 0x2) {
        // The block is a length word, htmlWord, then the code. With base 32 and a code of 10 bytes
        // the code runs from 36 to 46, so the record must be at least 46 long. The length word is
        // read only if the block's own four bytes fit.
        const unsigned long code = base + 4 <= length ? word(bytes, base) : 0;
        if (base + 4 > length || base + 4 + code > length) {
            // Everything from base on goes to rest, and Encode then writes no block of its own.
            // The damaged bytes come back unchanged instead of failing the whole read.
            htmlBroken = true;
            rest = bytes.substr(base, length - base);
            return 0;
        }
        htmlWord = word(bytes, base + 2);
        html = bytes.substr(base + 4, code);
        rest = bytes.substr(base + 4 + code, length - base - 4 - code);
    } else {
        rest = bytes.substr(base, length - base);
    }
    return 0;
}

unsigned long wy::FieldExtension::Encode(std::string* bytes) const {
    if (viewDatabase.size() > 0xFFFF || view.size() > 0xFFFF || html.size() > 0xFFFF)
        return wy::Report(WYERR_FIELD_TOO_LARGE);
    unsigned long total = kFixed + viewDatabase.size() + view.size() + rest.size();
    // This condition must stay the same as the one that writes the block below, or the length word
    // would not match the bytes. Without the 0x2 bit, html is not stored even if it is filled.
    if ((options2 & 0x2) && !htmlBroken) total += 4 + html.size();
    if (total > 0xFFFF) return wy::Report(WYERR_FIELD_TOO_LARGE);
    std::string out;
    out.reserve(total);
    put(&out, kExtensionSignature);
    put(&out, static_cast<WORD>(total));
    put(&out, options);
    put(&out, options2);
    put(&out, choicesKind);
    put(&out, static_cast<WORD>(viewDatabase.size()));
    put(&out, static_cast<WORD>(view.size()));
    put(&out, viewColumn);
    out += viewDatabase;
    out += view;
    if ((options2 & 0x2) && !htmlBroken) {
        put(&out, static_cast<WORD>(html.size()));
        put(&out, htmlWord);
        out += html;
    }
    out += rest;
    *bytes = std::move(out);
    return 0;
}

// The html block needs no test of its own: it is stored only with bit 0x2 of options2, and then
// options2 is not 0.
bool wy::FieldExtension::IsEmpty() const {
    return options == 0 && options2 == 0 && choicesKind == 0 && viewColumn == 0 && viewDatabase.empty() &&
           view.empty() && rest.empty();
}

// ---- On the body -----------------------------------------------------------------------------------

unsigned long wy::ReadField(WYFormFieldBody* field, FieldRecord* record) {
    if (!field) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    std::string bytes;
    const unsigned long status = readRecord(field, &bytes);
    if (status) return status;
    if (word(bytes, 0) != kFieldSignature) return wy::Report(WYERR_RT_INVALID);
    return record->Parse(bytes);
}

// A form whose field changes loads its field list, so that its save writes the field's items
// and formulas again.
static unsigned long touchForm(WYFormFieldBody* field) {
    // A field that lies in no note, or in a note that is not a form, has no field list to load,
    // and that is a success. The class test also makes the cast below valid.
    WYNoteBody* note = wy::FormNoteOf(field);
    if (!note || note->GetClassID() != WYCLASSID_WYFORMBODY) return 0;
    const unsigned long status = static_cast<WYFormBody*>(note)->LoadFieldList();
    return status == WYWARN_NOT_FOUND ? 0 : status;
}

unsigned long wy::WriteField(WYFormFieldBody* field, const FieldRecord& record) {
    if (!field) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (field->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    std::string bytes;
    // Encoding comes first, so a record that is too large fails before the body is touched.
    unsigned long status = record.Encode(&bytes);
    if (!status) status = wy::ReplaceRecord(field, bytes);
    return status ? status : touchForm(field);
}

unsigned long wy::ReadExtension(WYFormFieldBody* field, FieldExtension* extension) {
    if (!field) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (field->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* held = extensionOf(field);
    if (!held) {
        *extension = FieldExtension();
        return 0;
    }
    std::string bytes;
    const unsigned long status = readRecord(held, &bytes);
    if (status) return status;
    return extension->Parse(bytes);
}

// Expects a field that is not null. Held() needs no test after the lookup, since a record was
// found in it.
unsigned long wy::DropExtension(WYFormFieldBody* field) {
    WYRTObjectBody* held = extensionOf(field);
    if (!held) return 0;
    field->Held()->remove(held);
    const unsigned long status = field->SetDirty(TRUE);
    return status ? status : touchForm(field);
}

unsigned long wy::WriteExtension(WYFormFieldBody* field, const FieldExtension& extension) {
    if (!field) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (field->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    // An empty extension removes the record, so that ReadExtension gives the same empty values
    // without one stored.
    if (extension.IsEmpty()) return DropExtension(field);
    std::string bytes;
    unsigned long status = extension.Encode(&bytes);
    if (status) return status;
    if (WYRTObjectBody* held = extensionOf(field)) {
        status = wy::ReplaceRecord(held, bytes);
    } else {
        try {
            // Making and attaching the record report failure by throwing a status, which is turned
            // back into a return value here.
            const WYRTObject made = wy::NewRecordObject(kExtensionSignature, WYRTTYPE_FIELD_PREFIX, bytes);
            field->HoldBefore(wy::RTAccess::Body(made));
        } catch (unsigned long thrown) {
            return wy::Report(thrown);
        }
    }
    if (!status) status = field->SetDirty(TRUE);
    return status ? status : touchForm(field);
}

wy::FieldRecord wy::FieldRecordOf(WYFormFieldBody* field) {
    FieldRecord record;
    const unsigned long status = ReadField(field, &record);
    if (status) wy::Throw(status);
    return record;
}

wy::FieldExtension wy::FieldExtensionOf(WYFormFieldBody* field) {
    FieldExtension extension;
    const unsigned long status = ReadExtension(field, &extension);
    if (status) wy::Throw(status);
    return extension;
}

// ---- Normalisation ---------------------------------------------------------------------------------

namespace {

// The input bit of a display separator code (1 to 5), else 0.
WORD inputBitOf(WORD code) { return code >= 1 && code <= 5 ? static_cast<WORD>(1u << (code - 1)) : 0; }

}  // namespace

// Works on copies of both records and writes only after the checks have passed. The separators
// word is split into three parts, adjusted by data type and flags, and put together again.
unsigned long wy::NormalizeField(WYFormFieldBody* field) {
    FieldExtension extension;
    unsigned long status = ReadExtension(field, &extension);
    if (status) return status;
    FieldRecord record;
    status = ReadField(field, &record);
    if (status) return status;
    const FieldRecord before = record;

    // A reference, so setting type changes the record at once. The three separator parts are
    // copies and reach the record only when they are joined below.
    WORD& type = record.dataType;
    // Top four bits, low five bits, and the seven between them, which are carried through. 0x2006
    // gives display 2, input 0x06 and other 0.
    WORD display = static_cast<WORD>(record.separators >> 12);
    WORD input = static_cast<WORD>(record.separators & 0x1F);
    WORD other = static_cast<WORD>(record.separators & 0x0FE0);
    if (type == 0x300 || type == 0x400 || type == 0x500 || type == 1) display = input = other = 0;
    if (display == 0) {
        if (type == 0x301) input |= 0x06;
        if (type == 0x401 || type == 0x501) input |= 0x02;
    }
    // For these types input is still 0 only if a display code is set. Type 0x301 with 0x3000 gets
    // input 0x04, and display 3 adds the same bit, giving 0x3004.
    if (input == 0) {
        if (type == 0x301) input |= 0x04;
        if ((type == 0x401 || type == 0x501) && !(record.flags & 0x0200)) input |= 0x02;
    }
    if (record.flags & 0x0200) {
        if (extension.choicesKind != 0 && !record.members[FieldRecord::Choices].empty())
            record.SetMember(FieldRecord::Choices, std::string());
        if (!(record.flags & 0x4000) && !(record.flags & 0x8000)) {
            if (input) input = 0x02;
            display = 2;
        }
    }
    if (record.flags & 0x8000)
        type = 0x500;
    else if (input)
        input |= inputBitOf(display);
    // Must follow the step that sets type 0x500 for flag 0x8000, so that such a field is converted
    // too. The flag is cleared because the new type now carries the meaning.
    if (type == 0x500 && (record.flags & 0x0001)) {
        type = 0x700;
        record.flags &= static_cast<WORD>(~0x0001);
    }
    record.separators = static_cast<WORD>((display << 12) | other | input);
    // Type 0x700 is exempt by name, because the conversion above has cleared the 0x0001 flag that
    // would have exempted it.
    if (record.members[FieldRecord::Default].empty() && !(record.flags & 0x0001) && type != 0x700 &&
        (record.flags & 0x0100))
        return wy::Report(WYERR_NO_COMPUTED_FORMULA);
    unsigned long sum = 0;
    for (const std::string& member : record.members) sum += member.size();
    if (sum + (sum % 2) > kMaxVariable) return wy::Report(WYERR_FIELD_TOO_LARGE);
    // The length follows the members; a record already in that state is left byte for byte.
    if (FieldRecord::kFixed + sum + (sum % 2) != FieldRecord::kFixed + sum + before.tail.size()) record.Changed();
    // Comparing the encoded bytes catches a change in any part, and an unchanged field is neither
    // rewritten nor makes its form load the field list.
    std::string old, now;
    status = before.Encode(&old);
    if (!status) status = record.Encode(&now);
    if (status) return status;
    if (old != now) {
        status = WriteField(field, record);
        if (status) return status;
    }
    // Looser than IsEmpty: leftover view names or a column number do not save the record when both
    // option words and the choices kind are 0.
    if (extension.options == 0 && extension.options2 == 0 && extension.choicesKind == 0) return DropExtension(field);
    return 0;
}
