// Named styles: a paragraph style whose definition is followed by a style-name record (name,
// font style, cycle-list and all-documents flags) and never by a hide-when formula; copying,
// redefining (the formatting only) and comparing them apart from PAB ids.
#include "rtstyles.h"

// ---- The body ---------------------------------------------------------------------------------------

WYNamedStyleBody::WYNamedStyleBody(const WYString& name) : WYParagraphStyleBody(0, WYUNITS_DEFAULT) {
    const unsigned long status = PABStyleName.SetName(name);
    if (status) wy::Throw(status);
}

WYNamedStyleBody::WYNamedStyleBody(const WYString& name, WYParagraphStyleBody* style)
    : WYParagraphStyleBody(0, WYUNITS_DEFAULT) {
    // The copied paragraph style may carry a hide-when formula, which a named style must not have,
    // so an empty one is set right after the copy. The Base call is needed because this class's
    // own SetHideIfFormula refuses every formula. Each step runs only if the one before succeeded.
    unsigned long status = BaseCopy(style);
    if (!status) status = BaseSetHideIfFormula(WYFormula());
    if (!status) status = PABStyleName.SetName(name);
    if (status) wy::Throw(status);
}

WYNamedStyleBody::WYNamedStyleBody(const WYPABDefinition& definition, const WYPABStyleName& styleName)
    : WYParagraphStyleBody(definition, WYPABHide()) {
    // A named style cannot exist without its name record, so a null one is refused. The base gets
    // an empty hide record.
    if (styleName.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    PABStyleName = styleName;
}

WYNamedStyleBody::~WYNamedStyleBody() {
    try {
        WYNamedStyleBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYNamedStyleBody::GetClassID() const { return WYCLASSID_WYNAMEDSTYLEBODY; }

unsigned long WYNamedStyleBody::Close() {
    PABStyleName = WYPABStyleName();
    return WYParagraphStyleBody::Close();
}

unsigned long WYNamedStyleBody::GetPABStyleName(WYPABStyleName* name) {
    // The output is optional; a null pointer is accepted and the call still succeeds.
    if (name) *name = PABStyleName;
    return 0;
}

unsigned long WYNamedStyleBody::GetHideIfFormula(WYFormula*) { return WYWARN_NOT_FOUND; }

unsigned long WYNamedStyleBody::SetHideIfFormula(const WYFormula&) { return WYCheckStatus(WYERR_INAPPROPRIATE); }

// A comparison that involves a hide record can't match a named style. The overload that takes a
// style name is the one that can return TRUE.
int WYNamedStyleBody::IsEqual(const WYPABDefinition&, const WYPABHide&) { return FALSE; }

// Definition and name record both carry the PAB id and have to stay equal. The name record goes
// first, so if it fails the base still has its old id.
unsigned long WYNamedStyleBody::SetPABID(WORD id) {
    const unsigned long status = PABStyleName.SetPABID(id);
    if (status) return status;
    return WYParagraphStyleBody::SetPABID(id);
}

unsigned long WYNamedStyleBody::SetDefaults() {
    const unsigned long status = PABStyleName.SetDefaults();
    if (status) return status;
    return WYParagraphStyleBody::SetDefaults();
}

// From a named source the name record is copied too; from a plain paragraph style only the
// formatting is taken and this style keeps its name, font and flags. IsNamed is what makes the
// static_cast valid. Copying a style onto itself is refused.
unsigned long WYNamedStyleBody::Copy(WYParagraphStyleBody* source) {
    if (!source || source == this) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status;
    if (source->IsNamed()) {
        status = PABStyleName.Copy(static_cast<WYNamedStyleBody*>(source)->PABStyleName);
        if (status) return status;
    }
    status = BaseCopy(source);
    if (status) return status;
    return BaseSetHideIfFormula(WYFormula());
}

// Unlike Copy, this leaves the name record alone even when the source is a named style, so name,
// font style and flags survive. The formula is cleared as after any other copy.
unsigned long WYNamedStyleBody::Redefine(WYParagraphStyleBody* style) {
    if (!style || style == this) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long status = BaseCopy(style);
    if (status) return status;
    return BaseSetHideIfFormula(WYFormula());
}

int WYNamedStyleBody::IsEqual(const WYPABDefinition& definition, const WYPABStyleName& styleName) {
    // The qualified call is necessary: the override of this signature in this class returns FALSE
    // for everything.
    if (!WYParagraphStyleBody::IsEqual(definition, WYPABHide())) return FALSE;
    if (styleName.IsNull() || PABStyleName.IsNull()) return FALSE;
    const WORD otherID = styleName.GetPABID();
    // PAB ids are to be ignored, but the record comparison would see them. A copy of this record
    // is given the other's id and compared instead: with ids 3 and 7, the copy gets 7 and only the
    // remaining fields decide. The style itself is not changed.
    if (PABStyleName.GetPABID() != otherID) {
        WYPABStyleName copy;
        unsigned long status = copy.Copy(PABStyleName);
        if (!status) status = copy.SetPABID(otherID);
        // The result is a plain truth value with no room for a status, so a failed copy is thrown.
        if (status) wy::Throw(status);
        return copy == styleName;
    }
    return PABStyleName == styleName;
}

// ---- The handle ----------------------------------------------------------------------------------------

WYNamedStyle::WYNamedStyle() = default;

WYNamedStyle::WYNamedStyle(const WYString& name) {
    wy::RequireStarted();
    if (name.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYSmartPtr::operator=(new WYNamedStyleBody(name));
}

WYNamedStyle::WYNamedStyle(const WYString& name, const WYParagraphStyle& style) {
    wy::RequireStarted();
    if (name.IsNull() || style.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYSmartPtr::operator=(new WYNamedStyleBody(name, wy::RTAccess::StyleBody(style)));
}

WYNamedStyle::WYNamedStyle(const WYString& name, const WYParagraphStyle& style, const WYFontStyle& font) {
    wy::RequireStarted();
    if (name.IsNull() || style.IsNull() || font.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYSmartPtr::operator=(new WYNamedStyleBody(name, wy::RTAccess::StyleBody(style)));
    // The body must be attached before this, because SetFontStyle works on the handle and refuses
    // a null one. Returned and thrown errors are both turned into an exception.
    const unsigned long status = wy::StatusOrThrown([&] { return SetFontStyle(font); });
    if (status) wy::Throw(status);
}

WYNamedStyle::WYNamedStyle(const WYParagraphStyle& style) : WYParagraphStyle() {
    // A null style converts to a null handle without an error. A style that has a body must be a
    // named one, otherwise the conversion throws.
    if (style.IsNull()) return;
    wy::RequireStarted();
    if (!style.IsNamed()) wy::Throw(WYERR_CONVERSION);
    MakeBodyLike(style);
    const unsigned long status = GetParagraphStyleBody()->Copy(wy::RTAccess::StyleBody(style));
    if (status) wy::Throw(status);
}

WYNamedStyle::WYNamedStyle(const WYNamedStyle& other) : WYParagraphStyle(other) {}

WYNamedStyle::WYNamedStyle(WYNamedStyleBody* body) : WYParagraphStyle(body) {}

WYNamedStyle::~WYNamedStyle() = default;

WYNamedStyle& WYNamedStyle::operator=(const WYNamedStyle& other) {
    WYParagraphStyle::operator=(other);
    return *this;
}

WYNamedStyle& WYNamedStyle::operator=(const WYParagraphStyle& other) {
    // Keeps the handle from holding an unnamed body, which GetNamedStyleBody would cast without a
    // check. Null is allowed and makes this handle null as well.
    if (!other.IsNull() && !other.IsNamed()) wy::Throw(WYERR_CONVERSION);
    WYParagraphStyle::operator=(other);
    return *this;
}

WYNamedStyle& WYNamedStyle::operator=(WYNamedStyleBody* body) {
    WYParagraphStyle::operator=(body);
    return *this;
}

WYCLASSID WYNamedStyle::GetClassID() const { return WYCLASSID_WYNAMEDSTYLE; }

WYNamedStyleBody* WYNamedStyle::GetNamedStyleBody() const { return static_cast<WYNamedStyleBody*>(GetBody()); }

// The checked way to the body: throws on a null handle through RequireStyle, and on a body that is
// not a named style before the cast is made.
WYNamedStyleBody* WYNamedStyle::RequireNamed() const {
    WYParagraphStyleBody* body = RequireStyle();
    if (!body->IsNamed()) wy::Throw(WYERR_CONVERSION);
    return static_cast<WYNamedStyleBody*>(body);
}

unsigned long WYNamedStyle::Copy(const WYParagraphStyle& other) {
    if (other.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (IsNull()) {
        // A null handle has no name to keep, so only a named source can fill it. With a body in
        // place, a plain paragraph style is accepted too and supplies just the formatting.
        if (!other.IsNamed()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
        try {
            // The constructor needs a name, so "a" stands in for it. The Copy below replaces it,
            // as the source is known to be named here.
            WYSmartPtr::operator=(new WYNamedStyleBody(WYString("a")));
        } catch (unsigned long status) {
            return WYCheckStatus(status);
        }
    }
    return GetParagraphStyleBody()->Copy(wy::RTAccess::StyleBody(other));
}

unsigned long WYNamedStyle::SetDefaults() {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetParagraphStyleBody()->SetDefaults();
}

WYString WYNamedStyle::GetName() const { return RequireNamed()->StyleName().GetName(); }

unsigned long WYNamedStyle::SetName(const WYString& name) {
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // On a null handle this creates a new style with default formatting under the given name;
    // otherwise only the name changes.
    if (IsNull()) {
        try {
            WYSmartPtr::operator=(new WYNamedStyleBody(name));
        } catch (unsigned long status) {
            return WYCheckStatus(status);
        }
        return 0;
    }
    return RequireNamed()->StyleName().SetName(name);
}

WYString WYNamedStyle::GetUserNameA() const { return RequireNamed()->StyleName().GetUserNameA(); }

int WYNamedStyle::HasFontStyle() const { return RequireNamed()->StyleName().HasFontStyle(); }

unsigned long WYNamedStyle::GetFontStyle(WYFontStyle* style) const {
    // Methods that return a status check for null first and report it, while the getters that
    // return a value, such as GetName, throw from RequireNamed instead.
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireNamed()->StyleName().GetFontStyle(style);
}

unsigned long WYNamedStyle::SetFontStyle(const WYFontStyle& style) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireNamed()->StyleName().SetFontStyle(style);
}

int WYNamedStyle::IsOnCycleList() const { return RequireNamed()->StyleName().IsOnCycleList(); }

unsigned long WYNamedStyle::AssignToCycleList() {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireNamed()->StyleName().AssignToCycleList();
}

unsigned long WYNamedStyle::RemoveFromCycleList() {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireNamed()->StyleName().RemoveFromCycleList();
}

int WYNamedStyle::GetIsAvailableToAllDocuments() const {
    return RequireNamed()->StyleName().GetIsAvailableToAllDocuments();
}

unsigned long WYNamedStyle::SetIsAvailableToAllDocuments(int) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return WYCheckStatus(WYERR_NOT_IMPLEMENTED);
}

unsigned long WYNamedStyle::Redefine(const WYParagraphStyle& style) {
    if (style.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (IsNull()) {
        if (!style.IsNamed()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
        try {
            WYSmartPtr::operator=(new WYNamedStyleBody(WYString("a")));
        } catch (unsigned long status) {
            return WYCheckStatus(status);
        }
    }
    // The source may be any paragraph style, named or not, since just its formatting is used. The
    // body refuses its own style as the source.
    return RequireNamed()->Redefine(wy::RTAccess::StyleBody(style));
}

int WYNamedStyle::IsEqual(const WYPABDefinition& definition, const WYPABStyleName& styleName) const {
    // Throws on a null handle instead of returning FALSE.
    return RequireNamed()->IsEqual(definition, styleName);
}
