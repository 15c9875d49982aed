// The fields of a form of one RT type family: the array a form hands out (a snapshot of its
// field list, kept in the form note's object list and closed with it) and its handle.
#include "rthandles.h"
#include "wydesignint.h"
#include "wyform.h"
#include "wyrtfield.h"

// ---- Body -------------------------------------------------------------------------------------------

WYFormFieldArrayBody::WYFormFieldArrayBody(WYFormBody* formBody, WYRTTYPE type) : Type(type), FormBody(formBody) {
    WY_ASSERT_TEXT(formBody != nullptr, "formbody", "wyformfa");
    // The constructor fills the snapshot at once. A failing status becomes a throw, which
    // WYFormBody::GetFormFields catches and turns back into a status, so a half-built array is
    // never registered or handed out.
    const unsigned long status = Refresh();
    if (status) wy::Throw(status);
}

WYFormFieldArrayBody::~WYFormFieldArrayBody() { Close(); }

WYCLASSID WYFormFieldArrayBody::GetClassID() const { return WYCLASSID_WYFORMFIELDARRAYBODY; }

// FormBody doubles as the open flag: once it is null, Refresh and the accessors report an
// uninitialized object, and a second Close, such as the destructor's, changes nothing.
unsigned long WYFormFieldArrayBody::Close() {
    if (!FormBody) return WYWARN_NOT_OPEN;
    Fields.clear();
    FormBody = nullptr;
    return 0;
}

// Reads the form's list as it stands and does not load it, so the caller must have run
// LoadFieldList first. Later edits to that list stay invisible here until the next Refresh.
unsigned long WYFormFieldArrayBody::Refresh() {
    if (!FormBody) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    Fields.clear();
    for (const WYRTObject& field : FormBody->Fields) {
        WYRTObjectBody* body = wy::RTAccess::Body(field);
        // The form's list may still hold fields that were closed or left the tree. Skipping them
        // shifts positions: of five entries, one closed and two of another type, the remaining two
        // get indexes 0 and 1.
        if (body && !body->IsClosed() && body->Parent() && body->IsType(Type)) Fields.push_back(field);
    }
    return 0;
}

WYFormField WYFormFieldArrayBody::operator[](unsigned long n) const {
    if (!FormBody) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // Indexes start at zero: with three fields, 2 is the last and 3 throws; an empty array throws
    // for every n.
    if (n >= Fields.size()) wy::Throw(WYERR_SUBSCRIPT);
    return WYFormField(Fields[n]);
}

unsigned long WYFormFieldArrayBody::GetCount() const {
    if (!FormBody) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<unsigned long>(Fields.size());
}

// ---- Handle ------------------------------------------------------------------------------------------

WYFormFieldArray::WYFormFieldArray() = default;

WYFormFieldArray::WYFormFieldArray(const WYFormFieldArray& other) : WYSmartPtr(other), Form(other.Form) {}

WYFormFieldArray::~WYFormFieldArray() = default;

WYFormFieldArray& WYFormFieldArray::operator=(const WYFormFieldArray& other) {
    if (this == &other) return *this;
    WYSmartPtr::operator=(other);
    Form = other.Form;
    return *this;
}

WYCLASSID WYFormFieldArray::GetClassID() const { return WYCLASSID_WYFORMFIELDARRAY; }

WYFormField WYFormFieldArray::operator[](unsigned long n) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return (*static_cast<WYFormFieldArrayBody*>(Body))[n];
}

unsigned long WYFormFieldArray::GetCount() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYFormFieldArrayBody*>(Body)->GetCount();
}

WYForm WYFormFieldArray::GetForm() const { return Form; }

void WYFormFieldArray::Assign(WYFormBody* formBody, WYFormFieldArrayBody* arrayBody) {
    WY_ASSERT_TEXT(formBody && arrayBody, "formb && fieldb", "wyformfa");
    // The class's own operator= takes a handle and hides the base's, so the base is named to
    // attach a raw body.
    WYSmartPtr::operator=(arrayBody);
    Form.WYSmartPtr::operator=(formBody);
}

// ---- The form's side -------------------------------------------------------------------------------------

unsigned long WYFormBody::GetFormFields(WYFormFieldArray* fields, WYRTTYPE type) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (!fields || !WYRTTypeIsA(type, WYRTTYPE_FORM_FIELD)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Must come before the array is built, because its constructor copies from Fields.
    unsigned long status = LoadFieldList();
    if (status && status != WYWARN_NOT_FOUND) return status;
    WYFormFieldArrayBody* array = nullptr;
    try {
        array = new WYFormFieldArrayBody(this, type);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    // Until the list accepts the array it belongs to this method, hence the delete on failure,
    // with the caller's handle still untouched.
    status = ArrayBodies.AddObject(array);
    if (status) {
        delete array;
        return status;
    }
    fields->Assign(this, array);
    // When nothing matches, the caller still receives a usable array with count 0, along with the
    // warning.
    return array->GetCount() ? 0 : WYWARN_NOT_FOUND;
}

unsigned long WYForm::GetFormFields(WYFormFieldArray* fields, WYRTTYPE type) const {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return static_cast<WYFormBody*>(GetNoteBody())->GetFormFields(fields, type);
}
