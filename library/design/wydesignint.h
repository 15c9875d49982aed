// The design folder's internal interface: what its modules share and what the folders above it
// use (not part of the public interface). Forms, fields, actions and agents stand on views,
// notes and rich text.
#pragma once

#include "wyviewint.h"

#include <string>

class WYAgentBody;
class WYDatabaseBody;
class WYFormFieldBody;
class WYNote;
class WYNoteBody;
class WYString;
class WYText;

namespace wy {

// The item a field's name stands for in a design note, typed by the field's data type
// (formfields.cpp).
unsigned long WriteFieldItem(WYNoteBody* note, const WYString& name, unsigned short dataType, WYITEMOPTION option);
namespace agent {

// Engine item types and item flags of agents' items.
constexpr unsigned short kTypeTextList = 0x501;
constexpr unsigned short kTypeText = 0x500;
constexpr unsigned short kTypeNumberList = 0x301;
constexpr unsigned short kTypeTimeList = 0x401;
constexpr unsigned short kTypeFormula = 0x600;

// The value (after its type word) of a text list of one entry.
std::string TextListValue(const WYString& text);
// Every byte of the first item of the name, type word first: 0xD00000FA when there is none.
unsigned long ReadItemBytes(WYNoteBody* note, const char* name, std::string* bytes);
// Replaces every item of the name by one item of the type (value after the type word).
unsigned long WriteItem(WYNoteBody* note, const char* name, unsigned short type, const std::string& value,
                        unsigned short flags);
// Deletes every item of the name; a missing item is no failure.
unsigned long DeleteItem(WYNoteBody* note, const char* name);
// The entries of a text item joined with ";" (empty when missing); failures thrown.
WYString JoinedText(WYNoteBody* note, const char* name);
// Little-endian fields of stored structures.
inline void PutWord(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutDword(std::string& out, unsigned long v) {
    PutWord(out, static_cast<unsigned>(v & 0xFFFF));
    PutWord(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}
inline unsigned Word(const std::string& in, std::size_t at) {
    return static_cast<unsigned char>(in[at]) | (static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8);
}
inline unsigned long Dword(const std::string& in, std::size_t at) {
    return Word(in, at) | (static_cast<unsigned long>(Word(in, at + 2)) << 16);
}

}  // namespace agent

namespace form {

// The records of a composite item whose first record has the signature (one byte or a word):
// 0xD00000FA when the note has no such item, 0xC0000003 when it holds another record first.
// The bytes may run past the records (zero-filled); each record's own length bounds it.
unsigned long ReadRecordItem(WYNoteBody* note, const char* name, unsigned signature, int signatureBytes,
                             std::string* record);
// The "$Info" record of a new design note in stored form (structure 114): the values a new
// form, subform or shared field starts with.
std::string NewInfoRecord();
// Appends the aliases, split at every "|" and ";" and trimmed, to a title list; empty pieces
// are left out. The status of the split.
unsigned long AppendAliases(const WYString& alias, WYText* title);

// In a form body's accessors: a form that is not open throws, or returns, 0xC000007B.
#define WY_FORM_OPEN_OR_THROW() \
    do {                        \
        if (RequireOpen()) throw WYERR_FORM_NOT_OPEN; \
    } while (0)
#define WY_FORM_OPEN_OR_RETURN() \
    do {                         \
        if (RequireOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN); \
    } while (0)
// In a form handle's forwarders: the handle's check (returned, or thrown by the forwarders that
// give a value), then the body's operation.
#define WY_FORM_STATUS(call)                              \
    WYFormBody* body = nullptr;                           \
    const unsigned long checked = Checked(&body);         \
    if (checked) return WYCheckStatus(checked);           \
    return body->call
#define WY_FORM_VALUE(call)                               \
    WYFormBody* body = nullptr;                           \
    const unsigned long checked = Checked(&body);         \
    if (checked) throw checked;                           \
    return body->call

}  // namespace form
}  // namespace wy
