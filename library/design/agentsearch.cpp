// Search criteria of agents: the base handle, the ten kinds with their bodies (values only,
// defaults as a new criterion has them), copies and conversions between handle kinds.
#include "wydesignint.h"
#include "wyagentsearch.h"

namespace {

// A text list holding the empty string (a null list when the library is not started).
WYText emptyTextList() {
    WYText list;
    wy::Unreported(list.SetValue(WYString("")));
    return list;
}

template <class KindBody>
WYSearchBody* cloneOf(const KindBody& body) {
    // The copy gets the concrete kind's type, so the values a kind adds are copied along with
    // those of the base body.
    auto* copy = new KindBody();
    *copy = body;
    // The assignment above also copied the source's reference count. The clone has no handle yet,
    // so it must start at zero; with the old count it would outlive its last handle.
    copy->RefCount = 0;
    return copy;
}

}  // namespace

WYCLASSID WYSearchBody::GetClassID() const { return WYCLASSID_WYSEARCHBODY; }

WYSearch::WYSearch() = default;
// Copying a plain handle shares the body, whereas the kind classes clone it in their copy
// constructors. The type is kept in the handle as well, so it has to be copied separately.
WYSearch::WYSearch(const WYSearch& other) : WYSmartPtr(other), SearchType(other.SearchType) {}
// Sets the type without creating a body. The kind constructors start from this state, so a handle
// can know its kind while it still has no values.
WYSearch::WYSearch(WYSEARCHTYPE type) : SearchType(type) {}
// The type is taken from the body, so handle and body agree from the start; a null body gives
// WYSEARCHTYPE_NONE.
WYSearch::WYSearch(WYSearchBody* body) : WYSmartPtr(body), SearchType(body ? body->SearchType : WYSEARCHTYPE_NONE) {}
WYSearch::~WYSearch() = default;

// Unlike a kind handle, a plain handle may change its type by assignment: it takes over both the
// other's body and its type, with no check between them.
WYSearch& WYSearch::operator=(const WYSearch& other) {
    if (&other != this) {
        WYSmartPtr::operator=(other);
        SearchType = other.SearchType;
    }
    return *this;
}

WYCLASSID WYSearch::GetClassID() const { return WYCLASSID_WYSEARCH; }

// Gives this handle a body of its own, as the kind constructors need. The caller chooses the error
// code for a type mismatch, and the constructors pass WYERR_CONVERSION.
void WYSearch::CopyFrom(const WYSearch& other, WYSEARCHTYPE type, unsigned long failure) {
    // Tested before anything is changed. It compares the handles' types, so a plain WYSearch can
    // be converted to a kind only if it already carries that kind.
    if (other.SearchType != type) wy::Throw(failure);
    SearchType = type;
    // A source without a body is accepted and gives a handle of the right type that has no body
    // either. Otherwise the virtual Clone picks the concrete body class.
    const WYSearchBody* body = other.GetSearchBody();
    WYSmartPtr::operator=(body ? body->Clone() : static_cast<WYBody*>(nullptr));
}

// Assignment for the kind handles. It shares the body where CopyFrom clones it, so afterwards both
// handles refer to the same criterion.
void WYSearch::ShareFrom(const WYSearch& other) {
    if (&other == this) return;
    // A kind handle must never hold another kind's body, because its accessors treat the body as
    // their own kind. The handle is still unchanged when this throws.
    if (other.SearchType != SearchType) wy::Throw(WYERR_WRONG_TYPE);
    WYSmartPtr::operator=(other);
}

// Reports a missing body by throwing, so callers can use the returned pointer without a null test.
// It does not create a body, unlike the setter path.
WYSearchBody* WYSearch::GetterBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetSearchBody();
}

