// The object model: rich-text types and their parents, object handles and character positions,
// body lifetimes, index values and renumbering, searches and copies in containers, composite
// data, the container handle and record access of object bodies.
#include "rtfixture.h"

#include <map>

using namespace rt;

namespace {

// Adds to the shared fixture a way from a handle to the body behind it, through wy::RTAccess. The
// tests build trees with handles, then check parents, index values and flags on the bodies
// themselves.
class ModelTest : public RichTextTest {
protected:
    // A handle to a new free body.
    template <class Body>
    static WYRTObject handleOf(Body* body) {
        // A body outside a tree lives as long as its handles, so a caller must keep the result or
        // link the body into a container before the temporary handle ends.
        WYRTObject h;
        wy::RTAccess::Bind(h, body);
        return h;
    }
    static WYRTObjectBody* bodyOf(const WYRTObject& o) { return wy::RTAccess::Body(o); }
    // The cast is unchecked: pass only a handle that is bound to a container body.
    static WYRTBaseContainerBody* containerOf(const WYRTObject& o) {
        return static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(o));
    }
    // The first text run of a parsed stream.
    WYStylizedTextBody* firstRun(const std::string& stream) {
        // The local handle ends here, so the returned pointer stays valid only while the parsed
        // tree still refers to the run.
        WYRTObject run;
        EXPECT_EQ(containerOf(top(parsed(stream)))->FindFirst(WYRTTYPE_STYLIZED_TEXT, &run), 0UL);
        return static_cast<WYStylizedTextBody*>(bodyOf(run));
    }
    static std::string textOf(const WYRTObject& o) {
        WYString text;
        EXPECT_EQ(o.GetText(&text), 0UL);
        return static_cast<const char*>(text);
    }
    // Engine memory freed with the fixture.
    MEMHANDLE block(const std::string& bytes) {
        const MEMHANDLE h = memoryOf(bytes);
        firstSegments_.push_back(h);
        return h;
    }
};

}  // namespace

// ---- Types --------------------------------------------------------------------------------------------------

// Each type's parent (0 for the object type itself).
const std::map<int, int> kParents = [] {
    // Each type number from 1 to 69 is a key exactly once, so the order of these loops does not
    // matter. Following the values leads to the root: 47, 46, 40, 2, 64, 1, then 0, which ends the
    // walk.
    std::map<int, int> p;
    for (int t : {2, 5}) p[t] = 64;
    p[64] = 1;
    for (int t : {3, 4, 7, 21, 29, 34, 39, 40, 51, 52, 67}) p[t] = 2;
    for (int t : {6, 23, 31, 32, 33}) p[t] = 5;
    for (int t = 24; t <= 28; ++t) p[t] = 23;
    p[8] = 64;
    for (int t : {9, 11, 13, 15}) p[t] = 8;
    p[16] = 64;
    p[22] = 21;
    for (int t = 35; t <= 38; ++t) p[t] = 34;
    for (int t = 41; t <= 46; ++t) p[t] = 40;
    p[47] = p[48] = 46;
    p[49] = p[50] = 67;
    p[53] = 52;
    p[55] = 54;
    p[56] = 55;
    for (int t = 57; t <= 59; ++t) p[t] = 54;
    for (int t : {10, 12, 14, 17, 18, 19, 20, 30, 54, 60, 61, 62, 63, 65, 66, 68, 69}) p[t] = 1;
    p[1] = 0;
    return p;
}();

TEST_F(ModelTest, EveryTypeIsItsAncestorsAndNothingElse) {
    // With a type left out of the table, at() in the walk below would throw instead of giving a
    // readable failure.
    ASSERT_EQ(kParents.size(), 69u);
    for (int a = 1; a <= 69; ++a) {
        std::vector<bool> ancestors(70, false);
        // Marks the type itself and then each parent up to 1. For 24 that is 24, 23, 5, 64 and 1,
        // so WYRTTypeIsA must hold for these five and fail for the other 64.
        for (int t = a; t; t = kParents.at(t)) ancestors[t] = true;
        for (int b = 1; b <= 69; ++b)
            EXPECT_EQ(WYRTTypeIsA(WYRTTYPE(a), WYRTTYPE(b)) != 0, ancestors[b]) << a << " is a " << b;
    }
    // A tag without a type is not even an object. Asking about a number outside 1 to 69 throws
    // instead of answering no, while setting the tag to WYRTTYPE_NONE is allowed.
    WYRTTypeTag none;
    EXPECT_FALSE(none.IsType(WYRTTYPE_OBJECT));
    for (int bad : {0, 70}) EXPECT_EQ(thrown([&] { none.IsType(WYRTTYPE(bad)); }), WYERR_OUT_OF_RANGE);
    for (int bad : {70, -1}) EXPECT_EQ(thrown([&] { none.Set(WYRTTYPE(bad)); }), WYERR_OUT_OF_RANGE);
    none.Set(WYRTTYPE_NONE);
}

// A plain TEST, so no fixture set-up runs first. When fixture tests ran earlier in the same
// process, it passes only if the library has been stopped again after them.
TEST(RichTextTypes, TagsNeedTheLibraryStarted) {
    EXPECT_EQ(thrown([] { WYRTTypeTag tag(WYRTTYPE_OBJECT); }), WYERR_NOT_INITIALIZED);
}

// ---- Handles -------------------------------------------------------------------------------------------------

