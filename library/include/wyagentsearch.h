// wyagentsearch.h - the search criteria that select an agent's documents, and lists of them.
// A criterion holds values only: it neither looks at a database nor calls the engine. Handles
// share their body on assignment; a kind's copy constructor and its constructor from a WYSearch
// give the new handle a copy of the body (whose text lists stay shared).
#ifndef WYAGENTSEARCH_H
#define WYAGENTSEARCH_H

#include "wycommon.h"
#include "wydtime.h"
#include "wystring.h"
#include "wytext.h"

// The kind of a search criterion.
enum WYSEARCHTYPE {
    WYSEARCHTYPE_NONE = 0,
    WYSEARCHTYPE_BY_AUTHOR = 1,
    WYSEARCHTYPE_BY_DATE = 2,
    WYSEARCHTYPE_BY_TEXT_IN_FIELD = 3,
    WYSEARCHTYPE_BY_NUMBER_IN_FIELD = 4,
    WYSEARCHTYPE_BY_DATE_IN_FIELD = 5,
    WYSEARCHTYPE_BY_FIELDS_IN_FORM = 6,
    WYSEARCHTYPE_IN_FOLDER = 7,
    WYSEARCHTYPE_BY_FORM_USED = 8,
    WYSEARCHTYPE_BY_TEXT_TERMS = 9,
    WYSEARCHTYPE_BY_PLAIN_TEXT = 10
};

// The engine's comparisons of a date (stored operator codes 6, 1, 2, 3, 8, 9, 10, 11, 4, 5).
enum WYSEARCHDATECOND {
    WYSEARCHDATECOND_0 = 0,
    WYSEARCHDATECOND_1,
    WYSEARCHDATECOND_2,
    WYSEARCHDATECOND_3,
    WYSEARCHDATECOND_4,
    WYSEARCHDATECOND_5,
    WYSEARCHDATECOND_6,
    WYSEARCHDATECOND_7,
    WYSEARCHDATECOND_8,
    WYSEARCHDATECOND_9
};

// The engine's comparisons of a number (stored operator codes 6, 3, 1, 2, 4, 5).
enum WYSEARCHNUMBERCOND {
    WYSEARCHNUMBERCOND_0 = 0,
    WYSEARCHNUMBERCOND_1,
    WYSEARCHNUMBERCOND_2,
    WYSEARCHNUMBERCOND_3,
    WYSEARCHNUMBERCOND_4,
    WYSEARCHNUMBERCOND_5
};

// The values of a criterion (the library's; programs use WYSearch and its kinds).
class WYAPI WYSearchBody : public WYBody {
public:
    // WYCLASSID_WYSEARCHBODY.
    WYCLASSID GetClassID() const override;
    // A new body holding a copy of every field (text lists shared).
    virtual WYSearchBody* Clone() const = 0;
    WYSEARCHTYPE SearchType = WYSEARCHTYPE_NONE;  // The criterion's kind.

protected:
    explicit WYSearchBody(WYSEARCHTYPE type) : SearchType(type) {}
};

// A criterion that selects an agent's documents; the base of the ten kinds. Handles share their
// body on assignment; a getter on a null handle throws WYERR_OBJECT_NOT_INITIALIZED.
class WYAPI WYSearch : public WYSmartPtr {
public:
    // A null criterion of no kind.
    WYSearch();
    // A handle to the other's criterion (the body is shared).
    WYSearch(const WYSearch& other);
    // Lets go of the body.
    ~WYSearch();
    // Refers to the other's criterion and takes its kind.
    WYSearch& operator=(const WYSearch& other);
    // The criterion's kind.
    WYSEARCHTYPE GetSearchType() const { return SearchType; }
    // WYCLASSID_WYSEARCH.
    WYCLASSID GetClassID() const override;

protected:
    friend class WYSearchesBody;
    explicit WYSearch(WYSEARCHTYPE type);
    explicit WYSearch(WYSearchBody* body);
    void SetSearchType(WYSEARCHTYPE type) { SearchType = type; }
    WYSearchBody* GetSearchBody() const { return static_cast<WYSearchBody*>(Body); }
    // Copy construction and conversion of a kind: type check (thrown failure), body copied.
    void CopyFrom(const WYSearch& other, WYSEARCHTYPE type, unsigned long failure);
    // Assignment from a base handle (0xC0000023 thrown for another type).
    void ShareFrom(const WYSearch& other);
    // The body, made with make when there is none (for setters).
    template <class KindBody>
    KindBody* SetterBody() {
        if (!Body) WYSmartPtr::operator=(new KindBody());
        return static_cast<KindBody*>(GetSearchBody());
    }
    // The body for getters: 0xC000001E thrown when there is none.
    WYSearchBody* GetterBody() const;

private:
    WYSEARCHTYPE SearchType = WYSEARCHTYPE_NONE;
};

