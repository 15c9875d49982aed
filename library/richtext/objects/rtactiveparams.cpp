// The named parameters of an active object: one parameter with a text or formula value, the
// ordered list of them, and their stored records (name "=" value, or name and compiled code).
// Both handles are values: every construction and assignment takes a private copy.
#include "rtobjects.h"
#include "rtactive.h"

// ---- Bodies ------------------------------------------------------------------------------------------

WYActiveObjectParameterBody::WYActiveObjectParameterBody(const WYActiveObjectParameterBody& other)
    : WYBody(), Header(other.Header), Name(other.Name), IsFormula(other.IsFormula), Value(other.Value),
      Formula(other.Formula) {
    // Handles copy through this constructor, so a parameter must have its name before it can be
    // copied, assigned or put in a list.
    if (!other.IsNamed()) wy::Throw(WYERR_UNINITIALIZED_ARGUMENT);
}

// Tests whether Read would rebuild the same parameter from what Write stores. A formula without
// code fails: its code length would be written as 0, which Read takes as the mark of a text value.
bool WYActiveObjectParameterBody::ReadsBack() const {
    if (!NameReadsBack(Name, IsFormula != 0)) return false;
    return !IsFormula || (!Formula.IsNull() && Formula.GetCodeLength() != 0);
}

// A text value adds one byte for the "=": name "width" with value "100" takes the header plus 5 +
// 1 + 3 bytes. A formula adds only its code, as its text part is the name alone.
unsigned long WYActiveObjectParameterBody::GetSize() const {
    unsigned long size = ODSLength(_CDACTIVEOBJECTPARAM) + static_cast<unsigned long>(Name.size());
    if (IsFormula)
        size += Formula.IsNull() ? 0 : Formula.GetCodeLength();
    else
        size += 1 + static_cast<unsigned long>(Value.size());
    return size;
}

// Takes the header, then the text, then any code. A non-zero formulaLength alone decides the kind:
// the whole text is then the name, even if it holds a "=". The name and value are set only once
// all the bytes they need have been taken.
unsigned long WYActiveObjectParameterBody::Read(wy::RecordReader* reader) {
    wy::ActiveObjectParameterHeader header{};
    std::string text;
    if (!reader->take(&header, sizeof header) || !reader->take(&text, header.textLength))
        return wy::Report(WYERR_RT_INVALID);
    Header = header;
    if (header.formulaLength) {
        std::string code;
        if (!reader->take(&code, header.formulaLength)) return wy::Report(WYERR_RT_INVALID);
        Name = text;
        Formula = WYFormula(code.data(), static_cast<unsigned long>(code.size()), 0);
        IsFormula = 1;
        return 0;
    }
    // Only the first "=" separates the name from the value.
    const std::size_t equals = text.find('=');
    // A text record must hold a "=". From "color=a=b" come the name "color" and the value "a=b".
    if (equals == std::string::npos) return wy::Report(WYERR_RT_INVALID);
    Name = text.substr(0, equals);
    Value = text.substr(equals + 1);
    IsFormula = 0;
    return 0;
}

// Appends one record in the order Read takes it. Every test that throws comes before the first
// append, so a refused parameter adds nothing to out.
void WYActiveObjectParameterBody::Write(std::string* out) const {
    if (!IsNamed()) wy::Throw(WYERR_UNINITIALIZED_ARGUMENT);
    wy::ActiveObjectParameterHeader header{};
    std::string code;
    if (IsFormula && !Formula.IsNull() && Formula.GetCodeLength())
        code.assign(Formula.GetCode(), Formula.GetCodeLength());
    std::string text = Name;
    if (!IsFormula) text += "=" + Value;
    // Both lengths are stored in 16 bits. For a text value the limit covers name, "=" and value
    // together: a five-byte name leaves 65529 bytes for the value.
    if (text.size() > 0xFFFF || code.size() > 0xFFFF) wy::Throw(WYERR_INVALID_PARAMETER);
    header.textLength = static_cast<WORD>(text.size());
    header.formulaLength = static_cast<WORD>(code.size());
    out->append(reinterpret_cast<const char*>(&header), sizeof header);
    out->append(text);
    out->append(code);
}

WYActiveObjectParametersBody::WYActiveObjectParametersBody(const WYActiveObjectParametersBody& other)
    : WYBody(), Items(other.Items) {}

