// wyrtbtn.h - buttons in rich text: a labelled push button that runs its action when clicked.
//
// A button is a hotspot-begin record of type 3 holding the action, the button record with the
// label, its width and wrapping, and an end record. A button runs a formula, a script or a list
// of simple actions; the last two also carry a second begin record with a formula for readers
// that know neither.
#ifndef WYRTBTN_H
#define WYRTBTN_H

#include "wyaction.h"
#include "wycommon.h"
#include "wyformula.h"
#include "wyrtobj.h"
#include "wyrtstyl.h"
#include "wystring.h"

class WYButtonBody;

// A button (RT type 29). Without a body the status operations report 0xC000001E and the value
// operations throw it.
class WYAPI WYButton : public WYRTElement {
public:
    WYButton();
    WYButton(const WYButton& other);
    // Shares a button's body; an empty object throws 0xC000001E, another kind 0xC0000021.
    WYButton(const WYRTObject& other);
    // A new formula button 2 inches wide; an empty label or formula throws 0xC0000019.
    WYButton(const WYString& label, const WYFormula& formula);
    // New simple-action and script buttons; an empty label throws 0xC0000019, a script without
    // source or object code 0xC0000017.
    WYButton(const WYString& label, const WYSimpleAction& action);
    WYButton(const WYString& label, const WYSimpleActions& actions);
    WYButton(const WYString& label, const WYMivoraScript& script);
    ~WYButton() override;
    WYButton& operator=(const WYRTObject& other);
    WYButton& operator=(const WYButton& other);
    WYCLASSID GetClassID() const override;

    WYACTIONTYPE GetActionType() const;
    // The formula of a formula button; another kind gives 0xC0000023.
    unsigned long GetFormula(WYFormula* formula) const;
    // Makes the button a formula button.
    unsigned long SetFormula(const WYFormula& formula);
    // The script or simple actions of a button of that kind; another kind gives 0xC0000023.
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // Make the button a script or simple-action button; an empty script or action gives
    // 0xC0000017.
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    WYString GetLabel() const;
    unsigned long SetLabel(const WYString& label);
    // A copy of the label's font style; setting one takes all of its attributes. Both throw
    // 0xC000001E without a body.
    WYFontStyle GetLabelFontStyle() const;
    unsigned long SetLabelFontStyle(const WYFontStyle& style);
    WYUNITS GetUnits() const;
    // WYUNITS_DEFAULT takes centimetres or inches from the international settings.
    unsigned long SetUnits(WYUNITS units);
    double GetWidth() const;
    // Negative widths and widths past 65535 twips give 0xC0000019.
    unsigned long SetWidth(double width);
    int GetWrapText() const;
    // Only 1 turns wrapping on.
    unsigned long SetWrapText(int wrap);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYButtonBody* GetButtonBody() const;
};

#endif
