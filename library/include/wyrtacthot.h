// wyrtacthot.h - action hotspots: hotspots in rich text whose content runs code when it is
// activated, a compiled formula, a script or a list of simple actions. The begin record carries
// the formula, the script's source or the stored list; a script's object code lives in an
// action record that follows the begin record.
#ifndef WYRTACTHOT_H
#define WYRTACTHOT_H

#include "wyaction.h"
#include "wyformula.h"
#include "wyrthot.h"

class WYActionHotspotBody;

// An action hotspot (RT type 28): the reader's click runs its code, a compiled formula, a script
// or a list of simple actions. Without a body the status operations report
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E).
class WYAPI WYActionHotspot : public WYHotspot {
public:
    // A null handle.
    WYActionHotspot();
    // A handle to the same hotspot.
    WYActionHotspot(const WYActionHotspot& other);
    // Shares an action hotspot's body: an empty object throws WYERR_OBJECT_NOT_INITIALIZED,
    // another kind WYERR_CONVERSION (0xC0000021).
    WYActionHotspot(const WYRTObject& other);
    // A new hotspot running a copy of the code, with a text run of the text as its content (not
    // yet in any rich text: insert it, or use WYRTContainer::CreateActionHotspot). Throw
    // WYERR_NOT_INITIALIZED (0xC000000B) before the library is started,
    // WYERR_INVALID_PARAMETER (0xC0000019) for a null formula, action or list,
    // WYERR_NULL_POINTER (0xC0000017) for a script with neither source nor object code or a
    // formula without code.
    // @{
    WYActionHotspot(const WYFormula& formula, const WYString& text);
    WYActionHotspot(const WYMivoraScript& script, const WYString& text);
    WYActionHotspot(const WYSimpleAction& action, const WYString& text);
    WYActionHotspot(const WYSimpleActions& actions, const WYString& text);
    // @}
    // A new hotspot running a copy of the code, with a copy of the graphic as its content;
    // other failures as the constructors with a text; a null graphic throws
    // WYERR_NULL_POINTER.
    // @{
    WYActionHotspot(const WYFormula& formula, const WYGraphic& graphic);
    WYActionHotspot(const WYMivoraScript& script, const WYGraphic& graphic);
    WYActionHotspot(const WYSimpleAction& action, const WYGraphic& graphic);
    WYActionHotspot(const WYSimpleActions& actions, const WYGraphic& graphic);
    // @}
    // Lets go of the hotspot.
    ~WYActionHotspot() override;
    // Refers to the object, which must be an action hotspot (else WYERR_CONVERSION thrown).
    WYActionHotspot& operator=(const WYRTObject& other);
    // Refers to the other's hotspot.
    WYActionHotspot& operator=(const WYActionHotspot& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIONHOTSPOT.

    // The kind of code (WYACTIONTYPE_NONE for a hotspot without code);
    // WYERR_OBJECT_NOT_INITIALIZED thrown without a body.
    WYACTIONTYPE GetActionType() const;
    // Gives the target a copy of the code of a hotspot of that kind: the compiled formula, the
    // script (source and object code), the simple actions. WYERR_WRONG_TYPE (0xC0000023) for
    // another kind, WYERR_NULL_POINTER for a null target. A list to receive simple actions
    // must be null (one that holds a list: WYERR_RT_TYPE_EXPECTED, 0xC000009C).
    // @{
    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // @}
    // Replace the code by a copy of the formula, the script, the one simple action or the list
    // (the kind changes with it): a formula without code, a script with neither part, a null
    // action or list give WYERR_NULL_POINTER; nothing changes on a failure.
    // @{
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    // @}

protected:
    friend class WYRTContainerBody;
    // Takes the body after the type check (another kind throws 0xC0000021).
    WYActionHotspot& operator=(WYActionHotspotBody* body);
    // A new hotspot without content holding the code (failures thrown).
    explicit WYActionHotspot(const WYFormula& formula);
    explicit WYActionHotspot(const WYMivoraScript& script);
    explicit WYActionHotspot(const WYSimpleAction& action);
    explicit WYActionHotspot(const WYSimpleActions& actions);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