TEST_F(ModelTest, CharacterPositions) {
    WYStylizedTextBody* run = firstRun(rt::run("hello"));
    // Offsets count from 1, so the run "hello" has the positions 1 to 5. A position has a type of
    // its own, which is also an element, but no size and no text.
    const WYRTObject third = wy::RTAccess::Char(run, 3);
    EXPECT_EQ(third.GetType(), WYRTTYPE_CHAR);
    EXPECT_TRUE(third.IsType(WYRTTYPE_ELEMENT));
    EXPECT_EQ(third.GetSize(), 0UL);
    WYString text;
    EXPECT_EQ(third.GetText(&text), WYERR_UNEXPECTED_CALL);
    // All these handles share one body, so order and equality have to come from the offset: 2 is
    // left of 5, and the two differ although the run is the same.
    const WYRTObject second = wy::RTAccess::Char(run, 2), fifth = wy::RTAccess::Char(run, 5);
    EXPECT_TRUE(second.IsLeftOf(fifth));
    EXPECT_FALSE(fifth.IsLeftOf(second));
    EXPECT_FALSE(second == fifth);
    const WYRTObject copy(second);
    EXPECT_TRUE(copy == second);

    // This handle stands for the run itself, not for a character in it, and 7 lies beyond the five
    // characters.
    WYRTObject whole;
    wy::RTAccess::Bind(whole, run);
    EXPECT_EQ(thrown([&] { whole.SetOffset(7); }), WYERR_CORRUPT);
    // Moving works on a copy of the handle: fifth stays where it was while moving goes from 5 to
    // 4. Offset 0 is before the first position and is refused.
    WYRTObject moving(fifth);
    moving.SetOffset(4);
    EXPECT_EQ(moving.GetOffset(), 4UL);
    EXPECT_EQ(thrown([&] { moving.SetOffset(0); }), WYERR_CORRUPT);
}

// What a handle refuses: without a body every status operation gives 0xC000001E and the value
// operations throw it; a character position refuses text (0xC0000007) and structure
// (0xC0000006) operations; null out handles are refused; a first child has no previous sibling.
TEST_F(ModelTest, HandleErrorsWithoutBodyAtACharacterAndForNullOuts) {
    WYRTObject none, out;
    WYRTContainer container;
    WYString text;
    unsigned long next = 0;
    EXPECT_FALSE(none.IsValid());
    // The braces run every call before the loop looks at the first status, so a failure here does
    // not tell which call gave it.
    for (unsigned long status :
         {none.GetText(&text), none.InsertNextSibling(&out), none.InsertPreviousSibling(&out), none.RemoveThis(TRUE),
          none.Update(0, nullptr, &next), none.SetDirty(TRUE), none.FindContainer(WYRTTYPE_CONTAINER, &out),
          none.GetParentContainer(&out), none.GetParentContainer(WYRTTYPE_CONTAINER, &container),
          none.GetNextSibling(&out), none.GetPreviousSibling(&out)})
        EXPECT_EQ(status, WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.GetType(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.GetSize(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.IsDirty(); }), WYERR_OBJECT_NOT_INITIALIZED);

    // The top container has two children: the run "abc" and a record. The run gives the character
    // position, and the pair gives siblings with nothing before the first.
    WYRTContainer t = top(parsed(run("abc") + record(0x02, "")));
    const std::vector<WYRTObject> kids = children(t);
    WYRTObject at = wy::RTAccess::Char(static_cast<WYStylizedTextBody*>(bodyOf(kids[0])), 2);
    EXPECT_TRUE(at.IsValid());
    EXPECT_EQ(at.GetText(&text), WYERR_UNEXPECTED_CALL);
    for (unsigned long status : {at.InsertNextSibling(&out), at.InsertPreviousSibling(&out), at.RemoveThis(TRUE),
                                 at.Update(0, nullptr, &next), wy::RTAccess::CopyRTObject(out, at, WYRTCOPYOPTIONS_RECORD)})
        EXPECT_EQ(status, WYERR_INAPPROPRIATE);

    for (unsigned long status : {kids[0].GetParentContainer(static_cast<WYRTObject*>(nullptr)),
                                 kids[0].GetParentContainer(WYRTTYPE_CONTAINER, nullptr),
                                 kids[0].GetNextSibling(nullptr), kids[0].GetPreviousSibling(nullptr)})
        EXPECT_EQ(status, WYERR_INVALID_PARAMETER);
    // The out handle starts on a real object, so the null check after the call shows that a search
    // that finds nothing clears it rather than leaving the old value.
    out = kids[1];
    EXPECT_EQ(kids[0].GetPreviousSibling(&out), WYWARN_NOT_FOUND);
    EXPECT_TRUE(out.IsNull());
    ASSERT_EQ(kids[0].GetNextSibling(&out), 0UL);
    EXPECT_TRUE(out == kids[1]);
    ASSERT_EQ(kids[1].GetParentContainer(&out), 0UL);
    EXPECT_TRUE(out == t);
    // The top of the tree has no parent. That is the not-found warning, unlike the error for a
    // null out pointer.
    EXPECT_EQ(t.GetParentContainer(&out), WYWARN_NOT_FOUND);
}

// Bodies that note when they are freed.
template <class Base>
struct Probe : Base {
    // The flag belongs to the test and must outlive the body, because the destructor writes
    // through this pointer.
    explicit Probe(bool* freed) : freed_(freed) {}
    ~Probe() override { *freed_ = true; }
    bool* freed_;
};