// The members every kind shares: constructors, assignment, class identifiers and the body's
// copy.
#define WY_SEARCH_KIND_IMPL(Kind, Type, HandleID, BodyID)                                        \
    Kind::Kind() : WYSearch(Type) {}                                                             \
    Kind::Kind(const Kind& other) : WYSearch(Type) { CopyFrom(other, Type, WYERR_CONVERSION); }   \
    Kind::Kind(const WYSearch& other) : WYSearch(Type) { CopyFrom(other, Type, WYERR_CONVERSION); } \
    Kind::~Kind() = default;                                                                     \
    Kind& Kind::operator=(const Kind& other) {                                                   \
        ShareFrom(other);                                                                        \
        return *this;                                                                            \
    }                                                                                            \
    Kind& Kind::operator=(const WYSearch& other) {                                               \
        ShareFrom(other);                                                                        \
        return *this;                                                                            \
    }                                                                                            \
    WYCLASSID Kind::GetClassID() const { return HandleID; }                                      \
    WYCLASSID Kind##Body::GetClassID() const { return BodyID; }                                  \
    WYSearchBody* Kind##Body::Clone() const { return cloneOf(*this); }

// ---- By author ------------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByAuthor, WYSEARCHTYPE_BY_AUTHOR, WYCLASSID_WYSEARCHBYAUTHOR,
                    WYCLASSID_WYSEARCHBYAUTHORBODY)

WYSearchByAuthorBody::WYSearchByAuthorBody() : WYSearchBody(WYSEARCHTYPE_BY_AUTHOR), AuthorList(emptyTextList()) {}

WYSearchByAuthor::WYSearchByAuthor(const WYText& authors, int contains) : WYSearch(WYSEARCHTYPE_BY_AUTHOR) {
    // The base constructor left the handle without a body, so SetterBody has to supply one. It
    // comes with the kind's defaults, and the lines below replace them with the arguments.
    auto* body = SetterBody<WYSearchByAuthorBody>();
    body->AuthorList = authors;
    body->Contains = contains;
}
WYText WYSearchByAuthor::GetAuthorList() const { return KindBody()->AuthorList; }
int WYSearchByAuthor::GetContains() const { return KindBody()->Contains; }
// Stores the list as given and returns 0; an empty or null list is not refused here. The contains
// flag is kept apart and is not affected.
unsigned long WYSearchByAuthor::SetAuthorList(const WYText& authors) {
    SetterBody<WYSearchByAuthorBody>()->AuthorList = authors;
    return 0;
}
void WYSearchByAuthor::SetContains(int contains) { SetterBody<WYSearchByAuthorBody>()->Contains = contains; }

// ---- By date ----------------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByDate, WYSEARCHTYPE_BY_DATE, WYCLASSID_WYSEARCHBYDATE, WYCLASSID_WYSEARCHBYDATEBODY)

WYSearchByDateBody::WYSearchByDateBody()
    : WYSearchBody(WYSEARCHTYPE_BY_DATE), Date1(WYDATETIMESPECIAL(0)), Date2(WYDATETIMESPECIAL(0)) {}

// Both dates and the number of days are stored whatever the condition is. The constructor does not
// check which of them the condition uses, nor whether date1 comes before date2.
WYSearchByDate::WYSearchByDate(int dateCreated, WYSEARCHDATECOND condition, const WYDatetime& date1,
                               const WYDatetime& date2, unsigned long days)
    : WYSearch(WYSEARCHTYPE_BY_DATE) {
    auto* body = SetterBody<WYSearchByDateBody>();
    body->DateCreated = dateCreated;
    body->DateCondition = condition;
    body->Date1 = date1;
    body->Date2 = date2;
    body->NumberOfDays = days;
}
int WYSearchByDate::GetIsDateCreated() { return KindBody()->DateCreated; }
WYSEARCHDATECOND WYSearchByDate::GetDateCondition() const { return KindBody()->DateCondition; }
WYDatetime WYSearchByDate::GetDate1() const { return KindBody()->Date1; }
WYDatetime WYSearchByDate::GetDate2() const { return KindBody()->Date2; }
unsigned long WYSearchByDate::GetNumberOfDays() const { return KindBody()->NumberOfDays; }
// Changes only the choice of date; the condition, the dates and the number of days stay as they
// were.
void WYSearchByDate::SetIsDateCreated(int dateCreated) { SetterBody<WYSearchByDateBody>()->DateCreated = dateCreated; }
// The dates and the day count are not reset when the condition changes, so values set for an
// earlier condition remain readable.
unsigned long WYSearchByDate::SetDateCondition(WYSEARCHDATECOND condition) {
    SetterBody<WYSearchByDateBody>()->DateCondition = condition;
    return 0;
}
unsigned long WYSearchByDate::SetDate1(const WYDatetime& date) {
    SetterBody<WYSearchByDateBody>()->Date1 = date;
    return 0;
}
unsigned long WYSearchByDate::SetDate2(const WYDatetime& date) {
    SetterBody<WYSearchByDateBody>()->Date2 = date;
    return 0;
}
// The count is independent of Date1 and Date2: setting it neither moves nor clears them.
unsigned long WYSearchByDate::SetNumberOfDays(unsigned long days) {
    SetterBody<WYSearchByDateBody>()->NumberOfDays = days;
    return 0;
}