// The members every kind has: constructors, assignment and class identifier.
#define WY_SEARCH_KIND(Kind)                  \
public:                                       \
    Kind();                                   \
    Kind(const Kind& other);                  \
    Kind(const WYSearch& other);              \
    ~Kind();                                  \
    Kind& operator=(const Kind& other);       \
    Kind& operator=(const WYSearch& other);   \
    WYCLASSID GetClassID() const override;    \
                                              \
private:                                      \
    Kind##Body* KindBody() const { return static_cast<Kind##Body*>(GetterBody()); } \
                                              \
public:

// The values of a criterion by author.
struct WYAPI WYSearchByAuthorBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByAuthorBody();
    // WYCLASSID_WYSEARCHBYAUTHORBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYText AuthorList;  // The authors' names.
    int Contains = 1;  // 1: documents by one of them; 0: by none of them.
};

// Selects documents by author.
class WYAPI WYSearchByAuthor : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByAuthor)
    // @}
    // A criterion for the authors (contains 1: documents by one of them, 0: by none of them).
    WYSearchByAuthor(const WYText& authors, int contains);
    // The authors' names (the list shared).
    WYText GetAuthorList() const;
    // 1 when documents by one of the authors are sought, 0 when by none of them.
    int GetContains() const;
    // Sets the authors' names (the list shared); 0.
    unsigned long SetAuthorList(const WYText& authors);
    // Seeks documents by one of the authors (1) or by none of them (0).
    void SetContains(int contains);
};

// The values of a criterion by date.
struct WYAPI WYSearchByDateBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByDateBody();
    // WYCLASSID_WYSEARCHBYDATEBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int DateCreated = 1;  // 1: the date created; 0: the date last modified.
    WYSEARCHDATECOND DateCondition = WYSEARCHDATECOND_0;  // The comparison.
    WYDatetime Date1;  // The first date of the comparison.
    WYDatetime Date2;  // The second date (for a range).
    unsigned long NumberOfDays = 0;  // The number of days (for "within the last days").
};

// Selects documents by the date they were created or last modified.
class WYAPI WYSearchByDate : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByDate)
    // @}
    // A criterion on the date created (dateCreated 1) or modified (0) by the comparison, with its
    // dates and number of days.
    WYSearchByDate(int dateCreated, WYSEARCHDATECOND condition, const WYDatetime& date1, const WYDatetime& date2,
                   unsigned long days);
    // 1 when the date created is compared, 0 when the date last modified.
    int GetIsDateCreated();
    // The comparison (its value stands for one of the engine's operators).
    WYSEARCHDATECOND GetDateCondition() const;
    // The first date of the comparison.
    WYDatetime GetDate1() const;
    // The second date, for a range.
    WYDatetime GetDate2() const;
    // The number of days, for a comparison over days.
    unsigned long GetNumberOfDays() const;
    // Compares the date created (1) or the date last modified (0).
    void SetIsDateCreated(int dateCreated);
    // Sets the comparison; 0.
    unsigned long SetDateCondition(WYSEARCHDATECOND condition);
    // Sets the first date; 0.
    unsigned long SetDate1(const WYDatetime& date);
    // Sets the second date; 0.
    unsigned long SetDate2(const WYDatetime& date);
    // Sets the number of days; 0.
    unsigned long SetNumberOfDays(unsigned long days);
};

