// The fields-in-form simple action and its field values: a form name and a list of entries,
// each a field name, an operator and a value held as the engine holds an item value.
#include "wyaction.h"
#include "wycoreint.h"
#include "wysimplekind.h"
#include "npendrel.h"

#include <algorithm>
#include <cstring>

namespace {

// Entries and the action record keep their total length in a 16-bit word, so a size above 65535
// could not be recorded. The setters compare with this limit before they change anything.
constexpr unsigned long kMaxRecord = 0xFFFF;
constexpr unsigned long kEntryFixed = 12;  // the six words of an entry in memory form

// Action and search operator of each stored operator code 1 to 12.
constexpr int kOperators[13][2] = {{0, 0}, {1, 11}, {2, 12}, {3, 10}, {0, 7}, {0, 8}, {0, 9},
                                   {0, 1}, {0, 3},  {0, 4},  {0, 5},  {0, 6}, {0, 2}};

bool isFieldsInForm(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_FIELDS_IN_FORM; }

// Ties the class ids of the action and its body to the type test and to the maker of an empty
// body. The copy, create and setter helpers of this action all receive it.
const WYSimpleActionKind kFieldsInForm{
    WYCLASSID_WYSIMPLEFIELDSINFORMACTION, WYCLASSID_WYSIMPLEFIELDSINFORMACTIONBODY, isFieldsInForm, true, true,
    []() -> WYSimpleActionBody* { return new WYSimpleFieldsInFormActionBody(); }};

}  // namespace

// ---- Field values ----------------------------------------------------------------------------------------

WYSimpleFieldValueBody::WYSimpleFieldValueBody() : Fixed(kEntryFixed, '\0') { SetWord(0, ODSLength(_CDSAFIELDVALUE)); }

// Reads one stored entry: the fixed words, then the field name, the value and possible trailing
// bytes. Through size the caller learns where the next entry starts; it is 0 when the constructor
// throws. Because a damaged entry throws, no half-read body comes into use.
WYSimpleFieldValueBody::WYSimpleFieldValueBody(const char* entry, unsigned long available, unsigned long* size)
    : Fixed(kEntryFixed, '\0') {
    if (size) *size = 0;
    if (!entry) wy::Throw(WYERR_INVALID_PARAMETER);
    const unsigned long fixed = ODSLength(_CDSAFIELDVALUE);
    // Must come before the engine call, which reads the fixed part without knowing how many bytes
    // are available.
    if (available < fixed) wy::Throw(WYERR_RT_INVALID);
    void* cursor = const_cast<char*>(entry);
    EngOdsRead(&cursor, _CDSAFIELDVALUE, &Fixed[0], 1);
    const unsigned short code = Word(1);
    // A code above 12 has no row in the table. Both operators then keep their initial values,
    // while the code itself stays in Fixed and is written back as it was read.
    if (code <= 12) {
        ActionOperator = kOperators[code][0];
        SearchOperator = kOperators[code][1];
    }
    unsigned long at = fixed;
    const unsigned long n = Word(2);
    const unsigned long m = Word(3);
    // Lengths are compared with what is left rather than added up. Since at does not exceed
    // available, the subtraction cannot wrap. With 20 bytes after the fixed part and a name of 8,
    // the value may take up to 12.
    if (n > available - at) wy::Throw(WYERR_RT_INVALID);
    FieldName = wy::EngineString(entry + at, n);
    at += n;
    // An entry written without a value (m = 0) reads back as one without value.
    if (m > available - at) wy::Throw(WYERR_RT_INVALID);
    Value.assign(entry + at, m);
    at += m;
    // Bytes that the total length word counts past the value are kept as trailing bytes, taken
    // right after the value, where the writer puts them back.
    const unsigned long total = Word(0);
    // If the total word says 30 and the value ends at 26, the 4 bytes between are kept. A total at
    // or below the end of the value adds nothing.
    if (total > at) {
        const unsigned long extra = total - at;
        if (extra > available - at) wy::Throw(WYERR_RT_INVALID);
        Trailing.assign(entry + at, extra);
        at += extra;
    }
    // Entries are padded to an even length, which the total word does not count: an entry of 27
    // bytes takes 28. The result can therefore pass the available bytes by one when the last pad
    // byte is absent.
    if (size) *size = wy::EvenSize(at);
}

