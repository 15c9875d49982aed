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

class WYAPI WYSearchBody : public WYBody {
public:
    WYCLASSID GetClassID() const override;
    // A new body holding a copy of every field (text lists shared).
    virtual WYSearchBody* Clone() const = 0;
    WYSEARCHTYPE SearchType = WYSEARCHTYPE_NONE;

protected:
    explicit WYSearchBody(WYSEARCHTYPE type) : SearchType(type) {}
};

class WYAPI WYSearch : public WYSmartPtr {
public:
    WYSearch();
    WYSearch(const WYSearch& other);
    ~WYSearch();
    WYSearch& operator=(const WYSearch& other);
    WYSEARCHTYPE GetSearchType() const { return SearchType; }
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

struct WYAPI WYSearchByAuthorBody : public WYSearchBody {
    WYSearchByAuthorBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYText AuthorList;
    int Contains = 1;
};

class WYAPI WYSearchByAuthor : public WYSearch {
    WY_SEARCH_KIND(WYSearchByAuthor)
    WYSearchByAuthor(const WYText& authors, int contains);
    WYText GetAuthorList() const;
    int GetContains() const;
    unsigned long SetAuthorList(const WYText& authors);
    void SetContains(int contains);
};

struct WYAPI WYSearchByDateBody : public WYSearchBody {
    WYSearchByDateBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int DateCreated = 1;
    WYSEARCHDATECOND DateCondition = WYSEARCHDATECOND_0;
    WYDatetime Date1;
    WYDatetime Date2;
    unsigned long NumberOfDays = 0;
};

class WYAPI WYSearchByDate : public WYSearch {
    WY_SEARCH_KIND(WYSearchByDate)
    WYSearchByDate(int dateCreated, WYSEARCHDATECOND condition, const WYDatetime& date1, const WYDatetime& date2,
                   unsigned long days);
    int GetIsDateCreated();
    WYSEARCHDATECOND GetDateCondition() const;
    WYDatetime GetDate1() const;
    WYDatetime GetDate2() const;
    unsigned long GetNumberOfDays() const;
    void SetIsDateCreated(int dateCreated);
    unsigned long SetDateCondition(WYSEARCHDATECOND condition);
    unsigned long SetDate1(const WYDatetime& date);
    unsigned long SetDate2(const WYDatetime& date);
    unsigned long SetNumberOfDays(unsigned long days);
};

struct WYAPI WYSearchByTextInFieldBody : public WYSearchBody {
    WYSearchByTextInFieldBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int Contains = 1;
    WYString FieldName;
    WYString SearchString;
};

class WYAPI WYSearchByTextInField : public WYSearch {
    WY_SEARCH_KIND(WYSearchByTextInField)
    WYSearchByTextInField(int contains, const WYString& field, const WYString& text);
    int GetContains() const;
    WYString GetFieldName() const;
    WYString GetSearchString() const;
    void SetContains(int contains);
    unsigned long SetFieldName(const WYString& field);
    unsigned long SetSearchString(const WYString& text);
};

struct WYAPI WYSearchByNumberInFieldBody : public WYSearchBody {
    WYSearchByNumberInFieldBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FieldName;
    WYSEARCHNUMBERCOND NumberCondition = WYSEARCHNUMBERCOND_0;
    double Number1 = 0;
    double Number2 = 0;
};

class WYAPI WYSearchByNumberInField : public WYSearch {
    WY_SEARCH_KIND(WYSearchByNumberInField)
    WYSearchByNumberInField(const WYString& field, WYSEARCHNUMBERCOND condition, const double& number1,
                            const double& number2);
    WYString GetFieldName() const;
    WYSEARCHNUMBERCOND GetNumberCondition() const;
    double GetNumber1() const;
    double GetNumber2() const;
    unsigned long SetFieldName(const WYString& field);
    unsigned long SetNumberCondition(WYSEARCHNUMBERCOND condition);
    unsigned long SetNumber1(const double& number);
    unsigned long SetNumber2(const double& number);
};

struct WYAPI WYSearchByDateInFieldBody : public WYSearchBody {
    WYSearchByDateInFieldBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FieldName;
    WYSEARCHDATECOND DateCondition = WYSEARCHDATECOND_0;
    WYDatetime Date1;
    WYDatetime Date2;
    unsigned long NumberOfDays = 0;
};

class WYAPI WYSearchByDateInField : public WYSearch {
    WY_SEARCH_KIND(WYSearchByDateInField)
    WYSearchByDateInField(const WYString& field, WYSEARCHDATECOND condition, const WYDatetime& date1,
                          const WYDatetime& date2);
    WYString GetFieldName() const;
    WYSEARCHDATECOND GetDateCondition() const;
    WYDatetime GetDate1() const;
    WYDatetime GetDate2() const;
    unsigned long GetNumberOfDays() const;
    unsigned long SetFieldName(const WYString& field);
    unsigned long SetDateCondition(WYSEARCHDATECOND condition);
    unsigned long SetDate1(const WYDatetime& date);
    unsigned long SetDate2(const WYDatetime& date);
    unsigned long SetNumberOfDays(unsigned long days);
};

struct WYAPI WYSearchByFieldsInFormBody : public WYSearchBody {
    WYSearchByFieldsInFormBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FormName;
    WYText FieldNames;   // null until a field is set
    WYText FieldValues;  // the value of each name, at its position
};

class WYAPI WYSearchByFieldsInForm : public WYSearch {
    WY_SEARCH_KIND(WYSearchByFieldsInForm)
    WYSearchByFieldsInForm(const WYString& form, const WYText& names, const WYText& values);
    WYString GetFormName() const;
    WYText GetFieldNames() const;
    // The value sought in the field: 0xC0000019 for an empty name or null value, 0xC0000003
    // when the field is not listed. Makes a body when the handle has none.
    unsigned long GetFieldSearchString(const WYString& field, WYString* value);
    unsigned long SetFormName(const WYString& form);
    // Adds the field with its value, or replaces the value of a listed field (0xC0000019 for an
    // empty name or value).
    unsigned long SetField(const WYString& field, const WYString& value);
    unsigned long RemoveField(const WYString& field);
};

struct WYAPI WYSearchByFormUsedBody : public WYSearchBody {
    WYSearchByFormUsedBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYText FormNames;
};

class WYAPI WYSearchByFormUsed : public WYSearch {
    WY_SEARCH_KIND(WYSearchByFormUsed)
    explicit WYSearchByFormUsed(const WYText& forms);
    WYText GetFormNames() const;
    unsigned long SetFormNames(const WYText& forms);
};

struct WYAPI WYSearchInFolderBody : public WYSearchBody {
    WYSearchInFolderBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString FolderName;
};

class WYAPI WYSearchInFolder : public WYSearch {
    WY_SEARCH_KIND(WYSearchInFolder)
    explicit WYSearchInFolder(const WYString& folder);
    WYString GetFolderName() const;
    unsigned long SetFolderName(const WYString& folder);
};

struct WYAPI WYSearchByTextTermsBody : public WYSearchBody {
    WYSearchByTextTermsBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    int IsAny = 1;
    WYText SearchStrings;
};

class WYAPI WYSearchByTextTerms : public WYSearch {
    WY_SEARCH_KIND(WYSearchByTextTerms)
    WYSearchByTextTerms(int any, const WYText& terms);
    int GetIsAny() const;
    WYText GetSearchStrings() const;
    void SetIsAny(int any);
    unsigned long SetSearchStrings(const WYText& terms);
};

struct WYAPI WYSearchByPlainTextBody : public WYSearchBody {
    WYSearchByPlainTextBody();
    WYCLASSID GetClassID() const override;
    WYSearchBody* Clone() const override;
    WYString SearchString;
};

class WYAPI WYSearchByPlainText : public WYSearch {
    WY_SEARCH_KIND(WYSearchByPlainText)
    explicit WYSearchByPlainText(const WYString& text);
    WYString GetSearchString() const;
    unsigned long SetSearchString(const WYString& text);
};

#undef WY_SEARCH_KIND

// The entries of a search list: handles that share their search bodies with what was added.
class WYAPI WYSearchesBody : public WYBody {
public:
    WYSearchesBody();
    ~WYSearchesBody() override;
    WYCLASSID GetClassID() const override;
    // Takes the source's entries (sharing their bodies): 0xC0000019 for a null source,
    // 0xC0000028 when the array cannot grow (the body is then left empty without array).
    virtual unsigned long CopyFrom(const WYSearchesBody* source);
    // Room for n entries; 0xC0000028 keeps the old array.
    unsigned long Grow(unsigned long n);

    unsigned long Count = 0;
    unsigned long Capacity = 0;
    WYSearch* Entries = nullptr;

private:
    WYSearchesBody(const WYSearchesBody&) = delete;
    WYSearchesBody& operator=(const WYSearchesBody&) = delete;
};

class WYAPI WYSearches : public WYSmartPtr {
public:
    WYSearches();
    // Copies of the other's entries (bodies shared); 0xC000001E thrown for a list without body.
    WYSearches(const WYSearches& other);
    ~WYSearches();
    WYSearches& operator=(const WYSearches& other);
    WYCLASSID GetClassID() const override;

    // 0xC000001E (thrown) without body; operator[] at or past the count 0xC000001B (thrown).
    WYSearch operator[](unsigned long index) const;
    unsigned long GetCount() const;
    // Shares the search's body; a list without body gets one first.
    unsigned long Append(const WYSearch& search);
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