// The values of a criterion by text in a field.
struct WYAPI WYSearchByTextInFieldBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByTextInFieldBody();
    // WYCLASSID_WYSEARCHBYTEXTINFIELDBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int Contains = 1;  // 1: the field contains the text; 0: it does not.
    WYString FieldName;  // The field's name.
    WYString SearchString;  // The text sought.
};

// Selects documents by the text of a field.
class WYAPI WYSearchByTextInField : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByTextInField)
    // @}
    // A criterion on the field's text: contains 1 when it holds the text, 0 when it does not.
    WYSearchByTextInField(int contains, const WYString& field, const WYString& text);
    // 1 when the field must contain the text, 0 when it must not.
    int GetContains() const;
    // The field's name.
    WYString GetFieldName() const;
    // The text sought.
    WYString GetSearchString() const;
    // The field must contain the text (1) or must not (0).
    void SetContains(int contains);
    // Sets the field's name; 0.
    unsigned long SetFieldName(const WYString& field);
    // Sets the text sought; 0.
    unsigned long SetSearchString(const WYString& text);
};

// The values of a criterion by number in a field.
struct WYAPI WYSearchByNumberInFieldBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByNumberInFieldBody();
    // WYCLASSID_WYSEARCHBYNUMBERINFIELDBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FieldName;  // The field's name.
    WYSEARCHNUMBERCOND NumberCondition = WYSEARCHNUMBERCOND_0;  // The comparison.
    double Number1 = 0;  // The first number.
    double Number2 = 0;  // The second number (for a range).
};

// Selects documents by the number of a field.
class WYAPI WYSearchByNumberInField : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByNumberInField)
    // @}
    // A criterion comparing the field's number with one or two numbers.
    WYSearchByNumberInField(const WYString& field, WYSEARCHNUMBERCOND condition, const double& number1,
                            const double& number2);
    // The field's name.
    WYString GetFieldName() const;
    // The comparison (its value stands for one of the engine's operators).
    WYSEARCHNUMBERCOND GetNumberCondition() const;
    // The first number of the comparison.
    double GetNumber1() const;
    // The second number, for a range.
    double GetNumber2() const;
    // Sets the field's name; 0.
    unsigned long SetFieldName(const WYString& field);
    // Sets the comparison; 0.
    unsigned long SetNumberCondition(WYSEARCHNUMBERCOND condition);
    // Sets the first number; 0.
    unsigned long SetNumber1(const double& number);
    // Sets the second number; 0.
    unsigned long SetNumber2(const double& number);
};

// The values of a criterion by date in a field.
struct WYAPI WYSearchByDateInFieldBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByDateInFieldBody();
    // WYCLASSID_WYSEARCHBYDATEINFIELDBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FieldName;  // The field's name.
    WYSEARCHDATECOND DateCondition = WYSEARCHDATECOND_0;  // The comparison.
    WYDatetime Date1;  // The first date.
    WYDatetime Date2;  // The second date (for a range).
    unsigned long NumberOfDays = 0;  // The number of days (for a comparison over days).
};

// Selects documents by the date of a field.
class WYAPI WYSearchByDateInField : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByDateInField)
    // @}
    // A criterion comparing the field's date with one or two dates.
    WYSearchByDateInField(const WYString& field, WYSEARCHDATECOND condition, const WYDatetime& date1,
                          const WYDatetime& date2);
    // The field's name.
    WYString GetFieldName() const;
    // The comparison (its value stands for one of the engine's operators).
    WYSEARCHDATECOND GetDateCondition() const;
    // The first date of the comparison.
    WYDatetime GetDate1() const;
    // The second date, for a range.
    WYDatetime GetDate2() const;
    // The number of days, for a comparison over days.
    unsigned long GetNumberOfDays() const;
    // Sets the field's name; 0.
    unsigned long SetFieldName(const WYString& field);
    // Sets the comparison; 0.
    unsigned long SetDateCondition(WYSEARCHDATECOND condition);
    // Sets the first date; 0.
    unsigned long SetDate1(const WYDatetime& date);
    // Sets the second date; 0.
    unsigned long SetDate2(const WYDatetime& date);
    // Sets the number of days; 0.
    unsigned long SetNumberOfDays(unsigned long days);
};

