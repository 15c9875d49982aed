// wyactbar.h - the actions of action bars: one action with its title, icon, flags, hide-when
// formula and code (a formula, a script, simple actions or a built-in command), stored one
// after the other in the "$ACTIONS" item of a form or view design.
#ifndef WYACTBAR_H
#define WYACTBAR_H

#include "wyaction.h"
#include "wyformula.h"

class WYItemBody;
class WYNoteBody;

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
    unsigned short Signature;
    std::uint32_t Length;
    unsigned short Type;
    unsigned short IconIndex;
    std::uint32_t Flags;
    unsigned short TitleLength;
    unsigned short FormulaLength;
    std::uint32_t Reserved;
};
#pragma pack(pop)

class WYAPI WYActionBody : public WYBody {
public:
    // An empty action: no code, flags 0x19F.
    WYActionBody();
    // A built-in command action of a new action bar (flags 0x19D); a command outside 1 to 6
    // throws 0xC0000019.
    WYActionBody(const WYString& title, unsigned long command, unsigned short commandID);
    WYCLASSID GetClassID() const override;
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
    bool HasObjectCode() const;
    // "$SCRIPTOBJ_n" for place n.
    static WYString ObjectCodeItemName(unsigned long index);
    // The stored size, pad bytes included.
    unsigned long GetSize() const;

    enum CodeForm { kNone = 0, kBytes = 1, kFormula = 2, kScript = 3, kSimpleActions = 4 };

    WYActionRecord Record{};
    WYString Title;
    WYFormula HideWhen;
    CodeForm Form = kNone;
    std::string Bytes;  // the stored code of form 1
    WYFormula Formula;
    WYMivoraScript Script;
    WYSimpleActions Actions;

    // The code's length as stored.
    unsigned long CodeLength() const;
    void Resize() { Record.Length = static_cast<std::uint32_t>(GetSize()); }

private:
    static void readInto(WYActionBody* body, unsigned long index, WYItemBody* item, unsigned long offset,
                         unsigned long* next);
};

// An action: a value handle (copies share the body; a change gives the handle a body of its
// own first).
class WYAPI WYAction : public WYSmartPtr {
public:
    WYAction();
    WYAction(const WYAction& other);
    WYAction(const WYString& title, const WYMivoraScript& script);
    WYAction(const WYString& title, const WYFormula& formula);
    WYAction(const WYString& title, const WYSimpleActions& actions);
    WYAction(const WYString& title, const WYSimpleAction& action);
    ~WYAction();
    WYAction& operator=(const WYAction& other);
    WYCLASSID GetClassID() const override;

    // Readers throw 0xC000001E on a null handle; the status readers return it.
    WYACTIONTYPE GetActionType() const;
    WYString GetTitle() const;
    unsigned long GetIconIndex() const;
    int GetShowInMenu() const;
    int GetShowInButtonBar() const;
    int GetShowWhenPreviewing() const;
    int GetShowWhenReading() const;
    int GetShowWhenEditing() const;
    int GetPublishWithOLE() const;
    int GetCloseOLEObject() const;
    int GetShowWhenEditingPreview() const;
    int GetOLEWindowToFront() const;
    int GetHideFromPendrel() const;
    int GetHideFromWeb() const;
    // The command of a command action; anything else throws 0xC0000007.
    WYACTIONCOMMAND GetCommand() const;
    // The code of an action of that kind; another kind gives 0xC0000007.
    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    // The caller's list is replaced by the action's list (a list of its own); a stored list
    // that cannot be read leaves the caller's list as it was.
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // 0xC0000007 while the action has no hide-when formula.
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    unsigned long GetSize() const;

    // These make an empty action first on a null handle.
    unsigned long SetTitle(const WYString& title);
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    // A command outside 1 to 6 throws 0xC0000019.
    unsigned long SetCommand(WYACTIONCOMMAND command);
    unsigned long SetHideIfFormula(const WYFormula& formula);
    // These need a body (0xC000001E).
    unsigned long SetIconIndex(unsigned long index);
    void SetShowInMenu(int on);
    void SetShowInButtonBar(int on);
    void SetShowWhenPreviewing(int on);
    void SetShowWhenReading(int on);
    void SetShowWhenEditing(int on);
    void SetPublishWithOLE(int on);
    void SetCloseOLEObject(int on);
    void SetShowWhenEditingPreview(int on);
    void SetOLEWindowToFront(int on);
    void SetHideFromPendrel(int on);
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
    unsigned char Signature;
    unsigned char Length;
    unsigned short BackgroundColor;
    unsigned short LineColor;
    unsigned short LineStyle;
    unsigned short LineType;
    unsigned short LineLength;
    std::uint32_t Flags;
    std::uint32_t Reserved[3];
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
    ~WYActionsBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long GetCount() override;

    unsigned long ReadActions();
    unsigned long WriteValue();
    unsigned long WriteBarRecord();
    // Writes the object code of every script action into the note's object-code items and
    // removes those of places that hold no script with object code.
    unsigned long SaveObjectCode(WYNoteBody* note);
    unsigned long AddDefaultActions();
    unsigned long AddAction(const WYAction& action);
    unsigned long Append(const WYAction& action);
    unsigned long Insert(unsigned long index, const WYAction& action);
    unsigned long Delete(unsigned long index, unsigned long count);
    // The entry (0xC000001E without actions read, 0xC000001B past the end; thrown).
    WYAction& GetAt(unsigned long index);
    // The bar record and every action, the type word not counted (read first; thrown).
    unsigned long GetSize();
    // Reads the item when it has not been read; status.
    unsigned long Ready();

    int IsRead = 0;
    WYActionBarRecord Bar{};
    // Held by value in a struct: the handle class is not destroyed through a pointer to it.
    struct Entry {
        WYAction action;
    };
    std::vector<Entry> Actions;
};

// The action bar of a form or view design (a value handle: a change through a handle whose
// bar is shared goes to a free-standing copy first).
class WYAPI WYActions : public WYItem {
public:
    WYActions();
    // Takes an actions item; another item throws 0xC0000042.
    WYActions(const WYItem& item);
    WYActions(const WYActions& other);
    ~WYActions();
    WYActions& operator=(const WYActions& other);
    WYActions& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    // The bar's own entry: a change through it shows in every handle sharing the bar.
    WYAction& operator[](unsigned long index);
    unsigned long GetCount() const;
    unsigned long GetSize() const;
    unsigned long Append(const WYAction& action);
    // An index past the end appends.
    unsigned long Insert(unsigned long index, const WYAction& action);
    // 0xC000001B for an index past the end, the warning 0xD000010C when fewer follow it.
    unsigned long Delete(unsigned long index, unsigned long count);

    unsigned short GetActionBarBackgroundColor() const;
    unsigned long SetActionBarBackgroundColor(unsigned short color);
    unsigned short GetActionBarLineColor() const;
    unsigned long SetActionBarLineColor(unsigned short color);
    unsigned long GetActionBarLineLength() const;
    unsigned long SetActionBarLineLength(unsigned long length);
    WYACTIONBARLINESTYLE GetActionBarLineStyle() const;
    // 1 to 4; another gives 0xC0000019.
    unsigned long SetActionBarLineStyle(WYACTIONBARLINESTYLE style);
    WYACTIONBARLINETYPE GetActionBarLineType() const;
    // 0 to 3; another gives 0xC0000019.
    unsigned long SetActionBarLineType(WYACTIONBARLINETYPE type);
    int GetActionBarUseSystemColor() const;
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
