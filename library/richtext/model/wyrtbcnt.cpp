// The base container body: the ordered children of a rich-text object, its index range and
// renumbering, appending, copying (whole or a selection), searches by type in document order,
// and the recursive forms of writing, dirty marking, link conversion and font registration.
#include "wyrtint.h"

namespace {

constexpr const char* kModule = "wyrtbcnt";

WYRTObject handleOf(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

// A copy keeps the records its source holds outside the child list (end records, a link
// hotspot's text and link, a button's records), each at its place: without them the copy
// would write a hotspot that never ends.
unsigned long copyHeld(wy::HeldRecords* target, wy::HeldRecords* source) {
    // Either side may have no held list, and then there is nothing to copy. Otherwise the target's
    // own records are closed first, so that after a success it holds the copies alone.
    if (!target || !source) return 0;
    target->close();
    unsigned long status = 0;
    source->forEach([&](WYRTObjectBody* body, std::uint32_t position) {
        // The walk over the records goes on after a failure, so the first bad status is kept and
        // the records after it are passed over. The copies added before it stay with the target.
        if (status) return;
        WYRTObject copy;
        status = wy::RTAccess::CopyRTObject(copy, handleOf(body), WYRTCOPYOPTIONS_DEEP);
        // The list takes a reference of its own, so the copied record outlives the handle, which
        // goes away at the end of this step. The position is passed on unchanged, which makes
        // Update write the copy at the same place among the children.
        if (!status) target->add(wy::RTAccess::Body(copy), position);
    });
    return status;
}

// Tells whether a search goes down into a body. Composite data is a container too but is not
// entered; it can still be a match itself, because the searches test a body's type before they ask
// this.
bool searchable(WYRTObjectBody* body) {
    return body->IsType(WYRTTYPE_BASE_CONTAINER) && !body->IsType(WYRTTYPE_COMPOSITE_DATA);
}

}  // namespace

// ---- wy::HeldRecords --------------------------------------------------------------------------------

wy::HeldRecords::~HeldRecords() { close(); }

// The list owns one reference for each item, given back by replace, remove or close. Records added
// with the same position keep the order they were added in, and update writes them in that order.
void wy::HeldRecords::add(WYRTObjectBody* body, std::uint32_t position) {
    ++body->RefCount;
    items_.push_back(Item{body, position});
}

// The new record takes the position of the one it precedes and stands before it in the list, so it
// is written just before it. When next is not held here, the record goes to the end of the list
// with position 0, which Update writes before the first child.
void wy::HeldRecords::insertBefore(WYRTObjectBody* next, WYRTObjectBody* body) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->body != next) continue;
        ++body->RefCount;
        items_.insert(it, Item{body, it->position});
        return;
    }
    add(body, 0);
}

// The new body gets its reference and the item before the old one is closed, so the item keeps its
// place and its position. When old is not held, the result is false and body gains no reference.
bool wy::HeldRecords::replace(WYRTObjectBody* old, WYRTObjectBody* body) {
    for (auto& item : items_) {
        if (item.body != old) continue;
        ++body->RefCount;
        item.body = body;
        if (!old->IsClosed()) old->Close();
        ReleaseReference(old, "wyrtbcnt");
        return true;
    }
    return false;
}

// The item leaves the list before its body is closed, so nothing that runs during Close can still
// find it here. The list's reference is given back last.
bool wy::HeldRecords::remove(WYRTObjectBody* body) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->body != body) continue;
        items_.erase(it);
        if (!body->IsClosed()) body->Close();
        ReleaseReference(body, "wyrtbcnt");
        return true;
    }
    return false;
}

// With exact only that very type matches; otherwise types derived from it match as well. The first
// match in list order is returned without a new reference, so the pointer is good only while
// something holds the record.
WYRTObjectBody* wy::HeldRecords::find(WYRTTYPE type, bool exact) const {
    for (const auto& item : items_)
        if (exact ? item.body->GetType() == type : item.body->IsType(type) != 0) return item.body;
    return nullptr;
}

unsigned long wy::HeldRecords::size() const {
    unsigned long total = 0;
    for (const auto& item : items_) total += item.body->GetSize();
    return total;
}

// Writes the records held at one position, in list order. Each starts where the one before it
// ended, since *offset is both the start handed in and the end handed back. A position without
// records leaves *offset as it was.
unsigned long wy::HeldRecords::update(std::uint32_t position, unsigned long* offset, WYRichTextBody* richText) {
    for (const auto& item : items_) {
        if (item.position != position) continue;
        const unsigned long status = item.body->Update(*offset, richText, offset);
        if (status) return status;
    }
    return 0;
}

// Only errors stop the pass; a warning from one record does not keep the later ones from being
// marked clean.
unsigned long wy::HeldRecords::setClean() {
    for (const auto& item : items_) {
        const unsigned long status = item.body->SetDirty(FALSE);
        if (WYIsError(status)) return status;
    }
    return 0;
}

// The items are swapped into a local list first, so the member list is already empty while the
// bodies close. A call that comes back here during a Close then finds nothing to close twice.
void wy::HeldRecords::close() {
    std::vector<Item> items;
    items.swap(items_);
    for (const auto& item : items) {
        if (!item.body->IsClosed()) item.body->Close();
        ReleaseReference(item.body, "wyrtbcnt");
    }
}

// ---- Construction and lifetime ------------------------------------------------------------------------

WYRTBaseContainerBody::WYRTBaseContainerBody() : WYRTObjectBody() {
    SetType(WYRTTYPE_BASE_CONTAINER);
    IndexValue = WYRT_MIN_INDEX_VALUE;
    EndIndexValue = wy::kRTMaxIndex;
}

WYRTBaseContainerBody::WYRTBaseContainerBody(WORD signature) : WYRTObjectBody(signature) {
    SetType(WYRTTYPE_BASE_CONTAINER);
    IndexValue = WYRT_MIN_INDEX_VALUE;
    EndIndexValue = wy::kRTMaxIndex;
}

