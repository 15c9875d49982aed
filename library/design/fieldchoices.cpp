// Keywords and names fields: their handles, and the choice settings they keep in the field
// record (the choices list or formula, the interface bits) and in the extension record (the
// choices source, look-up view, switches, frame option and column count).
#include "fieldrecord.h"
#include "rthandles.h"
#include "wydesignint.h"

#include <cstring>
#include <functional>

namespace {

using wy::FieldExtension;
using wy::FieldRecord;

// These bits and masks share the extension's options value and must not overlap: single bits 16 to
// 18, the column count in bits 25 to 27 and the frame style in bits 28 and 29.
constexpr DWORD kLookUpNames = 0x00010000;
constexpr DWORD kRefreshFieldsOnChange = 0x00020000;
constexpr DWORD kDontDisplayHelperButton = 0x00040000;
constexpr DWORD kColumnMask = 0x0E000000;
constexpr DWORD kFrameMask = 0x30000000;
// Unlike the bits above, these two are in the field record's flags, a 16-bit value.
constexpr WORD kInterfaceBits = 0x4000 | 0x8000;
constexpr unsigned long kListHeader = 2;  // the list header: its entry count

// Which fields an operation accepts. Either stands for operations that keywords and names fields
// have in common.
enum class Kind { Keywords, Names, Either };

// The body an operation works on, checked for the kind of field it is for: a reference works
// on its shared field's body. Without a body: 0xC000001E; another kind: 0xC0000006 (thrown).
WYFormFieldBody* bodyFor(const WYFormField& field, Kind kind) {
    auto* own = wy::RequireBody<WYFormFieldBody>(field);
    // The type is tested on the resolved body, so a reference is judged by the shared field it
    // stands for.
    WYFormFieldBody* body = wy::IsSharedReference(own) ? wy::SharedFieldBody(own) : own;
    const bool keywords = body->IsType(WYRTTYPE_KEYWORDS_FIELD);
    const bool names = body->IsType(WYRTTYPE_NAMES_FIELD);
    if ((kind == Kind::Keywords && !keywords) || (kind == Kind::Names && !names) ||
        (kind == Kind::Either && !keywords && !names))
        wy::Throw(WYERR_INAPPROPRIATE);
    return body;
}

// Runs a status operation; a thrown status is returned the library way.
template <class Op>
unsigned long returning(Op op) {
    // Only a thrown unsigned long is taken as a status. Exceptions of other types pass through to
    // the caller.
    try {
        return op();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// The body of a keywords setter that returns (not throws) its type check's failure.
unsigned long keywordsBody(const WYFormField& field, WYFormFieldBody** body) {
    // On failure *body is not assigned, so callers must look at the status before they use it.
    return returning([&] {
        *body = bodyFor(field, Kind::Keywords);
        return 0UL;
    });
}

// A switch that a setter without a result changes on the shared field's body and the own one;
// failures thrown.
void setSwitch(const WYFormField& field, Kind kind, const std::function<unsigned long(WYFormFieldBody*)>& op) {
    // The body that bodyFor resolves is changed first, and the reference's own body only if that
    // worked. For an ordinary field both are the same body and the operation runs once.
    WYFormFieldBody* target = bodyFor(field, kind);
    auto* own = wy::RequireBody<WYFormFieldBody>(field);
    unsigned long status = op(target);
    if (!status && target != own) status = op(own);
    if (status) wy::Throw(status);
}

unsigned long setOption(WYFormFieldBody* body, DWORD bit, int on) { return wy::SetExtensionOption(body, bit, on); }

// ---- The choices part ------------------------------------------------------------------------------

WORD wordAt(const std::string& bytes, unsigned long at) {
    // Copied rather than read through a WORD pointer, since the position in the string need not be
    // aligned. The caller must have made sure that two bytes are there.
    WORD value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Appends the two bytes in the machine's own order, which is also how wordAt reads them.
void putWord(std::string* bytes, WORD value) { bytes->append(reinterpret_cast<const char*>(&value), 2); }

// The entry count of a stored choices part (it holds at least its header).
unsigned long choicesCount(const std::string& part) {
    // Callers handle an empty part first: it means that no choices are set, and here it would
    // count as corrupt.
    if (part.size() < kListHeader) wy::Throw(WYERR_CORRUPT);
    return wordAt(part, 0);
}

// Decodes a stored list: the entry count, one length word for each entry, then all texts without
// separators. For "Yes" and "No" that is count 2, lengths 3 and 2, texts from offset 2 + 2 * 2 =
// 6, and 11 bytes in total. An empty part gives an empty list.
WYText readList(const std::string& part) {
    WYText list;
    if (part.empty()) return list;
    const unsigned long count = choicesCount(part);
    // A count of zero marks a part that holds a formula, so there is no list to read.
    if (count == 0) wy::Throw(WYERR_NO_CHOICES_LIST);
    unsigned long text = kListHeader + 2 * count;
    // Proves that the whole table of lengths lies within the part, so the loop can read each
    // length without a further check.
    if (text > part.size()) wy::Throw(WYERR_RT_INVALID);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long length = wordAt(part, kListHeader + 2 * i);
        // The stored length is not relied on: an entry that would run past the end stops the
        // reading before substr could quietly shorten it.
        if (text + length > part.size()) wy::Throw(WYERR_RT_INVALID);
        const unsigned long status = list.Insert(list.GetCount(), wy::EngineText(part.substr(text, length)));
        if (status) wy::Throw(status);
        text += length;
    }
    return list;
}

// The stored form of a list, checked whole before anything is written.
unsigned long encodeList(const WYText& list, std::string* part) {
    part->clear();
    // An empty list is stored as an empty part, not as a count of zero, because a zero count would
    // be read as a formula.
    if (list.IsNull() || list.GetCount() == 0) return 0;
    const unsigned long count = list.GetCount();
    // The count, like each entry's length below, must fit in a 16-bit word, or the cast would cut
    // it.
    if (count > 0xFFFF) return WYERR_CORRUPT;
    // The texts are collected apart because all lengths come before the first text. They are
    // appended once the table is complete.
    std::string texts;
    putWord(part, static_cast<WORD>(count));
    for (unsigned long i = 0; i < count; ++i) {
        const std::string entry = wy::EngineBytes(WYString(list[i]));
        if (entry.size() > 0xFFFF) return WYERR_CORRUPT;
        // A zero byte would cut the entry where it is read back as text.
        if (entry.find('\0') != std::string::npos) return WYERR_INVALID_PARAMETER;
        putWord(part, static_cast<WORD>(entry.size()));
        texts += entry;
    }
    *part += texts;
    // The limit covers header, lengths and texts together. A list of 1000 entries uses 2 + 2000
    // bytes before any text, which leaves 63533 bytes for the texts themselves.
    if (part->size() > 0xFFFF) return WYERR_FIELD_TOO_LARGE;
    return 0;
}

// Replaces the view database name or the view name of the extension.
unsigned long setViewName(WYFormFieldBody* body, bool database, const WYString& name) {
    const std::string bytes = wy::EngineBytes(name);
    return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) -> unsigned long {
        // Refused before either name is touched, so such an extension keeps both of its names.
        if ((extension.options2 & 0x2) && extension.htmlBroken) return WYERR_FIELD_FORMAT_OLD;
        (database ? extension.viewDatabase : extension.view) = bytes;
        return 0;
    });
}

}  // namespace