// A body's last handle closes it, which breaks the counted references between parent and
// children so that both are freed; a body in a tree lives on while the tree refers to it.
TEST_F(ModelTest, TheLastHandleOfAFreeObjectFreesItsTree) {
    // Declared outside both scopes so that the flags still exist when the bodies go.
    bool containerFreed = false, childFreed = false;
    {
        WYRTObject container = handleOf(new Probe<WYRTContainerBody>(&containerFreed));
        {
            // This is the child's only handle. When the inner scope ends, just the container's
            // reference keeps the child, and the next checks show that this is enough.
            WYRTObject child = handleOf(new Probe<WYRTObjectBody>(&childFreed));
            ASSERT_EQ(containerOf(container)->AppendChild(child), 0UL);
        }
        EXPECT_FALSE(childFreed);
        EXPECT_EQ(containerOf(container)->GetChildCount(), 1UL);
    }
    EXPECT_TRUE(containerFreed);
    EXPECT_TRUE(childFreed);
}

TEST_F(ModelTest, CopiesOfObjects) {
    WYRTContainer t = top(parsed(run("a") + record(0x02, "") + run("b")));
    // A handle whose body already has a parent cannot become the target of a copy. An empty handle
    // can, and the copy below is a new root.
    WYRTObject parented = children(t).at(0);
    EXPECT_EQ(parented.Copy(t), WYERR_RT_ALREADY_MEMBER);

    WYRTObject copy;
    ASSERT_EQ(copy.Copy(t), 0UL);
    EXPECT_EQ(bodyOf(copy)->Parent(), nullptr);
    // Equal child types and equal text show the same structure, while the different body pointers
    // show that the children were copied and not shared.
    EXPECT_EQ(types(children(copy)), types(children(t)));
    EXPECT_EQ(textOf(children(copy).at(2)), "b");
    EXPECT_NE(bodyOf(children(copy).at(2)), bodyOf(children(t).at(2)));

    // A bare element body and one typed as an embedded object both refuse CopyRTObject. The run
    // further down accepts the same option and brings its text along.
    WYRTObject plain = handleOf(new WYRTElementBody());
    WYRTObject embedded = handleOf(new WYRTElementBody());
    bodyOf(embedded)->SetType(WYRTTYPE_EMBEDDED_OBJECT);
    for (const WYRTObject* source : {&plain, &embedded}) {
        WYRTObject target;
        EXPECT_EQ(wy::RTAccess::CopyRTObject(target, *source, WYRTCOPYOPTIONS_RECORD), WYERR_UNEXPECTED_CALL);
    }
    WYRTObject runCopy;
    ASSERT_EQ(wy::RTAccess::CopyRTObject(runCopy, children(t).at(0), WYRTCOPYOPTIONS_RECORD), 0UL);
    EXPECT_EQ(runCopy.GetType(), WYRTTYPE_STYLIZED_TEXT);
    EXPECT_EQ(textOf(runCopy), "a");
}

// ---- Containers: index values, searches, copies -----------------------------------------------------------

TEST_F(ModelTest, IndexValuesOfAppendedAndRenumberedChildren) {
    WYRTObject container = handleOf(new WYRTContainerBody());
    WYRTObject first = handleOf(new WYRTObjectBody()), second = handleOf(new WYRTObjectBody());
    ASSERT_EQ(containerOf(container)->AppendChild(first), 0UL);
    // Appends number in steps of 100000, from 100001 to 200001. Renumbering spreads the same two
    // children much wider, 1599999998 apart. The exact values are checked, so a change to either
    // spacing shows up here.
    EXPECT_EQ(bodyOf(first)->GetIndexValue(), 100001u);
    ASSERT_EQ(containerOf(container)->AppendChild(second), 0UL);
    EXPECT_EQ(bodyOf(second)->GetIndexValue(), 200001u);
    ASSERT_EQ(containerOf(container)->RenumberChildren(), 0UL);
    EXPECT_EQ(bodyOf(first)->GetIndexValue(), 800000000u);
    EXPECT_EQ(bodyOf(second)->GetIndexValue(), 2399999998u);

    WYRTObject outer = handleOf(new WYRTContainerBody());
    // The container goes into outer together with its two children. Both children still have it as
    // parent, so neither outer nor a sibling insertion may take them until they are unlinked.
    ASSERT_EQ(containerOf(outer)->AppendChild(container), 0UL);
    EXPECT_EQ(containerOf(outer)->GetIndexCount(), 7u);
    EXPECT_EQ(containerOf(outer)->AppendChild(first), WYERR_RT_ALREADY_MEMBER);
    EXPECT_EQ(bodyOf(first)->InsertNextSibling(bodyOf(second)), WYERR_RT_ALREADY_MEMBER);
}

// A gap too small for an insertion renumbers the parent first.
TEST_F(ModelTest, InsertingIntoANarrowGapRenumbersTheParent) {
    WYRTObject container = handleOf(new WYRTContainerBody());
    WYRTObject last = handleOf(new WYRTObjectBody());
    ASSERT_EQ(containerOf(container)->AppendChild(last), 0UL);
    // Puts the only child so high in the container's range that too little room is left between it
    // and the end. The insertion then has to move it down before the new sibling fits.
    bodyOf(last)->SetIndexValue(3999999000u);
    WYRTObject added = handleOf(new WYRTObjectBody());
    ASSERT_EQ(bodyOf(last)->InsertNextSibling(bodyOf(added)), 0UL);
    const std::uint32_t a = bodyOf(last)->GetIndexValue(), b = bodyOf(added)->GetIndexValue();
    // The old child must have moved, the new one must come after it by at least 1000 values, and
    // both must end below the container's end value.
    EXPECT_LT(a, 3999999000u);
    EXPECT_LT(a, b);
    EXPECT_GE(b - a, 1000u);
    EXPECT_LT(b, containerOf(container)->GetEndIndexValue());
    EXPECT_TRUE(bodyOf(last)->IsLeftOf(bodyOf(added)));
    // Any object counts as left of an empty handle.
    EXPECT_TRUE(last.IsLeftOf(WYRTObject()));
}

