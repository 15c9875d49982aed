// wyrtsubf.h - subforms placed in a form's rich text: named (fixed by the subform's name) or
// computed (a formula chooses the subform when the form is used).
#ifndef WYRTSUBF_H
#define WYRTSUBF_H

#include "wycommon.h"
#include "wyformula.h"
#include "wyrtobj.h"
#include "wystring.h"

class WYRTSubformBody;
class WYSubform;

// A named subform (RT type 49). Without a body the status operations report 0xC000001E and
// the value operations throw it.
class WYAPI WYRTSubform : public WYRTElement {
public:
    WYRTSubform();
    WYRTSubform(const WYRTSubform& other);
    WYRTSubform(const WYRTObject& other);
    ~WYRTSubform() override;
    WYRTSubform& operator=(const WYRTObject& other);
    WYRTSubform& operator=(const WYRTSubform& other);
    WYCLASSID GetClassID() const override;

    // The name in the record; data without its zero byte give 0xC0000024 (thrown).
    WYString GetName() const;
    // The subform design note of this name in the database of the note record that holds the
    // rich text, looked up once and kept; none: 0xD00000FA and an empty handle; a null out
    // argument 0xC0000018.
    unsigned long GetSubform(WYSubform* subform) const;

protected:
    // A new named subform with a copy of the subform note's content (the note is opened for it
    // when closed); throws.
    explicit WYRTSubform(const WYSubform& subform);
    // Keeps a subform note of the same name (another name: 0xC0000019; null: 0xC0000017).
    unsigned long SetSubform(WYSubform* subform);

    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A computed subform (RT type 50).
class WYAPI WYRTComputedSubform : public WYRTElement {
public:
    WYRTComputedSubform();
    WYRTComputedSubform(const WYRTComputedSubform& other);
    WYRTComputedSubform(const WYRTObject& other);
    // A new computed subform with empty text runs around it; a null formula throws
    // 0xC0000017, one without code 0xC0000019.
    WYRTComputedSubform(const WYFormula& formula);
    ~WYRTComputedSubform() override;
    WYRTComputedSubform& operator=(const WYRTObject& other);
    WYRTComputedSubform& operator=(const WYRTComputedSubform& other);
    WYCLASSID GetClassID() const override;

    unsigned long GetFormula(WYFormula* formula) const;
    // Bytes that follow the old code in the record stay after the new one.
    unsigned long SetFormula(const WYFormula& formula);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