// ---- Body operations shared by both handles ---------------------------------------------------------

namespace {

// Combines two places. A choices kind of 1 to 3 in the extension wins and is returned as option 2
// to 4. With any other kind the choices part decides: a zero entry count means a formula, and a
// list or an empty part gives WYKWCHOICES_LIST.
WYKWCHOICES keywordsChoices(WYFormFieldBody* body) {
    const FieldRecord record = wy::FieldRecordOf(body);
    WYKWCHOICES option = WYKWCHOICES_LIST;
    const std::string& part = record.members[FieldRecord::Choices];
    if (!part.empty() && choicesCount(part) == 0) option = WYKWCHOICES_FORMULA;
    const WORD kind = wy::FieldExtensionOf(body).choicesKind;
    if (kind >= 1 && kind <= 3) option = static_cast<WYKWCHOICES>(kind + 1);
    return option;
}

// For names fields the stored kind is the option itself, without the shift by one that keywords
// fields have. Values outside 1 to 3 read as WYNAMESCHOICES_NONE.
WYNAMESCHOICES namesChoices(WYFormFieldBody* body) {
    const WORD kind = wy::FieldExtensionOf(body).choicesKind;
    return kind >= 1 && kind <= 3 ? static_cast<WYNAMESCHOICES>(kind) : WYNAMESCHOICES_NONE;
}

// Stores the kind unchecked. The two SetChoicesOption members check the range and do the mapping.
unsigned long setChoicesKind(WYFormFieldBody* body, WORD kind) {
    return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) {
        extension.choicesKind = kind;
        return 0UL;
    });
}