WYCLASSID WYSimpleFieldValueBody::GetClassID() const { return WYCLASSID_WYSIMPLEFIELDVALUEBODY; }

// The index counts 16-bit words: 0 is the total length, 1 the operator code, 2 the length of the
// name, 3 that of the value. The index is not checked and must lie within the fixed part. Copying
// avoids reading a word through a char buffer that promises no alignment.
unsigned short WYSimpleFieldValueBody::Word(unsigned long index) const {
    unsigned short value = 0;
    std::memcpy(&value, Fixed.data() + 2 * index, 2);
    return value;
}

void WYSimpleFieldValueBody::SetWord(unsigned long index, unsigned short value) {
    std::memcpy(&Fixed[2 * index], &value, 2);
}

unsigned long WYSimpleFieldValueBody::CopyFrom(const WYSimpleFieldValueBody& other) {
    Fixed = other.Fixed;
    ActionOperator = other.ActionOperator;
    SearchOperator = other.SearchOperator;
    FieldName = other.FieldName;
    Value = other.Value;
    Trailing = other.Trailing;
    return 0;
}

// The exact length, without the pad byte, as it goes into word 0. Callers that lay entries one
// after another must round it up to even themselves.
unsigned long WYSimpleFieldValueBody::GetSize() const {
    return ODSLength(_CDSAFIELDVALUE) + FieldName.GetBufLength() + static_cast<unsigned long>(Value.size() + Trailing.size());
}

// Writes the entry in the order the reading constructor expects. The destination must be even and
// have room for GetSize rounded up to even. The fixed words go out as they stand, so a setter that
// changes a length must have updated them before.
unsigned long WYSimpleFieldValueBody::Update(char* dest, char** next) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    void* cursor = dest;
    EngOdsWrite(&cursor, _CDSAFIELDVALUE, Fixed.data(), 1);
    char* at = static_cast<char*>(cursor);
    for (const std::string& part : {std::string(FieldName.GetBuf(), FieldName.GetBufLength()), Value, Trailing}) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    // The destination was even, so an odd address here means an odd length. One zero byte evens it
    // out, and next points past it.
    if (reinterpret_cast<std::uintptr_t>(at) & 1) *at++ = '\0';
    *next = at;
    return 0;
}

WYSimpleFieldValue::WYSimpleFieldValue() = default;

// The base is deliberately built empty and given a body of its own, so that a later setter on one
// object does not change the other. A source without a body makes this throw.
WYSimpleFieldValue::WYSimpleFieldValue(const WYSimpleFieldValue& other) : WYSmartPtr() {
    CreateBody(other.GetSimpleFieldValueBody());
}

WYSimpleFieldValue::WYSimpleFieldValue(const WYSimpleFieldValueBody* body) { CreateBody(body); }

WYSimpleFieldValue::~WYSimpleFieldValue() = default;

WYSimpleFieldValue& WYSimpleFieldValue::operator=(const WYSimpleFieldValue& other) {
    if (&other != this) CreateBody(other.GetSimpleFieldValueBody());
    return *this;
}

WYCLASSID WYSimpleFieldValue::GetClassID() const { return WYCLASSID_WYSIMPLEFIELDVALUE; }

void WYSimpleFieldValue::CreateBody(const WYSimpleFieldValueBody* body) {
    // GetSimpleFieldValueBody casts without looking, so a body of another class has to be turned
    // away here.
    if (body && body->GetClassID() != WYCLASSID_WYSIMPLEFIELDVALUEBODY) wy::Throw(WYERR_CONVERSION);
    auto* made = new WYSimpleFieldValueBody();
    // The new body is filled before the pointer is switched, so the source may even be the body
    // this object holds now.
    if (body) made->CopyFrom(*body);
    WYSmartPtr::operator=(made);
}

WYSimpleFieldValueBody* WYSimpleFieldValue::GetSimpleFieldValueBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSimpleFieldValueBody*>(Body);
}

