// Handles, bodies and reference counts; class names.
#include "testbodies.h"

#include <gtest/gtest.h>

// Checks how handles count references to a shared body, how class IDs map to names, and what an
// object knows about its own storage. CountingBody adds to the caller's counter when it is
// destroyed, so the tests can tell a released reference from a deleted body. DeleteBody drops one
// handle's reference and answers 1 when that deleted the body, otherwise 0.
TEST(Handles, CopiesShareOneBodyAndTheLastReleaseDeletesIt) {
    int deaths = 0;
    CountingHandle a(new CountingBody(nullptr, &deaths));
    CountingHandle b(a);
    EXPECT_EQ(a.GetBody(), b.GetBody());
    EXPECT_EQ(a.GetBody()->RefCount, 2u);
    EXPECT_EQ(a.DeleteBody(), 0);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(b.DeleteBody(), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b.DeleteBody(), 0);  // null handle
}

// With a count of 1, an assignment that released first would destroy the body it is about to take.
TEST(Handles, SelfAssignmentAndSameBodyKeepTheCount) {
    int deaths = 0;
    CountingHandle a(new CountingBody(nullptr, &deaths));
    CountingHandle& alias = a;
    a = alias;
    EXPECT_EQ(a.GetBody()->RefCount, 1u);
    // The cast selects the base class's assignment from a bare body pointer, a separate path from
    // handle-to-handle assignment.
    static_cast<WYSmartPtr&>(a) = a.GetBody();
    EXPECT_EQ(a.GetBody()->RefCount, 1u);
    EXPECT_EQ(deaths, 0);
}

TEST(Handles, NullHandlesCopyAndReleaseBodies) {
    int deaths = 0;
    CountingHandle empty;
    CountingHandle copy(empty);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.GetSession(), nullptr);
    CountingHandle a(new CountingBody(nullptr, &deaths));
    a = empty;
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(deaths, 1);
}

// The count of b's body goes from 1 to 2, while a's old body goes from 1 to 0 and is deleted.
TEST(Handles, AssignmentTakesTheNewReferenceBeforeDroppingTheOld) {
    int deathsA = 0, deathsB = 0;
    CountingHandle a(new CountingBody(nullptr, &deathsA));
    CountingHandle b(new CountingBody(nullptr, &deathsB));
    a = b;
    EXPECT_EQ(deathsA, 1);
    EXPECT_EQ(deathsB, 0);
    EXPECT_EQ(b.GetBody()->RefCount, 2u);
}

TEST(Handles, ReleasingABodyWithNoReferencesIsAnAssertion) {
    auto* body = new CountingBody();
    CountingHandle h(body);
    body->RefCount = 0;  // corrupt the count
    try {
        h.DeleteBody();
        FAIL() << "expected an exception";
    } catch (unsigned long status) {
        EXPECT_EQ(status, 0xC0000001UL);
    }
    // The handle lets go of the body even though the release threw, so its destructor has nothing
    // left to release.
    EXPECT_TRUE(h.IsNull());
    char text[512];
    WYGetErrorMessageText(0xC0000001, text, sizeof text);
    EXPECT_NE(std::string(text).find("Expression: RefCount > 0"), std::string::npos) << text;
    // The failed release did not delete the body, so the test has to.
    delete body;
}

// ID 287 is the last with a name; 0, 288 and negative IDs give null. The numeric checks pin the
// enum values, so inserting an ID in the middle shows up here.
TEST(ClassNames, TableBoundaries) {
    EXPECT_EQ(WYGetClassName(static_cast<WYCLASSID>(0), 0), nullptr);
    EXPECT_EQ(WYGetClassName(static_cast<WYCLASSID>(288), 0), nullptr);
    EXPECT_EQ(WYGetClassName(static_cast<WYCLASSID>(-1), 0), nullptr);
    EXPECT_STREQ(WYGetClassName(static_cast<WYCLASSID>(287), 0), "WYDatetimes");
    EXPECT_STREQ(WYGetClassName(WYCLASSID_WYPENDRELCLASS, 0), "WYPendrelClass");
    EXPECT_STREQ(WYGetClassName(WYCLASSID_WYTEXTBODY, 0), "WYTextBody");
    EXPECT_EQ(WYCLASSID_WYTEXTBODY, 262);
    EXPECT_EQ(WYCLASSID_WYNUMBERSBODY, 139);
    EXPECT_EQ(WYCLASSID_WYDATETIMESBODY, 64);
    EXPECT_STREQ(CountingHandle().GetClassName(), "WYSmartPtr");
}

TEST(ObjectModel, IsOnHeapOnlyForAllocatorBlocks) {
    Plain onStack;
    EXPECT_EQ(onStack.IsOnHeap(), 0);
    auto* onHeap = new Plain();
    EXPECT_EQ(onHeap->IsOnHeap(), 1);
    EXPECT_EQ(onHeap->IsBody(), 0);
    delete onHeap;
    auto* body = new CountingBody();
    EXPECT_EQ(body->IsBody(), 1);
    EXPECT_EQ(body->IsOnHeap(), 1);
    delete body;
}

// If the copy took over the original's list membership, adding it would be refused as a duplicate.
TEST(ObjectModel, ACopyOfAListedObjectIsInNoList) {
    WYObjectList list;
    auto* original = new Plain(1);
    ASSERT_EQ(list.AddObject(original), 0u);
    auto* copy = new Plain(*original);
    EXPECT_EQ(list.AddObject(copy), 0u);  // not already in a list
    EXPECT_EQ(list.GetCount(), 2u);
}
