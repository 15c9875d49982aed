// wysimpleacts.h - the typed simple actions: database, folder, modify field, run formula, run
// agent, fields in form (with its field values) and the three mail steps. Each is a handle that
// owns a body of its own (copies, assignments and conversions copy the body); the simple-action
// list shares the bodies of the actions appended to it. Included by wyaction.h.
#ifndef WYSIMPLEACTS_H
#define WYSIMPLEACTS_H

#include "wyformula.h"

#include <memory>
#include <vector>

#define WYERR_RECORD_64K 0xC00000EEUL          // "Record size exceeds 64k limit"
#define WYERR_FIELD_DOES_NOT_EXIST 0xC00000EFUL  // "Field does not exist"
#define WYERR_FIELD_IS_STRING 0xC00000F0UL      // "Field contains a string"
#define WYERR_FIELD_IS_FORMULA 0xC00000F1UL     // "Field contains a formula"
#define WYERR_GATHER_DISABLED 0xC00000F2UL      // "Gather documents is disabled"

class WYItem;

// ---- Bodies --------------------------------------------------------------------------------------------

// A kind whose fixed part is followed by up to two strings, each as long as its length word
// (database, folder, modify field, run agent, send reply).
class WYAPI WYSimpleTextsActionBody : public WYSimpleActionBody {
public:
    // The string at index (0 or 1, as the kind has them), and a new value: its length word and
    // the record length follow. A record that would pass 0xFFFF bytes gives 0xC00000EE and
    // changes nothing; a body without fixed part 0xC000001E.
    // @{
    const WYString& Text(unsigned long index) const { return Texts[index]; }
    unsigned long SetText(unsigned long index, const WYString& text);
    // @}
    // The record's size with the strings, the trailing bytes and the pad byte.
    unsigned long GetSize() const override;
    // Writes the record (fixed part, strings, trailing bytes) at an even dest; next receives
    // the position after it and its pad byte. WYERR_INVALID_PARAMETER for a null or odd dest.
    unsigned long Update(char* dest, char** next) const override;

protected:
    WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE type, unsigned short structure, unsigned long memoryLength,
                            std::vector<unsigned long> lengthWords);
    // Reads a stored record of length bytes: strings that run past it give 0xC000009D (thrown).
    void ReadRecord(const char* record, unsigned long length);
    void CopyTexts(const WYSimpleTextsActionBody& other);

    unsigned short Structure;
    unsigned long MemoryLength;
    std::vector<unsigned long> LengthWords;  // offsets of the strings' length words
    std::vector<WYString> Texts;
};

// The body of a database action (kind 1, record 0xFF87): the server name and the database path
// (strings 0 and 1), and flag 0x1 "delete from source".
class WYAPI WYSimpleDatabaseActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleDatabaseActionBody();  // A new body: empty strings, no flags.
    // The body of a stored record of length bytes; a record shorter than its fixed part or
    // strings that run past it throw 0xC000009D, a null record 0xC0000019.
    WYSimpleDatabaseActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEDATABASEACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a folder action (kinds 2, 8 and 9, records 0xFF8D, 0xFF8C and 0xFF8E): the folder