unsigned long viewColumn(const WYFormField& field) { return wy::FieldExtensionOf(bodyFor(field, Kind::Either)).viewColumn; }

unsigned long setViewColumn(const WYFormField& field, unsigned long column) {
    // The column is stored in a 16-bit word, so a larger number is refused rather than cut.
    if (column > 0xFFFF) return wy::Report(WYERR_OUT_OF_RANGE);
    return returning([&] {
        return wy::ChangeFieldExtension(bodyFor(field, Kind::Either), [&](FieldExtension& extension) {
            extension.viewColumn = static_cast<WORD>(column);
            return 0UL;
        });
    });
}

WYString viewName(const WYFormField& field, bool database) {
    const FieldExtension extension = wy::FieldExtensionOf(bodyFor(field, Kind::Either));
    return wy::EngineText(database ? extension.viewDatabase : extension.view);
}

unsigned long setView(const WYFormField& field, bool database, const WYString& name) {
    const unsigned long limit = database ? 256 : 130;
    // A null name skips the length check. The limit is 256 for the database and 130 for the view,
    // and a name of exactly that length still passes.
    if (!name.IsNull() && name.GetBufLength() > limit) return wy::Report(WYERR_OUT_OF_RANGE);
    return returning([&] { return setViewName(bodyFor(field, Kind::Either), database, name); });
}

// There is no status to return, so a field of the wrong kind or without a body makes this throw.
int optionOn(const WYFormField& field, Kind kind, DWORD bit) {
    return (wy::FieldExtensionOf(bodyFor(field, kind)).options & bit) ? TRUE : FALSE;
}

int allowsValuesNotInList(const WYFormField& field) {
    // Both bits together mean "allowed". One bit alone is an interface style, as
    // GetInterfaceOption reads it, so testing for any bit would be wrong here.
    return (wy::FieldRecordOf(bodyFor(field, Kind::Either)).flags & kInterfaceBits) == kInterfaceBits ? TRUE : FALSE;
}

void setAllowValuesNotInList(const WYFormField& field, int allow) {
    setSwitch(field, Kind::Either, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            // Switching off clears both bits, so a keywords field then reads as
            // WYKWINTERFACEOPTION_STYLE0. Switching on sets both and replaces the style that was
            // stored there.
            record.flags = static_cast<WORD>(allow ? (record.flags | kInterfaceBits) : (record.flags & ~kInterfaceBits));
            return 0UL;
        });
    });
}

}  // namespace

// ---- WYKeywordsField ---------------------------------------------------------------------------------

WY_RT_HANDLE_PARTS(WYKeywordsField, WYFormField, WYRTTYPE_KEYWORDS_FIELD, true, WYCLASSID_WYKEYWORDSFIELD)

WYKeywordsField::WYKeywordsField(const WYString& name) : WYFormField(name, WYRTTYPE_KEYWORDS_FIELD) {}

WYKeywordsField::WYKeywordsField(const WYRTObject& other) : WYFormField(other) {}

WYKeywordsField::WYKeywordsField(WYFormFieldBody* body) { *this = body; }