WYRTBaseContainerBody::WYRTBaseContainerBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTObjectBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_BASE_CONTAINER);
}

// An exception must not leave a destructor, as it would end the program. After a Close the second
// call normally returns at once because the flag is clear; it matters when a rich text was set on
// the body after it was closed.
WYRTBaseContainerBody::~WYRTBaseContainerBody() {
    try {
        if (!Closed) WYRTBaseContainerBody::Close();
        SetRichTextBody(nullptr);
    } catch (...) {
        // A destructor cannot report it; the body goes either way.
    }
}

WYCLASSID WYRTBaseContainerBody::GetClassID() const { return WYCLASSID_WYRTBASECONTAINERBODY; }

// Closed is set while the children and held records go, so DeleteChildren does not mark a dying
// container dirty and a nested Close returns at once. The extra reference keeps the body from
// being destroyed when the children let go of it.
unsigned long WYRTBaseContainerBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    ++RefCount;
    Closed = 1;
    DeleteChildren();
    if (wy::HeldRecords* held = Held()) held->close();
    SetRichTextBody(nullptr);
    EndIndexValue = wy::kRTUnsetIndex;
    // The flag is taken back so that the base class sees an open body and does its own part of
    // closing.
    Closed = 0;
    const unsigned long status = WYRTObjectBody::Close();
    // A plain decrement, which never destroys the body: the caller or the destructor is still
    // using it.
    --RefCount;
    return status;
}

// kHasRichText mirrors whether the side table has an entry for this body. Clearing a body without
// an entry therefore costs no table look-up, which is the usual case for containers below the top.
// Code that changes the table entry must change the flag with it.
void WYRTBaseContainerBody::SetRichTextBody(WYRichTextBody* body) {
    if (!body && !(Flags & kHasRichText)) return;
    wy::TopRichTexts().Put(this, wy::BodyRef<WYRichTextBody>(body));
    if (body)
        Flags |= kHasRichText;
    else
        Flags &= static_cast<std::uint8_t>(~kHasRichText);
}

// The limit allows one reference for each child and one more. With three children, a count of up
// to 4 gives TRUE and a count of 5 gives FALSE; a closed body gives FALSE whatever its count.
int WYRTBaseContainerBody::IsUnreferenced() const {
    return !Closed && RefCount <= ChildCount + 1 ? TRUE : FALSE;
}

// ---- Children --------------------------------------------------------------------------------------