// name (string 0) and the flags 0x1 create a new folder and 0x2 private folder.
class WYAPI WYSimpleFolderActionBody : public WYSimpleTextsActionBody {
public:
    // Kinds 2, 8 and 9; another throws 0xC0000019.
    explicit WYSimpleFolderActionBody(WYSIMPLEACTIONTYPE type);
    // The kind follows the signature (0xFF8D, 0xFF8C, 0xFF8E; another throws 0xC0000019).
    WYSimpleFolderActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFOLDERACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a modify-field action (kind 7, record 0xFF82): the field name and the value
// (strings 0 and 1), and the flags 0x1 replace and 0x2 append.
class WYAPI WYSimpleModifyFieldActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleModifyFieldActionBody();  // A new body: empty strings, no flags.
    // The body of a stored record of length bytes; a record shorter than its fixed part or
    // strings that run past it throw 0xC000009D, a null record 0xC0000019.
    WYSimpleModifyFieldActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEMODIFYFIELDACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a run-agent action (kind 10, record 0xFF90): the agent's name (string 0).
class WYAPI WYSimpleRunAgentActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleRunAgentActionBody();  // A new body: empty strings, no flags.
    // The body of a stored record of length bytes; a record shorter than its fixed part or
    // strings that run past it throw 0xC000009D, a null record 0xC0000019.
    WYSimpleRunAgentActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLERUNAGENTACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a send-reply action (kind 17, record 0xFF83): the message body (string 0) and its
// flags (0x1 reply to all, 0x2 include the document, 0x4 save, 0x8 do not reply to agents,
// 0x10 reply once).
class WYAPI WYSimpleSendReplyActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleSendReplyActionBody();  // A new body: empty text, flag 0x8 set.
    // The body of a stored record of length bytes; a record shorter than its fixed part or
    // strings that run past it throw 0xC000009D, a null record 0xC0000019.
    WYSimpleSendReplyActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDREPLYACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a run-formula action (kind 11, record 0xFF84): a compiled formula, and the flags
// 0x1 select documents and 0x2 copy to a new document.
class WYAPI WYSimpleRunFormulaActionBody : public WYSimpleActionBody {
public:
    WYSimpleRunFormulaActionBody();  // A new body without formula.
    // 0xFF84 or 0xFF92 (kept as read).
    WYSimpleRunFormulaActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLERUNFORMULAACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy (the formula shared).
    // The record's size with the formula's code, the trailing bytes and the pad byte.
    unsigned long GetSize() const override;
    // Writes the record at an even dest; a formula without code gives 0xC000001E.
    unsigned long Update(char* dest, char** next) const override;

    WYFormula Formula;  // The compiled formula; null until one is set or read.
};

// The send-mail and newsletter kinds: five message parts (To, CC, BCC, Subject, each a text or
// a compiled formula, and the message body), and for the newsletter a view name.
class WYAPI WYSimpleMessageActionBody : public WYSimpleActionBody {
public:
    // The record's size with the view name, the parts, the trailing bytes and the pad byte;
    // a body without fixed part throws 0xC000001E.
    unsigned long GetSize() const override;
    // Writes the record at an even dest; a formula part whose code no longer matches its length
    // word gives 0xC000001E.
    unsigned long Update(char* dest, char** next) const override;
    // The room a part takes in the record: its length word.
    unsigned short PartLength(unsigned long part) const;
    // Whether part 0 to 3 holds a compiled formula (part 4, the message body, never does).
    bool IsFormulaPart(unsigned long part) const;
    // Record length follows; 0xC00000EE when the record would pass 0xFFFF bytes. A text takes
    // its bytes and a zero byte, rounded up to even; a formula without code throws 0xC000001E.
    // @{
    unsigned long SetPartText(unsigned long part, const WYString& text);
    unsigned long SetPartFormula(unsigned long part, const WYFormula& formula);
    unsigned long SetViewName(const WYString& name);
    // @}

    WYString ViewName;     // The newsletter's view name (empty for send mail).
    WYFormula Formulas[4]; // The formula parts To, CC, BCC and Subject.
    WYString Texts[5];     // The text parts To, CC, BCC, Subject and the message body.
    // A text part as read, kept while its text is unchanged so that it is written back as it
    // stood (bytes after the text's zero byte included).
    std::string PartBytes[5];

protected:
    WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE type, unsigned short structure, unsigned long memoryLength,
                              unsigned long partWords, long viewWord);
    void ReadRecord(const char* record, unsigned long length);
    void CopyMessage(const WYSimpleMessageActionBody& other);
    // The record's size without pad, for a part given a new length.
    unsigned long SizeWith(unsigned long part, unsigned long length) const;

