// Tab stops of a paragraph definition: up to 20 positions kept ascending in the definition's
// record, with a two-bit alignment code for each of the first 16, exchanged in the
// definition's tab units; and the public handle over the definition body.
#include "rtstyles.h"

#include <cmath>
#include <cstdlib>

namespace {

// Upper limit for generated stops, 22.75 inches. It lies below 32767, so every position
// SetTabInterval stores fits its signed 16-bit slot.
constexpr long kMaxTabTwips = 32760;

// Stop n uses bits 2n and 2n+1, so index 3 reads bits 6 and 7. From index 16 on no bits are left
// and the result is 0, which also keeps the shift below 32.
unsigned codeOf(const CDPABDEFINITION& d, unsigned index) { return index < 16 ? (d.TabTypes >> (2 * index)) & 3u : 0; }

// Clears the two bits before setting them, so an old code does not mix with the new one: index 2
// with code 3 touches only bits 4 and 5. An index of 16 or more is ignored without a status.
void setCode(CDPABDEFINITION* d, unsigned index, unsigned code) {
    if (index >= 16) return;
    d->TabTypes = (d->TabTypes & ~(3u << (2 * index))) | ((code & 3u) << (2 * index));
}

// Two positions match when their magnitudes differ by at most one twip.
bool matches(long stored, long position) { return std::labs(std::labs(stored) - std::labs(position)) <= 1; }

// TabCount is read from the record and could exceed the array, so loops over the stops take this
// capped value as their bound.
unsigned usedStops(const CDPABDEFINITION& d) { return d.TabCount < 20 ? d.TabCount : 20; }

}  // namespace

// Expects whole twips. The one-twip tolerance absorbs truncation: a position that converts to
// 999.9999 becomes 999 and still finds the stop stored as 1000. The first match wins, and -1 means
// there is none.
int WYPABDefinitionBody::FindTab(const CDPABDEFINITION& definition, long twips) const {
    for (unsigned i = 0; i < usedStops(definition); ++i)
        if (matches(definition.TabPositions[i], twips)) return static_cast<int>(i);
    return -1;
}

unsigned long WYPABDefinitionBody::GetTabCount(unsigned long* count) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (!status) *count = d.TabCount;
    return status;
}

unsigned long WYPABDefinitionBody::GetTab(unsigned long index, double* position) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    // TabCount limits the index to stops in use, and 20 keeps the read inside the array should the
    // record claim more.
    if (index >= 20 || index >= d.TabCount) return WYERR_SUBSCRIPT;
    *position = ToUnits(d.TabPositions[index], GetTabUnits());
    return 0;
}