unsigned long WYRTBaseContainerBody::GetFirstChild(WYRTObject* out) const {
    if (!FirstChild()) {
        *out = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    *out = handleOf(FirstChild());
    return 0;
}

unsigned long WYRTBaseContainerBody::GetLastChild(WYRTObject* out) const {
    if (!LastChild()) {
        *out = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    *out = handleOf(LastChild());
    return 0;
}

// The walk starts at the body itself, so a container contains itself. A null body is contained
// nowhere.
int WYRTBaseContainerBody::ContainsBody(const WYRTObjectBody* body) const {
    for (const WYRTObjectBody* b = body; b; b = b->Parent())
        if (b == this) return TRUE;
    return FALSE;
}

int WYRTBaseContainerBody::Contains(const WYRTObject& object) const {
    return ContainsBody(wy::RTAccess::Body(object));
}

// Counts the index steps that the subtree needs: one for this container and, for each child, its
// own count and one more. An empty container gives 1, and one with two children that count 1 each
// gives 1 + 2 + 2 = 5. SpreadObject uses up values by the same rule, so the two must change
// together.
std::uint32_t WYRTBaseContainerBody::GetIndexCount() {
    std::uint32_t count = 1;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) count += child->GetIndexCount() + 1;
    return count;
}

// Spreads the children evenly over the whole range of this container, with no extra room at any
// place. The range itself stays as it is; only the values below it change.
unsigned long WYRTBaseContainerBody::RenumberChildren() {
    if (!FirstChild()) return 0;
    return RenumberChildren(GetIndexCount());
}

// count is this container's index count, which the caller has at hand.
unsigned long WYRTBaseContainerBody::RenumberChildren(std::uint32_t count) {
    WY_ASSERT_TEXT(count > 0, "intervalCount > 0", kModule);
    // With a range of 100 and a count of 5 the step is 20. The children use (5 - 1) x 20 = 80
    // values and the last step stays free before the container's end. A step of 0 means that the
    // range has fewer values than the subtree needs.
    const std::uint32_t step = (GetEndIndexValue() - GetIndexValue()) / count;
    if (step == 0) return wy::Report(WYERR_CORRUPT);
    return SpreadChildren(step, nullptr, 0, 0);
}

namespace {

// The least step between children that a renumbering leaving room may give.
constexpr std::uint32_t kRoomyStep = 8000;
// The step of a renumbering that leaves room in a container too full for roomy steps (hundreds
// of thousands of objects): an insertion between two leaves still finds 1000 values for each
// value it needs (three in two steps).
constexpr std::uint32_t kTightStep = 1500;
// The least room a renumbering leaves after the last child, where appends keep coming: each
// takes up to 100,000 values of it.
constexpr std::uint64_t kAppendRoom = std::uint64_t{1} << 26;

// A renumbering of `count` index values over `range` that leaves room: its step and the room.
// Half the range stays free when that leaves roomy steps; else tight steps leave the rest of the
// range free when it is worth having; else none (its step is 0).
struct Spread {
    std::uint32_t step = 0;
    std::uint32_t room = 0;
};

// For 5 index values over a range of 80,000 the step is 80,000 / 10 = 8000, just roomy enough, and
// the room is 40,000. The first test also keeps 2 * count within 32 bits. The count must not be 0,
// which GetIndexCount never returns for a container.
Spread roomySpread(std::uint32_t count, std::uint32_t range) {
    if (count <= range / 2 && range / (2 * count) >= kRoomyStep) {
        const std::uint32_t step = range / (2 * count);
        return Spread{step, count * step};
    }
    // For 300,000 index values over a range of 4,000,000,000 the roomy step would be 6666, below
    // kRoomyStep. Tight steps use 450,000,000 values and leave 3,550,000,000 as room. The product
    // is taken in 64 bits because it can pass 32.
    const std::uint64_t used = std::uint64_t{count} * kTightStep;
    if (used + kAppendRoom <= range) return Spread{kTightStep, static_cast<std::uint32_t>(range - used)};
    return Spread{};
}

}  // namespace

// The room goes right after the given child, or right before it. It is given only next to a direct
// child: for null or a body from elsewhere the steps are the same and the spare values stay at the
// end of the range. Without a usable spread the children are numbered evenly.
unsigned long WYRTBaseContainerBody::RenumberChildrenLeavingRoom(const WYRTObjectBody* child, bool after) {
    if (!FirstChild()) return 0;
    const std::uint32_t count = GetIndexCount();
    const Spread spread = roomySpread(count, GetEndIndexValue() - GetIndexValue());
    if (!spread.step) return RenumberChildren(count);
    return SpreadChildren(spread.step, child, after ? 0 : spread.room, after ? spread.room : 0);
}

// Makes room on both sides of the last child, half before it and half after it. The argument is an
// upper bound on the objects below, which saves counting them; 0 means that no bound is known.
unsigned long WYRTBaseContainerBody::RenumberChildrenLeavingRoomAtTheEnd(std::uint32_t objects) {
    if (!FirstChild()) return 0;
    // Each object below takes a value and a step after it: twice the objects bound the count.
    const bool bounded = objects && objects < 0x7FFFFFFFu;
    // A bound of 10 objects gives a count of 21. The limit on the bound keeps 2 * objects + 1
    // within 32 bits. A second try passes 0, which counts the objects and cannot try again.
    const std::uint32_t count = bounded ? 2 * objects + 1 : GetIndexCount();
    const Spread spread = roomySpread(count, GetEndIndexValue() - GetIndexValue());
    const unsigned long status = spread.step ? SpreadChildren(spread.step, LastChild(), spread.room / 2, spread.room / 2)
                                             : RenumberChildren(count);
    // A bound that proved short (more objects than it said): the objects are counted.
    if (status && bounded) return RenumberChildrenLeavingRoomAtTheEnd(0);
    // A failed spread has already written values, so a status other than 0 means that the
    // children's numbers cannot be relied on until a later renumbering succeeds.
    return status;
}

// Local renumbering needs a direct child of this container to start from. Anything else, null
// included, falls back to renumbering all the children.
unsigned long WYRTBaseContainerBody::RenumberAround(const WYRTObjectBody* child, bool after, std::uint32_t needed) {
    if (!child || child->Parent() != this) return RenumberChildrenLeavingRoom(child, after);
    return RenumberAround(child, child, after, needed);
}

// Opens room for an insertion by renumbering only a window of children around the run, which grows
// until the steps are large enough. The run's end must be its first body or a later sibling, or
// the first walk never meets it. The hole stays at the edge of the original run while the window's
// ends move outwards.
unsigned long WYRTBaseContainerBody::RenumberAround(const WYRTObjectBody* from, const WYRTObjectBody* to, bool after,
                                                    std::uint32_t needed) {
    auto* first = const_cast<WYRTObjectBody*>(from);
    auto* last = const_cast<WYRTObjectBody*>(to);
    const WYRTObjectBody* hole = after ? to : from;
    // Each child takes a step before it and a step per index value of its own.
    std::uint64_t units = 0;
    for (WYRTObjectBody* b = first;; b = b->Next()) {
        units += std::uint64_t{b->GetIndexCount()} + 1;
        if (b == last) break;
    }
    // The reach doubles each time, so the window grows by 1, then 2, then 4 children on each side.
    // Few rounds are needed even in long lists, and units is carried on, so no child is counted
    // twice.
    for (std::uint32_t reach = 1;; reach *= 2) {
        for (std::uint32_t k = 0; k < reach && first->Previous(); ++k) {
            first = first->Previous();
            units += std::uint64_t{first->GetIndexCount()} + 1;
        }
        for (std::uint32_t k = 0; k < reach && last->Next(); ++k) {
            last = last->Next();
            units += std::uint64_t{last->GetIndexCount()} + 1;
        }
        const bool whole = !first->Previous() && !last->Next();
        // The lower bound is the end value of the neighbour, not its index, because a container
        // before the window owns all the values up to its end.
        const std::uint32_t lower = first->Previous() ? first->Previous()->GetEndIndexValue() : GetIndexValue();
        const std::uint32_t upper = last->Next() ? last->Next()->GetIndexValue() : GetEndIndexValue();
        // Half the values between the neighbours go to the window's steps (and one after its
        // last child), half to the room next to the hole.
        const std::uint64_t share = units + 1 + needed;
        // With 6 units and 3 values needed, the share is 10; a gap of 200,000 gives a step of
        // 10,000. The window uses 60,000 and the room 100,000, so 40,000 values stay free before
        // the upper neighbour. Bounds that are out of order give a step of 0 and make the window
        // grow.
        const std::uint64_t step = upper > lower ? (upper - lower) / (2 * share) : 0;
        // Room after the very last child is where appends go, so a window is accepted there only
        // when it leaves at least kAppendRoom; otherwise the next append would soon renumber
        // again.
        const std::uint64_t leastRoom = after && !hole->Next() ? kAppendRoom : 0;
        if (step >= kRoomyStep && share * step >= leastRoom) {
            const auto room = static_cast<std::uint32_t>(share * step);
            return SpreadRange(first, last, lower, static_cast<std::uint32_t>(step), hole, after ? 0 : room,
                               after ? room : 0);
        }
        // The window cannot grow any more, so all the children are renumbered by the rules for a
        // whole container, which also accept tight or even steps.
        if (whole) return RenumberChildrenLeavingRoom(hole, after);
    }
}

// Gives index values to a run of children that is already linked into this container but not yet
// numbered. It tries the gap between the run's neighbours, then a window around the run, and last
// the whole tree. LinkChild and AdoptChildren depend on it, as they only change links.
unsigned long WYRTBaseContainerBody::NumberRun(WYRTObjectBody* first, WYRTObjectBody* last) {
    std::uint64_t units = 1;  // and a step after the last
    for (WYRTObjectBody* b = first;; b = b->Next()) {
        units += std::uint64_t{b->GetIndexCount()} + 1;
        if (b == last) break;
    }
    const std::uint32_t lower = first->Previous() ? first->Previous()->GetEndIndexValue() : GetIndexValue();
    const std::uint32_t upper = last->Next() ? last->Next()->GetIndexValue() : GetEndIndexValue();
    const std::uint64_t gap = upper > lower ? upper - lower : 0;
    // Half the gap for the run and half left after it, or the whole gap; a renumbering only when
    // neither gives the run the steps a single insertion needs.
    std::uint64_t step = gap / (2 * units);
    // Two children that count 1 each make 5 units. A gap of 1000 gives a step of 100: the run
    // takes 400 values and 600 stay free after it. When that step is below kLeastStep, the whole
    // gap is shared out instead, here at 200 a step.
    if (step < wy::kLeastStep) step = gap / units;
    if (step >= wy::kLeastStep) {
        // The same cap as in AppendChild: a step above kLargeStep is replaced by kCutStep, so a
        // short run in a huge gap does not simply take its share of it.
        if (step > wy::kLargeStep) step = wy::kCutStep;
        return SpreadRange(first, last, lower, static_cast<std::uint32_t>(step), nullptr, 0, 0);
    }
    unsigned long status = 0;
    try {
        status = RenumberAround(first, last, true, 0);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    // Only WYERR_CORRUPT says that the values ran out here; success and every other failure go
    // back to the caller as they are.
    if (status != WYERR_CORRUPT) return status;
    // This container's range is too small for its subtree: the whole tree is renumbered over the
    // whole index range (a tree's top has it; a free container may keep a small range from a
    // tree it left, which means nothing outside it).
    WYRTObject top;
    status = GetTopContainer(&top, TRUE);
    if (status) return status == WYWARN_NOT_FOUND ? wy::Report(WYERR_CORRUPT) : status;
    auto* root = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top));
    // The range must be widened before the renumbering, which shares out whatever range the top
    // has. The spread goes down through all containers, so the run that started this gets its
    // values with the rest.
    root->IndexValue = WYRT_MIN_INDEX_VALUE;
    root->EndIndexValue = wy::kRTMaxIndex;
    return root->RenumberChildren();
}