    unsigned short Structure;
    unsigned long MemoryLength;
    unsigned long PartWords;  // offset of the length word of part 0
    long ViewWord;            // offset of the view name's length word, -1 for none
};

// The body of a send-mail action (kind 15, record 0xFF86): the message parts, and the flags
// 0x1 include the document, 0x2 include a link to it, 0x4 save the message.
class WYAPI WYSimpleSendMailActionBody : public WYSimpleMessageActionBody {
public:
    WYSimpleSendMailActionBody();  // A new body without parts or flags.
    // The body of a stored record; parts that run past it throw 0xC000009D.
    WYSimpleSendMailActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDMAILACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// The body of a send-newsletter action (kind 16, record 0xFF8F): the message parts, the view
// name, and the flags 0x1 include a summary and 0x2 gather (with its count).
class WYAPI WYSimpleSendNewsletterActionBody : public WYSimpleMessageActionBody {
public:
    WYSimpleSendNewsletterActionBody();  // A new body without parts; flag 0x1 set.
    // The body of a stored record; a view name or parts that run past it throw 0xC000009D.
    WYSimpleSendNewsletterActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDNEWSLETTERACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
};

// ---- Field values ----------------------------------------------------------------------------------------

// The operators are carried, not interpreted: 1 to 3 and 1 to 12, 0 for none.
// @{
enum WYSIMPLEACTIONOPERATOR : int { WYSIMPLEACTIONOPERATOR_NONE = 0 };
enum WYSIMPLESEARCHOPERATOR : int { WYSIMPLESEARCHOPERATOR_NONE = 0 };
// @}

// One entry of a field list: the fixed part (six words: total length, operator code, name
// length, value length, two reserved words), the field name, the value as the engine holds an
// item value (type word first) and the trailing bytes of a read entry.
class WYAPI WYSimpleFieldValueBody : public WYBody {
public:
    WYSimpleFieldValueBody();  // An entry without name, operator or value.
    // Reads the entry at entry within available bytes: lengths that run past them give
    // 0xC000009D (thrown); an entry without value reads as one. size receives the entry's size
    // with its pad byte.
    WYSimpleFieldValueBody(const char* entry, unsigned long available, unsigned long* size);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFIELDVALUEBODY.
    // Makes this entry a copy of the other; returns 0.
    unsigned long CopyFrom(const WYSimpleFieldValueBody& other);
    // The entry's size without its pad byte.
    unsigned long GetSize() const;
    // Writes the entry at an even dest; next receives the position after it and its pad byte.
    // WYERR_INVALID_PARAMETER for a null or odd dest.
    unsigned long Update(char* dest, char** next) const;

    // Word index (0 to 5) of the fixed part, and a new value for it.
    // @{
    unsigned short Word(unsigned long index) const;
    void SetWord(unsigned long index, unsigned short value);
    // @}
    // The stored operator code (1 to 12) and both operators it stands for.
    void SetOperatorCode(unsigned short code);

