// Positions in a view's collection: the engine structure each position owns, copies (whole
// structures between positions, the used part from the engine's), comparison in collection
// order and document numbers.
#include "wyviewint.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kSize = sizeof(COLLECTIONPOSITION);

// Memory comes from calloc, so it must go back through std::free. Failure is thrown, so callers
// need no null test. The zeroed structure is not yet a usable position: MaxLevel and the first
// sibling number are still 0.
COLLECTIONPOSITION* allocate() {
    auto* p = static_cast<COLLECTIONPOSITION*>(std::calloc(1, kSize));
    if (!p) wy::Throw(WYERR_NO_MEMORY);
    return p;
}

// Gives the position of the first top-level entry: Level 0 with sibling number 1, which
// GetDocNumber writes as "1".
void resetStructure(COLLECTIONPOSITION* p) {
    std::memset(p, 0, kSize);
    p->MaxLevel = COLLECTION_MAX_LEVEL;
    p->SiblingNumbers[0] = 1;
}

// Copies the used part of an engine structure; a level deeper than the structure can hold is
// refused (0xC0000024, thrown) before anything is copied.
void copyUsed(COLLECTIONPOSITION* to, const COLLECTIONPOSITION* from) {
    // Without this test a larger level would let the used size pass kSize, and the subtraction for
    // the clearing below would wrap.
    if (from->Level > COLLECTION_MAX_LEVEL) wy::Throw(WYERR_CORRUPT);
    // The rest of the structure is cleared whole: an engine call may have left bytes past the
    // level it wrote.
    const std::size_t used = COLLECTIONPOSITION_USED(from->Level);
    std::memmove(to, from, used);
    std::memset(reinterpret_cast<unsigned char*>(to) + used, 0, kSize - used);
}

}  // namespace

// Numbers are compared from the top level down, so 2.3 comes before 2.5. When the shared levels
// agree the shorter position comes first: 2 is before 2.1. The result is exactly -1, 0 or 1, which
// operator< and operator> depend on.
long wy::ComparePositions(const COLLECTIONPOSITION* a, const COLLECTIONPOSITION* b) {
    const unsigned la = wy::UsedLevel(a);
    const unsigned lb = wy::UsedLevel(b);
    const unsigned n = la < lb ? la : lb;
    for (unsigned i = 0; i <= n; ++i) {
        if (a->SiblingNumbers[i] != b->SiblingNumbers[i]) return a->SiblingNumbers[i] < b->SiblingNumbers[i] ? -1 : 1;
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

WYVFPosition::WYVFPosition() {
    Position = allocate();
    resetStructure(Position);
}

// A null pointer gives the starting position here, whereas assigning null removes the structure.
WYVFPosition::WYVFPosition(const COLLECTIONPOSITION* position) {
    Position = allocate();
    try {
        if (position)
            copyUsed(Position, position);
        else
            resetStructure(Position);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the structure is
        // freed by hand.
        std::free(Position);
        Position = nullptr;
        throw;
    }
}

WYVFPosition::WYVFPosition(const WYVFPosition& other) : WYPendrelClass(other) {
    if (!other.Position) return;
    Position = allocate();
    // The whole structure is copied, without the level check that copyUsed makes for engine data.
    std::memcpy(Position, other.Position, kSize);
}

WYVFPosition::~WYVFPosition() { std::free(Position); }

WYVFPosition& WYVFPosition::operator=(const WYVFPosition& other) {
    if (&other == this) return *this;
    WYPendrelClass::operator=(other);
    if (!other.Position) {
        std::free(Position);
        Position = nullptr;
        return *this;
    }
    // An existing structure is overwritten in place, so pointers to it stay valid across the
    // assignment.
    if (!Position) Position = allocate();
    std::memcpy(Position, other.Position, kSize);
    return *this;
}

WYVFPosition& WYVFPosition::operator=(const COLLECTIONPOSITION* position) {
    // Afterwards the object has no structure, and methods that go through Require throw until
    // another position is assigned.
    if (!position) {
        std::free(Position);
        Position = nullptr;
        return *this;
    }
    // Tested before allocating, so a refused position leaves the object unchanged.
    if (position->Level > COLLECTION_MAX_LEVEL) wy::Throw(WYERR_CORRUPT);
    if (!Position) Position = allocate();
    // Assigning an object its own structure changes nothing, not even the bytes past its level.
    if (position != Position) copyUsed(Position, position);
    return *this;
}

WYCLASSID WYVFPosition::GetClassID() const { return WYCLASSID_WYVFPOSITION; }

COLLECTIONPOSITION* WYVFPosition::Require() const {
    if (!Position) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Position;
}

int WYVFPosition::operator==(const WYVFPosition& other) const {
    // Checked here so that an empty right-hand object is reported as not initialized; passed on,
    // it would be reported as a null pointer.
    if (!other.Position) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return *this == other.Position;
}

int WYVFPosition::operator==(const COLLECTIONPOSITION* other) const {
    const COLLECTIONPOSITION* mine = Require();
    if (!other) wy::Throw(WYERR_NULL_POINTER);
    return wy::SamePosition(mine, other) ? 1 : 0;
}

int WYVFPosition::operator<(const WYVFPosition& other) const {
    if (!other.Position) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Compare(other.Position) == -1;
}

int WYVFPosition::operator>(const WYVFPosition& other) const {
    if (!other.Position) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Compare(other.Position) == 1;
}

long WYVFPosition::Compare(const COLLECTIONPOSITION* other) const {
    const COLLECTIONPOSITION* mine = Require();
    if (!other) wy::Throw(WYERR_NULL_POINTER);
    return wy::ComparePositions(mine, other);
}

// Engine levels start at 0, document levels at 1: a top-level entry gives 1, and 2.1.4 gives 3.
unsigned long WYVFPosition::GetDocLevel() const { return static_cast<unsigned long>(wy::UsedLevel(Require())) + 1; }

// Joins the sibling numbers down to the used level: 2, 1 and 4 with separator "." give "2.1.4".
// The separator goes in front of the second and later numbers, so a top-level entry has none.
WYString WYVFPosition::GetDocNumber(const WYString& separator) const {
    const COLLECTIONPOSITION* p = Require();
    WYString number(static_cast<unsigned long>(p->SiblingNumbers[0]));
    for (unsigned i = 1; i <= wy::UsedLevel(p); ++i) {
        number << separator;
        number << WYString(static_cast<unsigned long>(p->SiblingNumbers[i]));
    }
    return number;
}

WYString WYVFPosition::GetDocNumber(char separator) const {
    const char text[2] = {separator, '\0'};
    return GetDocNumber(wy::EngineString(text, 1));
}

// Works on an existing structure; it throws if the structure was removed by assigning null.
void WYVFPosition::Reset() { resetStructure(Require()); }
