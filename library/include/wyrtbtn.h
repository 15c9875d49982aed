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

// A button (RT type 29): a labelled push button in rich text that runs its code, a formula, a
// script or simple actions, when clicked. Without a body the status operations report
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the value operations throw it, but GetWidth and
// GetWrapText, which give that status as their value (thrown in throw-all mode). The
// constructors throw WYERR_NOT_INITIALIZED (0xC000000B) before the library is started.
class WYAPI WYButton : public WYRTElement {
public:
    // A null handle.
    WYButton();
    // A handle to the same button.
    WYButton(const WYButton& other);
    // Shares a button's body; an empty object throws WYERR_OBJECT_NOT_INITIALIZED, another
    // kind WYERR_CONVERSION (0xC0000021).
    WYButton(const WYRTObject& other);
    // A new free-standing formula button 2 inches wide running a copy of the compiled formula;
    // a null label or a formula without code throws WYERR_INVALID_PARAMETER (0xC0000019).
    WYButton(const WYString& label, const WYFormula& formula);
    // New simple-action and script buttons; a null label throws WYERR_INVALID_PARAMETER, a
    // null action or list, or a script without source or object code, WYERR_NULL_POINTER
    // (0xC0000017).
    // @{
    WYButton(const WYString& label, const WYSimpleAction& action);
    WYButton(const WYString& label, const WYSimpleActions& actions);
    WYButton(const WYString& label, const WYMivoraScript& script);
    // @}
    // Lets go of the button.
    ~WYButton() override;
    // Refers to the object, which must be a button (else WYERR_CONVERSION thrown).
    WYButton& operator=(const WYRTObject& other);
    // Refers to the other's button.
    WYButton& operator=(const WYButton& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYBUTTON.

    // The kind of code the button runs.
    WYACTIONTYPE GetActionType() const;
    // Gives formula a copy of the formula of a formula button; another kind gives
    // WYERR_WRONG_TYPE (0xC0000023), a null formula WYERR_NULL_POINTER.
    unsigned long GetFormula(WYFormula* formula) const;
    // Makes the button a formula button running a copy of the compiled formula; a formula
    // without code gives WYERR_NULL_POINTER.
    unsigned long SetFormula(const WYFormula& formula);
    // Gives the target a copy of the script or simple actions of a button of that kind;
    // another kind gives WYERR_WRONG_TYPE, a null target WYERR_NULL_POINTER.
    // @{
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // @}
    // Make the button a script or simple-action button running a copy of the code; an empty
    // script, a null action or list give WYERR_NULL_POINTER.
    // @{
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    // @}
    // The text on the button; failures are thrown.
    WYString GetLabel() const;
    // Replaces the text on the button; WYERR_NULL_POINTER for a null label,
    // WYERR_INVALID_PARAMETER for one too long for the record.
    unsigned long SetLabel(const WYString& label);
    // A copy of the label's font style (failures thrown); setting one takes all of its
    // attributes, WYERR_NULL_POINTER for a null style. Both throw WYERR_OBJECT_NOT_INITIALIZED
    // without a body.
    // @{
    WYFontStyle GetLabelFontStyle() const;
    unsigned long SetLabelFontStyle(const WYFontStyle& style);
    // @}
    // The units GetWidth and SetWidth use: inches, centimetres or twips (the default is
    // resolved from the international settings when first asked).
    WYUNITS GetUnits() const;
    // Sets the units of GetWidth and SetWidth; WYUNITS_DEFAULT takes centimetres or inches from
    // the international settings. WYERR_INVALID_PARAMETER for another value.
    unsigned long SetUnits(WYUNITS units);
    // The button's width in its units.
    double GetWidth() const;
    // Sets the button's width in its units (stored as whole twips); negative widths and
    // widths past 65535 twips give WYERR_INVALID_PARAMETER.
    unsigned long SetWidth(double width);
    // TRUE when the label wraps onto more lines.
    int GetWrapText() const;
    // Turns wrapping of the label on (only 1 does) or off (anything else).
    unsigned long SetWrapText(int wrap);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYButtonBody* GetButtonBody() const;
};

#endif
