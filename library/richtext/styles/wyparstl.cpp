// Paragraph styles: a paragraph definition and an optional hide-when formula record, detached
// from any rich text, read and changed as one unit; comparisons that ignore PAB ids; and the
// container's lookup of the style that governs a position in rich text.
#include "rtstyles.h"

#include <cstddef>
#include <cstring>

namespace {

// The result is dereferenced at once by the callers here, so the handle must already hold a
// definition: they either filled it themselves or tested it for null first.
WYPABDefinitionBody* definitionOf(const WYPABDefinition& d) { return d.Definition(); }

}  // namespace

// ---- The body ---------------------------------------------------------------------------------------

WYParagraphStyleBody::WYParagraphStyleBody(const CDPABDEFINITION& definition, const WYFormula* hideIf, WYUNITS units)
    : PABDefinition(definition, units) {
    // A null pointer and a null formula both mean that there is no hide-when condition. The
    // handle's constructor without a formula passes nullptr and relies on this.
    const bool hidden = hideIf && !hideIf->IsNull();
    // The new hide record takes the id that the definition already carries, so that the two can be
    // matched by id.
    if (hidden) PABHide = WYPABHide(definitionOf(PABDefinition)->GetPABID(), *hideIf);
    // The flag is written in both cases. A definition that arrives with the flag set but without a
    // formula has it cleared, so the flag agrees with whether PABHide is null.
    const unsigned long status = Definition()->SetFlag(PABFLAG_HIDE_IF, false, hidden ? TRUE : FALSE);
    if (status) wy::Throw(status);
}