WYKeywordsField& WYKeywordsField::operator=(WYFormFieldBody* body) {
    // Calls the base class's assignment by name, since a plain assignment of the body here would
    // call this operator again.
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYKWCHOICES WYKeywordsField::GetChoicesOption() const { return keywordsChoices(bodyFor(*this, Kind::Keywords)); }

// Options 0 and 1 both store kind 0, and keywordsChoices then tells them apart by the choices
// part. Options 2 to 4 store 1 to 3: option 3 is kept as 2 and read back as 2 + 1 = 3.
unsigned long WYKeywordsField::SetChoicesOption(WYKWCHOICES option) {
    const int value = static_cast<int>(option);
    if (value < 0 || value > 4) return wy::Report(WYERR_INVALID_PARAMETER);
    // Called outside returning, so a field that is not a keywords field throws here, while a bad
    // option comes back as a status.
    WYFormFieldBody* body = bodyFor(*this, Kind::Keywords);
    return setChoicesKind(body, value <= 1 ? 0 : static_cast<WORD>(value - 1));
}

WYText WYKeywordsField::GetChoicesList() const {
    return readList(wy::FieldRecordOf(bodyFor(*this, Kind::Keywords)).members[FieldRecord::Choices]);
}

unsigned long WYKeywordsField::SetChoicesList(WYText choices) {
    return returning([&] {
        WYFormFieldBody* body = bodyFor(*this, Kind::Keywords);
        std::string part;
        // The list is encoded completely before the record is opened for change, so a list that is
        // refused leaves the stored choices as they were.
        const unsigned long status = encodeList(choices, &part);
        if (status) return wy::Report(status);
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            record.SetMember(FieldRecord::Choices, part);
            return 0UL;
        });
    });
}

// The counterpart of GetChoicesList on the same part: a nonzero count means a list and throws
// WYERR_NO_CHOICES_FORMULA. A field without choices gives an empty formula and no error.
WYFormula WYKeywordsField::GetChoicesFormula() const {
    const std::string part = wy::FieldRecordOf(bodyFor(*this, Kind::Keywords)).members[FieldRecord::Choices];
    if (part.empty()) return WYFormula();
    // A formula part must hold at least one byte of code after its header, as SetChoicesFormula
    // never writes a bare header.
    if (part.size() <= kListHeader) wy::Throw(WYERR_CORRUPT);
    if (choicesCount(part) != 0) wy::Throw(WYERR_NO_CHOICES_FORMULA);
    WYFormula formula;
    const unsigned long status =
        formula.SetCode(part.data() + kListHeader, static_cast<unsigned long>(part.size() - kListHeader), FALSE);
    if (status) wy::Throw(status);
    return formula;
}

unsigned long WYKeywordsField::SetChoicesFormula(const WYFormula& formula) {
    return returning([&] {
        WYFormFieldBody* body = bodyFor(*this, Kind::Keywords);
        std::string part;
        // A null or empty formula leaves the part empty, which removes the field's choices, a
        // stored list included.
        if (!formula.IsNull() && formula.GetCodeLength() != 0) {
            // Code and header together must fit in 0xFFFF bytes, so the code may have at most
            // 65533.
            if (formula.GetCodeLength() > 0xFFFF - kListHeader) return wy::Report(WYERR_OUT_OF_RANGE);
            // The zero entry count is what marks the part as a formula for all its readers.
            putWord(&part, 0);
            part.append(formula.GetCode(), formula.GetCodeLength());
        }
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            record.SetMember(FieldRecord::Choices, part);
            return 0UL;
        });
    });
}

// The view members of both handles go through the same helpers; true picks the database name and
// false the view name. The getters throw on a wrong field, while the setters return the status.
WYString WYKeywordsField::GetChoicesViewDatabase() const { return viewName(*this, true); }
unsigned long WYKeywordsField::SetChoicesViewDatabase(const WYString& database) { return setView(*this, true, database); }
WYString WYKeywordsField::GetChoicesView() const { return viewName(*this, false); }
unsigned long WYKeywordsField::SetChoicesView(const WYString& view) { return setView(*this, false, view); }
unsigned long WYKeywordsField::GetChoicesViewColumnNumber() const { return viewColumn(*this); }
unsigned long WYKeywordsField::SetChoicesViewColumnNumber(unsigned long column) { return setViewColumn(*this, column); }
int WYKeywordsField::GetLookUpNames() const { return optionOn(*this, Kind::Either, kLookUpNames); }

void WYKeywordsField::SetLookUpNames(int lookUp) {
    // The change goes through setSwitch, so a reference and its shared field get the same setting.
    setSwitch(*this, Kind::Either, [&](WYFormFieldBody* body) { return setOption(body, kLookUpNames, lookUp); });
}

int WYKeywordsField::GetAllowValuesNotInList() const { return allowsValuesNotInList(*this); }
void WYKeywordsField::SetAllowValuesNotInList(int allow) { setAllowValuesNotInList(*this, allow); }
int WYKeywordsField::GetDontDisplayHelperButton() const { return optionOn(*this, Kind::Either, kDontDisplayHelperButton); }

