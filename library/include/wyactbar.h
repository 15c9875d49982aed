// wyactbar.h - the actions of action bars: one action with its title, icon, flags, hide-when
// formula and code (a formula, a script, simple actions or a built-in command), stored one
// after the other in the "$ACTIONS" item of a form or view design.
#ifndef WYACTBAR_H
#define WYACTBAR_H

#include "wyaction.h"
#include "wyformula.h"

class WYItemBody;
class WYNoteBody;

// The built-in command of a command action (WYAction::GetCommand, SetCommand).
enum WYACTIONCOMMAND {
    WYACTIONCOMMAND_NONE = 0,
    WYACTIONCOMMAND_CATEGORIZE = 1,
    WYACTIONCOMMAND_EDIT_DOCUMENT = 2,
    WYACTIONCOMMAND_SEND_DOCUMENT = 3,
    WYACTIONCOMMAND_FORWARD = 4,
    WYACTIONCOMMAND_MOVE_TO_FOLDER = 5,
    WYACTIONCOMMAND_REMOVE_FROM_FOLDER = 6,
};

// The fixed part of a stored action in memory form.
#pragma pack(push, 1)
struct WYActionRecord {
    unsigned short Signature;  // Record signature.
    std::uint32_t Length;  // Stored length of the action, title, formulas and code included.
    unsigned short Type;  // The action's kind (WYACTIONTYPE).
    unsigned short IconIndex;  // The icon's index (0: none).
    std::uint32_t Flags;  // The action's flags (shown in menu, in the bar, when reading ...).
    unsigned short TitleLength;  // Bytes of the title.
    unsigned short FormulaLength;  // Bytes of the hide-when formula.
    std::uint32_t Reserved;  // Not used (0).
};
#pragma pack(pop)

// The body of an action: its record, title, hide-when formula and code (the library's; programs use
// WYAction).
class WYAPI WYActionBody : public WYBody {
public:
    // An empty action: no code, flags 0x19F.
    WYActionBody();
    // A built-in command action of a new action bar (flags 0x19D); a command outside 1 to 6
    // throws 0xC0000019.
    WYActionBody(const WYString& title, unsigned long command, unsigned short commandID);
    // WYCLASSID_WYACTIONBODY.
    WYCLASSID GetClassID() const override;
    // Takes the other action's record, title, formulas and code; 0.
    unsigned long CopyFrom(const WYActionBody& other);

    // The action stored at offset of the item's value (index: its place in the bar, for the
    // script's object-code item); next receives the offset after it. Failures are thrown.
    static WYActionBody* ReadRecord(unsigned long index, WYItemBody* item, unsigned long offset, unsigned long* next);
    // Writes the action at offset. A script's object code is not part of the value: it stays
    // with the action until SaveObjectCode.
    unsigned long Write(unsigned long index, WYItemBody* item, unsigned long offset, unsigned long* next) const;
    // Writes a script's object code into the note's object-code item of the action's place, or
    // removes that item when the action holds no object code.
    unsigned long SaveObjectCode(unsigned long index, WYNoteBody* note) const;
    // True when the action is a script whose object code is held (SaveObjectCode writes it).
    bool HasObjectCode() const;
    // "$SCRIPTOBJ_n" for place n.
    static WYString ObjectCodeItemName(unsigned long index);
    // The stored size, pad bytes included.
    unsigned long GetSize() const;

    // The form of the action's code: none, stored bytes, a formula, a script or simple actions.
    enum CodeForm { kNone = 0, kBytes = 1, kFormula = 2, kScript = 3, kSimpleActions = 4 };

    WYActionRecord Record{};  // The fixed part of the stored action.
    WYString Title;  // The title shown in the bar.
    WYFormula HideWhen;  // The hide-when formula (null: none).
    CodeForm Form = kNone;  // The form of the code.
    std::string Bytes;  // the stored code of form 1
    WYFormula Formula;  // The code of a formula action.
    WYMivoraScript Script;  // The code of a script action.
    WYSimpleActions Actions;  // The code of a simple-action action.

