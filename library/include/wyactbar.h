// wyactbar.h - the actions of action bars: one action with its title, icon, flags, hide-when
// formula and code (a formula, a script, simple actions or a built-in command), stored one
// after the other in the "$ACTIONS" item of a form or view design.
#ifndef WYACTBAR_H
#define WYACTBAR_H

#include "wyaction.h"
#include "wyformula.h"

class WYItemBody;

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
    // Writes the action at offset (and the object-code item of a script action).
    unsigned long Write(unsigned long index, WYItemBody* item, unsigned long offset, unsigned long* next) const;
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

#endif