// Moves all children of another container behind previous, or to the front when previous is null,
// in one piece and with one numbering. previous must be a child of this container. A null source,
// the container itself or a source without children leaves everything unchanged and returns 0.
unsigned long WYRTBaseContainerBody::AdoptChildren(WYRTBaseContainerBody* from, WYRTObjectBody* previous) {
    if (!from || from == this || !from->FirstChild()) return 0;
    WYRTObjectBody* first = from->FirstChild();
    WYRTObjectBody* last = from->LastChild();
    const std::uint32_t count = from->ChildCount;
    WYRTObjectBody* next = previous ? previous->Next() : FirstChild();
    // These references keep both ends of the run and the source alive while the links that may
    // hold the last reference to them are cut.
    const wy::BodyRef<WYRTObjectBody> keepFirst(first), keepLast(last);
    const wy::BodyRef<WYRTBaseContainerBody> keepFrom(from);
    // Only the parent changes inside the run; the links between its bodies stay, so the same walk
    // serves for the move and for taking it back.
    const auto moveTo = [&](WYRTBaseContainerBody* parent) {
        for (WYRTObjectBody* b = first;; b = b->Next()) {
            b->SetParent(parent);
            if (b == last) break;
        }
    };
    from->FirstRef.reset();
    from->LastRef.reset();
    from->ChildCount = 0;
    moveTo(this);
    first->SetPrevious(previous);
    last->SetNext(next);
    if (previous)
        previous->SetNext(first);
    else
        FirstRef.reset(first);
    if (next)
        next->SetPrevious(last);
    else
        LastRef.reset(last);
    ChildCount += count;
    const unsigned long status = NumberRun(first, last);
    if (status) {
        // Back where they were; a renumbering done meanwhile kept the order.
        if (previous)
            previous->SetNext(next);
        else
            FirstRef.reset(next);
        if (next)
            next->SetPrevious(previous);
        else
            LastRef.reset(previous);
        first->SetPrevious(nullptr);
        last->SetNext(nullptr);
        ChildCount -= count;
        moveTo(from);
        from->FirstRef.reset(first);
        from->LastRef.reset(last);
        from->ChildCount = count;
        return status;
    }
    const unsigned long dirty = SetDirty(TRUE);
    return WYIsError(dirty) ? dirty : 0;
}

// The children take (index count - 1) x step values and the room its own: together no more than
// the range, which the callers ensure.
unsigned long WYRTBaseContainerBody::SpreadChildren(std::uint32_t step, const WYRTObjectBody* hole,
                                                    std::uint32_t before, std::uint32_t after) {
    return SpreadRange(FirstChild(), nullptr, GetIndexValue(), step, hole, before, after);
}