// ---- By text in a field -----------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByTextInField, WYSEARCHTYPE_BY_TEXT_IN_FIELD, WYCLASSID_WYSEARCHBYTEXTINFIELD,
                    WYCLASSID_WYSEARCHBYTEXTINFIELDBODY)

WYSearchByTextInFieldBody::WYSearchByTextInFieldBody()
    : WYSearchBody(WYSEARCHTYPE_BY_TEXT_IN_FIELD), FieldName(""), SearchString("") {}

// Note the argument order: the contains flag comes first, then the field, then the text. The last
// two have the same type, so swapping them would compile without complaint.
WYSearchByTextInField::WYSearchByTextInField(int contains, const WYString& field, const WYString& text)
    : WYSearch(WYSEARCHTYPE_BY_TEXT_IN_FIELD) {
    auto* body = SetterBody<WYSearchByTextInFieldBody>();
    body->Contains = contains;
    body->FieldName = field;
    body->SearchString = text;
}
int WYSearchByTextInField::GetContains() const { return KindBody()->Contains; }
WYString WYSearchByTextInField::GetFieldName() const { return KindBody()->FieldName; }
WYString WYSearchByTextInField::GetSearchString() const { return KindBody()->SearchString; }
void WYSearchByTextInField::SetContains(int contains) { SetterBody<WYSearchByTextInFieldBody>()->Contains = contains; }
// No test is made that the field exists or that the name is not empty; the criterion holds values
// only.
unsigned long WYSearchByTextInField::SetFieldName(const WYString& field) {
    SetterBody<WYSearchByTextInFieldBody>()->FieldName = field;
    return 0;
}
unsigned long WYSearchByTextInField::SetSearchString(const WYString& text) {
    SetterBody<WYSearchByTextInFieldBody>()->SearchString = text;
    return 0;
}

// ---- By number in a field ---------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByNumberInField, WYSEARCHTYPE_BY_NUMBER_IN_FIELD, WYCLASSID_WYSEARCHBYNUMBERINFIELD,
                    WYCLASSID_WYSEARCHBYNUMBERINFIELDBODY)

WYSearchByNumberInFieldBody::WYSearchByNumberInFieldBody()
    : WYSearchBody(WYSEARCHTYPE_BY_NUMBER_IN_FIELD), FieldName("") {}

// The numbers arrive by reference but are copied into the body, so the caller's variables need not
// outlive the call. Both are stored even when the condition needs just one.
WYSearchByNumberInField::WYSearchByNumberInField(const WYString& field, WYSEARCHNUMBERCOND condition,
                                                 const double& number1, const double& number2)
    : WYSearch(WYSEARCHTYPE_BY_NUMBER_IN_FIELD) {
    auto* body = SetterBody<WYSearchByNumberInFieldBody>();
    body->FieldName = field;
    body->NumberCondition = condition;
    body->Number1 = number1;
    body->Number2 = number2;
}
WYString WYSearchByNumberInField::GetFieldName() const { return KindBody()->FieldName; }
WYSEARCHNUMBERCOND WYSearchByNumberInField::GetNumberCondition() const { return KindBody()->NumberCondition; }
double WYSearchByNumberInField::GetNumber1() const { return KindBody()->Number1; }
double WYSearchByNumberInField::GetNumber2() const { return KindBody()->Number2; }
unsigned long WYSearchByNumberInField::SetFieldName(const WYString& field) {
    SetterBody<WYSearchByNumberInFieldBody>()->FieldName = field;
    return 0;
}
// Leaves Number1 and Number2 as they are, so changing the condition and then the numbers, or the
// reverse, ends in the same state.
unsigned long WYSearchByNumberInField::SetNumberCondition(WYSEARCHNUMBERCOND condition) {
    SetterBody<WYSearchByNumberInFieldBody>()->NumberCondition = condition;
    return 0;
}
unsigned long WYSearchByNumberInField::SetNumber1(const double& number) {
    SetterBody<WYSearchByNumberInFieldBody>()->Number1 = number;
    return 0;
}
// Number2 is not compared with Number1, so a range given in descending order is stored that way.
unsigned long WYSearchByNumberInField::SetNumber2(const double& number) {
    SetterBody<WYSearchByNumberInFieldBody>()->Number2 = number;
    return 0;
}