// Appending to a container whose children were spread evenly over its range renumbers the
// last ones once or twice, leaving room after the last child for many more appends (not a
// renumbering every few); the first children keep their values.
TEST_F(ModelTest, AppendsAfterAnEvenRenumberingFindRoomAtTheEnd) {
    WYRTObject container = handleOf(new WYRTContainerBody());
    std::vector<WYRTObjectBody*> bodies;
    // Keeps plain pointers beside the tree. They stay valid after the handle ends because the
    // container refers to each child.
    auto append = [&] {
        WYRTObject child = handleOf(new WYRTObjectBody());
        EXPECT_EQ(containerOf(container)->AppendChild(child), 0UL);
        bodies.push_back(bodyOf(child));
    };
    for (int i = 0; i < 2000; ++i) append();
    ASSERT_EQ(containerOf(container)->RenumberChildren(), 0UL);
    WYRTObjectBody* first = containerOf(container)->FirstChild();
    const std::uint32_t firstValue = first->GetIndexValue();
    int renumberings = 0;
    std::vector<std::uint32_t> values;
    for (int i = 0; i < 1000; ++i) {
        // The values are taken before the append, so they cover the older children only, and the
        // new child's first value is not mistaken for a change.
        values.clear();
        for (WYRTObjectBody* b : bodies) values.push_back(b->GetIndexValue());
        append();
        for (std::size_t k = 0; k < values.size(); ++k)
            if (bodies[k]->GetIndexValue() != values[k]) {
                // Counts appends that moved an older child, not the children moved: the break
                // stops at the first difference, so one append adds at most one.
                ++renumberings;
                break;
            }
    }
    // At least one renumbering proves that the appends used up the room at the end. At most two in
    // 1000 appends proves that each one made plenty.
    EXPECT_GE(renumberings, 1);
    EXPECT_LE(renumberings, 2);
    EXPECT_EQ(first->GetIndexValue(), firstValue);
    for (WYRTObjectBody* b = first; b->Next(); b = b->Next()) ASSERT_TRUE(b->IsLeftOf(b->Next()));
    EXPECT_LT(containerOf(container)->LastChild()->GetIndexValue(), containerOf(container)->GetEndIndexValue());
}

// Insertions that keep coming at one place in a long child list make room there by renumbering
// the neighbours that give it, not the whole list: an edit costs what it touches.
TEST_F(ModelTest, InsertionsAtOnePlaceRenumberOnlyTheNeighbours) {
    WYRTObject container = handleOf(new WYRTContainerBody());
    // This local vector hides the fixture's children() helper inside the test. It also keeps the
    // original positions, since the objects inserted later are not added to it.
    std::vector<WYRTObject> children;
    for (int i = 0; i < 2000; ++i) {
        children.push_back(handleOf(new WYRTObjectBody()));
        ASSERT_EQ(containerOf(container)->AppendChild(children.back()), 0UL);
    }
    ASSERT_EQ(containerOf(container)->RenumberChildren(), 0UL);
    const auto valueOf = [&](std::size_t i) { return bodyOf(children[i])->GetIndexValue(); };
    // Both ends and a child 200 places after the insertion point are watched. If the whole list
    // were renumbered, these values would change.
    const std::uint32_t first = valueOf(0), last = valueOf(1999), far = valueOf(1200);
    std::uint32_t renumberings = 0;
    for (int i = 0; i < 60; ++i) {
        // Each new object goes directly after child 1000, so the same gap keeps shrinking. A
        // changed value of child 1000 is the sign that its neighbourhood was renumbered.
        const std::uint32_t before = valueOf(1000);
        WYRTObject added = handleOf(new WYRTObjectBody());
        ASSERT_EQ(bodyOf(children[1000])->InsertNextSibling(bodyOf(added)), 0UL);
        if (valueOf(1000) != before) ++renumberings;
    }
    // Without at least one renumbering, the unchanged values checked next would prove nothing.
    EXPECT_GT(renumberings, 0u) << "the gap ran out";
    EXPECT_EQ(valueOf(0), first);
    EXPECT_EQ(valueOf(1999), last);
    EXPECT_EQ(valueOf(1200), far);
    WYRTObjectBody* b = containerOf(container)->FirstChild();
    EXPECT_GT(b->GetIndexValue(), containerOf(container)->GetIndexValue());
    for (; b->Next(); b = b->Next()) ASSERT_TRUE(b->IsLeftOf(b->Next()));
    EXPECT_LT(b->GetIndexValue(), containerOf(container)->GetEndIndexValue());
}

