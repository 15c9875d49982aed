// wyaction.h - the carriers of design-element code besides formulas: a script (its source text
// and its compiled object code, opaque to the library) and a list of simple actions kept as
// their stored records behind the list's header record.
#ifndef WYACTION_H
#define WYACTION_H

#include "wycommon.h"
#include "wystring.h"

#include <string>
#include <vector>

#ifndef WYWARN_END_OF_DATA
#define WYWARN_END_OF_DATA 0xD000010CUL  // "End of data reached"
#endif
#ifndef WYERR_RT_TYPE_EXPECTED
#define WYERR_RT_TYPE_EXPECTED 0xC000009CUL  // "A different rich text type is expected"
#endif
#define WYWARN_CD_LENGTH_MISMATCH 0xD000010BUL  // "Input length does not match CD record length"

class WYButtonBody;

// The kind of code of an action, action hotspot, button or agent.
enum WYACTIONTYPE {
    WYACTIONTYPE_NONE = 0,
    WYACTIONTYPE_FORMULA = 1,
    WYACTIONTYPE_MIVORASCRIPT = 2,
    WYACTIONTYPE_SCRIPT = WYACTIONTYPE_MIVORASCRIPT,
    WYACTIONTYPE_SIMPLE_ACTIONS = 3,
    WYACTIONTYPE_COMMAND = 4,
    WYACTIONTYPE_JAVA = 5,
};

// ---- Scripts ---------------------------------------------------------------------------------------------

// The body of a script: its source and object code (the library's; programs use WYMivoraScript).
class WYAPI WYMivoraScriptBody : public WYBody {
public:
    // WYCLASSID_WYMIVORASCRIPTBODY.
    WYCLASSID GetClassID() const override;

    WYString Source;   // in the engine's character set; empty when there is none
    std::string Code;  // the object code; empty when there is none
};

// A script: a value handle (copies share the body; a change gives the handle a body of its
// own first).
class WYAPI WYMivoraScript : public WYSmartPtr {
public:
    // A null script; SetSource and SetObjectCode make one.
    WYMivoraScript();
    // A handle to the other's script (shared until one of them changes it).
    WYMivoraScript(const WYMivoraScript& other);
    // A script of the source text (engine text), without object code.
    explicit WYMivoraScript(const WYString& source);
    // Object code of length 0 throws 0xC000001A.
    WYMivoraScript(const char* code, unsigned long length);
    // A script of the source text and the object code's length bytes (a length of 0 throws
    // WYERR_OUT_OF_RANGE).
    WYMivoraScript(const WYString& source, const char* code, unsigned long length);
    // The source from sourceLength bytes (over 0xFFFE throws 0xC0000026), the object code as above.
    WYMivoraScript(const char* source, unsigned long sourceLength, const char* code, unsigned long codeLength);
    // Lets go of the body.
    ~WYMivoraScript();
    // Refers to the other's script (shared until changed).
    WYMivoraScript& operator=(const WYMivoraScript& other);
    // WYCLASSID_WYMIVORASCRIPT.
    WYCLASSID GetClassID() const override;

    // The four readers throw 0xC000001E on a null handle.
    WYString GetSource() const;
    // The bytes of the source text.
    unsigned long GetSourceCodeLength() const;
    // The body's own bytes (null when there is no object code); valid until the script changes.
    char* GetObjectCode() const;
    // The bytes of the object code (0: none).
    unsigned long GetObjectCodeLength() const;
    // 1 when the script has a source text, else 0 (0 for a null handle).
    int HasSource() const;
    // 1 when the script has object code, else 0 (0 for a null handle).
    int HasObjectCode() const;
    // Copies object code from offset; past the end 0xC000001A, a short read 0xD000010C.
    unsigned long ReadObjectCode(unsigned long offset, char* buffer, unsigned long length) const;

    // Sets the source text (a null handle gets a script of its own first); 0.
    unsigned long SetSource(const WYString& source);
    // A length of 0 throws 0xC000001A.
    unsigned long SetObjectCode(const char* code, unsigned long length);
    // 0 removes the object code; the first bytes are kept.
    unsigned long SetObjectCodeLength(unsigned long length);
    // Writes bytes at offset, growing the object code when they pass its end.
    unsigned long WriteObjectCode(unsigned long offset, const char* code, unsigned long length);

protected:
    // Shares the body.
    explicit WYMivoraScript(WYMivoraScriptBody* body);

private:
    WYMivoraScriptBody* GetMivoraScriptBody() const;
    void PrepareToModify();
};

// ---- Simple actions --------------------------------------------------------------------------------------