// The values of a criterion by the fields of a form.
struct WYAPI WYSearchByFieldsInFormBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByFieldsInFormBody();
    // WYCLASSID_WYSEARCHBYFIELDSINFORMBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FormName;  // The form's name.
    WYText FieldNames;   // null until a field is set
    WYText FieldValues;  // the value of each name, at its position
};

// Selects documents whose fields, as a form names them, hold the values sought.
class WYAPI WYSearchByFieldsInForm : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByFieldsInForm)
    // @}
    // A criterion for the form with the field names and their values at the same positions.
    WYSearchByFieldsInForm(const WYString& form, const WYText& names, const WYText& values);
    // The form's name.
    WYString GetFormName() const;
    // The names of the fields sought (null until a field is set).
    WYText GetFieldNames() const;
    // The value sought in the field: 0xC0000019 for an empty name or null value, 0xC0000003
    // when the field is not listed. Makes a body when the handle has none.
    unsigned long GetFieldSearchString(const WYString& field, WYString* value);
    // Sets the form's name; 0.
    unsigned long SetFormName(const WYString& form);
    // Adds the field with its value, or replaces the value of a listed field (0xC0000019 for an
    // empty name or value).
    unsigned long SetField(const WYString& field, const WYString& value);
    // Takes the field and its value out of the criterion; a field not listed: WYERR_NO_MATCH.
    unsigned long RemoveField(const WYString& field);
};

// The values of a criterion by the form used.
struct WYAPI WYSearchByFormUsedBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByFormUsedBody();
    // WYCLASSID_WYSEARCHBYFORMUSEDBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYText FormNames;  // The forms' names.
};

// Selects documents made with one of the forms.
class WYAPI WYSearchByFormUsed : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByFormUsed)
    // @}
    // A criterion for the forms.
    explicit WYSearchByFormUsed(const WYText& forms);
    // The forms' names (the list shared).
    WYText GetFormNames() const;
    // Sets the forms' names; 0.
    unsigned long SetFormNames(const WYText& forms);
};

// The values of a criterion by folder.
struct WYAPI WYSearchInFolderBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchInFolderBody();
    // WYCLASSID_WYSEARCHINFOLDERBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FolderName;  // The folder's name.
};

// Selects the documents of a folder.
class WYAPI WYSearchInFolder : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchInFolder)
    // @}
    // A criterion for the folder of the name.
    explicit WYSearchInFolder(const WYString& folder);
    // The folder's name.
    WYString GetFolderName() const;
    // Sets the folder's name; 0.
    unsigned long SetFolderName(const WYString& folder);
};

// The values of a criterion by text terms.
struct WYAPI WYSearchByTextTermsBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByTextTermsBody();
    // WYCLASSID_WYSEARCHBYTEXTTERMSBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int IsAny = 1;  // 1: any of the terms; 0: all of them.
    WYText SearchStrings;  // The terms.
};

// Selects documents by full-text terms.
class WYAPI WYSearchByTextTerms : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByTextTerms)
    // @}
    // A criterion for the terms: any (1) or all (0) of them.
    WYSearchByTextTerms(int any, const WYText& terms);
    // 1 when any of the terms is sought, 0 when all of them.
    int GetIsAny() const;
    // The terms (the list shared).
    WYText GetSearchStrings() const;
    // Seeks any of the terms (1) or all of them (0).
    void SetIsAny(int any);
    // Sets the terms; 0.
    unsigned long SetSearchStrings(const WYText& terms);
};