// Each child of the container after the one before it, and all inside the container's range.
bool inIndexOrder(WYRTBaseContainerBody* container) {
    // Starts from the container's own value, so the first child must be strictly greater. An empty
    // container passes when its start lies below its end.
    std::uint32_t last = container->GetIndexValue();
    for (WYRTObjectBody* b = container->FirstChild(); b; b = b->Next()) {
        if (b->GetIndexValue() <= last) return false;
        // Takes the child's end value, not its start, so that the whole range of a child container
        // must lie before the next sibling.
        last = b->GetEndIndexValue();
    }
    return last < container->GetEndIndexValue();
}

// A run of children moves into a container with one numbering: into the gap between two
// neighbours, renumbering around them when the gap is too narrow, or the whole tree over the
// whole index range when the container's own range is too small (a free container's range,
// left from a tree, or its tree's).
TEST_F(ModelTest, ARunOfChildrenMovesInWithOneNumbering) {
    const struct {
        const char* name;
        bool narrow, nested;
        std::uint32_t range, outerRange;  // 0: as a new container has
    } cases[] = {
        {"a wide gap", false, false, 0, 0},
        {"a gap of ten values", true, false, 0, 0},
        {"a range of a hundred values in a tree", false, true, 100, 0},
        {"a range of a hundred values alone", false, false, 100, 0},
        {"a range of a hundred values in a tree of a thousand", false, true, 100, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYRTObject outer = handleOf(new WYRTContainerBody());
        WYRTObject target = handleOf(new WYRTContainerBody());
        WYRTObject a = handleOf(new WYRTObjectBody()), b = handleOf(new WYRTObjectBody());
        ASSERT_EQ(containerOf(target)->AppendChild(a), 0UL);
        ASSERT_EQ(containerOf(target)->AppendChild(b), 0UL);
        // The target joins the outer tree before its start value is read, because joining may give
        // it new index values and the offsets below are relative to that start.
        if (c.nested) ASSERT_EQ(containerOf(outer)->AppendChild(target), 0UL);
        const std::uint32_t start = containerOf(target)->GetIndexValue();
        if (c.narrow) bodyOf(b)->SetIndexValue(bodyOf(a)->GetIndexValue() + 10);
        // With a at start + 30 and b at start + 60, just 29 values lie between them, and the whole
        // range holds 100. The 500 incoming children cannot fit, so making room among the
        // neighbours is not enough.
        if (c.range) {
            bodyOf(a)->SetIndexValue(start + 30);
            bodyOf(b)->SetIndexValue(start + 60);
            containerOf(target)->SetEndIndexValue(start + c.range);
        }
        if (c.outerRange) containerOf(outer)->SetEndIndexValue(containerOf(outer)->GetIndexValue() + c.outerRange);
        WYRTObject source = handleOf(new WYRTContainerBody());
        // The temporary handle lasts until the end of the statement, so the child is linked, and
        // thus held by the source, before its only handle goes.
        for (int i = 0; i < 500; ++i) containerOf(source)->LinkChild(bodyOf(handleOf(new WYRTObjectBody())));
        // Must be read before the move, which leaves the source without children.
        WYRTObjectBody* first = containerOf(source)->FirstChild();
        // The run lands directly after a, in front of b. The checks follow the links at both ends:
        // a is followed by the old first child, and b is still the last of 2 + 500 children.
        ASSERT_EQ(containerOf(target)->AdoptChildren(containerOf(source), bodyOf(a)), 0UL);
        EXPECT_EQ(containerOf(source)->GetChildCount(), 0UL);
        EXPECT_EQ(containerOf(target)->GetChildCount(), 502UL);
        EXPECT_EQ(bodyOf(a)->Next(), first);
        EXPECT_EQ(first->Parent(), containerOf(target));
        EXPECT_EQ(containerOf(target)->LastChild(), bodyOf(b));
        EXPECT_TRUE(inIndexOrder(containerOf(target)));
        // Making room may renumber beyond the target, so the tree around it must still be in order
        // too.
        if (c.nested) EXPECT_TRUE(inIndexOrder(containerOf(outer)));
    }
}

// A renumbering that leaves room at the end does so also in a container too full for roomy
// steps, so that appends there do not renumber it each time.
TEST_F(ModelTest, AppendsToAContainerOfManyChildrenFindRoomAtTheEnd) {
    WYRTObject container = handleOf(new WYRTContainerBody());
    WYRTBaseContainerBody* c = containerOf(container);
    // At the append step of 100000, this many children would need 15000000000 values, more than a
    // 32-bit index value can hold. The renumbering therefore has to use smaller steps and still
    // leave room at the end.
    for (int i = 0; i < 150000; ++i) c->LinkChild(bodyOf(handleOf(new WYRTObjectBody())));
    ASSERT_EQ(c->RenumberChildrenLeavingRoomAtTheEnd(), 0UL);
    // The last child before the appends is the one closest to the free room, so its value serves
    // as the sign of a renumbering. None is allowed in 1000 appends.
    WYRTObjectBody* watched = c->LastChild();
    int renumberings = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t before = watched->GetIndexValue();
        ASSERT_EQ(c->AppendChild(handleOf(new WYRTObjectBody())), 0UL);
        if (watched->GetIndexValue() != before) ++renumberings;
    }
    EXPECT_EQ(renumberings, 0);
    EXPECT_TRUE(inIndexOrder(c));
}