unsigned long WYActiveObjectParametersBody::GetSize() const {
    unsigned long total = 0;
    for (const auto& item : Items) total += item.parameter.GetSize();
    return total;
}

// Builds the list apart and swaps it in only after all count records are read, so a bad record
// leaves the old Items in place. The reader has still moved on by what was taken.
unsigned long WYActiveObjectParametersBody::Read(wy::RecordReader* reader, unsigned long count) {
    std::vector<Held> items(count);
    for (auto& item : items) {
        auto* body = new WYActiveObjectParameterBody();
        // Binds the new body through the base class on purpose. The handle's own assignment would
        // copy it, and Read would then fill a body that the list does not hold.
        item.parameter.WYSmartPtr::operator=(body);
        const unsigned long status = body->Read(reader);
        if (status) return status;
    }
    Items.swap(items);
    return 0;
}

bool WYActiveObjectParametersBody::ReadsBack(const Held& item) {
    return item.parameter.GetActiveObjectParameterBody()->ReadsBack();
}

// The records follow one another in list order with no count, so the reader must be told how many
// there are.
void WYActiveObjectParametersBody::Write(std::string* out) const {
    for (const auto& item : Items) item.parameter.GetActiveObjectParameterBody()->Write(out);
}

// ---- WYActiveObjectParameter ------------------------------------------------------------------------

WYActiveObjectParameter::WYActiveObjectParameter() = default;

// The body is bound directly, since CreateBody would copy it. The name is not tested here for
// reading back; SetValueString and the list's Insert do that.
WYActiveObjectParameter::WYActiveObjectParameter(const WYString& name) {
    auto* body = new WYActiveObjectParameterBody();
    WYSmartPtr::operator=(body);
    body->Name = wy::BytesOfText(name);
    body->Header.textLength = static_cast<WORD>(body->Name.size());
}

// The base starts empty instead of being copied, so the two handles do not share a body. A null
// source is refused, while the list handle below accepts one.
WYActiveObjectParameter::WYActiveObjectParameter(const WYActiveObjectParameter& other) : WYSmartPtr() {
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CreateBody(other.GetActiveObjectParameterBody());
}

WYActiveObjectParameter::WYActiveObjectParameter(WYActiveObjectParameterBody* body) : WYSmartPtr() {
    CreateBody(body);
}

WYActiveObjectParameter::~WYActiveObjectParameter() = default;

WYActiveObjectParameter& WYActiveObjectParameter::operator=(const WYActiveObjectParameter& other) {
    if (&other == this) return *this;
    if (other.GetClassID() != WYCLASSID_WYACTIVEOBJECTPARAMETER) wy::Throw(WYERR_CONVERSION);
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CreateBody(other.GetActiveObjectParameterBody());
    return *this;
}

// The body passed in is copied, not taken over. Null gives a new body without a name, not a null
// handle.
WYActiveObjectParameter& WYActiveObjectParameter::operator=(WYActiveObjectParameterBody* body) {
    if (body != Body) CreateBody(body);
    return *this;
}

WYCLASSID WYActiveObjectParameter::GetClassID() const { return WYCLASSID_WYACTIVEOBJECTPARAMETER; }

// The copy is made before the handle lets go of its old body, so a throw, such as for a body
// without a name, leaves the handle unchanged.
void WYActiveObjectParameter::CreateBody(WYActiveObjectParameterBody* body) {
    if (body && body->GetClassID() != WYCLASSID_WYACTIVEOBJECTPARAMETERBODY) wy::Throw(WYERR_CONVERSION);
    auto* made = body ? new WYActiveObjectParameterBody(*body) : new WYActiveObjectParameterBody();
    WYSmartPtr::operator=(made);
}

// The cast relies on the handle holding only bodies of this class, which CreateBody checks by
// class ID.
WYActiveObjectParameterBody* WYActiveObjectParameter::GetActiveObjectParameterBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYActiveObjectParameterBody*>(Body);
}

namespace {

// Throws instead of returning a status, so the value methods that otherwise report by status can
// still throw when the parameter has no name.
WYActiveObjectParameterBody* named(const WYActiveObjectParameter& parameter,
                                   WYActiveObjectParameterBody* body) {
    (void)parameter;
    if (!body->IsNamed()) wy::Throw(WYERR_UNINITIALIZED_ARGUMENT);
    return body;
}

}  // namespace