    std::string Fixed;  // the six words in memory form
    int ActionOperator = 0;  // WYSIMPLEACTIONOPERATOR the operator code stands for.
    int SearchOperator = 0;  // WYSIMPLESEARCHOPERATOR the operator code stands for.
    WYString FieldName;      // The field the entry is about.
    std::string Value;  // type word first; empty when there is no value
    std::string Trailing;  // Bytes of a read entry past its value, written back as they were.
};

// One field value of a fields-in-form action: a field name, an operator and a value. The handle
// owns its body: copies copy it.
class WYAPI WYSimpleFieldValue final : public WYSmartPtr {
public:
    WYSimpleFieldValue();  // A handle without body (the setters give it one).
    // Copies the other's body (0xC000001E thrown when it has none).
    WYSimpleFieldValue(const WYSimpleFieldValue& other);
    ~WYSimpleFieldValue();  // Deletes the body.
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleFieldValue& operator=(const WYSimpleFieldValue& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFIELDVALUE.

    // Getters throw 0xC000001E without body.
    // @{
    WYString GetFieldName() const;
    WYSIMPLEACTIONOPERATOR GetActionOperator() const;
    WYSIMPLESEARCHOPERATOR GetSearchOperator() const;
    // @}
    // The library item type of the value, 0x80000000 when there is none.
    unsigned long GetValueItemType() const;
    // A free-standing item holding the value as stored (a text, number or date/time list, or
    // another item). No value: WYERR_INVALID_PARAMETER; a null item: WYERR_NULL_POINTER.
    unsigned long GetValueItem(WYItem* item) const;

    // Make a body first when there is none. A name that would pass the 16-bit lengths:
    // 0xC00000EE.
    unsigned long SetFieldName(const WYString& name);
    // 1 to 3; another gives 0xC0000019.
    unsigned long SetActionOperator(WYSIMPLEACTIONOPERATOR op);
    // 1 to 12; another gives 0xC0000019.
    unsigned long SetSearchOperator(WYSIMPLESEARCHOPERATOR op);
    // Stores a copy of the item's value (type word first). 0xC000001E without body; a value that
    // would pass the 16-bit lengths 0xC00000EE; a failed read of the item leaves the value.
    unsigned long SetValueItem(const WYItem& item);

protected:
    friend class WYSimpleFieldsInFormActionBody;
    friend class WYSimpleFieldValueArray;
    explicit WYSimpleFieldValue(const WYSimpleFieldValueBody* body);
    void CreateBody(const WYSimpleFieldValueBody* body);
    virtual unsigned long GetSize() const;
    virtual unsigned long Update(char* dest, char** next) const;

private:
    WYSimpleFieldValueBody* GetSimpleFieldValueBody() const;
    WYSimpleFieldValueBody* MakeBody();
};

// A growable list of field values, each entry a copy of its own: the field list of a
// fields-in-form action. Room grows in steps of ten entries.
class WYAPI WYSimpleFieldValueArray : public WYPendrelClass {
public:
    WYSimpleFieldValueArray();  // An empty list with room for ten.
    // Copies of the other's entries (failures thrown).
    WYSimpleFieldValueArray(const WYSimpleFieldValueArray& other);
    ~WYSimpleFieldValueArray() override;  // Deletes the entries.
    // Replaces the entries by copies of the other's; a failed copy (thrown) leaves the list as
    // it was.
    WYSimpleFieldValueArray& operator=(const WYSimpleFieldValueArray& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFIELDVALUEARRAY.

    unsigned long GetCount() const { return static_cast<unsigned long>(Entries.size()); }  // Entries held.
    // The entry itself; an index at or past the count throws 0xC000001B.
    WYSimpleFieldValue* operator[](unsigned long index) const;
    // Store a copy of value (0xC000001E for a value without body); Insert needs an index below
    // the count (0xC000001B).
    // @{
    unsigned long Append(const WYSimpleFieldValue& value);
    unsigned long Insert(unsigned long index, const WYSimpleFieldValue& value);
    // @}
    // Removes count entries from index: 0xC000001B for an index at or past the count, the
    // warning 0xD000010C when fewer follow it (those are removed).
    unsigned long Delete(unsigned long index, unsigned long count);
    // The bytes Update writes: every entry with its pad byte.
    unsigned long GetSize() const;
    // Writes every entry in order at an even dest; next receives the position after the last.
    unsigned long Update(char* dest, char** next) const;

private:
    // Room for needed entries, in steps of ten.
    void Reserve(unsigned long needed);
    unsigned long InsertCopy(unsigned long index, const WYSimpleFieldValue& value);

    std::vector<std::unique_ptr<WYSimpleFieldValue>> Entries;
    unsigned long Capacity = 0;
};

// The body of a fields-in-form action (kind 4, record 0xFF89): a form name and its field values.
class WYAPI WYSimpleFieldsInFormActionBody : public WYSimpleActionBody {
public:
    WYSimpleFieldsInFormActionBody();  // A new body: no form name, no field values.
    // The body of a stored record; entries or a form name that run past it throw 0xC000009D.
    WYSimpleFieldsInFormActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFIELDSINFORMACTIONBODY.
    WYSimpleActionBody* Clone() const override;  // A new body holding a copy of this one.
    // The record's size with the entries, the form name, the trailing bytes and the pad byte.
    unsigned long GetSize() const override;
    // Writes the record at an even dest: fixed part, entries, form name, trailing bytes.
    unsigned long Update(char* dest, char** next) const override;
    // The record length and count words after a change.
    void Recount();