void WYKeywordsField::SetDontDisplayHelperButton(int dont) {
    setSwitch(*this, Kind::Either, [&](WYFormFieldBody* body) { return setOption(body, kDontDisplayHelperButton, dont); });
}

WYKWINTERFACEOPTION WYKeywordsField::GetInterfaceOption() const {
    const WORD flags = wy::FieldRecordOf(bodyFor(*this, Kind::Keywords)).flags;
    // The 0x4000 bit is tested first, so a field that allows values not in the list, with both
    // bits set, reads as WYKWINTERFACEOPTION_STYLE1.
    if (flags & 0x4000) return WYKWINTERFACEOPTION_STYLE1;
    return (flags & 0x8000) ? WYKWINTERFACEOPTION_STYLE2 : WYKWINTERFACEOPTION_STYLE0;
}

unsigned long WYKeywordsField::SetInterfaceOption(WYKWINTERFACEOPTION option) {
    if (static_cast<int>(option) < 0 || static_cast<int>(option) > 2) return wy::Report(WYERR_INVALID_PARAMETER);
    WYFormFieldBody* body = nullptr;
    if (const unsigned long status = keywordsBody(*this, &body)) return status;
    return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
        // Both bits are cleared first and at most one is set again, so choosing a style also ends
        // "allow values not in list", which needs both.
        record.flags &= static_cast<WORD>(~kInterfaceBits);
        if (option == WYKWINTERFACEOPTION_STYLE1) record.flags |= 0x4000;
        if (option == WYKWINTERFACEOPTION_STYLE2) record.flags |= 0x8000;
        return 0UL;
    });
}

WYKWFRAMEOPTION WYKeywordsField::GetInterfaceFrameOption() const {
    switch (wy::FieldExtensionOf(bodyFor(*this, Kind::Keywords)).options & kFrameMask) {
    case 0: return WYKWFRAMEOPTION_STYLE1;
    case 0x10000000: return WYKWFRAMEOPTION_STYLE2;
    case 0x20000000: return WYKWFRAMEOPTION_STYLE0;
    // The mask has two bits, so the only value left is 0x30000000, with both set, which stands for
    // no style.
    default: wy::Throw(WYERR_INVALID_PARAMETER);
    }
    return WYKWFRAMEOPTION_STYLE1;
}

unsigned long WYKeywordsField::SetInterfaceFrameOption(WYKWFRAMEOPTION option) {
    // Indexed by the option's number, so the range check below has to come before the lookup. It
    // must stay the inverse of the switch in GetInterfaceFrameOption.
    static const DWORD kBits[] = {0x20000000, 0, 0x10000000};
    if (static_cast<int>(option) < 0 || static_cast<int>(option) > 2) return wy::Report(WYERR_INVALID_PARAMETER);
    WYFormFieldBody* body = nullptr;
    if (const unsigned long status = keywordsBody(*this, &body)) return status;
    return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) {
        extension.options = (extension.options & ~kFrameMask) | kBits[option];
        return 0UL;
    });
}

unsigned long WYKeywordsField::GetInterfaceColumnCount() const {
    // The three bits hold the count less one. Bits of 0x04000000 shift down to 2 and give 3
    // columns, and cleared bits mean one column.
    return ((wy::FieldExtensionOf(bodyFor(*this, Kind::Keywords)).options & kColumnMask) >> 25) + 1;
}

unsigned long WYKeywordsField::SetInterfaceColumnCount(unsigned long count) {
    // Three bits hold 0 to 7, hence 1 to 8 columns. A count of 8 is stored as 7 << 25 =
    // 0x0E000000, which fills the mask, and 9 would spill into the frame bits.
    if (count < 1 || count > 8) return wy::Report(WYERR_OUT_OF_RANGE);
    WYFormFieldBody* body = nullptr;
    if (const unsigned long status = keywordsBody(*this, &body)) return status;
    return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) {
        extension.options = (extension.options & ~kColumnMask) | (static_cast<DWORD>(count - 1) << 25);
        return 0UL;
    });
}

int WYKeywordsField::GetRefreshChoicesOnDocRefresh() const {
    // This switch is a bit of options2, not options, so optionOn and setOption can't serve it.
    return (wy::FieldExtensionOf(bodyFor(*this, Kind::Keywords)).options2 & 0x1) ? TRUE : FALSE;
}