    // The code's length as stored.
    unsigned long CodeLength() const;
    // Sets the record's length to the stored size.
    void Resize() { Record.Length = static_cast<std::uint32_t>(GetSize()); }

private:
    static void readInto(WYActionBody* body, unsigned long index, WYItemBody* item, unsigned long offset,
                         unsigned long* next);
};

// An action: a value handle (copies share the body; a change gives the handle a body of its
// own first).
class WYAPI WYAction : public WYSmartPtr {
public:
    // A null action; the setters make an empty one first.
    WYAction();
    // A handle to the other's action (the body is shared until one of them changes it).
    WYAction(const WYAction& other);
    // A script action with the title; a null script throws WYERR_NULL_POINTER.
    WYAction(const WYString& title, const WYMivoraScript& script);
    // A formula action with the title; a null formula throws WYERR_NULL_POINTER.
    WYAction(const WYString& title, const WYFormula& formula);
    // A simple-action action with the title and the list.
    WYAction(const WYString& title, const WYSimpleActions& actions);
    // A simple-action action with the title and the one action.
    WYAction(const WYString& title, const WYSimpleAction& action);
    // Lets go of the body.
    ~WYAction();
    // Refers to the other's action (shared until changed).
    WYAction& operator=(const WYAction& other);
    // WYCLASSID_WYACTION.
    WYCLASSID GetClassID() const override;

    // Readers throw 0xC000001E on a null handle; the status readers return it.
    WYACTIONTYPE GetActionType() const;
    // The title.
    WYString GetTitle() const;
    // The icon's index (0: none).
    unsigned long GetIconIndex() const;
    // Flag: 1 when the action shows in the Actions menu, else 0.
    int GetShowInMenu() const;
    // Flag: shows in the action bar.
    int GetShowInButtonBar() const;
    // Flag: shows while a document is previewed.
    int GetShowWhenPreviewing() const;
    // Flag: shows while a document is read.
    int GetShowWhenReading() const;
    // Flag: shows while a document is edited.
    int GetShowWhenEditing() const;
    // Flag: published with an OLE object.
    int GetPublishWithOLE() const;
    // Flag: closes the OLE object when run.
    int GetCloseOLEObject() const;
    // Flag: shows while a document is edited in preview.
    int GetShowWhenEditingPreview() const;
    // Flag: brings the OLE object's window to the front.
    int GetOLEWindowToFront() const;
    // Flag: hidden from the desktop client.
    int GetHideFromPendrel() const;
    // Flag: hidden from web browsers.
    int GetHideFromWeb() const;
    // The command of a command action; anything else throws 0xC0000007.
    WYACTIONCOMMAND GetCommand() const;
    // The code of an action of that kind; another kind gives 0xC0000007.
    unsigned long GetFormula(WYFormula* formula) const;
    // The script of a script action, into script; another kind gives WYERR_UNEXPECTED_CALL.
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    // The caller's list is replaced by the action's list (a list of its own); a stored list
    // that cannot be read leaves the caller's list as it was.
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // 0xC0000007 while the action has no hide-when formula.
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    // The stored size of the action, pad bytes included.
    unsigned long GetSize() const;