    WYString FormName;               // The form's name.
    WYSimpleFieldValueArray Values;  // The field values, in order.
};

// ---- Handles -------------------------------------------------------------------------------------------

// Every typed handle: the default constructor makes a handle without body; copying, converting
// from a plain WYSimpleAction and assigning give it a copy of the source's body (0xC0000021 for
// a source of another class or kind, 0xC000001E for a source without body, unless the kind
// makes a new body then). Getters throw 0xC000001E without body; setters make a body first,
// except the folder's, and report 0xC000001E for a body without fixed part.

// Copies or moves the documents to another database (kind 1).
class WYAPI WYSimpleDatabaseAction : public WYSimpleAction {
public:
    WYSimpleDatabaseAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleDatabaseAction(const WYSimpleDatabaseAction& other);
    // A copy of the action's body when it is a database action (else 0xC0000021, thrown); a source without body throws 0xC000001E.
    WYSimpleDatabaseAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleDatabaseAction& operator=(const WYSimpleDatabaseAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEDATABASEACTION.
    // The server of the target database (empty: local).
    // @{
    WYString GetServerName() const;
    unsigned long SetServerName(const WYString& name);
    // @}
    // The target database's path.
    // @{
    WYString GetDatabasePathname() const;
    unsigned long SetDatabasePathname(const WYString& path);
    // @}
    // Whether the documents are deleted from the source database (a move rather than a copy).
    // @{
    int GetDeleteFromSource() const;
    unsigned long SetDeleteFromSource(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleDatabaseAction(const WYSimpleDatabaseActionBody* body);
};

// An action on a folder (kinds 2, 8 and 9). A handle without body gets none from its setters:
// make it with the constructor of a kind (they then report 0xC000001E).
class WYAPI WYSimpleFolderAction : public WYSimpleAction {
public:
    WYSimpleFolderAction();  // A handle without body.
    // Kinds 2, 8 and 9; another throws 0xC0000019.
    explicit WYSimpleFolderAction(WYSIMPLEACTIONTYPE type);
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleFolderAction(const WYSimpleFolderAction& other);
    // A copy of the action's body when it is a folder action (else 0xC0000021, thrown); a source
    // without body throws 0xC000001E.
    WYSimpleFolderAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleFolderAction& operator=(const WYSimpleFolderAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFOLDERACTION.
    // The folder's name.
    // @{
    WYString GetFolderName() const;
    unsigned long SetFolderName(const WYString& name);
    // @}
    // Whether the folder is made when it does not exist.
    // @{
    int GetCreateNewFolder() const;
    unsigned long SetCreateNewFolder(int on);
    // @}
    // Whether the folder is a private one.
    // @{
    int GetPrivateFolder() const;
    unsigned long SetPrivateFolder(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleFolderAction(const WYSimpleFolderActionBody* body);
};

// Changes a field of the documents (kind 7).
class WYAPI WYSimpleModifyFieldAction : public WYSimpleAction {
public:
    WYSimpleModifyFieldAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleModifyFieldAction(const WYSimpleModifyFieldAction& other);
    // A copy of the action's body when it is a modify-field action (else 0xC0000021, thrown); a plain handle without body gives a new default body.
    WYSimpleModifyFieldAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleModifyFieldAction& operator=(const WYSimpleModifyFieldAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEMODIFYFIELDACTION.
    // The field's name.
    // @{
    WYString GetFieldName() const;
    unsigned long SetFieldName(const WYString& name);
    // @}
    // The value put into the field, as text.
    // @{
    WYString GetValueString() const;
    unsigned long SetValueString(const WYString& value);
    // @}
    // Whether the value replaces the field's value (flag 0x1).
    // @{
    int GetReplaceField() const;
    unsigned long SetReplaceField(int on);
    // @}
    // Whether the value is appended to the field's value (flag 0x2).
    // @{
    int GetAppendToField() const;
    unsigned long SetAppendToField(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleModifyFieldAction(const WYSimpleModifyFieldActionBody* body);
};

// Runs a formula on the documents (kind 11).
class WYAPI WYSimpleRunFormulaAction : public WYSimpleAction {
public:
    WYSimpleRunFormulaAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleRunFormulaAction(const WYSimpleRunFormulaAction& other);
    // A copy of the action's body when it is a run-formula action (else 0xC0000021, thrown); a plain handle without body gives a new default body.
    WYSimpleRunFormulaAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleRunFormulaAction& operator=(const WYSimpleRunFormulaAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLERUNFORMULAACTION.
    // The compiled formula (an empty one when there is none). Without body: 0xC000001E; a null
    // output: WYERR_NULL_POINTER.
    unsigned long GetFormula(WYFormula* formula) const;
    // A formula without code throws 0xC000001E and leaves the action as it was; a record past
    // 0xFFFF bytes: 0xC00000EE. The action shares the formula.
    unsigned long SetFormula(const WYFormula& formula);
    // Whether the formula selects the documents it is true for (flag 0x1).
    // @{
    int GetSelectDocuments() const;
    unsigned long SetSelectDocuments(int on);
    // @}
    // Whether the formula works on a new copy of each document (flag 0x2).
    // @{
    int GetCopyToNewDocument() const;
    unsigned long SetCopyToNewDocument(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleRunFormulaAction(const WYSimpleRunFormulaActionBody* body);
};

// Runs another agent (kind 10).
class WYAPI WYSimpleRunAgentAction : public WYSimpleAction {
public:
    WYSimpleRunAgentAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleRunAgentAction(const WYSimpleRunAgentAction& other);
    // A copy of the action's body when it is a run-agent action (else 0xC0000021, thrown); a plain handle without body gives a new default body.
    WYSimpleRunAgentAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleRunAgentAction& operator=(const WYSimpleRunAgentAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLERUNAGENTACTION.
    // The name of the agent run.
    // @{
    WYString GetAgentName() const;
    unsigned long SetAgentName(const WYString& name);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleRunAgentAction(const WYSimpleRunAgentActionBody* body);
};

// Sets or tests fields of documents of a form (kind 4): a form name and a list of field values.
class WYAPI WYSimpleFieldsInFormAction : public WYSimpleAction {
public:
    WYSimpleFieldsInFormAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormAction& other);
    // A copy of the action's body when it is a fields-in-form action (else 0xC0000021, thrown); a plain handle without body gives a new default body.
    WYSimpleFieldsInFormAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleFieldsInFormAction& operator=(const WYSimpleFieldsInFormAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLEFIELDSINFORMACTION.
    // The form's name; a record past 0xFFFF bytes: 0xC00000EE.
    // @{
    WYString GetFormName() const;
    unsigned long SetFormName(const WYString& name);
    // @}
    unsigned long GetFieldCount() const;  // The number of field values.
    // A copy of the entry (0xC000001B thrown past the end).
    WYSimpleFieldValue operator[](unsigned long index) const;
    // Store copies; Insert needs an index below the count (0xC000001B). A record past 0xFFFF
    // bytes: 0xC00000EE; a value without body: 0xC000001E.
    // @{
    unsigned long Append(const WYSimpleFieldValue& value);
    unsigned long Insert(unsigned long index, const WYSimpleFieldValue& value);
    // @}
    // 0xC000001B for an index past the entries, the warning 0xD000010C when fewer follow it.
    unsigned long Delete(unsigned long index, unsigned long count);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormActionBody* body);
};

// The message parts of the send-mail and newsletter handles: To, CC, BCC and Subject, each a text
// or a compiled formula, and the message body (text only).
class WYAPI WYSimpleMessageAction : public WYSimpleAction {
public:
    // The text of the To, CC, BCC and Subject parts and the message body. Text getters throw
    // 0xC00000EF for an absent part and 0xC00000F1 for a formula part.
    // @{
    WYString GetToString() const;
    WYString GetCCString() const;
    WYString GetBCCString() const;
    WYString GetSubjectString() const;
    WYString GetMessageBody() const;
    // @}
    // Make the part that text (a formula part becomes a text part); a record past 0xFFFF bytes:
    // 0xC00000EE.
    // @{
    unsigned long SetToString(const WYString& text);
    unsigned long SetCCString(const WYString& text);
    unsigned long SetBCCString(const WYString& text);
    unsigned long SetSubjectString(const WYString& text);
    unsigned long SetMessageBody(const WYString& text);
    // @}
    // Formula getters return 0xC00000EF for an absent part and 0xC00000F0 for a text part; a
    // null output: WYERR_NULL_POINTER.
    // @{
    unsigned long GetToFormula(WYFormula* formula) const;
    unsigned long GetCCFormula(WYFormula* formula) const;
    unsigned long GetBCCFormula(WYFormula* formula) const;
    unsigned long GetSubjectFormula(WYFormula* formula) const;
    // @}
    // A formula without code throws 0xC000001E and leaves the part as it was; otherwise the
    // part becomes the compiled formula (a record past 0xFFFF bytes: 0xC00000EE).
    // @{
    unsigned long SetToFormula(const WYFormula& formula);
    unsigned long SetCCFormula(const WYFormula& formula);
    unsigned long SetBCCFormula(const WYFormula& formula);
    unsigned long SetSubjectFormula(const WYFormula& formula);
    // @}
    // 1 when the part is present (text or formula). Without body: 0xC000001E, thrown.
    // @{
    int HasToField() const;
    int HasCCField() const;
    int HasBCCField() const;
    int HasSubjectField() const;
    int HasMessageBody() const;
    // @}
    // 1 when the part is a compiled formula. Without body: 0xC000001E, thrown.
    // @{
    int IsToFormula() const;
    int IsCCFormula() const;
    int IsBCCFormula() const;
    int IsSubjectFormula() const;
    // @}

protected:
    WYSimpleMessageAction() = default;
    WYSimpleMessageAction(const WYSimpleMessageAction&) = default;
    WYSimpleMessageAction& operator=(const WYSimpleMessageAction&) = default;
    virtual const WYSimpleActionKind& MessageKind() const = 0;
    WYSimpleMessageActionBody* MessageBody() const;
    WYString PartText(unsigned long part) const;
    unsigned long SetPartText(unsigned long part, const WYString& text);
    unsigned long PartFormula(unsigned long part, WYFormula* formula) const;
    unsigned long SetPartFormula(unsigned long part, const WYFormula& formula);
    int HasPart(unsigned long part) const;
    int IsFormula(unsigned long part) const;
};

// Sends a mail message (kind 15).
class WYAPI WYSimpleSendMailAction : public WYSimpleMessageAction {
public:
    WYSimpleSendMailAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleSendMailAction(const WYSimpleSendMailAction& other);
    // A copy of the action's body when it is a send-mail action (else 0xC0000021, thrown); a source without body throws 0xC000001E.
    WYSimpleSendMailAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleSendMailAction& operator=(const WYSimpleSendMailAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDMAILACTION.
    // Whether the message includes the document (flag 0x1).
    // @{
    int GetIncludeDocument() const;
    unsigned long SetIncludeDocument(int on);
    // @}
    // Whether the message includes a link to the document (flag 0x2).
    // @{
    int GetIncludeDoclink() const;
    unsigned long SetIncludeDoclink(int on);
    // @}
    // Whether the message is saved (flag 0x4).
    // @{
    int GetSaveMessage() const;
    unsigned long SetSaveMessage(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleSendMailAction(const WYSimpleSendMailActionBody* body);
    const WYSimpleActionKind& MessageKind() const override;
};

// Sends a newsletter of the documents of a view (kind 16).
class WYAPI WYSimpleSendNewsletterAction : public WYSimpleMessageAction {
public:
    WYSimpleSendNewsletterAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleSendNewsletterAction(const WYSimpleSendNewsletterAction& other);
    // A copy of the action's body when it is a send-newsletter action (else 0xC0000021, thrown); a source without body throws 0xC000001E.
    WYSimpleSendNewsletterAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleSendNewsletterAction& operator=(const WYSimpleSendNewsletterAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDNEWSLETTERACTION.
    // The name of the view whose documents the newsletter lists; a record past 0xFFFF bytes:
    // 0xC00000EE.
    // @{
    WYString GetViewName() const;
    unsigned long SetViewName(const WYString& name);
    // @}
    // Whether the newsletter includes a summary of each document (flag 0x1; on in a new action).
    // @{
    int GetIncludeSummary() const;
    unsigned long SetIncludeSummary(int on);
    // @}
    // Whether gathering is on: one newsletter once the gather count of documents is reached.
    int HasGatherCount() const;
    // Throws 0xC00000F2 while gathering is off.
    unsigned long GetGatherCount() const;
    // Turns gathering on for a count other than 0, off for 0.
    unsigned long SetGatherCount(unsigned long count);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleSendNewsletterAction(const WYSimpleSendNewsletterActionBody* body);
    const WYSimpleActionKind& MessageKind() const override;
};

// Replies to the sender of each document (kind 17).
class WYAPI WYSimpleSendReplyAction : public WYSimpleAction {
public:
    WYSimpleSendReplyAction();  // A handle without body.
    // A copy of the other's body (0xC000001E thrown when it has none).
    WYSimpleSendReplyAction(const WYSimpleSendReplyAction& other);
    // A copy of the action's body when it is a send-reply action (else 0xC0000021, thrown); a source without body throws 0xC000001E.
    WYSimpleSendReplyAction(const WYSimpleAction& other);
    // Replaces the body with a copy of the other's (0xC000001E thrown when it has none).
    WYSimpleSendReplyAction& operator=(const WYSimpleSendReplyAction& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSIMPLESENDREPLYACTION.
    // The reply's text; a record past 0xFFFF bytes: 0xC00000EE.
    // @{
    WYString GetMessageBody() const;
    unsigned long SetMessageBody(const WYString& text);
    // @}
    // 1 when the reply has a text (throws 0xC000001E without body).
    int HasMessageBody() const;
    // Whether the reply goes to every recipient of the document (flag 0x1).
    // @{
    int GetReplyToAll() const;
    unsigned long SetReplyToAll(int on);
    // @}
    // Whether the reply includes the document (flag 0x2).
    // @{
    int GetIncludeDocument() const;
    unsigned long SetIncludeDocument(int on);
    // @}
    // Whether the reply is saved (flag 0x4).
    // @{
    int GetSaveMessage() const;
    unsigned long SetSaveMessage(int on);
    // @}
    // Flag 0x8 inverted: 1 when the record does not hold "do not reply to agents" (0 in a new
    // action).
    // @{
    int GetReplyToAgents() const;
    unsigned long SetReplyToAgents(int on);
    // @}
    // Whether each sender gets one reply only (flag 0x10).
    // @{
    int GetReplyOnce() const;
    unsigned long SetReplyOnce(int on);
    // @}

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleSendReplyAction(const WYSimpleSendReplyActionBody* body);
};

#endif