unsigned long WYPABDefinitionBody::AddTab(double position, WYTABALIGNMENT alignment) {
    const double exact = ToTwipsExact(position, GetTabUnits());
    // The negated comparison refuses NaN along with negative positions.
    if (!(exact >= 0) || static_cast<unsigned>(alignment) > 3) return wy::Report(WYERR_INVALID_PARAMETER);
    // The record keeps positions as signed 16-bit values.
    if (exact > 32767) return wy::Report(WYERR_INVALID_PARAMETER);
    // Truncates toward zero: 1 centimetre is 566.93 twips and is stored as 566.
    const long twips = static_cast<long>(exact);
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (d.TabCount >= 20) return wy::Report(WYERR_TABS_FULL);
    unsigned at = d.TabCount;
    // Finds the first larger stop, or leaves at behind the last one. A near match ends the search
    // first: with stops 720 and 1440, adding 1439 returns the warning and leaves the existing
    // stop's alignment as it was.
    for (unsigned i = 0; i < d.TabCount; ++i) {
        if (matches(d.TabPositions[i], twips)) return WYWARN_TAB_EXISTS;
        if (d.TabPositions[i] > twips) {
            at = i;
            break;
        }
    }
    // Runs from the end down so that a stop is copied before its slot is overwritten. Adding 1000
    // to 720, 1440, 2160 gives at = 1: 2160 moves to slot 3, 1440 to slot 2, and slot 1 is free
    // for the new stop.
    for (unsigned i = d.TabCount; i > at; --i) {
        d.TabPositions[i] = d.TabPositions[i - 1];
        setCode(&d, i, codeOf(d, i - 1));
    }
    d.TabPositions[at] = static_cast<std::int16_t>(twips);
    setCode(&d, at, alignment);
    ++d.TabCount;
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::GetTabAlignment(double position, WYTABALIGNMENT* alignment) {
    if (!alignment) return wy::Report(WYERR_INVALID_PARAMETER);
    *alignment = WYTABALIGNMENT_LEFT;
    // The output already holds WYTABALIGNMENT_LEFT here, so the caller sees that value also when
    // the read fails or no stop matches.
    const long twips = static_cast<long>(ToTwipsExact(position, GetTabUnits()));
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    const int index = FindTab(d, twips);
    if (index < 0) return WYWARN_NOT_FOUND;
    *alignment = static_cast<WYTABALIGNMENT>(codeOf(d, static_cast<unsigned>(index)));
    return 0;
}

unsigned long WYPABDefinitionBody::RemoveTab(double position) {
    const long twips = static_cast<long>(ToTwipsExact(position, GetTabUnits()));
    CDPABDEFINITION d{};
    unsigned long status = ReadDefinition(&d);
    if (status) return status;
    const int found = FindTab(d, twips);
    if (found < 0) return WYWARN_NOT_FOUND;
    const unsigned used = usedStops(d);
    // Moves the later stops and their codes down one slot, which keeps the order ascending. A stop
    // that comes down from index 16 to 15 gets code 0, since codeOf has nothing stored for it.
    for (unsigned i = static_cast<unsigned>(found); i + 1 < used; ++i) {
        d.TabPositions[i] = d.TabPositions[i + 1];
        setCode(&d, i, codeOf(d, i + 1));
    }
    // A stop was found, so used is at least 1 and the subtraction cannot wrap.
    d.TabPositions[used - 1] = 0;
    setCode(&d, used - 1, 0);
    --d.TabCount;
    status = WriteDefinition(&d, true);
    if (status) return status;
    const unsigned long dirty = SetDirty(TRUE);
    // Only an error from SetDirty reaches the caller; any other status becomes 0.
    return WYIsError(dirty) ? dirty : 0;
}

unsigned long WYPABDefinitionBody::RemoveAllTabs() {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (d.TabCount == 0) return 0;
    // Must run before TabCount is set to 0, because usedStops reads the count on every pass.
    for (unsigned i = 0; i < usedStops(d); ++i) d.TabPositions[i] = 0;
    d.TabCount = 0;
    d.TabTypes = 0;
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::SetTabAlignment(double position, WYTABALIGNMENT alignment) {
    if (static_cast<unsigned>(alignment) > 3) return wy::Report(WYERR_INVALID_PARAMETER);
    const long twips = static_cast<long>(ToTwipsExact(position, GetTabUnits()));
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    const int found = FindTab(d, twips);
    if (found < 0) return WYWARN_NOT_FOUND;
    const auto index = static_cast<unsigned>(found);
    // Stops past the 16th read as code 0, so asking for code 0 succeeds here without a write, and
    // any other code is refused below.
    if (codeOf(d, index) == static_cast<unsigned>(alignment)) return 0;
    // The 17th to 20th stops have no code of their own.
    if (index >= 16) return wy::Report(WYERR_INVALID_PARAMETER);
    setCode(&d, index, alignment);
    return WriteDefinition(&d, true);
}

// Replaces the whole set with multiples of the interval. Half an inch gives 20 stops from 720 to
// 14400 twips; 2 inches gives 11, because the 12th would lie at 34560.
unsigned long WYPABDefinitionBody::SetTabInterval(double interval, WYTABALIGNMENT alignment) {
    if (!(interval >= 0) || static_cast<unsigned>(alignment) > 3) return wy::Report(WYERR_INVALID_PARAMETER);
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    // Old positions beyond the last new stop stay in their slots and are unused only because
    // TabCount does not reach them.
    d.TabCount = 0;
    d.TabTypes = 0;
    double position = 0;
    for (unsigned slot = 0; slot < 20; ++slot) {
        position += interval;
        // Converts the running sum instead of adding whole twips, so truncation does not build up:
        // at 1 centimetre the second stop is 1133, not twice 566.
        const double exact = ToTwipsExact(position, GetTabUnits());
        if (exact > kMaxTabTwips) break;
        d.TabPositions[slot] = static_cast<std::int16_t>(static_cast<long>(exact));
        setCode(&d, slot, alignment);
        ++d.TabCount;
    }
    return WriteDefinition(&d, true);
}

// ---- WYTabs -----------------------------------------------------------------------------------------

WYPABDefinitionBody* wy::RTAccess::TabsBody(const WYTabs& t) { return t.Definition(); }

WYTabs::WYTabs() = default;

WYTabs::WYTabs(WYUNITS units) {
    wy::RequireStarted();
    const unsigned long status = MakeDefinition()->SetTabUnits(units);
    if (WYIsError(status)) wy::Throw(status);
}

WYTabs::WYTabs(const WYTabs& other) : WYSmartPtr(other) {}
WYTabs::WYTabs(WYPABDefinitionBody* body) : WYSmartPtr(body) {}
WYTabs::~WYTabs() = default;

WYTabs& WYTabs::operator=(const WYTabs& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYTabs& WYTabs::operator=(WYPABDefinitionBody* body) {
    WYSmartPtr::operator=(body);
    return *this;
}

WYCLASSID WYTabs::GetClassID() const { return WYCLASSID_WYTABS; }

// The cast is unchecked: Body must be null or a WYPABDefinitionBody.
WYPABDefinitionBody* WYTabs::Definition() const { return static_cast<WYPABDefinitionBody*>(Body); }

WYPABDefinitionBody* WYTabs::RequireDefinition() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition();
}

// Add, SetUnits and the units constructor come here, so an empty handle gets a new definition.
// GetCount, GetUnits and operator[] throw through RequireDefinition instead, and the other tab
// calls return a status.
WYPABDefinitionBody* WYTabs::MakeDefinition() {
    if (!Body) WYSmartPtr::operator=(new WYPABDefinitionBody());
    return Definition();
}

// A failure to read the record is always thrown: no status is handed out as a position.
double WYTabs::operator[](unsigned long index) const {
    double position = 0;
    const unsigned long status = RequireDefinition()->GetTab(index, &position);
    if (status) wy::Throw(status);
    return position;
}

unsigned long WYTabs::Add(double position, WYTABALIGNMENT alignment) {
    return MakeDefinition()->AddTab(position, alignment);
}

unsigned long WYTabs::GetAlignment(double position, WYTABALIGNMENT* alignment) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->GetTabAlignment(position, alignment);
}

// The return value is the count itself, so a failed read can only be signalled by throwing.
unsigned long WYTabs::GetCount() const {
    unsigned long count = 0;
    const unsigned long status = RequireDefinition()->GetTabCount(&count);
    if (status) wy::Throw(status);
    return count;
}

WYUNITS WYTabs::GetUnits() const { return RequireDefinition()->GetTabUnits(); }

unsigned long WYTabs::Remove(double position) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->RemoveTab(position);
}

unsigned long WYTabs::RemoveAll() {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->RemoveAllTabs();
}

unsigned long WYTabs::SetAlignment(double position, WYTABALIGNMENT alignment) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->SetTabAlignment(position, alignment);
}

// Unlike Add, this does not create a definition for an empty handle.
unsigned long WYTabs::SetInterval(double interval, WYTABALIGNMENT alignment) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->SetTabInterval(interval, alignment);
}

unsigned long WYTabs::SetUnits(WYUNITS units) { return MakeDefinition()->SetTabUnits(units); }