// Setters come through here and create the body on first use; getters call
// GetSimpleFieldValueBody, which throws when there is none.
WYSimpleFieldValueBody* WYSimpleFieldValue::MakeBody() {
    if (!Body) CreateBody(nullptr);
    return GetSimpleFieldValueBody();
}

WYString WYSimpleFieldValue::GetFieldName() const { return GetSimpleFieldValueBody()->FieldName; }

WYSIMPLEACTIONOPERATOR WYSimpleFieldValue::GetActionOperator() const {
    return static_cast<WYSIMPLEACTIONOPERATOR>(GetSimpleFieldValueBody()->ActionOperator);
}

WYSIMPLESEARCHOPERATOR WYSimpleFieldValue::GetSearchOperator() const {
    return static_cast<WYSIMPLESEARCHOPERATOR>(GetSimpleFieldValueBody()->SearchOperator);
}

unsigned long WYSimpleFieldValue::SetFieldName(const WYString& name) {
    WYSimpleFieldValueBody* body = MakeBody();
    // Tests the size the entry would have: 40 bytes with a name of 5, renamed to one of 9, gives
    // 44. On refusal the old name stays.
    if (body->GetSize() - body->FieldName.GetBufLength() + name.GetBufLength() > kMaxRecord)
        return WYCheckStatus(WYERR_RECORD_64K);
    body->FieldName = name;
    body->SetWord(2, static_cast<unsigned short>(name.GetBufLength()));
    // Must follow the new name, because GetSize counts the name now held.
    body->SetWord(0, static_cast<unsigned short>(body->GetSize()));
    return 0;
}

// The stored operator code follows an operator set by a program, so that it is written and
// reads back; both operators then say what that code means.
void WYSimpleFieldValueBody::SetOperatorCode(unsigned short code) {
    // The code indexes the table unchecked and must be 0 to 12; the callers here pass 1 to 12.
    SetWord(1, code);
    ActionOperator = kOperators[code][0];
    SearchOperator = kOperators[code][1];
}

unsigned long WYSimpleFieldValue::SetActionOperator(WYSIMPLEACTIONOPERATOR op) {
    WYSimpleFieldValueBody* body = MakeBody();
    // Storing action operator 2 writes code 2, and the search operator becomes 12 from the same
    // row of the table.
    if (op < 1 || op > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Codes 1 to 3 are the action operators themselves.
    body->SetOperatorCode(static_cast<unsigned short>(op));
    return 0;
}

unsigned long WYSimpleFieldValue::SetSearchOperator(WYSIMPLESEARCHOPERATOR op) {
    WYSimpleFieldValueBody* body = MakeBody();
    if (op < 1 || op > 12) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Rows 1 to 12 hold each search operator from 1 to 12 exactly once, so after the range test
    // the loop is sure to stop. Operator 3 is found at code 8, which sets the action operator to
    // 0; operator 11 is found at code 1 and sets it to 1.
    unsigned short code = 1;
    while (kOperators[code][1] != op) ++code;
    body->SetOperatorCode(code);
    return 0;
}

unsigned long WYSimpleFieldValue::GetSize() const { return GetSimpleFieldValueBody()->GetSize(); }

unsigned long WYSimpleFieldValue::Update(char* dest, char** next) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetSimpleFieldValueBody()->Update(dest, next);
}

// ---- The action ------------------------------------------------------------------------------------------

WYSimpleFieldsInFormActionBody::WYSimpleFieldsInFormActionBody() : WYSimpleActionBody(WYSIMPLEACTIONTYPE_FIELDS_IN_FORM) {
    NewFixed(_CDSAFIELDSINFORM, 12);
}