// Numbers the siblings from first to last, or to the end of the list when last is null, and adds
// the extra room before or after the hole. A null hole adds none. The running value has 64 bits,
// so that running past 32 bits shows in the final check instead of wrapping round to a small
// number; by then the values have been stored.
unsigned long WYRTBaseContainerBody::SpreadRange(WYRTObjectBody* first, const WYRTObjectBody* last, std::uint32_t start,
                                                 std::uint32_t step, const WYRTObjectBody* hole, std::uint32_t before,
                                                 std::uint32_t after) {
    std::uint64_t v = start;
    for (WYRTObjectBody* child = first; child; child = child == last ? nullptr : child->Next()) {
        if (child == hole) v += before;
        v = SpreadObject(child, v, step);
        if (child == hole) v += after;
    }
    // Values past the container's range would leave the objects out of order.
    return v > EndIndexValue ? WYERR_CORRUPT : 0;
}

// A container's children take its step: each range ends a step after its last child's.
std::uint64_t WYRTBaseContainerBody::SpreadObject(WYRTObjectBody* object, std::uint64_t v, std::uint32_t step) {
    // Returns the last value that the object takes up. With a step of 100 from 0, a leaf that
    // counts 1 gets index 100 and returns 200. A container holding just that leaf gets 100, the
    // leaf 200, and the container ends at 400, which is its count of 3 and one more, times the
    // step.
    v += step;
    object->SetIndexValue(static_cast<std::uint32_t>(v));
    if (!object->IsType(WYRTTYPE_BASE_CONTAINER)) return v + std::uint64_t{object->GetIndexCount()} * step;
    auto* container = static_cast<WYRTBaseContainerBody*>(object);
    for (WYRTObjectBody* child = container->FirstChild(); child; child = child->Next())
        v = SpreadObject(child, v, step);
    container->EndIndexValue = static_cast<std::uint32_t>(v + step);
    return v + step;
}

// Only links the object as the last child; it neither numbers it nor marks the container dirty.
// The caller must follow a series of these calls with NumberRun and SetDirty, as CopyFrom and
// CopySelection do, or the new children have no valid order.
void WYRTBaseContainerBody::LinkChild(WYRTObjectBody* object) {
    object->SetParent(this);
    // (A new body, as every one a parse links, has no siblings to let go.)
    if (object->Next()) object->SetNext(nullptr);
    if (object->Previous()) object->SetPrevious(nullptr);
    // The reference that the last-child link held on the old last child passes to the new
    // child's previous link.
    WYRTObjectBody* last = LastRef.release();
    object->PreviousRef.adopt(last);
    if (last)
        last->SetNext(object);
    else
        FirstRef.reset(object);
    LastRef.reset(object);
    ++ChildCount;
}

// Adds a body that has no parent yet. Behind existing children the work goes to the last child's
// InsertNextSibling; only the first child is placed and numbered here.
unsigned long WYRTBaseContainerBody::AppendChild(const WYRTObject& object) {
    WYRTObjectBody* body = wy::RTAccess::Body(object);
    if (!body) return wy::Report(WYERR_INVALID_PARAMETER);
    if (body->Parent()) return wy::Report(WYERR_RT_ALREADY_MEMBER);
    WY_ASSERT_TEXT(!object.IsType(WYRTTYPE_CHAR), "!inputChild->IsType(WYRTTYPE_CHAR)", kModule);
    if (ChildCount) {
        // A child count without a last child means that the links do not agree, which is reported
        // rather than followed.
        if (!LastChild()) return wy::Report(WYERR_RT_INVALID);
        return LastChild()->InsertNextSibling(body);
    }
    try {
        // The two extra units are the step before the body and the one after its end. For a body
        // that counts 1 in a range of 3000, needed is 3 and the step 1000: the index lies 1000
        // above the container's start and the end 2000 above it.
        const std::uint32_t needed = body->GetIndexCount() + 2;
        std::uint32_t step = (EndIndexValue - IndexValue) / needed;
        // This container's range is too narrow, and only its ancestors can widen it. The whole
        // tree is renumbered from the top, and the step is then worked out again from the range
        // this container has been given.
        if (step < wy::kLeastStep) {
            WYRTObject top;
            const unsigned long found = GetTopContainer(&top, TRUE);
            if (found) return found;
            const unsigned long renumbered =
                static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top))->RenumberChildren();
            if (renumbered) return renumbered;
            step = (EndIndexValue - IndexValue) / needed;
        }
        if (step > wy::kLargeStep) step = wy::kCutStep;
        const std::uint32_t index = IndexValue + step;
        const std::uint32_t end = IndexValue + (needed - 1) * step;
        // With a step of 0 the body would share the container's own index. Both values must lie
        // strictly inside the range, or comparisons by index could not tell parent and child
        // apart.
        if (index == IndexValue || end == EndIndexValue) return wy::Report(WYERR_CORRUPT);
        body->SetIndexValue(index);
        const bool container = body->IsType(WYRTTYPE_BASE_CONTAINER) != 0;
        if (container) static_cast<WYRTBaseContainerBody*>(body)->EndIndexValue = end;
        body->SetPrevious(nullptr);
        body->SetNext(nullptr);
        body->SetParent(this);
        FirstRef.reset(body);
        ChildCount = 1;
        if (container) {
            // An appended container may bring children numbered for another range, so they are
            // spread over the end value it was given above.
            const unsigned long status = static_cast<WYRTBaseContainerBody*>(body)->RenumberChildren();
            if (status) return status;
        }
        const unsigned long dirty = SetDirty(TRUE);
        if (WYIsError(dirty)) return dirty;
        LastRef.reset(body);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// Closes the children from last to first. The own reference keeps this container alive while they