void WYKeywordsField::SetRefreshChoicesOnDocRefresh(int refresh) {
    setSwitch(*this, Kind::Keywords, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) {
            extension.options2 = refresh ? (extension.options2 | 0x1) : (extension.options2 & ~DWORD(0x1));
            return 0UL;
        });
    });
}

// Accepts keywords fields only, unlike the look-up and helper button switches, which names fields
// have as well.
int WYKeywordsField::GetRefreshFieldsOnChange() const { return optionOn(*this, Kind::Keywords, kRefreshFieldsOnChange); }

void WYKeywordsField::SetRefreshFieldsOnChange(int refresh) {
    setSwitch(*this, Kind::Keywords,
              [&](WYFormFieldBody* body) { return setOption(body, kRefreshFieldsOnChange, refresh); });
}

// ---- WYNamesField ---------------------------------------------------------------------------------------

WY_RT_HANDLE_PARTS(WYNamesField, WYFormField, WYRTTYPE_NAMES_FIELD, false, WYCLASSID_WYNAMESFIELD)

WYNamesField::WYNamesField(const WYString& name, WYRTTYPE type) : WYFormField(name, type) {
    // The base class has already built a field of the given type by now, so the handle is emptied
    // before the refusal is thrown. Types derived from the names field are accepted.
    if (!WYRTTypeIsA(type, WYRTTYPE_NAMES_FIELD)) {
        *this = WYNamesField();
        wy::Throw(WYERR_CONVERSION);
    }
}

WYNamesField::WYNamesField(const WYRTObject& other) : WYFormField(other) {}

WYNamesField::WYNamesField(WYFormFieldBody* body) { *this = body; }

WYNamesField& WYNamesField::operator=(WYFormFieldBody* body) {
    // As for keywords fields, the base assignment is named explicitly so that this operator
    // doesn't call itself.
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYNAMESCHOICES WYNamesField::GetChoicesOption() const { return namesChoices(bodyFor(*this, Kind::Names)); }

unsigned long WYNamesField::SetChoicesOption(WYNAMESCHOICES option) {
    WYFormFieldBody* body = bodyFor(*this, Kind::Names);
    // Setting the option that is already read back returns without a write. An option out of range
    // can't match here and goes on to the check below.
    if (option == namesChoices(body)) return 0;
    if (static_cast<int>(option) < 0 || static_cast<int>(option) > 3) return wy::Report(WYERR_INVALID_PARAMETER);
    // Stored without a shift, unlike the keywords option: 2 is kept as 2, and 0 reads back as
    // WYNAMESCHOICES_NONE.
    return setChoicesKind(body, static_cast<WORD>(option));
}

WYString WYNamesField::GetChoicesViewDatabase() const { return viewName(*this, true); }
unsigned long WYNamesField::SetChoicesViewDatabase(const WYString& database) { return setView(*this, true, database); }
WYString WYNamesField::GetChoicesView() const { return viewName(*this, false); }
unsigned long WYNamesField::SetChoicesView(const WYString& view) { return setView(*this, false, view); }
unsigned long WYNamesField::GetChoicesViewColumnNumber() const { return viewColumn(*this); }
unsigned long WYNamesField::SetChoicesViewColumnNumber(unsigned long column) { return setViewColumn(*this, column); }
int WYNamesField::GetLookUpNames() const { return optionOn(*this, Kind::Either, kLookUpNames); }

void WYNamesField::SetLookUpNames(int lookUp) {
    // Returns nothing, so a failure from either body reaches the caller as a thrown status.
    setSwitch(*this, Kind::Either, [&](WYFormFieldBody* body) { return setOption(body, kLookUpNames, lookUp); });
}

int WYNamesField::GetAllowValuesNotInList() const { return allowsValuesNotInList(*this); }
void WYNamesField::SetAllowValuesNotInList(int allow) { setAllowValuesNotInList(*this, allow); }
int WYNamesField::GetDontDisplayHelperButton() const { return optionOn(*this, Kind::Either, kDontDisplayHelperButton); }

void WYNamesField::SetDontDisplayHelperButton(int dont) {
    setSwitch(*this, Kind::Either, [&](WYFormFieldBody* body) { return setOption(body, kDontDisplayHelperButton, dont); });
}