// Does not go through named(), so unlike the value getters it can be asked of a parameter that has
// no name yet.
WYString WYActiveObjectParameter::GetParameterName() const {
    return wy::TextOfBytes(GetActiveObjectParameterBody()->Name);
}

unsigned long WYActiveObjectParameter::SetParameterName(const WYString& name) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    std::string bytes = wy::BytesOfText(name);
    if (bytes.size() > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    auto* body = GetActiveObjectParameterBody();
    // The test depends on the present kind of value. With text, the name "a=b" and value "c" would
    // come back as "a" and "b=c"; with a formula the text is not split.
    if (!WYActiveObjectParameterBody::NameReadsBack(bytes, body->IsFormula != 0))
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->Name.swap(bytes);
    body->Header.textLength = static_cast<WORD>(body->Name.size());
    return 0;
}

int WYActiveObjectParameter::IsValueString() const { return GetActiveObjectParameterBody()->IsFormula ? FALSE : TRUE; }

int WYActiveObjectParameter::IsValueFormula() const { return GetActiveObjectParameterBody()->IsFormula ? TRUE : FALSE; }

WYString WYActiveObjectParameter::GetValueString() const {
    auto* body = named(*this, GetActiveObjectParameterBody());
    if (body->IsFormula) wy::Throw(WYERR_FIELD_HAS_FORMULA);
    return wy::TextOfBytes(body->Value);
}

// A null handle, a text value and a null pointer are reported in that order as statuses, and
// formula is written only on success.
unsigned long WYActiveObjectParameter::GetValueFormula(WYFormula* formula) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    auto* body = named(*this, GetActiveObjectParameterBody());
    if (!body->IsFormula) return WYCheckStatus(WYERR_FIELD_HAS_STRING);
    if (!formula) return WYCheckStatus(WYERR_NULL_POINTER);
    *formula = body->Formula;
    return 0;
}

unsigned long WYActiveObjectParameter::SetValueString(const WYString& value) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    auto* body = named(*this, GetActiveObjectParameterBody());
    // The name is tested again because it may have been set while the value was a formula, when a
    // "=" in it did no harm.
    if (!WYActiveObjectParameterBody::NameReadsBack(body->Name, false)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->Value = wy::BytesOfText(value);
    // The flag and both values change together, so the parameter holds no formula left over from
    // before.
    body->IsFormula = 0;
    body->Formula = WYFormula();
    return 0;
}

unsigned long WYActiveObjectParameter::SetValueFormula(const WYFormula& value) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    auto* body = named(*this, GetActiveObjectParameterBody());
    // A formula without code is refused before anything changes: its record could not be told from
    // a text one.
    if (value.IsNull() || value.GetCodeLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->Formula = value;
    body->IsFormula = 1;
    body->Value.clear();
    return 0;
}

unsigned long WYActiveObjectParameter::GetSize() const { return GetActiveObjectParameterBody()->GetSize(); }

// ---- WYActiveObjectParameters ------------------------------------------------------------------------

WYActiveObjectParameters::WYActiveObjectParameters() { CreateBody(nullptr); }

// A null source gives an empty list with a body of its own. Otherwise the items are copied, so
// later changes to one list do not show in the other.
WYActiveObjectParameters::WYActiveObjectParameters(const WYActiveObjectParameters& other) : WYSmartPtr() {
    CreateBody(other.Body ? other.GetActiveObjectParametersBody() : nullptr);
}

WYActiveObjectParameters::WYActiveObjectParameters(WYActiveObjectParametersBody* body) : WYSmartPtr() {
    CreateBody(body);
}

WYActiveObjectParameters::~WYActiveObjectParameters() = default;

WYActiveObjectParameters& WYActiveObjectParameters::operator=(const WYActiveObjectParameters& other) {
    if (&other == this) return *this;
    if (other.GetClassID() != WYCLASSID_WYACTIVEOBJECTPARAMETERS) wy::Throw(WYERR_CONVERSION);
    CreateBody(other.Body ? other.GetActiveObjectParametersBody() : nullptr);
    return *this;
}