// Reads the record in the order Update writes it: fixed part, entries, form name, trailing bytes.
// Word 8 gives the number of entries, word 10 the length of the form name and word 2 the length of
// the record, matching what Recount and SetFormName store.
WYSimpleFieldsInFormActionBody::WYSimpleFieldsInFormActionBody(const char* record, unsigned long length)
    : WYSimpleActionBody(WYSIMPLEACTIONTYPE_FIELDS_IN_FORM) {
    ReadFixed(record, length, _CDSAFIELDSINFORM, 12);
    unsigned long consumed = ODSLength(_CDSAFIELDSINFORM);
    // The work can fail in two ways, by a status returned from Append or by an exception from the
    // constructor of an entry. Running it in one function brings both to the same handling below.
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        // The stored count alone is not trusted to end the loop: stopping at the end of the record
        // keeps length - consumed above zero for the next entry.
        for (unsigned long read = 0; read < Word(8) && consumed < length; ++read) {
            unsigned long size = 0;
            const WYSimpleFieldValueBody entry(record + consumed, length - consumed, &size);
            if (const unsigned long status = Values.Append(WYSimpleFieldValue(&entry))) return status;
            consumed += size;
        }
        const unsigned long f = Word(10);
        // The rounded size of the last entry can put consumed one past the record. Testing that
        // first keeps the subtraction from wrapping.
        if (consumed > length || f > length - consumed) return WYERR_RT_INVALID;
        FormName = wy::EngineString(record + consumed, f);
        consumed += f;
        // The length stored in the record may be larger than the bytes handed in, so the smaller
        // of the two limits the trailing bytes.
        return SetTrailingBytes(std::min<unsigned long>(Word(2), length), consumed, record + consumed);
    });
    if (status) {
        Fixed.clear();
        wy::Throw(status);
    }
}

WYCLASSID WYSimpleFieldsInFormActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEFIELDSINFORMACTIONBODY; }

// Starts from an empty body and copies each part in turn; the trailing bytes go through the base
// class. A new data member of this class has to be added here, or copies would lose it.
WYSimpleActionBody* WYSimpleFieldsInFormActionBody::Clone() const {
    auto* copy = new WYSimpleFieldsInFormActionBody();
    copy->Fixed = Fixed;
    copy->FormName = FormName;
    copy->Values = Values;
    copy->CopyTrailingBytes(*this);
    return copy;
}

// Unlike the size of a single entry, this one is rounded up to even, and in that form it is stored
// in word 2.
unsigned long WYSimpleFieldsInFormActionBody::GetSize() const {
    return wy::EvenSize(ODSLength(_CDSAFIELDSINFORM) + Values.GetSize() + FormName.GetBufLength() +
                        static_cast<unsigned long>(Trailing.size()));
}

// The position is handed along: BeginUpdate sets it behind the fixed part, the list moves it past
// its entries, and the form name follows without a terminating zero, since its length is in word
// 10.
unsigned long WYSimpleFieldsInFormActionBody::Update(char* dest, char** next) const {
    char* at = nullptr;
    if (const unsigned long status = BeginUpdate(dest, next, _CDSAFIELDSINFORM, &at)) return status;
    if (const unsigned long status = Values.Update(at, &at)) return status;
    std::memcpy(at, FormName.GetBuf(), FormName.GetBufLength());
    return EndUpdate(at + FormName.GetBufLength(), next);
}

// Has to run after each change to Values, or the record would be written with a stale length and
// count, and the reading constructor would go by the wrong number of entries.
void WYSimpleFieldsInFormActionBody::Recount() {
    SetWord(2, static_cast<unsigned short>(GetSize()));
    SetWord(8, static_cast<unsigned short>(Values.GetCount()));
}

WYSimpleFieldsInFormAction::WYSimpleFieldsInFormAction() = default;
WYSimpleFieldsInFormAction::WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kFieldsInForm);
}
WYSimpleFieldsInFormAction::WYSimpleFieldsInFormAction(const WYSimpleAction& other) { TakeCopyOf(other, kFieldsInForm); }
WYSimpleFieldsInFormAction::WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormActionBody* body) {
    CreateKindBody(body, kFieldsInForm);
}
WYSimpleFieldsInFormAction& WYSimpleFieldsInFormAction::operator=(const WYSimpleFieldsInFormAction& other) {
    TakeCopyOf(other, kFieldsInForm);
    return *this;
}
WYCLASSID WYSimpleFieldsInFormAction::GetClassID() const { return WYCLASSID_WYSIMPLEFIELDSINFORMACTION; }