TEST_F(ModelTest, SearchesInDocumentOrder) {
    WYRTContainer t = top(parsed(record(0x02, "") + run("hello") + record(0x04, "")));
    WYRTBaseContainerBody* c = containerOf(t);
    WYRTObject found;
    // The container is an object as well, yet a search for any object does not return it. The
    // search for the rich text type does return the container it started from.
    ASSERT_EQ(c->FindFirst(WYRTTYPE_OBJECT, &found), 0UL);
    EXPECT_NE(bodyOf(found), c);
    ASSERT_EQ(c->FindFirst(WYRTTYPE_RICH_TEXT, &found), 0UL);
    EXPECT_EQ(bodyOf(found), c);
    WYStylizedTextBody* run = static_cast<WYStylizedTextBody*>(bodyOf(children(t).at(1)));
    // From position 3 the next character is 4. Position 5 is the last one and the record behind
    // the run has no characters, so the same search then finds nothing.
    ASSERT_EQ(c->FindNext(wy::RTAccess::Char(run, 3), WYRTTYPE_CHAR, &found), 0UL);
    EXPECT_EQ(found.GetOffset(), 4UL);
    EXPECT_EQ(c->FindNext(wy::RTAccess::Char(run, 5), WYRTTYPE_CHAR, &found), WYWARN_NOT_FOUND);
    // Positions 5 and 1 are the two ends of the run, so these element searches must leave it:
    // forward to the record after it, backward to the record before it.
    ASSERT_EQ(c->FindNext(wy::RTAccess::Char(run, 5), WYRTTYPE_ELEMENT, &found), 0UL);
    EXPECT_EQ(found.GetType(), WYRTTYPE_COMPOSITE_DATA);
    ASSERT_EQ(c->FindPrevious(wy::RTAccess::Char(run, 1), WYRTTYPE_ELEMENT, &found), 0UL);
    EXPECT_EQ(bodyOf(found), bodyOf(children(t).at(0)));
}

TEST_F(ModelTest, ContainerCopiesAndUnlinking) {
    WYRTContainer source = top(parsed(run("a") + run("b")));
    for (WYRTCOPYOPTIONS option : {WYRTCOPYOPTIONS_RECORD, WYRTCOPYOPTIONS_IN_PLACE, WYRTCOPYOPTIONS_DEEP}) {
        SCOPED_TRACE(option);
        WYRTContainer target;
        // The append gives the empty handle a body to copy into, and a child that shows what each
        // option does to existing content: one clears it, one keeps it, one replaces it.
        ASSERT_EQ(target.Append(WYString("kept"), FALSE), 0UL);
        ASSERT_EQ(containerOf(target)->CopyFrom(containerOf(source), option), 0UL);
        const std::vector<WYRTObject> kids = children(target);
        if (option == WYRTCOPYOPTIONS_RECORD) {
            EXPECT_TRUE(kids.empty());
        }
        if (option == WYRTCOPYOPTIONS_IN_PLACE) {
            ASSERT_EQ(kids.size(), 1u);
            EXPECT_EQ(textOf(kids[0]), "kept");
        }
        if (option == WYRTCOPYOPTIONS_DEEP) {
            ASSERT_EQ(kids.size(), 2u);
            EXPECT_EQ(textOf(kids[0]) + textOf(kids[1]), "ab");
        }
    }
    // A body accepts a record copy only from a suitable body: here a new-paragraph object is asked
    // to take a text run.
    WYRTObject kind = handleOf(new WYRTObjectBody());
    bodyOf(kind)->SetType(WYRTTYPE_NEW_PARAGRAPH);
    EXPECT_EQ(bodyOf(kind)->CopyFrom(bodyOf(children(source).at(0)), WYRTCOPYOPTIONS_RECORD), WYERR_INAPPROPRIATE);

    // The table's own handle keeps it alive once it has left the tree. The flag decides whether
    // its children stay with it or are let go as well.
    for (int keep : {TRUE, FALSE}) {
        WYRTContainer t = top(parsed(tableBegin() + cell(0, 0) + run("in") + tableEnd()));
        WYRTObject table = children(t).at(0);
        const std::size_t cells = children(table).size();
        // With no cells to begin with, keeping and dropping the children would give the same
        // count.
        ASSERT_GT(cells, 0u);
        ASSERT_EQ(containerOf(table)->Unlink(keep), 0UL);
        EXPECT_EQ(bodyOf(table)->Parent(), nullptr);
        EXPECT_TRUE(children(t).empty());
        EXPECT_EQ(children(table).size(), keep ? cells : 0u);
    }
}