// ---- By date in a field -----------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByDateInField, WYSEARCHTYPE_BY_DATE_IN_FIELD, WYCLASSID_WYSEARCHBYDATEINFIELD,
                    WYCLASSID_WYSEARCHBYDATEINFIELDBODY)

WYSearchByDateInFieldBody::WYSearchByDateInFieldBody()
    : WYSearchBody(WYSEARCHTYPE_BY_DATE_IN_FIELD), FieldName(""), Date1(WYDATETIMESPECIAL(0)),
      Date2(WYDATETIMESPECIAL(0)) {}

// Takes no number of days, unlike the constructor of the by-date search. NumberOfDays keeps the
// default of a new body until SetNumberOfDays is called.
WYSearchByDateInField::WYSearchByDateInField(const WYString& field, WYSEARCHDATECOND condition,
                                             const WYDatetime& date1, const WYDatetime& date2)
    : WYSearch(WYSEARCHTYPE_BY_DATE_IN_FIELD) {
    auto* body = SetterBody<WYSearchByDateInFieldBody>();
    body->FieldName = field;
    body->DateCondition = condition;
    body->Date1 = date1;
    body->Date2 = date2;
}
WYString WYSearchByDateInField::GetFieldName() const { return KindBody()->FieldName; }
WYSEARCHDATECOND WYSearchByDateInField::GetDateCondition() const { return KindBody()->DateCondition; }
WYDatetime WYSearchByDateInField::GetDate1() const { return KindBody()->Date1; }
WYDatetime WYSearchByDateInField::GetDate2() const { return KindBody()->Date2; }
// After construction from a field, a condition and two dates this still gives the default, since
// that constructor does not set it.
unsigned long WYSearchByDateInField::GetNumberOfDays() const { return KindBody()->NumberOfDays; }
unsigned long WYSearchByDateInField::SetFieldName(const WYString& field) {
    SetterBody<WYSearchByDateInFieldBody>()->FieldName = field;
    return 0;
}
// As with the by-date search, the condition is stored alone; a condition that counts days needs a
// separate call for the number.
unsigned long WYSearchByDateInField::SetDateCondition(WYSEARCHDATECOND condition) {
    SetterBody<WYSearchByDateInFieldBody>()->DateCondition = condition;
    return 0;
}
unsigned long WYSearchByDateInField::SetDate1(const WYDatetime& date) {
    SetterBody<WYSearchByDateInFieldBody>()->Date1 = date;
    return 0;
}
unsigned long WYSearchByDateInField::SetDate2(const WYDatetime& date) {
    SetterBody<WYSearchByDateInFieldBody>()->Date2 = date;
    return 0;
}
unsigned long WYSearchByDateInField::SetNumberOfDays(unsigned long days) {
    SetterBody<WYSearchByDateInFieldBody>()->NumberOfDays = days;
    return 0;
}

// ---- By fields in a form ----------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByFieldsInForm, WYSEARCHTYPE_BY_FIELDS_IN_FORM, WYCLASSID_WYSEARCHBYFIELDSINFORM,
                    WYCLASSID_WYSEARCHBYFIELDSINFORMBODY)