WYActiveObjectParameters& WYActiveObjectParameters::operator=(WYActiveObjectParametersBody* body) {
    if (body != Body) CreateBody(body);
    return *this;
}

WYCLASSID WYActiveObjectParameters::GetClassID() const { return WYCLASSID_WYACTIVEOBJECTPARAMETERS; }

void WYActiveObjectParameters::CreateBody(WYActiveObjectParametersBody* body) {
    if (body && body->GetClassID() != WYCLASSID_WYACTIVEOBJECTPARAMETERSBODY) wy::Throw(WYERR_CONVERSION);
    auto* made = body ? new WYActiveObjectParametersBody(*body) : new WYActiveObjectParametersBody();
    WYSmartPtr::operator=(made);
}

WYActiveObjectParametersBody* WYActiveObjectParameters::GetActiveObjectParametersBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYActiveObjectParametersBody*>(Body);
}

// Lets the adding methods work on a null handle by giving it an empty list. The reading methods
// throw on a null handle instead, and Delete reports it.
WYActiveObjectParametersBody* WYActiveObjectParameters::EnsureBody() {
    if (!Body) CreateBody(nullptr);
    return GetActiveObjectParametersBody();
}

// Gives the list's own parameter, so changes through it stay in the list. The reference must not
// be kept across Insert or Delete, which move the items.
WYActiveObjectParameter& WYActiveObjectParameters::operator[](unsigned long index) {
    auto* body = GetActiveObjectParametersBody();
    if (index >= body->Items.size()) wy::Throw(WYERR_SUBSCRIPT);
    return body->Items[index].parameter;
}

unsigned long WYActiveObjectParameters::GetCount() const {
    return static_cast<unsigned long>(GetActiveObjectParametersBody()->Items.size());
}

unsigned long WYActiveObjectParameters::GetSize() const { return GetActiveObjectParametersBody()->GetSize(); }

unsigned long WYActiveObjectParameters::Append(const WYActiveObjectParameter& parameter) {
    // GetCount throws on a null handle, so the position is 0 there and Insert makes the body.
    return Insert(Body ? GetCount() : 0, parameter);
}

unsigned long WYActiveObjectParameters::Insert(unsigned long index, const WYActiveObjectParameter& parameter) {
    auto* body = EnsureBody();
    // An index equal to the count is allowed and adds at the end: with three parameters, 0 to 3
    // are accepted. Names are not compared, so repeated ones can be listed.
    if (index > body->Items.size()) return WYCheckStatus(WYERR_SUBSCRIPT);
    // The copy is made (and may throw) before the list changes; a parameter whose record would
    // not read back as it is goes in no list.
    const WYActiveObjectParametersBody::Held copy{WYActiveObjectParameter(parameter)};
    if (!WYActiveObjectParametersBody::ReadsBack(copy)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    body->Items.insert(body->Items.begin() + static_cast<long>(index), copy);
    return 0;
}

// Removes count parameters from index on. The index must name an existing one even when count is
// 0, so an empty list is always refused.
unsigned long WYActiveObjectParameters::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    auto& items = GetActiveObjectParametersBody()->Items;
    if (index >= items.size()) return WYCheckStatus(WYERR_SUBSCRIPT);
    // Subtracting keeps the test from wrapping for a large count. With 5 items and index 3, a
    // count of 2 passes and 3 is refused.
    if (count > items.size() - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    items.erase(items.begin() + static_cast<long>(index), items.begin() + static_cast<long>(index + count));
    return 0;
}

// The parameter is completed on its own first and joins the list only if its value was accepted,
// so a failure adds nothing. Append stores a copy, and the local one ends with the call.
unsigned long WYActiveObjectParameters::CreateStringParameter(const WYString& name, const WYString& value) {
    EnsureBody();
    WYActiveObjectParameter parameter(name);
    const unsigned long status = parameter.SetValueString(value);
    return status ? status : Append(parameter);
}

// Works like CreateStringParameter, but the value must have code: SetValueFormula refuses a null
// or empty formula before the list is touched.
unsigned long WYActiveObjectParameters::CreateFormulaParameter(const WYString& name, const WYFormula& value) {
    EnsureBody();
    WYActiveObjectParameter parameter(name);
    const unsigned long status = parameter.SetValueFormula(value);
    return status ? status : Append(parameter);
}