// A deep copy keeps its records in blocks of its own: it reads them after its source has
// closed and stays dirty until written; the blocks go when the copy is dropped, when the tree
// it went into closes, or once a write has put its records into the rich text's own blocks.
TEST_F(ModelTest, ADeepCopyKeepsItsRecordsUntilItIsDroppedClosedOrWritten) {
    std::string stream;
    // Each round adds a record and a run, so a copy has 80 children. The last round, number 39, is
    // at 78 (the record) and 79 (the run).
    for (int i = 0; i < 40; ++i) stream += record(0xA1, "cd" + std::to_string(i)) + run("run " + std::to_string(i));
    WYRichTextBody* source = parsed(stream);
    WYRTObject dropped, closed, written;
    // Three copies, one for each way in which the blocks can go. The source is closed before
    // anything is read, so the reads cannot lean on its blocks.
    for (WYRTObject* copy : {&dropped, &closed, &written}) ASSERT_EQ(copy->Copy(top(source)), 0UL);
    ASSERT_EQ(source->Close(), 0UL);

    const std::string last = record(0xA1, "cd39");
    for (WYRTObject* copy : {&dropped, &closed, &written}) {
        const std::vector<WYRTObject> kids = children(*copy);
        ASSERT_EQ(kids.size(), 80u);
        EXPECT_EQ(textOf(kids[79]), "run 39");
        std::string bytes(last.size(), '\0');
        ASSERT_EQ(bodyOf(kids[78])->Read(static_cast<unsigned long>(bytes.size()), &bytes[0], 0), 0UL);
        EXPECT_EQ(bytes, last);
        // Clearing the flag succeeds but has no effect while the record still lies in the copy's
        // own block, because it has yet to be written.
        ASSERT_EQ(bodyOf(kids[0])->SetDirty(FALSE), 0UL);
        EXPECT_TRUE(bodyOf(kids[0])->IsDirty());
    }
    // Returns the memory handle of the first child's block. It must be asked for while the copy
    // still has its children, so each part below does this first.
    const auto blockOf = [](const WYRTObject& copy) {
        BLOCKID id{};
        EXPECT_EQ(bodyOf(children(copy).at(0))->GetBlockID(&id), 0UL);
        return id.pool;
    };
    const auto freed = [](MEMHANDLE handle) {
        DWORD size = 0;
        // A size query that fails is taken as the sign that the memory is gone.
        return EngMemGetSize(handle, &size) != NOERROR;
    };

    const MEMHANDLE droppedBlock = blockOf(dropped);
    // The child handles taken above ended with their loop, so this assignment drops the last
    // handle and the copy goes with its blocks.
    dropped = WYRTObject();
    EXPECT_TRUE(freed(droppedBlock));

    WYRichTextBody* closing = parsed(run("x"));
    const MEMHANDLE closedBlock = blockOf(closed);
    ASSERT_EQ(containerOf(top(closing))->AppendChild(closed), 0UL);
    // Gives up the test's own handle, leaving the tree as the copy's holder, so that closing the
    // tree is what frees the block.
    closed = WYRTObject();
    ASSERT_EQ(closing->Close(), 0UL);
    EXPECT_TRUE(freed(closedBlock));

    WYRichTextBody* target = parsed(run("x"));
    const MEMHANDLE writtenBlock = blockOf(written);
    ASSERT_EQ(containerOf(top(target))->AppendChild(written), 0UL);
    EXPECT_EQ(writeBack(target), run("x") + stream);
    // The handle written still holds the copy here, so the block went because of the write.
    // Reading the text and writing again afterwards show that the records have moved, not
    // vanished.
    EXPECT_TRUE(freed(writtenBlock));
    EXPECT_EQ(textOf(children(written).at(79)), "run 39");
    EXPECT_EQ(writeBack(target), run("x") + stream);
}

// ---- Composite data -----------------------------------------------------------------------------------------

TEST_F(ModelTest, CompositeDataWrites) {
    WYCompositeData cd;
    EXPECT_EQ(cd.GetSize(), 0UL);
    // Offset 4 lies beyond the end of a record that holds nothing yet, so the write is refused.
    EXPECT_EQ(cd.Write(2, "ab", 4), WYERR_INVALID_PARAMETER);
    // The header gives a length of 3, and the size comes out as 4 because records take an even
    // number of bytes.
    ASSERT_EQ(cd.Write(3, "\xA1\x03x", 0), 0UL);
    EXPECT_EQ(cd.GetSize(), 4UL);
    EXPECT_EQ(cd.GetCDSignature(), 0xA1);

    WYCompositeData owned;
    // Four header bytes and six of text make the 10 bytes the header announces. The first write
    // stores the header alone, yet signature and length can already be read from it.
    const std::string header = le16(0xFF85) + le16(10) + "abcdef";
    EXPECT_EQ(owned.Write(4, header.data(), 0), WYWARN_RT_CD_RECORD_OWNED);
    EXPECT_EQ(owned.GetCDSignature(), 0xFF85);
    // A written record lies in its value block without a known length: the signature and the
    // header's length come from the one record.
    unsigned long length = 0;
    EXPECT_EQ(bodyOf(owned)->GetCDSignature(&length), 0xFF85);
    EXPECT_EQ(length, 10UL);
    ASSERT_EQ(owned.Write(10, header.data(), 0), WYWARN_RT_CD_RECORD_OWNED);
    // A plain write at offset 2 gives no ownership warning, whereas the structure write at the
    // same offset below does.
    EXPECT_EQ(owned.Write(4, header.data(), 2), 0UL);
    const unsigned char structure[32] = {};
    EXPECT_EQ(owned.WriteODS(113, structure, 2), WYWARN_RT_CD_RECORD_OWNED);
    WYCompositeData viaStructure;
    EXPECT_EQ(viaStructure.WriteODS(_WORD, structure, 0), 0UL);
    EXPECT_EQ(viaStructure.GetSize(), 2UL);

    WYCompositeData none;
    EXPECT_EQ(thrown([&] { none.GetCDSignature(); }), WYERR_OBJECT_NOT_INITIALIZED);
}

