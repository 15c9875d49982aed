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
    // The string, and a new value: its length word and the record length follow. A record
    // that would pass 0xFFFF bytes gives 0xC00000EE and changes nothing.
    const WYString& Text(unsigned long index) const { return Texts[index]; }
    unsigned long SetText(unsigned long index, const WYString& text);
    unsigned long GetSize() const override;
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

class WYAPI WYSimpleDatabaseActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleDatabaseActionBody();
    WYSimpleDatabaseActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleFolderActionBody : public WYSimpleTextsActionBody {
public:
    // Kinds 2, 8 and 9; another throws 0xC0000019.
    explicit WYSimpleFolderActionBody(WYSIMPLEACTIONTYPE type);
    // The kind follows the signature (0xFF8D, 0xFF8C, 0xFF8E; another throws 0xC0000019).
    WYSimpleFolderActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleModifyFieldActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleModifyFieldActionBody();
    WYSimpleModifyFieldActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleRunAgentActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleRunAgentActionBody();
    WYSimpleRunAgentActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleSendReplyActionBody : public WYSimpleTextsActionBody {
public:
    WYSimpleSendReplyActionBody();
    WYSimpleSendReplyActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleRunFormulaActionBody : public WYSimpleActionBody {
public:
    WYSimpleRunFormulaActionBody();
    // 0xFF84 or 0xFF92 (kept as read).
    WYSimpleRunFormulaActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
    // A formula without code throws 0xC000001E.
    unsigned long GetSize() const override;
    unsigned long Update(char* dest, char** next) const override;

    WYFormula Formula;
};

// The send-mail and newsletter kinds: five message parts (To, CC, BCC, Subject, each a text or
// a compiled formula, and the message body), and for the newsletter a view name.
class WYAPI WYSimpleMessageActionBody : public WYSimpleActionBody {
public:
    unsigned long GetSize() const override;
    unsigned long Update(char* dest, char** next) const override;
    // The room a part takes in the record: its length word.
    unsigned short PartLength(unsigned long part) const;
    bool IsFormulaPart(unsigned long part) const;
    // Record length follows; 0xC00000EE when the record would pass 0xFFFF bytes.
    unsigned long SetPartText(unsigned long part, const WYString& text);
    unsigned long SetPartFormula(unsigned long part, const WYFormula& formula);
    unsigned long SetViewName(const WYString& name);

    WYString ViewName;
    WYFormula Formulas[4];
    WYString Texts[5];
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

class WYAPI WYSimpleSendMailActionBody : public WYSimpleMessageActionBody {
public:
    WYSimpleSendMailActionBody();
    WYSimpleSendMailActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

class WYAPI WYSimpleSendNewsletterActionBody : public WYSimpleMessageActionBody {
public:
    WYSimpleSendNewsletterActionBody();
    WYSimpleSendNewsletterActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
};

// ---- Field values ----------------------------------------------------------------------------------------

// The operators are carried, not interpreted: 1 to 3 and 1 to 12, 0 for none.
enum WYSIMPLEACTIONOPERATOR : int { WYSIMPLEACTIONOPERATOR_NONE = 0 };
enum WYSIMPLESEARCHOPERATOR : int { WYSIMPLESEARCHOPERATOR_NONE = 0 };

// One entry of a field list: the fixed part (six words: total length, operator code, name
// length, value length, two reserved words), the field name, the value as the engine holds an
// item value (type word first) and the trailing bytes of a read entry.
class WYAPI WYSimpleFieldValueBody : public WYBody {
public:
    WYSimpleFieldValueBody();
    // Reads the entry at entry within available bytes: lengths that run past them give
    // 0xC000009D (thrown); an entry without value reads as one. size receives the entry's size
    // with its pad byte.
    WYSimpleFieldValueBody(const char* entry, unsigned long available, unsigned long* size);
    WYCLASSID GetClassID() const override;
    unsigned long CopyFrom(const WYSimpleFieldValueBody& other);
    unsigned long GetSize() const;
    unsigned long Update(char* dest, char** next) const;

    unsigned short Word(unsigned long index) const;
    void SetWord(unsigned long index, unsigned short value);
    // The stored operator code (1 to 12) and both operators it stands for.
    void SetOperatorCode(unsigned short code);

    std::string Fixed;  // the six words in memory form
    int ActionOperator = 0;
    int SearchOperator = 0;
    WYString FieldName;
    std::string Value;  // type word first; empty when there is no value
    std::string Trailing;
};

class WYAPI WYSimpleFieldValue final : public WYSmartPtr {
public:
    WYSimpleFieldValue();
    // Copies the other's body (0xC000001E thrown when it has none).
    WYSimpleFieldValue(const WYSimpleFieldValue& other);
    ~WYSimpleFieldValue();
    WYSimpleFieldValue& operator=(const WYSimpleFieldValue& other);
    WYCLASSID GetClassID() const override;

    // Getters throw 0xC000001E without body.
    WYString GetFieldName() const;
    WYSIMPLEACTIONOPERATOR GetActionOperator() const;
    WYSIMPLESEARCHOPERATOR GetSearchOperator() const;
    // The library item type of the value, 0x80000000 when there is none.
    unsigned long GetValueItemType() const;
    // A free-standing item holding the value as stored.
    unsigned long GetValueItem(WYItem* item) const;

    // Make a body first when there is none.
    unsigned long SetFieldName(const WYString& name);
    // 1 to 3; another gives 0xC0000019.
    unsigned long SetActionOperator(WYSIMPLEACTIONOPERATOR op);
    // 1 to 12; another gives 0xC0000019.
    unsigned long SetSearchOperator(WYSIMPLESEARCHOPERATOR op);
    // 0xC000001E without body; a value that would pass the 16-bit lengths 0xC00000EE.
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
    WYSimpleFieldValueArray();
    // Copies of the other's entries (failures thrown).
    WYSimpleFieldValueArray(const WYSimpleFieldValueArray& other);
    ~WYSimpleFieldValueArray() override;
    WYSimpleFieldValueArray& operator=(const WYSimpleFieldValueArray& other);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const { return static_cast<unsigned long>(Entries.size()); }
    // The entry itself; an index at or past the count throws 0xC000001B.
    WYSimpleFieldValue* operator[](unsigned long index) const;
    // Store a copy of value (0xC000001E for a value without body); Insert needs an index below
    // the count (0xC000001B).
    unsigned long Append(const WYSimpleFieldValue& value);
    unsigned long Insert(unsigned long index, const WYSimpleFieldValue& value);
    // Removes count entries from index: 0xC000001B for an index at or past the count, the
    // warning 0xD000010C when fewer follow it.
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

class WYAPI WYSimpleFieldsInFormActionBody : public WYSimpleActionBody {
public:
    WYSimpleFieldsInFormActionBody();
    WYSimpleFieldsInFormActionBody(const char* record, unsigned long length);
    WYCLASSID GetClassID() const override;
    WYSimpleActionBody* Clone() const override;
    unsigned long GetSize() const override;
    unsigned long Update(char* dest, char** next) const override;
    // The record length and count words after a change.
    void Recount();

    WYString FormName;
    WYSimpleFieldValueArray Values;
};

// ---- Handles -------------------------------------------------------------------------------------------

// Every typed handle: the default constructor makes a handle without body; copying, converting
// from a plain WYSimpleAction and assigning give it a copy of the source's body (0xC0000021 for
// a source of another class or kind, 0xC000001E for a source without body, unless the kind
// makes a new body then). Getters throw 0xC000001E without body; setters make a body first,
// except the folder's, and report 0xC000001E for a body without fixed part.

class WYAPI WYSimpleDatabaseAction : public WYSimpleAction {
public:
    WYSimpleDatabaseAction();
    WYSimpleDatabaseAction(const WYSimpleDatabaseAction& other);
    WYSimpleDatabaseAction(const WYSimpleAction& other);
    WYSimpleDatabaseAction& operator=(const WYSimpleDatabaseAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetServerName() const;
    unsigned long SetServerName(const WYString& name);
    WYString GetDatabasePathname() const;
    unsigned long SetDatabasePathname(const WYString& path);
    int GetDeleteFromSource() const;
    unsigned long SetDeleteFromSource(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleDatabaseAction(const WYSimpleDatabaseActionBody* body);
};

class WYAPI WYSimpleFolderAction : public WYSimpleAction {
public:
    WYSimpleFolderAction();
    // Kinds 2, 8 and 9; another throws 0xC0000019.
    explicit WYSimpleFolderAction(WYSIMPLEACTIONTYPE type);
    WYSimpleFolderAction(const WYSimpleFolderAction& other);
    WYSimpleFolderAction(const WYSimpleAction& other);
    WYSimpleFolderAction& operator=(const WYSimpleFolderAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetFolderName() const;
    unsigned long SetFolderName(const WYString& name);
    int GetCreateNewFolder() const;
    unsigned long SetCreateNewFolder(int on);
    int GetPrivateFolder() const;
    unsigned long SetPrivateFolder(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleFolderAction(const WYSimpleFolderActionBody* body);
};

class WYAPI WYSimpleModifyFieldAction : public WYSimpleAction {
public:
    WYSimpleModifyFieldAction();
    WYSimpleModifyFieldAction(const WYSimpleModifyFieldAction& other);
    WYSimpleModifyFieldAction(const WYSimpleAction& other);
    WYSimpleModifyFieldAction& operator=(const WYSimpleModifyFieldAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetFieldName() const;
    unsigned long SetFieldName(const WYString& name);
    WYString GetValueString() const;
    unsigned long SetValueString(const WYString& value);
    int GetReplaceField() const;
    unsigned long SetReplaceField(int on);
    int GetAppendToField() const;
    unsigned long SetAppendToField(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleModifyFieldAction(const WYSimpleModifyFieldActionBody* body);
};

class WYAPI WYSimpleRunFormulaAction : public WYSimpleAction {
public:
    WYSimpleRunFormulaAction();
    WYSimpleRunFormulaAction(const WYSimpleRunFormulaAction& other);
    WYSimpleRunFormulaAction(const WYSimpleAction& other);
    WYSimpleRunFormulaAction& operator=(const WYSimpleRunFormulaAction& other);
    WYCLASSID GetClassID() const override;
    // The compiled formula (an empty one when there is none).
    unsigned long GetFormula(WYFormula* formula) const;
    // A formula without code throws 0xC000001E and leaves the action as it was.
    unsigned long SetFormula(const WYFormula& formula);
    int GetSelectDocuments() const;
    unsigned long SetSelectDocuments(int on);
    int GetCopyToNewDocument() const;
    unsigned long SetCopyToNewDocument(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleRunFormulaAction(const WYSimpleRunFormulaActionBody* body);
};

class WYAPI WYSimpleRunAgentAction : public WYSimpleAction {
public:
    WYSimpleRunAgentAction();
    WYSimpleRunAgentAction(const WYSimpleRunAgentAction& other);
    WYSimpleRunAgentAction(const WYSimpleAction& other);
    WYSimpleRunAgentAction& operator=(const WYSimpleRunAgentAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetAgentName() const;
    unsigned long SetAgentName(const WYString& name);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleRunAgentAction(const WYSimpleRunAgentActionBody* body);
};

class WYAPI WYSimpleFieldsInFormAction : public WYSimpleAction {
public:
    WYSimpleFieldsInFormAction();
    WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormAction& other);
    WYSimpleFieldsInFormAction(const WYSimpleAction& other);
    WYSimpleFieldsInFormAction& operator=(const WYSimpleFieldsInFormAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetFormName() const;
    unsigned long SetFormName(const WYString& name);
    unsigned long GetFieldCount() const;
    // A copy of the entry (0xC000001B thrown past the end).
    WYSimpleFieldValue operator[](unsigned long index) const;
    // Store copies; Insert needs an index below the count (0xC000001B).
    unsigned long Append(const WYSimpleFieldValue& value);
    unsigned long Insert(unsigned long index, const WYSimpleFieldValue& value);
    // 0xC000001B for an index past the entries, the warning 0xD000010C when fewer follow it.
    unsigned long Delete(unsigned long index, unsigned long count);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleFieldsInFormAction(const WYSimpleFieldsInFormActionBody* body);
};

// The message parts of the send-mail and newsletter handles.
class WYAPI WYSimpleMessageAction : public WYSimpleAction {
public:
    // Text getters throw 0xC00000EF for an absent part and 0xC00000F1 for a formula part.
    WYString GetToString() const;
    WYString GetCCString() const;
    WYString GetBCCString() const;
    WYString GetSubjectString() const;
    WYString GetMessageBody() const;
    unsigned long SetToString(const WYString& text);
    unsigned long SetCCString(const WYString& text);
    unsigned long SetBCCString(const WYString& text);
    unsigned long SetSubjectString(const WYString& text);
    unsigned long SetMessageBody(const WYString& text);
    // Formula getters return 0xC00000EF for an absent part and 0xC00000F0 for a text part.
    unsigned long GetToFormula(WYFormula* formula) const;
    unsigned long GetCCFormula(WYFormula* formula) const;
    unsigned long GetBCCFormula(WYFormula* formula) const;
    unsigned long GetSubjectFormula(WYFormula* formula) const;
    // A formula without code throws 0xC000001E and leaves the part as it was.
    unsigned long SetToFormula(const WYFormula& formula);
    unsigned long SetCCFormula(const WYFormula& formula);
    unsigned long SetBCCFormula(const WYFormula& formula);
    unsigned long SetSubjectFormula(const WYFormula& formula);
    int HasToField() const;
    int HasCCField() const;
    int HasBCCField() const;
    int HasSubjectField() const;
    int HasMessageBody() const;
    int IsToFormula() const;
    int IsCCFormula() const;
    int IsBCCFormula() const;
    int IsSubjectFormula() const;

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

class WYAPI WYSimpleSendMailAction : public WYSimpleMessageAction {
public:
    WYSimpleSendMailAction();
    WYSimpleSendMailAction(const WYSimpleSendMailAction& other);
    WYSimpleSendMailAction(const WYSimpleAction& other);
    WYSimpleSendMailAction& operator=(const WYSimpleSendMailAction& other);
    WYCLASSID GetClassID() const override;
    int GetIncludeDocument() const;
    unsigned long SetIncludeDocument(int on);
    int GetIncludeDoclink() const;
    unsigned long SetIncludeDoclink(int on);
    int GetSaveMessage() const;
    unsigned long SetSaveMessage(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleSendMailAction(const WYSimpleSendMailActionBody* body);
    const WYSimpleActionKind& MessageKind() const override;
};

class WYAPI WYSimpleSendNewsletterAction : public WYSimpleMessageAction {
public:
    WYSimpleSendNewsletterAction();
    WYSimpleSendNewsletterAction(const WYSimpleSendNewsletterAction& other);
    WYSimpleSendNewsletterAction(const WYSimpleAction& other);
    WYSimpleSendNewsletterAction& operator=(const WYSimpleSendNewsletterAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetViewName() const;
    unsigned long SetViewName(const WYString& name);
    int GetIncludeSummary() const;
    unsigned long SetIncludeSummary(int on);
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

class WYAPI WYSimpleSendReplyAction : public WYSimpleAction {
public:
    WYSimpleSendReplyAction();
    WYSimpleSendReplyAction(const WYSimpleSendReplyAction& other);
    WYSimpleSendReplyAction(const WYSimpleAction& other);
    WYSimpleSendReplyAction& operator=(const WYSimpleSendReplyAction& other);
    WYCLASSID GetClassID() const override;
    WYString GetMessageBody() const;
    unsigned long SetMessageBody(const WYString& text);
    int HasMessageBody() const;
    int GetReplyToAll() const;
    unsigned long SetReplyToAll(int on);
    int GetIncludeDocument() const;
    unsigned long SetIncludeDocument(int on);
    int GetSaveMessage() const;
    unsigned long SetSaveMessage(int on);
    // Flag 0x8 inverted: 1 when the record does not hold "do not reply to agents".
    int GetReplyToAgents() const;
    unsigned long SetReplyToAgents(int on);
    int GetReplyOnce() const;
    unsigned long SetReplyOnce(int on);

protected:
    friend class WYSimpleActionsBody;
    explicit WYSimpleSendReplyAction(const WYSimpleSendReplyActionBody* body);
};

#endif
