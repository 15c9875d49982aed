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

// An action hotspot (RT type 28). Without a body the status operations report 0xC000001E.
class WYAPI WYActionHotspot : public WYHotspot {
public:
    WYActionHotspot();
    WYActionHotspot(const WYActionHotspot& other);
    // Shares an action hotspot's body: an empty object throws 0xC000001E, another kind
    // 0xC0000021.
    WYActionHotspot(const WYRTObject& other);
    // A new hotspot running the code, with a text run of the text as its content (not yet in
    // any rich text). Throw 0xC000000B before the library is started, 0xC0000019 for a null
    // formula, action or list, 0xC0000017 for a script with neither source nor object code.
    WYActionHotspot(const WYFormula& formula, const WYString& text);
    WYActionHotspot(const WYMivoraScript& script, const WYString& text);
    WYActionHotspot(const WYSimpleAction& action, const WYString& text);
    WYActionHotspot(const WYSimpleActions& actions, const WYString& text);
    // The same with a copy of the graphic as its content; a null graphic throws 0xC0000017.
    WYActionHotspot(const WYFormula& formula, const WYGraphic& graphic);
    WYActionHotspot(const WYMivoraScript& script, const WYGraphic& graphic);
    WYActionHotspot(const WYSimpleAction& action, const WYGraphic& graphic);
    WYActionHotspot(const WYSimpleActions& actions, const WYGraphic& graphic);
    ~WYActionHotspot() override;
    WYActionHotspot& operator=(const WYRTObject& other);
    WYActionHotspot& operator=(const WYActionHotspot& other);
    WYCLASSID GetClassID() const override;

    // The kind of code; 0xC000001E thrown without a body.
    WYACTIONTYPE GetActionType() const;
    // The code of a hotspot of that kind: 0xC0000023 for another kind, 0xC0000017 for a null
    // target. A list to receive simple actions must be null (one with a list: 0xC000009C).
    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long GetMivoraScript(WYMivoraScript* script) const;
    unsigned long GetSimpleActions(WYSimpleActions* actions) const;
    // Replace the code: a formula without code, a script with neither part, a null action or
    // list give 0xC0000017; nothing changes on a failure.
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);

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