// let go of it.
unsigned long WYRTBaseContainerBody::DeleteChildren() {
    if (!FirstChild()) return 0;
    ++RefCount;
    for (WYRTObjectBody* child = LastChild(); child;) {
        // The child is held and its previous sibling read before Close, which may cut its links
        // and drop the other references to it.
        const wy::BodyRef<WYRTObjectBody> keep(child);
        WYRTObjectBody* previous = child->Previous();
        if (!child->IsClosed()) child->Close();
        child = previous;
    }
    FirstRef.reset();
    LastRef.reset();
    ChildCount = 0;
    // The status is taken before the reference is released, because that release may be the last
    // one; nothing of this body may be used after it. A container that is being closed is not
    // marked dirty.
    const unsigned long status = Closed ? 0 : SetDirty(TRUE);
    wy::ReleaseReference(this, kModule);
    return status;
}

// Without keepChildren the subtree is closed before the container leaves its parent. A warning
// from marking it dirty does not stop the unlinking, an error does.
unsigned long WYRTBaseContainerBody::Unlink(int keepChildren) {
    if (!keepChildren) {
        const unsigned long status = DeleteChildren();
        if (WYIsError(status)) return status;
        WY_ASSERT_TEXT(!FirstChild(), "FirstChild.IsNull()", kModule);
    }
    return WYRTObjectBody::Unlink(keepChildren);
}

// ---- Recursive operations ----------------------------------------------------------------------------

unsigned long WYRTBaseContainerBody::GetSize() {
    // Adds up the pieces that Update writes: the own record, the children and the held records. A
    // kind of content added to one of the two must be added to the other.
    unsigned long total = WYRTObjectBody::GetSize();
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) total += child->GetSize();
    if (wy::HeldRecords* held = Held()) total += held->size();
    return total;
}

// Writes in this order: records held before the own record, the own record, each child preceded by
// the records held at its index, and the records held after the children. at carries the end of
// each piece to the start of the next; *next is set only when all went well.
unsigned long WYRTBaseContainerBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    wy::HeldRecords* held = Held();
    unsigned long at = offset;
    if (held) {
        const unsigned long status = held->update(wy::HeldRecords::kBeforeRecord, &at, richText);
        if (status) return status;
    }
    unsigned long status = WYRTObjectBody::Update(at, richText, &at);
    if (status) return status;
    std::uint32_t index = 0;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next(), ++index) {
        if (held) {
            status = held->update(index, &at, richText);
            if (status) return status;
        }
        status = child->Update(at, richText, &at);
        if (status) return status;
    }
    if (held) {
        // Everything met after the last child (the position may be past the current count when
        // children were removed since).
        std::vector<std::uint32_t> later;
        held->forEach([&](WYRTObjectBody*, std::uint32_t position) {
            if (position < wy::HeldRecords::kAfterChildren && position >= index) later.push_back(position);
        });
        // With 3 children left and a record held at position 5, index is 3 here and last becomes
        // 5, so positions 3, 4 and 5 are visited in rising order. Without such records the loop
        // makes one pass that writes nothing.
        std::uint32_t last = index;
        for (std::uint32_t position : later) last = std::max(last, position);
        for (std::uint32_t position = index; position <= last; ++position) {
            status = held->update(position, &at, richText);
            if (status) return status;
        }
        status = held->update(wy::HeldRecords::kAfterChildren, &at, richText);
        if (status) return status;
    }
    *next = at;
    return 0;
}

// The two directions differ. Setting dirty is left to the base class for this body alone, while
// clearing goes through all children and held records first, so the container becomes clean only
// after its contents did.
unsigned long WYRTBaseContainerBody::SetDirty(int dirty) {
    if (dirty) return WYRTObjectBody::SetDirty(TRUE);
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        const unsigned long status = child->SetDirty(FALSE);
        if (WYIsError(status)) return status;
    }
    if (wy::HeldRecords* held = Held()) {
        const unsigned long status = held->setClean();
        if (WYIsError(status)) return status;
    }
    return WYRTObjectBody::SetDirty(FALSE);
}