WYSearchByFieldsInFormBody::WYSearchByFieldsInFormBody() : WYSearchBody(WYSEARCHTYPE_BY_FIELDS_IN_FORM) {}

// The two lists are parallel: entry i of values belongs to entry i of names. Their lengths are not
// compared here, so the caller must pass lists that match.
WYSearchByFieldsInForm::WYSearchByFieldsInForm(const WYString& form, const WYText& names, const WYText& values)
    : WYSearch(WYSEARCHTYPE_BY_FIELDS_IN_FORM) {
    auto* body = SetterBody<WYSearchByFieldsInFormBody>();
    body->FormName = form;
    body->FieldNames = names;
    body->FieldValues = values;
}
WYString WYSearchByFieldsInForm::GetFormName() const { return KindBody()->FormName; }
// Gives the names alone; the value of one of them comes from GetFieldSearchString, which looks it
// up by name instead of by position.
WYText WYSearchByFieldsInForm::GetFieldNames() const { return KindBody()->FieldNames; }

// Finds the field's position in the name list and reads the value at the same position. With names
// A, B and values 1, 2, asking for B finds position 1 and returns 2.
unsigned long WYSearchByFieldsInForm::GetFieldSearchString(const WYString& field, WYString* value) {
    auto* body = SetterBody<WYSearchByFieldsInFormBody>();
    // On this and the other failures the caller's value is left untouched, because it is written
    // only after the name has been found.
    if (field.IsNull() || !value) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long at = 0;
    // A null name list counts as having no fields, and is tested first so that no search is made
    // in it.
    if (body->FieldNames.IsNull() || body->FieldNames.FindEntry(field, &at) != 0)
        return WYCheckStatus(WYERR_NO_MATCH);
    *value = static_cast<WYString>(body->FieldValues[at]);
    return 0;
}

unsigned long WYSearchByFieldsInForm::SetFormName(const WYString& form) {
    SetterBody<WYSearchByFieldsInFormBody>()->FormName = form;
    return 0;
}

// Adds the field or replaces its value, so a name already present is not entered twice. With names
// A, B, setting B changes position 1, while setting C appends it at position 2.
unsigned long WYSearchByFieldsInForm::SetField(const WYString& field, const WYString& value) {
    auto* body = SetterBody<WYSearchByFieldsInFormBody>();
    // Tested before either list is touched, so a null argument cannot leave a name without its
    // value.
    if (field.IsNull() || value.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long at = 0;
    if (body->FieldNames.IsNull() || body->FieldNames.FindEntry(field, &at) != 0) {
        // Inserting at the current count appends. Both lists must grow together, because the
        // position found in one is used as the index into the other.
        wy::Unreported(body->FieldNames.Insert(body->FieldNames.GetCount(), field));
        wy::Unreported(body->FieldValues.Insert(body->FieldValues.GetCount(), value));
    } else {
        // The name is already there, so only the value at its position changes and the order of
        // the fields is kept.
        body->FieldValues[at] = value;
    }
    return 0;
}

// Removing a field that is not there counts as success, so callers need not test for it first.
unsigned long WYSearchByFieldsInForm::RemoveField(const WYString& field) {
    auto* body = SetterBody<WYSearchByFieldsInFormBody>();
    unsigned long at = 0;
    if (!body->FieldNames.IsNull() && body->FieldNames.FindEntry(field, &at) == 0) {
        // The position was found before either deletion and serves for both. With names A, B, C,
        // removing B deletes entry 1 from each list, and C keeps its value at the new position 1.
        wy::Unreported(body->FieldNames.Delete(at, 1));
        wy::Unreported(body->FieldValues.Delete(at, 1));
    }
    return 0;
}

// ---- By form used -----------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByFormUsed, WYSEARCHTYPE_BY_FORM_USED, WYCLASSID_WYSEARCHBYFORMUSED,
                    WYCLASSID_WYSEARCHBYFORMUSEDBODY)

WYSearchByFormUsedBody::WYSearchByFormUsedBody() : WYSearchBody(WYSEARCHTYPE_BY_FORM_USED), FormNames(emptyTextList()) {}