// The kind of a simple action (wysimpleacts.h has a class for each typed kind).
enum WYSIMPLEACTIONTYPE {
    WYSIMPLEACTIONTYPE_NONE = 0,
    WYSIMPLEACTIONTYPE_DATABASE = 1,
    WYSIMPLEACTIONTYPE_FOLDER_8D = 2,
    WYSIMPLEACTIONTYPE_PLAIN_88 = 3,
    WYSIMPLEACTIONTYPE_FIELDS_IN_FORM = 4,
    WYSIMPLEACTIONTYPE_PLAIN_8A = 5,
    WYSIMPLEACTIONTYPE_PLAIN_8B = 6,
    WYSIMPLEACTIONTYPE_MODIFY_FIELD = 7,
    WYSIMPLEACTIONTYPE_FOLDER_8C = 8,
    WYSIMPLEACTIONTYPE_FOLDER_8E = 9,
    WYSIMPLEACTIONTYPE_RUN_AGENT = 10,
    WYSIMPLEACTIONTYPE_RUN_FORMULA = 11,
    WYSIMPLEACTIONTYPE_JAVA = 12,
    WYSIMPLEACTIONTYPE_SCRIPT = 13,
    WYSIMPLEACTIONTYPE_PLAIN_91 = 14,
    WYSIMPLEACTIONTYPE_SEND_MAIL = 15,
    WYSIMPLEACTIONTYPE_SEND_NEWSLETTER = 16,
    WYSIMPLEACTIONTYPE_SEND_REPLY = 17,
};

struct WYSimpleActionKind;

// One simple action: the fixed part of its record in memory form, the bytes of a read record
// that its kind does not understand (written back unchanged) and its kind. This class is the
// whole of the four plain kinds (0x88, 0x8A, 0x8B, 0x91) and the base of the typed kinds, which
// put their strings or code between the fixed part and the trailing bytes.
class WYAPI WYSimpleActionBody : public WYBody {
public:
    // A body of the kind without a record (the library's; programs use WYSimpleAction and its
    // kinds).
    explicit WYSimpleActionBody(WYSIMPLEACTIONTYPE type = WYSIMPLEACTIONTYPE_NONE);
    // A plain record read from its length bytes: 0xC0000019 (thrown) for a null record or a
    // signature of another kind, 0xC000009D for a record shorter than its fixed part.
    WYSimpleActionBody(unsigned short signature, const char* record, unsigned long length);
    // WYCLASSID_WYSIMPLEACTIONBODY.
    WYCLASSID GetClassID() const override;
    // The record signature of a kind, -1 for none.
    static long GetSignature(WYSIMPLEACTIONTYPE type);
    // The kind of a stored record signature, 0 for one that no kind takes.
    static WYSIMPLEACTIONTYPE TypeOfSignature(unsigned short signature);

    // Accepts 1 to 11 and 15 to 17; any other kind gives 0xC0000006 and changes nothing.
    unsigned long SetSimpleActionType(WYSIMPLEACTIONTYPE type);
    // The record's bytes past consumed (up to recordLength), taken from from, become the
    // trailing bytes; none when the record is no longer.
    unsigned long SetTrailingBytes(unsigned long recordLength, unsigned long consumed, const char* from);
    // Takes the other's trailing bytes; 0.
    unsigned long CopyTrailingBytes(const WYSimpleActionBody& other);

    // The record's size with its pad byte.
    virtual unsigned long GetSize() const;
    // Writes the record at an even dest; next receives the position after it and its pad byte.
    virtual unsigned long Update(char* dest, char** next) const;
    // A new body of the same class holding a copy of this one (thrown failures).
    virtual WYSimpleActionBody* Clone() const;

    WYSIMPLEACTIONTYPE Type = WYSIMPLEACTIONTYPE_NONE;  // The action's kind.
    std::string Fixed;     // the fixed part in memory form; empty while the body has none
    std::string Trailing;  // bytes of a read record past what the kind understands

    // Fields of the fixed part by their memory-form offset.
    unsigned short Word(unsigned long offset) const;
    // Sets the 16-bit field at that offset of the fixed part.
    void SetWord(unsigned long offset, unsigned short value);
    // The 32-bit field at that offset of the fixed part.
    unsigned long Dword(unsigned long offset) const;
    // Sets the 32-bit field at that offset of the fixed part.
    void SetDword(unsigned long offset, unsigned long value);

protected:
    // The checks every writer makes and the fixed part written in stored form: at receives
    // the position after it.
    unsigned long BeginUpdate(char* dest, char** next, unsigned short structure, char** at) const;
    // The trailing bytes, the pad byte and the position handed back.
    unsigned long EndUpdate(char* at, char** next) const;
    // Reads the fixed part of a stored record of length bytes: 0xC0000019 for a null record,
    // 0xC000009D when it is shorter than the structure (both thrown).
    void ReadFixed(const char* record, unsigned long length, unsigned short structure, unsigned long memoryLength);
    // A new fixed part of memoryLength bytes {signature, stored length, zeros}.
    void NewFixed(unsigned short structure, unsigned long memoryLength);
};