// Joins two existing records. A null hide is allowed, a null definition is not. The ids are left
// as they come and may differ: a formula reference in rich text names one id for the definition
// and another for the hide record.
WYParagraphStyleBody::WYParagraphStyleBody(const WYPABDefinition& definition, const WYPABHide& hide) {
    if (definition.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    PABDefinition = definition;
    PABHide = hide;
    // The flag is derived from the hide argument and not trusted from the definition.
    // FindParagraphStyle depends on this when a definition says it is hidden but no hide record
    // with the right id was found: the null hide clears the flag.
    const unsigned long status = Definition()->SetFlag(PABFLAG_HIDE_IF, false, hide.IsNull() ? FALSE : TRUE);
    if (status) wy::Throw(status);
}

// Builds a style from an id and units alone. PABHide stays null, which stands for no hide-when
// formula. The handle uses this with id 0 whenever it needs a fresh plain body.
WYParagraphStyleBody::WYParagraphStyleBody(WORD pabID, WYUNITS units) {
    wy::RequireStarted();
    wy::RTAccess::Bind(PABDefinition, new WYPABDefinitionBody(pabID, units, PABFLAG_HIDE_UNLINK));
}

WYParagraphStyleBody::~WYParagraphStyleBody() {
    try {
        // The call is qualified because a destructor runs this class's version in any case. Both
        // handles are released inside the try, since an exception that left the destructor would
        // end the program.
        WYParagraphStyleBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYParagraphStyleBody::GetClassID() const { return WYCLASSID_WYPARAGRAPHSTYLEBODY; }

// Replaces both handles with default ones, which lets go of the records. The other methods go
// through Definition() without a test, so they must not be used on a body after this.
unsigned long WYParagraphStyleBody::Close() {
    PABHide = WYPABHide();
    PABDefinition = WYPABDefinition();
    return 0;
}

WYPABDefinitionBody* WYParagraphStyleBody::Definition() const { return definitionOf(PABDefinition); }

// A null pointer is accepted and simply receives nothing; the status is 0 either way.
unsigned long WYParagraphStyleBody::GetPABDefinition(WYPABDefinition* definition) {
    if (definition) *definition = PABDefinition;
    return 0;
}

// The output is written even when the result is WYWARN_NOT_FOUND, and is then a null hide. The
// handle's operator== ignores the status and counts on that null value.
unsigned long WYParagraphStyleBody::GetPABHide(WYPABHide* hide) {
    if (hide) *hide = PABHide;
    return PABHide.IsNull() ? WYWARN_NOT_FOUND : 0;
}

// A body of this class has no style name, so the output is reset to an empty handle and any
// earlier value in it does not survive.
unsigned long WYParagraphStyleBody::GetPABStyleName(WYPABStyleName* name) {
    if (name) *name = WYPABStyleName();
    return WYWARN_NOT_FOUND;
}

// Copies the definition first and stops if that fails, so a failure there leaves the present hide
// record as it was. The source must not be null; Copy checks that.
unsigned long WYParagraphStyleBody::BaseCopy(WYParagraphStyleBody* source) {
    unsigned long status = PABDefinition.Copy(source->PABDefinition);
    if (status) return status;
    // Without this branch a formula held here before the copy would stay behind, although the
    // source has none.
    if (source->PABHide.IsNull()) {
        PABHide = WYPABHide();
        return 0;
    }
    return PABHide.Copy(source->PABHide);
}

// Copying a body onto itself is an error here, not a no-op. The handle's operator= returns early
// when a handle is assigned to itself and so does not reach this test.
unsigned long WYParagraphStyleBody::Copy(WYParagraphStyleBody* source) {
    if (!source || source == this) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return BaseCopy(source);
}

unsigned long WYParagraphStyleBody::GetHideIfFormula(WYFormula* formula) {
    if (!formula) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    *formula = WYFormula();
    // The output was emptied just above, so a caller that ignores the warning sees no formula
    // instead of a stale one.
    if (PABHide.IsNull()) return WYWARN_NOT_FOUND;
    return PABHide.GetHideIfFormula(formula);
}

// Sets, replaces or removes the hide-when condition while keeping the flag in the definition in
// step with PABHide. A null formula means remove. The flag changes first, and if that fails the
// hide record is left untouched.
unsigned long WYParagraphStyleBody::BaseSetHideIfFormula(const WYFormula& formula) {
    if (formula.IsNull()) {
        const unsigned long status = Definition()->SetFlag(PABFLAG_HIDE_IF, false, FALSE);
        if (status) return status;
        PABHide = WYPABHide();
        return 0;
    }
    const unsigned long status = Definition()->SetFlag(PABFLAG_HIDE_IF, false, TRUE);
    if (status) return status;
    // The first formula needs a new record, which takes the definition's current id. Its
    // constructor reports by throwing, while this method reports by status, so a thrown status is
    // turned into the return value.
    if (PABHide.IsNull()) {
        try {
            PABHide = WYPABHide(Definition()->GetPABID(), formula);
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
        return 0;
    }
    // A record that already exists is changed in place instead of being rebuilt.
    return PABHide.SetHideIfFormula(formula);
}

unsigned long WYParagraphStyleBody::SetHideIfFormula(const WYFormula& formula) { return BaseSetHideIfFormula(formula); }

// Returning to defaults also removes the hide-when record; otherwise an old formula would remain
// beside a definition that had been reset.
unsigned long WYParagraphStyleBody::SetDefaults() {
    Definition()->SetDefaults(FALSE);
    PABHide = WYPABHide();
    return 0;
}

// Renumbers both records so that they share one id. Going from 3 to 7, the definition becomes 7
// first, and the hide record follows only if that succeeded and a record exists.
unsigned long WYParagraphStyleBody::SetPABID(WORD id) {
    unsigned long status = Definition()->SetPABID(id);
    if (status) return status;
    if (!PABHide.IsNull()) status = PABHide.SetPABID(id);
    return status;
}

// Records equal apart from their PAB ids: a temporary copy takes the other record's id.
int WYParagraphStyleBody::IsEqual(const WYPABDefinition& definition, const WYPABHide& hide) {
    // This body is taken to hold a definition, so a null one on the other side can never be equal.
    if (definition.IsNull()) return FALSE;
    const WORD otherID = definitionOf(definition)->GetPABID();
    // With ids 3 here and 7 there, a copy of this definition is renumbered to 7 and compared, so
    // the id cannot cause a difference. The work is done on a copy because a comparison must not
    // change the style.
    if (Definition()->GetPABID() != otherID) {
        WYPABDefinition copy;
        unsigned long status = copy.Copy(PABDefinition);
        if (!status) status = definitionOf(copy)->SetPABID(otherID);
        // The result is a plain truth value with no room for a status, so a failed copy is thrown
        // instead of being reported as unequal.
        if (status) wy::Throw(status);
        if (copy != definition) return FALSE;
    } else if (PABDefinition != definition) {
        return FALSE;
    }
    // Two missing hide records are equal; one missing and one present are not. After this line
    // both exist.
    if (PABHide.IsNull() || hide.IsNull()) return PABHide.IsNull() && hide.IsNull() ? TRUE : FALSE;
    // The hide ids are evened out separately from the definition ids, because the two records of
    // one style need not carry the same id.
    const WORD hideID = hide.GetPABID();
    if (PABHide.GetPABID() != hideID) {
        WYPABHide copy;
        unsigned long status = copy.Copy(PABHide);
        if (!status) status = copy.SetPABID(hideID);
        if (status) wy::Throw(status);
        return copy == hide;
    }
    return PABHide == hide;
}

// ---- The handle -------------------------------------------------------------------------------------------

WYParagraphStyle::WYParagraphStyle() = default;

WYParagraphStyle::WYParagraphStyle(const CDPABDEFINITION& definition, WYUNITS units) {
    wy::RequireStarted();
    // The null formula makes a style without a hide-when condition.
    WYSmartPtr::operator=(new WYParagraphStyleBody(definition, nullptr, units));
}

// The formula may itself be null; the body then treats it like no formula at all.
WYParagraphStyle::WYParagraphStyle(const CDPABDEFINITION& definition, const WYFormula& hideIf, WYUNITS units) {
    wy::RequireStarted();
    WYSmartPtr::operator=(new WYParagraphStyleBody(definition, &hideIf, units));
}

// A copy gets a body of its own, of the same kind as the source, and the contents are then copied
// into it. Copying a null handle gives a null handle. A constructor has no return value, so a
// failed copy is thrown.
WYParagraphStyle::WYParagraphStyle(const WYParagraphStyle& other) : WYSmartPtr() {
    if (other.IsNull()) return;
    MakeBodyLike(other);
    const unsigned long status = GetParagraphStyleBody()->Copy(other.GetParagraphStyleBody());
    if (status) wy::Throw(status);
}

WYParagraphStyle::WYParagraphStyle(WYParagraphStyleBody* body) : WYSmartPtr(body) {}

WYParagraphStyle::~WYParagraphStyle() = default;

// Gives this handle a new body whose kind, named or plain, follows the source. The contents are
// only a starting point: both callers run Copy straight afterwards. The source must not be null,
// because its body is asked for its kind.
void WYParagraphStyle::MakeBodyLike(const WYParagraphStyle& source) {
    wy::RequireStarted();
    if (source.GetParagraphStyleBody()->IsNamed())
        WYSmartPtr::operator=(new WYNamedStyleBody(WYString("a")));
    else
        WYSmartPtr::operator=(new WYParagraphStyleBody(0, WYUNITS_INCHES));
}

// Assigning a null handle empties this one. Otherwise the contents are copied into the body
// already held, and a new body is made only if there is none. Failures are thrown, since the
// operator has to return the handle.
WYParagraphStyle& WYParagraphStyle::operator=(const WYParagraphStyle& other) {
    if (&other == this) return *this;
    if (other.IsNull()) {
        DeleteBody();
        return *this;
    }
    const unsigned long status = wy::StatusOrThrown([&] { return Copy(other); });
    if (status) wy::Throw(status);
    return *this;
}

// Takes the given body itself; unlike assignment from another handle, nothing is copied.
WYParagraphStyle& WYParagraphStyle::operator=(WYParagraphStyleBody* body) {
    WYSmartPtr::operator=(body);
    return *this;
}

WYCLASSID WYParagraphStyle::GetClassID() const { return WYCLASSID_WYPARAGRAPHSTYLE; }

// The cast is unchecked and gives null for a null handle. Code that dereferences the result has to
// test the handle first or go through RequireStyle or StyleForChange.
WYParagraphStyleBody* WYParagraphStyle::GetParagraphStyleBody() const {
    return static_cast<WYParagraphStyleBody*>(Body);
}

// The way in for readers that return a plain value: they cannot return a status, so a null handle
// is thrown as an error.
WYParagraphStyleBody* WYParagraphStyle::RequireStyle() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetParagraphStyleBody();
}

// A null handle gets a default body on its first change: a named one (placeholder name "a")
// for a named-style handle, so that such a handle never holds a body without a style name.
WYParagraphStyleBody* WYParagraphStyle::StyleForChange() {
    if (!Body) {
        wy::RequireStarted();
        // The handle's own class decides here, as there is no body yet that could be asked.
        if (GetClassID() == WYCLASSID_WYNAMEDSTYLE)
            WYSmartPtr::operator=(new WYNamedStyleBody(WYString("a")));
        else
            WYSmartPtr::operator=(new WYParagraphStyleBody(0, WYUNITS_DEFAULT));
    }
    return GetParagraphStyleBody();
}

// Compares by content, with PAB ids ignored by the plain body's IsEqual. Two null handles are
// equal, a null and a filled one are not, and two handles on the same body are equal without
// looking inside.
int WYParagraphStyle::operator==(const WYParagraphStyle& other) const {
    if (other.IsNull()) return IsNull();
    if (Body == other.Body) return TRUE;
    if (IsNull()) return FALSE;
    WYParagraphStyleBody* a = GetParagraphStyleBody();
    WYParagraphStyleBody* b = other.GetParagraphStyleBody();
    // Between two named styles the definition and the style name are compared; a hide record plays
    // no part.
    if (a->IsNamed() && b->IsNamed()) {
        WYPABDefinition definition;
        WYPABStyleName name;
        b->GetPABDefinition(&definition);
        b->GetPABStyleName(&name);
        return static_cast<WYNamedStyleBody*>(a)->IsEqual(definition, name);
    }
    // A named and a plain style are unequal even if their definitions match. From here on both are
    // plain.
    if (a->IsNamed() || b->IsNamed()) return FALSE;
    WYPABDefinition definition;
    WYPABHide hide;
    b->GetPABDefinition(&definition);
    // The status is dropped on purpose: when there is no hide record, the handle is left null and
    // IsEqual treats that as a value to compare.
    b->GetPABHide(&hide);
    return a->IsEqual(definition, hide);
}

// Reports a null source as an error, whereas operator= takes it as a request to empty the handle.
// A body this handle already has is reused.
unsigned long WYParagraphStyle::Copy(const WYParagraphStyle& other) {
    if (other.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        // Making the body can throw, and this method promises a status, so the thrown value is
        // converted.
        if (IsNull()) MakeBodyLike(other);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    return GetParagraphStyleBody()->Copy(other.GetParagraphStyleBody());
}

// On a null handle, creating the body is enough, because a fresh one already stands for the
// defaults. An existing body is reset, which also drops its formula.
unsigned long WYParagraphStyle::SetDefaults() {
    if (IsNull()) {
        StyleForChange();
        return 0;
    }
    return GetParagraphStyleBody()->SetDefaults();
}

int WYParagraphStyle::IsNamed() const { return RequireStyle()->IsNamed(); }

int WYParagraphStyle::IsEqual(const WYPABDefinition& definition, const WYPABHide& hide) const {
    return RequireStyle()->IsEqual(definition, hide);
}

// ---- Properties: those of the style's definition ------------------------------------------------------

unsigned short WYParagraphStyle::GetAlignment() const { return RequireStyle()->DefinitionHandle().GetAlignment(); }
// These getters read straight from the definition and throw WYERR_OBJECT_NOT_INITIALIZED on a null
// handle, because their return values have no room for an error.
unsigned short WYParagraphStyle::GetLineSpacing() const { return RequireStyle()->DefinitionHandle().GetLineSpacing(); }
unsigned short WYParagraphStyle::GetSpacingAbove() const { return RequireStyle()->DefinitionHandle().GetSpacingAbove(); }
unsigned short WYParagraphStyle::GetSpacingBelow() const { return RequireStyle()->DefinitionHandle().GetSpacingBelow(); }
WYINDENTATION WYParagraphStyle::GetFirstLineIndentation() const { return RequireStyle()->DefinitionHandle().GetFirstLineIndentation(); }
double WYParagraphStyle::GetFirstLineIndentationValue() const { return RequireStyle()->DefinitionHandle().GetFirstLineIndentationValue(); }
double WYParagraphStyle::GetFirstLineMargin() const { return RequireStyle()->DefinitionHandle().GetFirstLineMargin(); }
double WYParagraphStyle::GetLeftMargin() const { return RequireStyle()->DefinitionHandle().GetLeftMargin(); }
double WYParagraphStyle::GetRightMargin() const { return RequireStyle()->DefinitionHandle().GetRightMargin(); }
WYLISTSTYLE WYParagraphStyle::GetListStyle() const { return RequireStyle()->DefinitionHandle().GetListStyle(); }
int WYParagraphStyle::GetPageBreakBefore() const { return RequireStyle()->DefinitionHandle().GetPageBreakBefore(); }
int WYParagraphStyle::GetKeepLinesTogether() const { return RequireStyle()->DefinitionHandle().GetKeepLinesTogether(); }
int WYParagraphStyle::GetKeepParagraphsTogether() const { return RequireStyle()->DefinitionHandle().GetKeepParagraphsTogether(); }
int WYParagraphStyle::GetHideWhenCopying() const { return RequireStyle()->DefinitionHandle().GetHideWhenCopying(); }
int WYParagraphStyle::GetHideFromClients() const { return RequireStyle()->DefinitionHandle().GetHideFromClients(); }
int WYParagraphStyle::GetHideFromBrowsers() const { return RequireStyle()->DefinitionHandle().GetHideFromBrowsers(); }
int WYParagraphStyle::GetHideWhenReading() const { return RequireStyle()->DefinitionHandle().GetHideWhenReading(); }
int WYParagraphStyle::GetHideWhenEditing() const { return RequireStyle()->DefinitionHandle().GetHideWhenEditing(); }
int WYParagraphStyle::GetHideWhenPrinting() const { return RequireStyle()->DefinitionHandle().GetHideWhenPrinting(); }
int WYParagraphStyle::GetHideWhenReadingPreview() const { return RequireStyle()->DefinitionHandle().GetHideWhenReadingPreview(); }
int WYParagraphStyle::GetHideWhenEditingPreview() const { return RequireStyle()->DefinitionHandle().GetHideWhenEditingPreview(); }

// The setters go through StyleForChange, so calling one on a null handle first creates a default
// body and then changes it. A getter on the same null handle would have thrown.
unsigned long WYParagraphStyle::SetAlignment(unsigned short value) { return StyleForChange()->DefinitionHandle().SetAlignment(value); }
unsigned long WYParagraphStyle::SetLineSpacing(unsigned short value) { return StyleForChange()->DefinitionHandle().SetLineSpacing(value); }
unsigned long WYParagraphStyle::SetSpacingAbove(unsigned short value) { return StyleForChange()->DefinitionHandle().SetSpacingAbove(value); }
unsigned long WYParagraphStyle::SetSpacingBelow(unsigned short value) { return StyleForChange()->DefinitionHandle().SetSpacingBelow(value); }
void WYParagraphStyle::SetCDPABDefinitionFlags(unsigned short value) { StyleForChange()->DefinitionHandle().SetCDPABDefinitionFlags(value); }
void WYParagraphStyle::SetCDPABDefinitionFlags2(unsigned short value) { StyleForChange()->DefinitionHandle().SetCDPABDefinitionFlags2(value); }
unsigned long WYParagraphStyle::SetFirstLineIndentation(WYINDENTATION value) { return StyleForChange()->DefinitionHandle().SetFirstLineIndentation(value); }
unsigned long WYParagraphStyle::SetFirstLineIndentationValue(double value) { return StyleForChange()->DefinitionHandle().SetFirstLineIndentationValue(value); }
unsigned long WYParagraphStyle::SetLeftMargin(double value) { return StyleForChange()->DefinitionHandle().SetLeftMargin(value); }
unsigned long WYParagraphStyle::SetRightMargin(double value) { return StyleForChange()->DefinitionHandle().SetRightMargin(value); }
unsigned long WYParagraphStyle::SetListStyle(WYLISTSTYLE value) { return StyleForChange()->DefinitionHandle().SetListStyle(value); }
void WYParagraphStyle::SetPageBreakBefore(int value) { StyleForChange()->DefinitionHandle().SetPageBreakBefore(value); }
void WYParagraphStyle::SetKeepLinesTogether(int value) { StyleForChange()->DefinitionHandle().SetKeepLinesTogether(value); }
void WYParagraphStyle::SetKeepParagraphsTogether(int value) { StyleForChange()->DefinitionHandle().SetKeepParagraphsTogether(value); }
void WYParagraphStyle::SetHideWhenCopying(int value) { StyleForChange()->DefinitionHandle().SetHideWhenCopying(value); }
void WYParagraphStyle::SetHideFromClients(int value) { StyleForChange()->DefinitionHandle().SetHideFromClients(value); }
void WYParagraphStyle::SetHideFromBrowsers(int value) { StyleForChange()->DefinitionHandle().SetHideFromBrowsers(value); }
void WYParagraphStyle::SetHideWhenReading(int value) { StyleForChange()->DefinitionHandle().SetHideWhenReading(value); }
void WYParagraphStyle::SetHideWhenEditing(int value) { StyleForChange()->DefinitionHandle().SetHideWhenEditing(value); }
void WYParagraphStyle::SetHideWhenPrinting(int value) { StyleForChange()->DefinitionHandle().SetHideWhenPrinting(value); }
void WYParagraphStyle::SetHideWhenReadingPreview(int value) { StyleForChange()->DefinitionHandle().SetHideWhenReadingPreview(value); }
void WYParagraphStyle::SetHideWhenEditingPreview(int value) { StyleForChange()->DefinitionHandle().SetHideWhenEditingPreview(value); }

// Unlike the getters above, this one and the next two return a status, so a null handle is
// reported and not thrown.
unsigned long WYParagraphStyle::GetCDPABDefinition(CDPABDEFINITION* definition) const {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetParagraphStyleBody()->DefinitionHandle().GetCDPABDefinition(definition);
}

unsigned long WYParagraphStyle::GetTabs(WYTabs* tabs) const {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetParagraphStyleBody()->DefinitionHandle().GetTabs(tabs);
}

unsigned long WYParagraphStyle::GetHideIfFormula(WYFormula* formula) const {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetParagraphStyleBody()->GetHideIfFormula(formula);
}

// Goes to the body and not to the definition alone, because the flag and the hide record have to
// change together.
unsigned long WYParagraphStyle::SetHideIfFormula(const WYFormula& formula) {
    return StyleForChange()->SetHideIfFormula(formula);
}

WYUNITS WYParagraphStyle::GetUnits() const { return RequireStyle()->DefinitionHandle().GetUnits(); }

unsigned long WYParagraphStyle::SetUnits(WYUNITS units) { return StyleForChange()->DefinitionHandle().SetUnits(units); }

// ---- The style at a position of rich text ---------------------------------------------------------------

unsigned long WYRTContainerBody::FindParagraphStyle(const WYRTObject& object, WYParagraphStyle& style) {
    try {
        // Remembered because a named handle has stricter rules below: it accepts only a result
        // that has a style name.
        const bool named = style.GetClassID() == WYCLASSID_WYNAMEDSTYLE;
        // Emptied before the search, so an error return leaves no style from an earlier call in
        // the handle.
        wy::RTAccess::SetStyleBody(style, nullptr);
        WYRTObject reference;
        // An object that is itself a reference, at offset 0, governs its own position. Searching
        // backwards from it would skip it and find an earlier one.
        if (!object.GetOffset() && object.IsType(WYRTTYPE_PAB_REFERENCE)) {
            reference = object;
        } else {
            const unsigned long status = FindPrevious(object, WYRTTYPE_PAB_REFERENCE, &reference);
            // Finding no reference is not an error. The ids stay 0, the loop for the definition
            // does not run, and the case ends in the defaults.
            if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        }
        WORD definitionID = 0;
        WORD secondID = 0;
        if (!reference.IsNull()) {
            // A formula reference carries two ids, a plain one uses the same id twice. With 7 and
            // 4 in a formula reference, the definition searched for is 7 and the hide or name
            // record is 4.
            if (reference.GetType() == WYRTTYPE_PAB_FORMULA_REFERENCE) {
                const WYPABFormulaReference formula(reference);
                definitionID = formula.GetPABID();
                secondID = formula.GetFirstPABID();
            } else {
                definitionID = secondID = WYPABReference(reference).GetPABID();
            }
        }
        // The nearest definition with the id before the reference.
        WYRTObject definition;
        for (WYRTObject from = reference; !from.IsNull();) {
            WYRTObject found;
            const unsigned long status = FindPrevious(from, WYRTTYPE_PAB_DEFINITION, &found);
            if (status == WYWARN_NOT_FOUND) break;
            if (status) return WYCheckStatus(status);
            // Walks back one definition at a time. If the definitions met going back have ids 5, 3
            // and 3 and the reference says 3, the first is skipped and the second taken. The cast
            // holds because the search asked for definitions only.
            if (static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(found))->GetPABID() == definitionID) {
                definition = found;
                break;
            }
            from = found;
        }
        // A plain handle falls back to a default body, which SetDefaults creates because the
        // handle was emptied above. A named handle cannot, since there is no style name to give
        // it.
        if (definition.IsNull()) {
            if (named) return WYCheckStatus(WYERR_INVALID_PARAMETER);
            return style.SetDefaults();
        }
        int hidden = 0;
        unsigned long status =
            static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->GetFlag(PABFLAG_HIDE_IF, false, &hidden);
        if (status) return status;
        // The definition's own flag decides which second record belongs to it: a hide record if
        // set, a style name if not.
        const WYRTTYPE second = hidden ? WYRTTYPE_PAB_HIDE : WYRTTYPE_PAB_STYLE_NAME;
        WYRTObject companion;
        // Starts again at the reference and not at the definition, so a second record lying
        // between the two is found. The reference cannot be null here, because a definition was
        // found by starting from it.
        for (WYRTObject from = reference;;) {
            WYRTObject found;
            status = FindPrevious(from, second, &found);
            if (status == WYWARN_NOT_FOUND) break;
            if (status) return WYCheckStatus(status);
            const WORD id = hidden ? WYPABHide(found).GetPABID() : WYPABStyleName(found).GetPABID();
            if (id == secondID) {
                companion = found;
                break;
            }
            from = found;
        }
        // The records are copied so that the style stands apart from the rich text and can be
        // changed without touching it.
        WYPABDefinition definitionCopy;
        status = definitionCopy.Copy(definition);
        if (status) return status;
        // A style name makes the result a named body even when the caller passed a plain handle;
        // IsNamed tells the two apart afterwards.
        if (!hidden && !companion.IsNull()) {
            WYPABStyleName nameCopy;
            status = nameCopy.Copy(companion);
            if (status) return status;
            wy::RTAccess::SetStyleBody(style, new WYNamedStyleBody(definitionCopy, nameCopy));
            return 0;
        }
        // Reached when the definition is hidden or has no name record, neither of which a named
        // handle can hold.
        if (named) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        WYPABHide hideCopy;
        // If the flag was set but no hide record matched, the hide stays null and the body's
        // constructor clears the flag in the copy.
        if (hidden && !companion.IsNull()) {
            status = hideCopy.Copy(companion);
            if (status) return status;
        }
        wy::RTAccess::SetStyleBody(style, new WYParagraphStyleBody(definitionCopy, hideCopy));
    } catch (unsigned long status) {
        // Handles and bodies used above report by throwing; the caller gets the same number as a
        // status.
        return WYCheckStatus(status);
    }
    return 0;
}
