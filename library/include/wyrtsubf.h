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

// A named subform (RT type 49): the subform's name in a hotspot record, and, once looked up or
// given, the subform design note of that name. Without a body the status operations report
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the value operations throw it.
class WYAPI WYRTSubform : public WYRTElement {
public:
    WYRTSubform();  // A null handle.
    // Shares the other's body; throws WYERR_NOT_INITIALIZED (0xC000000B) before the library is
    // started.
    WYRTSubform(const WYRTSubform& other);
    // Shares the object's body when it is a named subform (a null object: a null handle);
    // another type throws WYERR_CONVERSION (0xC0000021).
    WYRTSubform(const WYRTObject& other);
    // Lets go of the body; the last handle of a subform that no rich text holds closes it.
    ~WYRTSubform() override;
    // Shares the object's body (a null object: a null handle); another type throws
    // WYERR_CONVERSION (0xC0000021) and leaves the handle as it was.
    WYRTSubform& operator=(const WYRTObject& other);
    WYRTSubform& operator=(const WYRTSubform& other);  // Shares the other's body.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTSUBFORM.

    // The subform's name as the record holds it (possibly empty); data without its zero byte
    // throw WYERR_CORRUPT (0xC0000024).
    WYString GetName() const;
    // The subform design note of this name in the database of the note record that holds the
    // rich text, looked up once and kept (the subform then shares it). None, or rich text in
    // no note record: WYWARN_NOT_FOUND (0xD00000FA) and a null handle; a null out argument
    // WYERR_NULL_ARGUMENT (0xC0000018); a closed subform WYERR_ALREADY_CLOSED (0xC000001D).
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

// A computed subform (RT type 50): a formula that chooses the subform when the form is used.
// Without a body the status operations report WYERR_OBJECT_NOT_INITIALIZED (0xC000001E).
class WYAPI WYRTComputedSubform : public WYRTElement {
public:
    WYRTComputedSubform();  // A null handle.
    // Shares the other's body; throws WYERR_NOT_INITIALIZED (0xC000000B) before the library is
    // started.
    WYRTComputedSubform(const WYRTComputedSubform& other);
    // Shares the object's body when it is a computed subform (a null object: a null handle);
    // another type throws WYERR_CONVERSION (0xC0000021).
    WYRTComputedSubform(const WYRTObject& other);
    // A new computed subform with empty text runs around it; a null formula throws
    // 0xC0000017, one without code 0xC0000019.
    WYRTComputedSubform(const WYFormula& formula);
    // Lets go of the body; the last handle of a subform that no rich text holds closes it.
    ~WYRTComputedSubform() override;
    // Shares the object's body (a null object: a null handle); another type throws
    // WYERR_CONVERSION (0xC0000021) and leaves the handle as it was.
    WYRTComputedSubform& operator=(const WYRTObject& other);
    WYRTComputedSubform& operator=(const WYRTComputedSubform& other);  // Shares the other's body.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTCOMPUTEDSUBFORM.

    // Sets the formula to a copy of the record's compiled code and returns its status. A null
    // out argument: WYERR_INVALID_PARAMETER (0xC0000019); a record that cannot be read: its
    // status.
    unsigned long GetFormula(WYFormula* formula) const;
    // Replaces the compiled code in the record with the formula's; bytes that follow the old
    // code stay after the new one. A null formula or one without code: WYERR_NULL_POINTER
    // (0xC0000017); a closed subform: WYERR_ALREADY_CLOSED (0xC000001D); a record past 65,535
    // bytes: WYERR_INVALID_PARAMETER (0xC0000019).
    unsigned long SetFormula(const WYFormula& formula);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