// One simple action of a plain kind, and the base of the typed kinds (wysimpleacts.h). Copies share
// the body.
class WYAPI WYSimpleAction : public WYSmartPtr {
public:
    // A null action.
    WYSimpleAction();
    // A handle to the other's action (the body is shared).
    WYSimpleAction(const WYSimpleAction& other);
    // A new action of a plain kind (0x88, 0x8A, 0x8B, 0x91); another kind throws 0xC0000019.
    explicit WYSimpleAction(WYSIMPLEACTIONTYPE type);
    // Lets go of the body.
    ~WYSimpleAction();
    // Refers to the other's action.
    WYSimpleAction& operator=(const WYSimpleAction& other);
    // WYCLASSID_WYSIMPLEACTION.
    WYCLASSID GetClassID() const override;
    // Throws 0xC000001E on a null handle.
    WYSIMPLEACTIONTYPE GetSimpleActionType() const;

protected:
    friend class WYSimpleActionsBody;
    friend class WYSimpleActions;
    explicit WYSimpleAction(WYSimpleActionBody* body);
    // The body's size (0xC000001E thrown when null) and record (0xC000001E returned).
    virtual unsigned long GetSize() const;
    virtual unsigned long Update(char* dest, char** next) const;

    // What the typed handles share. A typed handle never shares its body with another typed
    // handle: it takes a copy of the source's body.
    // The source must be a plain handle or one of the kind's class (0xC0000021) holding a body
    // of the kind (0xC0000021); a source without body throws 0xC000001E, or gives a new body
    // when the kind allows it.
    void TakeCopyOf(const WYSimpleAction& source, const WYSimpleActionKind& kind);
    // A copy of body (of the kind's class and type, else 0xC0000021), or a new default body
    // for null.
    void CreateKindBody(const WYSimpleActionBody* body, const WYSimpleActionKind& kind);
    // The body (0xC000001E thrown when null).
    WYSimpleActionBody* KindBody() const;
    // The body, made new first when the handle has none and the kind allows it; null when
    // there is none (setters then report 0xC000001E) or the body has no fixed part.
    WYSimpleActionBody* SetterBody(const WYSimpleActionKind& kind);
};

// The body of a list of simple actions: its header record and entries (the library's; programs use
// WYSimpleActions).
class WYAPI WYSimpleActionsBody : public WYBody {
public:
    // WYCLASSID_WYSIMPLEACTIONSBODY.
    WYCLASSID GetClassID() const override;
    // Reads action records (no header) from size bytes; a record past the end stops with
    // 0xD000010B, a signature that no kind takes with 0xC000009C (the actions read stay).
    unsigned long ParseRecords(const char* from, unsigned long size);
    // The stored size: header and records, each rounded up to even.
    unsigned long GetSize() const;
    // Writes the stored form at an even dest; next receives the position after it.
    unsigned long Update(char* dest, char** next) const;
    // The record signature of the first action's kind, -1 for an empty list.
    long GetFirstActionSignature() const;
    // The other's header and entries (sharing their action bodies); null gives 0xC0000019.
    unsigned long CopyFrom(const WYSimpleActionsBody* other);

    // Held by value in a struct: the handle class is not destroyed through a pointer to it.
    struct Entry {
        WYSimpleAction action;  // The entry's action.
    };
    std::string Header;  // the header record as read or made
    std::vector<Entry> Actions;  // The actions in their order.
};

// An ordered list of simple actions with its header record. Copies have a list of their own
// that shares the action bodies.
class WYAPI WYSimpleActions : public WYSmartPtr {
public:
    // A null list; Append makes one with a new header.
    WYSimpleActions();
    // A list of its own that shares the other's action bodies.
    WYSimpleActions(const WYSimpleActions& other);
    // Lets go of the list.
    ~WYSimpleActions();
    // Takes a list of its own that shares the other's action bodies.
    WYSimpleActions& operator=(const WYSimpleActions& other);
    // WYCLASSID_WYSIMPLEACTIONS.
    WYCLASSID GetClassID() const override;

    // Adds the action at the end (a null list gets a new header first); a null action gives
    // 0xC0000017.
    unsigned long Append(const WYSimpleAction& action);
    // Inserts before index; an index past the end appends.
    unsigned long Insert(unsigned long index, const WYSimpleAction& action);
    // Removes count actions from index: 0xC000001E on a null list, 0xC000001B for an index
    // past the end, the warning 0xD000010C when fewer than count follow index.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Throw 0xC000001E on a null list; operator[] past the end throws 0xC000001B.
    unsigned long GetCount() const;
    // The action at the index (sharing its body).
    WYSimpleAction operator[](unsigned long index) const;
    // A stored list (header first, into a null list) or more action records (into a list).
    unsigned long ParseSimpleActions(const char* data, unsigned long length);
    // The same from an engine memory block.
    unsigned long ParseSimpleActions(void* memory, unsigned long offset, unsigned long length);

protected:
    friend class WYButtonBody;
    friend class WYActionBody;
    friend class WYAgentBody;
    // A list of its own that is a copy of body (sharing its action bodies); null gives a new
    // empty list.
    explicit WYSimpleActions(const WYSimpleActionsBody* body);
    // The stored size (header and records, each rounded up to even); 0xC000001E (thrown) when
    // null.
    unsigned long GetSize() const;
    // Writes the stored form at an even dest; next receives the position after it.
    unsigned long Update(char* dest, char** next) const;

private:
    WYSimpleActionsBody* GetSimpleActionsBody() const;
    // A new list body for the handle: a copy of body (another class of body throws
    // 0xC0000021), or an empty list with a new header for null.
    void CreateBody(const WYSimpleActionsBody* body);
};

// The typed simple actions.
#include "wysimpleacts.h"

#endif