// Replaces the default list, which holds one empty string, with the caller's.
WYSearchByFormUsed::WYSearchByFormUsed(const WYText& forms) : WYSearch(WYSEARCHTYPE_BY_FORM_USED) {
    SetterBody<WYSearchByFormUsedBody>()->FormNames = forms;
}
WYText WYSearchByFormUsed::GetFormNames() const { return KindBody()->FormNames; }
// Replaces the whole list; to add one form, a caller has to read the list, extend it and set it
// again.
unsigned long WYSearchByFormUsed::SetFormNames(const WYText& forms) {
    SetterBody<WYSearchByFormUsedBody>()->FormNames = forms;
    return 0;
}

// ---- In a folder ------------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchInFolder, WYSEARCHTYPE_IN_FOLDER, WYCLASSID_WYSEARCHINFOLDER, WYCLASSID_WYSEARCHINFOLDERBODY)

WYSearchInFolderBody::WYSearchInFolderBody() : WYSearchBody(WYSEARCHTYPE_IN_FOLDER), FolderName("") {}

// A handle built without a name has no body, whereas this one has a body at once, even if the name
// is empty.
WYSearchInFolder::WYSearchInFolder(const WYString& folder) : WYSearch(WYSEARCHTYPE_IN_FOLDER) {
    SetterBody<WYSearchInFolderBody>()->FolderName = folder;
}
WYString WYSearchInFolder::GetFolderName() const { return KindBody()->FolderName; }
unsigned long WYSearchInFolder::SetFolderName(const WYString& folder) {
    SetterBody<WYSearchInFolderBody>()->FolderName = folder;
    return 0;
}

// ---- By text terms ----------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByTextTerms, WYSEARCHTYPE_BY_TEXT_TERMS, WYCLASSID_WYSEARCHBYTEXTTERMS,
                    WYCLASSID_WYSEARCHBYTEXTTERMSBODY)

WYSearchByTextTermsBody::WYSearchByTextTermsBody()
    : WYSearchBody(WYSEARCHTYPE_BY_TEXT_TERMS), SearchStrings(emptyTextList()) {}

// The any flag and the terms are independent: the flag is stored even for a list of one term or
// none.
WYSearchByTextTerms::WYSearchByTextTerms(int any, const WYText& terms) : WYSearch(WYSEARCHTYPE_BY_TEXT_TERMS) {
    auto* body = SetterBody<WYSearchByTextTermsBody>();
    body->IsAny = any;
    body->SearchStrings = terms;
}
int WYSearchByTextTerms::GetIsAny() const { return KindBody()->IsAny; }
WYText WYSearchByTextTerms::GetSearchStrings() const { return KindBody()->SearchStrings; }
// Switches the flag without touching the terms, so they need not be set again.
void WYSearchByTextTerms::SetIsAny(int any) { SetterBody<WYSearchByTextTermsBody>()->IsAny = any; }
unsigned long WYSearchByTextTerms::SetSearchStrings(const WYText& terms) {
    SetterBody<WYSearchByTextTermsBody>()->SearchStrings = terms;
    return 0;
}

// ---- By plain text ----------------------------------------------------------------------------

WY_SEARCH_KIND_IMPL(WYSearchByPlainText, WYSEARCHTYPE_BY_PLAIN_TEXT, WYCLASSID_WYSEARCHBYPLAINTEXT,
                    WYCLASSID_WYSEARCHBYPLAINTEXTBODY)

WYSearchByPlainTextBody::WYSearchByPlainTextBody() : WYSearchBody(WYSEARCHTYPE_BY_PLAIN_TEXT), SearchString("") {}

// The text is stored as it stands; nothing here parses it or checks its syntax.
WYSearchByPlainText::WYSearchByPlainText(const WYString& text) : WYSearch(WYSEARCHTYPE_BY_PLAIN_TEXT) {
    SetterBody<WYSearchByPlainTextBody>()->SearchString = text;
}
WYString WYSearchByPlainText::GetSearchString() const { return KindBody()->SearchString; }
unsigned long WYSearchByPlainText::SetSearchString(const WYString& text) {
    SetterBody<WYSearchByPlainTextBody>()->SearchString = text;
    return 0;
}