    // These make an empty action first on a null handle.
    unsigned long SetTitle(const WYString& title);
    // Makes the action a formula action with the formula (a null one: WYERR_NULL_POINTER).
    unsigned long SetFormula(const WYFormula& formula);
    // Makes the action a script action with the script (a null one: WYERR_NULL_POINTER).
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    // Makes the action a simple-action action with a copy of the list.
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    // Makes the action a simple-action action with the one action.
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    // A command outside 1 to 6 throws 0xC0000019.
    unsigned long SetCommand(WYACTIONCOMMAND command);
    // Sets the hide-when formula.
    unsigned long SetHideIfFormula(const WYFormula& formula);
    // These need a body (0xC000001E).
    unsigned long SetIconIndex(unsigned long index);
    // Shows the action in the Actions menu (on nonzero) or not. Flag setters throw
    // WYERR_OBJECT_NOT_INITIALIZED on a null handle.
    void SetShowInMenu(int on);
    // Shows the action in the action bar or not.
    void SetShowInButtonBar(int on);
    // Shows the action while a document is previewed or not.
    void SetShowWhenPreviewing(int on);
    // Shows the action while a document is read or not.
    void SetShowWhenReading(int on);
    // Shows the action while a document is edited or not.
    void SetShowWhenEditing(int on);
    // Publishes the action with an OLE object or not.
    void SetPublishWithOLE(int on);
    // Closes the OLE object when the action runs or not.
    void SetCloseOLEObject(int on);
    // Shows the action while a document is edited in preview or not.
    void SetShowWhenEditingPreview(int on);
    // Brings the OLE object's window to the front or not.
    void SetOLEWindowToFront(int on);
    // Hides the action from the desktop client or not.
    void SetHideFromPendrel(int on);
    // Hides the action from web browsers or not.
    void SetHideFromWeb(int on);

protected:
    explicit WYAction(WYActionBody* body);

private:
    WYActionBody* GetActionBody() const;
    unsigned long PrepareToModify(int create);
    int Flag(std::uint32_t bit) const;
    void SetFlag(std::uint32_t bit, int on);
};

// ---- Action bars -----------------------------------------------------------------------------------------

#include "wyitem.h"

#include <vector>

class WYNoteBody;

typedef unsigned long WYACTIONBARLINESTYLE;  // 1 to 4, 0 for a stored value outside them
typedef unsigned long WYACTIONBARLINETYPE;   // 0 to 3

// The bar record in memory form.
#pragma pack(push, 1)
struct WYActionBarRecord {
    unsigned char Signature;  // Record signature.
    unsigned char Length;  // Record length.
    unsigned short BackgroundColor;  // The bar's background color (a color index).
    unsigned short LineColor;  // The color of the line under the bar.
    unsigned short LineStyle;  // The line's style (1 to 4).
    unsigned short LineType;  // The line's type (0 to 3).
    unsigned short LineLength;  // The line's length.
    std::uint32_t Flags;  // The bar's flags (the system color ...).
    std::uint32_t Reserved[3];  // Not used (0).
};
#pragma pack(pop)

// The "$ACTIONS" item: the type word, the bar record, then every action in stored form. A body
// over a note's item reads it on first use; a new bar or a copy is free-standing.
class WYAPI WYActionsBody : public WYItemBody {
public:
    // A new bar holding the six built-in command actions.
    WYActionsBody();
    // A free-standing copy sharing the other bar's action bodies (failures thrown).
    explicit WYActionsBody(WYActionsBody& other);
    // Over the "$ACTIONS" item of an open note: a value that is not composite or is shorter
    // than the bar record fails the assertion of module "wyaction".
    WYActionsBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Frees the bar's actions.
    ~WYActionsBody() override;
    // WYCLASSID_WYACTIONSBODY.
    WYCLASSID GetClassID() const override;
    // The number of actions (read first).
    unsigned long GetCount() override;

    // Reads the item's bar record and actions; status.
    unsigned long ReadActions();
    // Writes the bar record and every action into the item's value; status.
    unsigned long WriteValue();
    // Writes the bar record into the item's value; status.
    unsigned long WriteBarRecord();
    // Writes the object code of every script action into the note's object-code items and
    // removes those of places that hold no script with object code.
    unsigned long SaveObjectCode(WYNoteBody* note);
    // Adds the six built-in command actions; status.
    unsigned long AddDefaultActions();
    // Adds an action at the end (as Append).
    unsigned long AddAction(const WYAction& action);
    // Adds a copy of the action at the end; status.
    unsigned long Append(const WYAction& action);
    // Adds a copy of the action at the index (past the end: at the end); status.
    unsigned long Insert(unsigned long index, const WYAction& action);
    // Removes count actions from the index; statuses as WYActions::Delete.
    unsigned long Delete(unsigned long index, unsigned long count);
    // The entry (0xC000001E without actions read, 0xC000001B past the end; thrown).
    WYAction& GetAt(unsigned long index);
    // The bar record and every action, the type word not counted (read first; thrown).
    unsigned long GetSize();
    // Reads the item when it has not been read; status.
    unsigned long Ready();