TEST_F(ModelTest, HandleClassesAcceptTheirTypes) {
    // One run and one record are enough to try each handle class with a type it takes and one it
    // refuses. A refused assignment throws instead of leaving an empty handle.
    WYRTContainer t = top(parsed(run("a") + record(0x02, "")));
    const std::vector<WYRTObject> kids = children(t);
    WYCompositeData cd;
    EXPECT_EQ(thrown([&] { cd = kids[0]; }), WYERR_CONVERSION);
    cd = kids[1];
    WYRTElement element;
    element = kids[1];
    EXPECT_EQ(thrown([&] { element = kids[0]; }), WYERR_CONVERSION);  // a run is no element
    WYRTContainer container;
    // A text run counts as a container, so this handle takes it, while the composite data record
    // is refused.
    container = kids[0];
    EXPECT_EQ(thrown([&] { container = kids[1]; }), WYERR_CONVERSION);

    WYRTElement composite(kids[1]);
    // The cursor taken from an element stands on that element, not on its container.
    WYRTCursor c;
    ASSERT_EQ(composite.GetCursor(&c), 0UL);
    WYRTObject at;
    ASSERT_EQ(c.GetObject(&at), 0UL);
    EXPECT_TRUE(at == kids[1]);
    EXPECT_EQ(composite.GetCursor(nullptr), WYERR_INVALID_PARAMETER);
}

// ---- The container handle -------------------------------------------------------------------------------------

TEST_F(ModelTest, AnEmptyContainerHandleGetsABodyWhenItIsFilled) {
    WYRTContainer c;
    ASSERT_EQ(c.Append(WYString("one"), FALSE), 0UL);
    WYRTContainer other;
    // Assignment shares the body: both handles now refer to the same container.
    other = c;
    EXPECT_EQ(bodyOf(other), bodyOf(c));
    // With a null position the text goes to the end, and it joins the existing run: one child with
    // "one two", not two children.
    ASSERT_EQ(c.Insert(WYString(" two"), nullptr, FALSE), 0UL);
    const std::vector<WYRTObject> kids = children(c);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(textOf(kids[0]), "one two");

    WYRTContainer empty;
    WYRTCursor cursor;
    // Asking an empty handle for a cursor also gives it a body, since the cursor needs a container
    // to stand in.
    ASSERT_EQ(empty.GetCursor(&cursor), 0UL);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(cursor.IsAtStart());

    EXPECT_EQ(thrown([&] { c << WYRTObject(); }), WYERR_INVALID_PARAMETER);  // whatever throw-all says
}

// ---- Object bodies: record access --------------------------------------------------------------------------

TEST_F(ModelTest, RecordSizesComeFromHeaderAndBlock) {
    // The record is 2 header bytes and 3 data bytes. The given length of 5 is rounded up to 6, and
    // the block has room for that.
    WYRTObject odd = handleOf(new WYRTObjectBody(0xA1, block(record(0xA1, "abc")), 0, 5));
    EXPECT_EQ(bodyOf(odd)->GetSize(), 6UL);
    EXPECT_TRUE(bodyOf(odd)->FitsInBlock());
    WYCompositeData lying;
    // Only 6 bytes are written while the header claims 40. The size follows what is there, and
    // FitsInBlock reports that the claim goes beyond the block.
    ASSERT_EQ(lying.Write(6, record(0xA1, "abcd", 40).data(), 0), 0UL);
    EXPECT_EQ(lying.GetSize(), 6UL);
    EXPECT_FALSE(bodyOf(lying)->FitsInBlock());
}

TEST_F(ModelTest, WritesGrowThePrivateCopyOfARecord) {
    WYRTContainer t = top(parsed(record(0xA1, "abcd") + run("x")));
    WYRTObjectBody* body = bodyOf(children(t).at(0));
    // The record has 2 + 4 = 6 bytes. Offset 8 would leave a hole and is refused, while four bytes
    // at offset 4 overlap the end and grow it to 8.
    EXPECT_EQ(body->Write(2, "zz", 8, 0), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(body->Write(4, "WXYZ", 4, 0), 0UL);
    EXPECT_EQ(body->CurrentBlockSize(), 8UL);
    EXPECT_TRUE(body->IsDirty());
    EXPECT_TRUE(body->GetFlags() & WYRTObjectBody::kCDOutdated);
    // A write from the start that is longer than the record replaces it and grows it again, from 8
    // to 10 bytes.
    ASSERT_EQ(body->Write(10, "0123456789", 0, 0), 0UL);
    EXPECT_EQ(body->GetSize(), 10UL);

    // A record living in its value block stays dirty until it is written.
    ASSERT_EQ(body->SetDirty(FALSE), 0UL);
    EXPECT_TRUE(body->IsDirty());
    EXPECT_TRUE(t.IsDirty());
}

TEST_F(ModelTest, TextOfRecords) {
    WYRTContainer t = top(parsed(run("ab") + mark() + record(0x02, "") + run("cd")));
    const std::vector<WYRTObject> kids = children(t);
    // A paragraph mark reads as a line break. A record with no text of its own gives an empty
    // string and still succeeds, as textOf checks the status.
    EXPECT_EQ(textOf(kids[1]), "\n");
    EXPECT_EQ(textOf(kids[2]), "");
}

// A run cut to an odd length gets a zero pad byte, not the byte the longer record held there.
TEST_F(ModelTest, ARecordCutToAnOddLengthIsPaddedWithZero) {
    WYRichTextBody* text = parsed(run("abcd"));
    auto* body = static_cast<WYStylizedTextBody*>(bodyOf(children(top(text)).at(0)));
    // The start counts from 0 here, unlike character positions, so this keeps "abc". The fourth
    // byte held 'd', which must not remain as the pad byte.
    ASSERT_EQ(body->KeepCharacters(0, 3), 0UL);
    std::string expected = run("abc");
    // Sets the pad byte explicitly, so the comparison does not depend on what the run() helper
    // puts there.
    expected.back() = '\0';
    EXPECT_EQ(writeBack(text), expected);
}