// The values of a criterion by plain text.
struct WYAPI WYSearchByPlainTextBody : public WYSearchBody {
    // The values of a new criterion of the kind.
    WYSearchByPlainTextBody();
    // WYCLASSID_WYSEARCHBYPLAINTEXTBODY.
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString SearchString;  // The text sought.
};

// Selects documents by a full-text query given as plain text.
class WYAPI WYSearchByPlainText : public WYSearch {
    // The kind's constructors, assignment and class identifier: a null criterion (a setter gives it
    // the kind's defaults); a copy of another criterion of the kind (another kind throws
    // WYERR_CONVERSION); assignment, which shares the other's body (another kind throws
    // WYERR_WRONG_TYPE); the kind's WYCLASSID.
    // @{
    WY_SEARCH_KIND(WYSearchByPlainText)
    // @}
    // A criterion for the text.
    explicit WYSearchByPlainText(const WYString& text);
    // The text sought.
    WYString GetSearchString() const;
    // Sets the text sought; 0.
    unsigned long SetSearchString(const WYString& text);
};

#undef WY_SEARCH_KIND

// The entries of a search list: handles that share their search bodies with what was added.
class WYAPI WYSearchesBody : public WYBody {
public:
    // The values of a new criterion of the kind.
    // An empty list.
    WYSearchesBody();
    // Lets go of the entries.
    ~WYSearchesBody() override;
    // WYCLASSID_WYSEARCHESBODY.
    WYCLASSID GetClassID() const override;
    // Takes the source's entries (sharing their bodies): 0xC0000019 for a null source,
    // 0xC0000028 when the array cannot grow (the body is then left empty without array).
    virtual unsigned long CopyFrom(const WYSearchesBody* source);
    // Room for n entries; 0xC0000028 keeps the old array.
    unsigned long Grow(unsigned long n);

    unsigned long Count = 0;  // The number of entries.
    unsigned long Capacity = 0;  // The room the array has.
    WYSearch* Entries = nullptr;  // The entries.

private:
    WYSearchesBody(const WYSearchesBody&) = delete;
    WYSearchesBody& operator=(const WYSearchesBody&) = delete;
};

// The document searches of an agent (WYAgent::GetSearches, SetSearches), in order. Entries share
// their bodies with the criteria added.
class WYAPI WYSearches : public WYSmartPtr {
public:
    // A null list; Append gives it a body.
    WYSearches();
    // Copies of the other's entries (bodies shared); 0xC000001E thrown for a list without body.
    WYSearches(const WYSearches& other);
    // Lets go of the list.
    ~WYSearches();
    // Refers to the other's list (the body is shared).
    WYSearches& operator=(const WYSearches& other);
    // WYCLASSID_WYSEARCHES.
    WYCLASSID GetClassID() const override;

    // 0xC000001E (thrown) without body; operator[] at or past the count 0xC000001B (thrown).
    WYSearch operator[](unsigned long index) const;
    // The number of criteria; throws WYERR_OBJECT_NOT_INITIALIZED without body.
    unsigned long GetCount() const;
    // Shares the search's body; a list without body gets one first.
    unsigned long Append(const WYSearch& search);
    // Inserts the criterion before the position (past the end: at the end), sharing its body; a
    // list without body gets one first.
    unsigned long Insert(unsigned long position, const WYSearch& search);
    // 0xC000001E without body, 0xC000001B past the count, 0xD000010C when fewer remain.
    unsigned long Delete(unsigned long position, unsigned long count);

protected:
    friend class WYAgentBody;
    // A list with a body, filled from the given body when it is not null.
    explicit WYSearches(const WYSearchesBody* body);

private:
    void CreateBody(const WYSearchesBody* source);
    WYSearchesBody* GetSearchesBody() const { return static_cast<WYSearchesBody*>(Body); }
};

#endif