    int IsRead = 0;  // Whether the item has been read.
    WYActionBarRecord Bar{};  // The bar record.
    // Held by value in a struct: the handle class is not destroyed through a pointer to it.
    struct Entry {
        WYAction action;  // The action of the entry.
    };
    std::vector<Entry> Actions;  // The actions in their order.
};

// The action bar of a form or view design (a value handle: a change through a handle whose
// bar is shared goes to a free-standing copy first).
class WYAPI WYActions : public WYItem {
public:
    // A new bar holding the six built-in command actions, free-standing.
    WYActions();
    // Takes an actions item; another item throws 0xC0000042.
    WYActions(const WYItem& item);
    // A handle to the other's bar (shared until changed).
    WYActions(const WYActions& other);
    // Lets go of the bar.
    ~WYActions();
    // Refers to the other's bar.
    WYActions& operator=(const WYActions& other);
    // Refers to the item's bar; an item that is not an actions item throws WYERR_WRONG_TYPE.
    WYActions& operator=(const WYItem& item);
    // WYCLASSID_WYACTIONS.
    WYCLASSID GetClassID() const override;

    // The bar's own entry: a change through it shows in every handle sharing the bar.
    WYAction& operator[](unsigned long index);
    // The number of actions.
    unsigned long GetCount() const;
    // The bar record and every action, in bytes (the type word not counted).
    unsigned long GetSize() const;
    // Adds a copy of the action at the end.
    unsigned long Append(const WYAction& action);
    // An index past the end appends.
    unsigned long Insert(unsigned long index, const WYAction& action);
    // 0xC000001B for an index past the end, the warning 0xD000010C when fewer follow it.
    unsigned long Delete(unsigned long index, unsigned long count);

    // The bar's background color.
    unsigned short GetActionBarBackgroundColor() const;
    // Sets the bar's background color.
    unsigned long SetActionBarBackgroundColor(unsigned short color);
    // The color of the line under the bar.
    unsigned short GetActionBarLineColor() const;
    // Sets that line's color.
    unsigned long SetActionBarLineColor(unsigned short color);
    // The length of the line under the bar.
    unsigned long GetActionBarLineLength() const;
    // Sets that line's length.
    unsigned long SetActionBarLineLength(unsigned long length);
    // The line's style (1 to 4; 0 for a stored value outside them).
    WYACTIONBARLINESTYLE GetActionBarLineStyle() const;
    // 1 to 4; another gives 0xC0000019.
    unsigned long SetActionBarLineStyle(WYACTIONBARLINESTYLE style);
    // The line's type (0 to 3).
    WYACTIONBARLINETYPE GetActionBarLineType() const;
    // 0 to 3; another gives 0xC0000019.
    unsigned long SetActionBarLineType(WYACTIONBARLINETYPE type);
    // 1 when the bar uses the system's colors, else 0.
    int GetActionBarUseSystemColor() const;
    // Uses the system's colors (use nonzero) or the bar's own.
    unsigned long SetActionBarUseSystemColor(int use);

protected:
    // Forms and view designs hand their open design note to these.
    friend class WYForm;
    friend class WYViewFolder;
    // The design note's bar (a new bar of the six built-in actions when it has none), and the
    // bar written into the note's "$ACTIONS" item.
    unsigned long Load(WYNoteBody* note);
    unsigned long Save(WYNoteBody* note) const;

private:
    WYActionsBody* GetActionsBody() const;
    // The body, read first (failures thrown).
    WYActionsBody* ReadBody() const;
    unsigned long PrepareToModify(int create);
    template <class Change>
    unsigned long ChangeBar(Change change);
};

#endif