// Works only for note items. Any status other than 0 from a child, a warning too, ends the pass,
// unlike in SetDirty.
unsigned long WYRTBaseContainerBody::RegisterFonts(const WYItem& item) {
    if (item.IsNull() || !item.IsNoteItem() || !FirstChild()) return 0;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        const unsigned long status = child->RegisterFonts(item);
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTBaseContainerBody::ConvertLinks(const WYRichText& source, const WYRichText& target) {
    if (source.IsNull() && target.IsNull()) return 0;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        const unsigned long status = child->ConvertLinks(source, target);
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTBaseContainerBody::CopyAttachments(WYNoteBody* source, int flags) {
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        const unsigned long status = child->CopyAttachments(source, flags);
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTBaseContainerBody::GetRichText(WYRichText* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // The question goes up to the top container, since a rich text set on a container counts only
    // when it has no parent.
    if (Parent()) return Parent()->GetRichText(out);
    WYRichTextBody* richText = GetRichTextBody();
    if (!richText) {
        *out = WYRichText();
        return WYWARN_NOT_FOUND;
    }
    *out = WYRichText(richText);
    return 0;
}

// Makes sure that text runs stand next to this container where the caller asks for them, by
// inserting an empty run where the neighbour is missing or is something else. The cursor is handed
// only to the run after it; an existing neighbour leaves it untouched.
unsigned long WYRTBaseContainerBody::EnsureParagraphText(int before, int after, WYRTCursor* cursor) {
    try {
        if (before && (!Previous() || !Previous()->IsType(WYRTTYPE_STYLIZED_TEXT))) {
            const unsigned long status = InsertEmptyRun(false, nullptr);
            if (status) return status;
        }
        if (after && (!Next() || !Next()->IsType(WYRTTYPE_STYLIZED_TEXT))) return InsertEmptyRun(true, cursor);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYRTBaseContainerBody::GetCursor(WYRTCursor*) { return WYWARN_NOT_FOUND; }

unsigned long WYRTBaseContainerBody::UnsupportedChildOperation(const WYRTObject&, unsigned long) {
    return wy::Report(WYERR_NOT_IMPLEMENTED);
}

// ---- Copying ------------------------------------------------------------------------------------------

unsigned long WYRTBaseContainerBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source) return wy::Report(WYERR_INVALID_PARAMETER);
    if (source->IsClosed() || Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!source->IsType(WYRTTYPE_BASE_CONTAINER)) return wy::Report(WYERR_INAPPROPRIATE);
    auto* from = static_cast<WYRTBaseContainerBody*>(source);
    // The scope gets the source only for a deep copy and null for the other kinds. It is a local
    // object, so it lasts until the children below have been copied.
    const wy::CopyScope scope(options == WYRTCOPYOPTIONS_DEEP ? from : nullptr);
    // An in-place copy keeps the children, the held records and the rich text of this container.
    // The other kinds empty it first, so nothing of its former content mixes with the copy.
    if (options != WYRTCOPYOPTIONS_IN_PLACE) {
        const unsigned long status = DeleteChildren();
        if (WYIsError(status)) return status;
        SetRichTextBody(nullptr);
    }
    unsigned long status = WYRTObjectBody::CopyFrom(source, options);
    if (status) return status;
    if (options != WYRTCOPYOPTIONS_IN_PLACE) {
        status = copyHeld(Held(), from->Held());
        if (status) return status;
    }
    if (options == WYRTCOPYOPTIONS_DEEP) {
        // The copies are linked as they are made and numbered together once: numbering each
        // as it comes renumbered the container again and again as it filled.
        for (WYRTObjectBody* child = from->FirstChild(); child && !status; child = child->Next()) {
            WYRTObject copy;
            status = wy::RTAccess::CopyRTObject(copy, handleOf(child), WYRTCOPYOPTIONS_DEEP);
            if (!status) LinkChild(wy::RTAccess::Body(copy));
        }
        if (FirstChild()) {
            // This runs also when a child failed to copy: the children linked so far still need
            // valid index values. The first failure is the one returned, ahead of any from the
            // numbering.
            const unsigned long numbered = NumberRun(FirstChild(), LastChild());
            if (!status) status = numbered;
            const unsigned long dirty = SetDirty(TRUE);
            if (!status && WYIsError(dirty)) status = dirty;
        }
    }
    return status;
}

unsigned long WYRTBaseContainerBody::CopySelection(WYRTSelection* selection, WYRTBaseContainerBody* source,
                                                   const WYRTObject* before) {
    if (!source || !source->IsType(WYRTTYPE_BASE_CONTAINER)) return wy::Report(WYERR_CORRUPT);
    if (!source->FirstChild()) return 0;
    // The place may lie at any depth below this container, as Contains walks up through all the
    // parents.
    if (before && !before->IsNull() && !Contains(*before)) return wy::Report(WYERR_INVALID_PARAMETER);
    // Copies that go at the end are linked as they are made and numbered together once, as a
    // deep copy's are (also when the copy stops at a failure).
    const bool appending = !before || before->IsNull();
    WYRTObjectBody* appended = nullptr;
    // Ends the copy for every way out: numbers everything from the first appended copy to the last
    // child and returns the first failure. When nothing was appended, it hands the status back
    // unchanged.
    const auto numbered = [&](unsigned long status) {
        if (!appended) return status;
        const unsigned long numbering = NumberRun(appended, LastChild());
        const unsigned long dirty = SetDirty(TRUE);
        if (!status) status = numbering;
        if (!status && WYIsError(dirty)) status = dirty;
        return status;
    };
    try {
        for (WYRTObjectBody* child = source->FirstChild(); child; child = child->Next()) {
            const WYRTObject c = handleOf(child);
            // Children that lie wholly before the selection or wholly after it are left out. A
            // container that overlaps only one end is copied, and the recursion below sorts out
            // its children.
            if (c.IsLeftOf(selection->FirstObject) || selection->LastObject.IsLeftOf(c)) continue;
            WYRTObject copy;
            // The copy is made without children, because only a deep copy brings them along;
            // CopySelection then adds those that the selection covers.
            unsigned long status = wy::RTAccess::CopyRTObject(copy, c, WYRTCOPYOPTIONS_RECORD);
            if (status) return numbered(status);
            WYRTObjectBody* copyBody = wy::RTAccess::Body(copy);
            if (appending) {
                LinkChild(copyBody);
                if (!appended) appended = copyBody;
            } else {
                // Each copy goes directly before the same object, so the copies end up in the
                // order of their originals.
                status = const_cast<WYRTObject*>(before)->InsertPreviousSibling(&copy);
                if (status) return status;
            }
            if (copyBody->IsType(WYRTTYPE_STYLIZED_TEXT)) {
                const bool edge = (wy::RTAccess::Body(selection->FirstObject) == child &&
                                   selection->FirstObject.GetOffset()) ||
                                  (wy::RTAccess::Body(selection->LastObject) == child && selection->LastObject.GetOffset());
                // Only a run where the selection starts or ends at a character needs trimming. An
                // offset of 0 stands for the whole run, which stays as copied; an empty run has
                // nothing to trim.
                if (edge && static_cast<WYStylizedTextBody*>(copyBody)->GetByteCount()) {
                    // The copy keeps the characters that the selection covers in the original.
                    status = static_cast<WYStylizedTextBody*>(copyBody)->CopySelection(
                        selection, static_cast<WYStylizedTextBody*>(child), nullptr);
                    if (status) return numbered(status);
                }
            } else if (copyBody->IsType(WYRTTYPE_BASE_CONTAINER) && !copyBody->IsType(WYRTTYPE_COMPOSITE_DATA)) {
                if (!child->IsType(WYRTTYPE_BASE_CONTAINER)) return numbered(wy::Report(WYERR_CORRUPT));
                auto* childContainer = static_cast<WYRTBaseContainerBody*>(child);
                // The nested call appends to the new container, which has no children yet, and
                // passes no place to insert before. Composite data keeps just what its record copy
                // holds.
                if (childContainer->FirstChild()) {
                    status = static_cast<WYRTBaseContainerBody*>(copyBody)->CopySelection(selection, childContainer,
                                                                                           nullptr);
                    if (status) return numbered(status);
                }
            }
        }
    } catch (unsigned long status) {
        // Copies linked before the exception are in the list already, so they are numbered here
        // too before the status is reported.
        return wy::Report(numbered(status));
    }
    return numbered(0);
}

// ---- Searches ---------------------------------------------------------------------------------------------

unsigned long WYRTBaseContainerBody::FindFirstIn(WYRTTYPE type, WYRTObject* out, bool testSelf) {
    // WYRTTYPE_OBJECT asks for anything at all, so the container itself does not count as the
    // answer and its first child does.
    if (testSelf && type != WYRTTYPE_OBJECT && IsType(type)) {
        *out = handleOf(this);
        return 0;
    }
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (child->IsType(type)) {
            *out = handleOf(child);
            return 0;
        }
        // The child itself is tested before its contents, which gives document order. Only
        // WYWARN_NOT_FOUND lets the search go on; any other status is the result.
        if (searchable(child)) {
            const unsigned long status = static_cast<WYRTBaseContainerBody*>(child)->FindFirst(type, out);
            if (status != WYWARN_NOT_FOUND) return status;
        }
    }
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTBaseContainerBody::FindLastIn(WYRTTYPE type, WYRTObject* out, bool testSelf) {
    if (testSelf && type != WYRTTYPE_OBJECT && IsType(type)) {
        *out = handleOf(this);
        return 0;
    }
    // Runs backwards, but still tests a child before its contents. When the last child matches and
    // holds further matches, that child is returned and not the deeper ones.
    for (WYRTObjectBody* child = LastChild(); child; child = child->Previous()) {
        if (child->IsType(type)) {
            *out = handleOf(child);
            return 0;
        }
        if (searchable(child)) {
            const unsigned long status = static_cast<WYRTBaseContainerBody*>(child)->FindLast(type, out);
            if (status != WYWARN_NOT_FOUND) return status;
        }
    }
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTBaseContainerBody::FindFirst(WYRTTYPE type, WYRTObject* out) {
    *out = WYRTObject();
    return FindFirstIn(type, out, true);
}

unsigned long WYRTBaseContainerBody::FindLast(WYRTTYPE type, WYRTObject* out) {
    *out = WYRTObject();
    return FindLastIn(type, out, true);
}

namespace {

// The types for which a single character is an answer. When a search for one of them starts at a
// character, it steps through the run before it leaves it.
bool charType(WYRTTYPE type) {
    return type == WYRTTYPE_OBJECT || type == WYRTTYPE_ELEMENT || type == WYRTTYPE_CHAR ||
           type == WYRTTYPE_BASE_CONTAINER;
}

}  // namespace

// Looks for the nearest match after from in document order: the later siblings with their
// contents, then the later siblings of each ancestor. The contents of from itself are not
// searched.
unsigned long WYRTBaseContainerBody::FindNext(const WYRTObject& from, WYRTTYPE type, WYRTObject* out) {
    WYRTObjectBody* body = wy::RTAccess::Body(from);
    if (!body) return wy::Report(WYERR_INVALID_PARAMETER);
    // Offsets count from 1, and 0 means the run as a whole. In a run of 5 characters, offset 3
    // gives character 4, while offset 5 goes on to the siblings.
    if (from.GetOffset() && charType(type) && body->IsType(WYRTTYPE_STYLIZED_TEXT) &&
        from.GetOffset() < static_cast<WYStylizedTextBody*>(body)->GetCharacterCount()) {
        *out = wy::RTAccess::Char(static_cast<WYStylizedTextBody*>(body), from.GetOffset() + 1);
        return 0;
    }
    for (WYRTObjectBody* current = body; current;) {
        for (WYRTObjectBody* sibling = current->Next(); sibling; sibling = sibling->Next()) {
            if (sibling->IsType(type)) {
                *out = handleOf(sibling);
                return 0;
            }
            if (searchable(sibling)) {
                const unsigned long status = static_cast<WYRTBaseContainerBody*>(sibling)->FindFirst(type, out);
                if (status != WYWARN_NOT_FOUND) return status;
            }
        }
        WYRTBaseContainerBody* parent = current->Parent();
        // For a start below this container the climb ends here, so the search never leaves it.
        // Ancestors are passed without a test.
        if (!parent || parent == this) break;
        current = parent;
    }
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

// The mirror image of FindNext: earlier siblings from near to far, each searched from its end. An
// ancestor starts before from as well, but it is climbed through and not returned.
unsigned long WYRTBaseContainerBody::FindPrevious(const WYRTObject& from, WYRTTYPE type, WYRTObject* out) {
    WYRTObjectBody* body = wy::RTAccess::Body(from);
    if (!body) return wy::Report(WYERR_INVALID_PARAMETER);
    // Offset 3 gives character 2. At offset 1 no character is left before it in the run, and the
    // search goes on to the earlier siblings.
    if (from.GetOffset() > 1 && charType(type) && body->IsType(WYRTTYPE_STYLIZED_TEXT)) {
        *out = wy::RTAccess::Char(static_cast<WYStylizedTextBody*>(body), from.GetOffset() - 1);
        return 0;
    }
    for (WYRTObjectBody* current = body; current;) {
        for (WYRTObjectBody* sibling = current->Previous(); sibling; sibling = sibling->Previous()) {
            if (sibling->IsType(type)) {
                *out = handleOf(sibling);
                return 0;
            }
            if (searchable(sibling)) {
                const unsigned long status = static_cast<WYRTBaseContainerBody*>(sibling)->FindLast(type, out);
                if (status != WYWARN_NOT_FOUND) return status;
            }
        }
        WYRTBaseContainerBody* parent = current->Parent();
        if (!parent || parent == this) break;
        current = parent;
    }
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}