WYString WYSimpleFieldsInFormAction::GetFormName() const {
    return static_cast<WYSimpleFieldsInFormActionBody*>(KindBody())->FormName;
}

unsigned long WYSimpleFieldsInFormAction::SetFormName(const WYString& name) {
    auto* body = static_cast<WYSimpleFieldsInFormActionBody*>(SetterBody(kFieldsInForm));
    if (!body) return wy::SetterStatus(nullptr);
    if (body->GetSize() - body->FormName.GetBufLength() + name.GetBufLength() > kMaxRecord)
        return WYCheckStatus(WYERR_RECORD_64K);
    body->FormName = name;
    body->SetWord(10, static_cast<unsigned short>(name.GetBufLength()));
    // Comes after the name is assigned, since GetSize counts the current name. Word 8 needs no
    // change, as the entries are untouched.
    body->SetWord(2, static_cast<unsigned short>(body->GetSize()));
    return 0;
}

unsigned long WYSimpleFieldsInFormAction::GetFieldCount() const {
    return static_cast<WYSimpleFieldsInFormActionBody*>(KindBody())->Values.GetCount();
}

// Returns a copy with a body of its own. Changing it does not change the action; to replace an
// entry, delete it and insert the new one.
WYSimpleFieldValue WYSimpleFieldsInFormAction::operator[](unsigned long index) const {
    const auto* body = static_cast<WYSimpleFieldsInFormActionBody*>(KindBody());
    return *body->Values[index];
}

// Stores a copy of value at index (index equal to the count appends).
static unsigned long insertValue(WYSimpleFieldsInFormActionBody* body, unsigned long index,
                                 const WYSimpleFieldValue& value) {
    const WYBody* entry = value.GetBody();
    // The entry counts with its pad byte: at 65500 bytes an entry of 35 takes 36, which makes
    // 65536 and is refused, though 35 alone would seem to fit. An entry without a body has no size
    // to test and is left to the list.
    if (entry && body->GetSize() + wy::EvenSize(static_cast<const WYSimpleFieldValueBody*>(entry)->GetSize()) > kMaxRecord)
        return WYCheckStatus(WYERR_RECORD_64K);
    const unsigned long status =
        index == body->Values.GetCount() ? body->Values.Append(value) : body->Values.Insert(index, value);
    if (status) return status;
    // Reached only when the list took the entry, so a failed insert leaves the stored length and
    // count alone.
    body->Recount();
    return 0;
}

unsigned long WYSimpleFieldsInFormAction::Append(const WYSimpleFieldValue& value) {
    auto* body = static_cast<WYSimpleFieldsInFormActionBody*>(SetterBody(kFieldsInForm));
    if (!body) return wy::SetterStatus(nullptr);
    return insertValue(body, body->Values.GetCount(), value);
}

unsigned long WYSimpleFieldsInFormAction::Insert(unsigned long index, const WYSimpleFieldValue& value) {
    auto* body = static_cast<WYSimpleFieldsInFormActionBody*>(SetterBody(kFieldsInForm));
    if (!body) return wy::SetterStatus(nullptr);
    // The index must name an existing entry: with three entries 0 to 2 are accepted, and 3 is an
    // error here although insertValue would append. Adding at the end is left to Append.
    if (index >= body->Values.GetCount()) return WYCheckStatus(WYERR_SUBSCRIPT);
    return insertValue(body, index, value);
}

unsigned long WYSimpleFieldsInFormAction::Delete(unsigned long index, unsigned long count) {
    auto* body = static_cast<WYSimpleFieldsInFormActionBody*>(GetBody());
    // An action without content has nothing to delete, so this reports an error where the other
    // changing methods ask for a setter body.
    if (!body || body->Fixed.empty()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long before = body->Values.GetCount();
    const unsigned long status = body->Values.Delete(index, count);
    // Goes by the count and not by the status, so the words stay right even if the list removed
    // entries and then reported a failure.
    if (body->Values.GetCount() != before) body->Recount();
    return status;
}
