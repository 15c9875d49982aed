// Object lists and sorted object lists.
#include "testbodies.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, while Clang is asked through
// __has_feature.
#define WY_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test is nested because a compiler without __has_feature could not parse the call in
// the same condition as the defined check.
#define WY_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef WY_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// Each reason for refusal has its own status, and a refused object leaves the count unchanged.
// Stack objects are refused because the list deletes what it holds.
TEST(ObjectList, RefusesNullStackAndDuplicateObjects) {
    WYObjectList list;
    Plain local;
    auto* p = new Plain(1);
    EXPECT_EQ(list.AddObject(nullptr), 0xC0000017UL);
    EXPECT_EQ(list.AddObject(&local), 0xC0000016UL);
    EXPECT_EQ(list.AddObject(p), 0u);
    EXPECT_EQ(list.AddObject(p), 0xC0000015UL);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(ObjectList, RefusalsAreThrownInThrowAllMode) {
    WYObjectList list;
    WYSetThrowAllErrors(1);
    EXPECT_THROW(list.AddObject(nullptr), unsigned long);
    // There is no fixture here to reset the mode, so the test does it. EXPECT_THROW does not leave
    // the function on failure, so this line is reached either way.
    WYSetThrowAllErrors(0);
}

// Removal goes by the list that actually holds the object: b refuses p although p is listed in a.
// Once a has released it, b can take it.
TEST(ObjectList, RemoveFromAnotherListChangesNeither) {
    WYObjectList a, b;
    auto* p = new Plain(1);
    ASSERT_EQ(a.AddObject(p), 0u);
    EXPECT_EQ(b.RemoveObject(p), 0xC0000013UL);
    EXPECT_EQ(a.GetCount(), 1u);
    EXPECT_EQ(b.GetCount(), 0u);
    EXPECT_EQ(a.RemoveObject(p), 0u);
    EXPECT_EQ(b.AddObject(p), 0u);  // free to join another list now
}

// A null argument stands for the position outside the list, so GetNext(nullptr) gives the first
// object and GetPrevious(nullptr) the last; on an empty list both give null. An object that is not
// in the list has no neighbours and also gives null.
TEST(ObjectList, NavigationFromEitherEnd) {
    WYObjectList list;
    EXPECT_EQ(list.GetNext(nullptr), nullptr);
    EXPECT_EQ(list.GetPrevious(nullptr), nullptr);
    Plain* p[3];
    for (int i = 0; i < 3; ++i) list.AddObject(p[i] = new Plain(i));
    EXPECT_EQ(list.GetNext(nullptr), p[0]);
    EXPECT_EQ(list.GetPrevious(nullptr), p[2]);
    EXPECT_EQ(list.GetNext(p[0]), p[1]);
    EXPECT_EQ(list.GetNext(p[2]), nullptr);
    EXPECT_EQ(list.GetPrevious(p[1]), p[0]);
    Plain outsider;
    EXPECT_EQ(list.GetNext(&outsider), nullptr);
}

// Deletion runs from the tail: Plain 2, then the body, then Plain 1. The body writes nothing to
// order, hence {2, 1}. Because held still has a reference, the body is closed and unlisted but not
// destroyed.
TEST(ObjectList, DeleteAllClosesHeldBodiesAndDeletesTheRestNewestFirst) {
    std::vector<int> order;
    int closes = 0, deaths = 0;
    CountingHandle held;
    {
        WYObjectList list;
        list.AddObject(new Plain(1, &order));
        auto* body = new CountingBody(&closes, &deaths);
        // The temporary handle is gone after this statement, which leaves held with the only
        // reference.
        held = CountingHandle(body);
        list.AddObject(body);
        list.AddObject(new Plain(2, &order));
        list.DeleteAllObjects();
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(order, (std::vector<int>{2, 1}));
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_TRUE(held.body()->closed);  // still usable through the handle
    held.DeleteBody();
    EXPECT_EQ(deaths, 1);
}

namespace {

// An object that, as it goes, deletes another object of its list and lists a new one.
class Meddler : public Plain {
public:
    Meddler(int id, std::vector<int>* order, WYObjectList* list, WYPendrelClass* victim)
        : Plain(id, order), list_(list), victim_(victim), order_(order) {}
    // Runs before the base destructor, so the victim's id is recorded ahead of this object's own.
    // The new object is appended while the list is still in the middle of deleting.
    ~Meddler() override {
        EXPECT_EQ(list_->DeleteObject(victim_), 0u);
        EXPECT_EQ(list_->AddObject(new Plain(99, order_)), 0u);
    }

private:
    WYObjectList* list_;
    WYPendrelClass* victim_;
    std::vector<int>* order_;
};

}  // namespace

// Deleting everything reads the list afresh after each object, so an object that changes the
// list as it goes neither leaves a node behind nor has one freed twice.
TEST(ObjectList, DeleteAllCopesWithObjectsThatChangeTheListAsTheyGo) {
    std::vector<int> order;
    WYObjectList list;
    auto* first = new Plain(1, &order);
    list.AddObject(first);
    list.AddObject(new Plain(2, &order));
    // Added last, so it is deleted first, while its victim is still at the head of the list.
    list.AddObject(new Meddler(3, &order, &list, first));
    list.DeleteAllObjects();
    // Deleting 3 first deletes its victim 1, then appends 99, and only then does the base
    // destructor record 3. The list is now 2, 99, so 99 goes next and 2 last.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 99, 2}));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
}

// The destructor unlinks the object from its list. Deleting p[0], p[2] and p[3] covers the head,
// the middle and the tail, and the links between the survivors are checked in both directions.
TEST(ObjectList, AnObjectDestroyedWhileListedLeavesTheList) {
    WYObjectList list;
    Plain* p[4];
    for (int i = 0; i < 4; ++i) list.AddObject(p[i] = new Plain(i));
    delete p[0];
    delete p[2];
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetFirst(), p[1]);
    EXPECT_EQ(list.GetNext(p[1]), p[3]);
    EXPECT_EQ(list.GetPrevious(p[3]), p[1]);
    delete p[3];
    EXPECT_EQ(list.GetLast(), p[1]);
    EXPECT_EQ(list.RemoveObject(p[1]), 0u);
    EXPECT_EQ(list.GetCount(), 0u);
    // RemoveObject only unlinks, so the caller owns the object again and must delete it.
    delete p[1];
    WYSortedObjectList sorted;
    Plain* q[3];
    for (int i = 0; i < 3; ++i) sorted.InsertObject(q[i] = new Plain(i), 10UL * i);
    // Takes out the middle of the keys 0, 10 and 20; the key must vanish with its object.
    delete q[1];
    EXPECT_EQ(sorted.GetCount(), 2u);
    EXPECT_EQ(sorted.FindObject(10), nullptr);
    EXPECT_EQ(sorted.GetNext(q[0]), q[2]);
}

// An object without a key is refused. A key equal to the current last key is appended, so object 2
// follows object 0 (both 5). Any other equal key goes in front of its equals, so object 4 lands
// before object 1 (both 3). FindObject returns the first object with the key.
TEST(SortedObjectList, KeepsKeyOrderWithTheRuleForEqualKeys) {
    WYSortedObjectList list;
    EXPECT_EQ(list.AddObject(new Plain(0)), 0xC0000014UL);
    unsigned long keys[] = {5, 3, 5, 9, 3};
    Plain* p[5];
    for (int i = 0; i < 5; ++i) ASSERT_EQ(list.InsertObject(p[i] = new Plain(i), keys[i]), 0u);
    std::vector<int> ids;
    for (WYPendrelClass* o = list.GetFirst(); o; o = list.GetNext(o)) ids.push_back(static_cast<Plain*>(o)->id());
    EXPECT_EQ(ids, (std::vector<int>{4, 1, 0, 2, 3}));
    EXPECT_EQ(list.GetLastKey(), 9u);
    EXPECT_EQ(list.FindObject(5), p[0]);
    EXPECT_EQ(list.FindObject(10), nullptr);
    EXPECT_EQ(list.FindObject(4), nullptr);
}

// A key may change only within the range of its neighbours, since SetKey does not move the object.
// Between 10 and 30, the keys 9 and 31 are refused and the old key stays, while 30 is accepted
// because equal keys are allowed.
TEST(SortedObjectList, KeysAndRemovalByKey) {
    WYSortedObjectList list;
    auto* a = new Plain(1);
    auto* b = new Plain(2);
    auto* c = new Plain(3);
    list.InsertObject(a, 10);
    list.InsertObject(b, 20);
    list.InsertObject(c, 30);
    unsigned long key = 0;
    EXPECT_EQ(list.GetKey(b, &key), 0u);
    EXPECT_EQ(key, 20u);
    EXPECT_EQ(list.GetKey(b, nullptr), 0xC0000017UL);
    EXPECT_EQ(list.SetKey(b, 31), 0xC000001AUL);
    EXPECT_EQ(list.SetKey(b, 9), 0xC000001AUL);
    EXPECT_EQ(list.GetKey(b, &key), 0u);
    EXPECT_EQ(key, 20u);
    EXPECT_EQ(list.SetKey(b, 30), 0u);
    EXPECT_EQ(list.DeleteObject(99UL), 0xD00000FAUL);
    // Removal by key hands the object back undeleted, which is why a is deleted below.
    EXPECT_EQ(list.RemoveObject(10UL), 0u);
    EXPECT_EQ(list.GetCount(), 2u);
    delete a;
    EXPECT_EQ(list.DeleteObject(30UL), 0u);  // b, the first node with key 30
    EXPECT_EQ(list.GetFirst(), c);
    Plain outsider;
    EXPECT_EQ(list.GetKey(&outsider, &key), 0xC0000013UL);
}

// Unlike DeleteAllObjects, DeleteObject leaves closing alone. Two of the three bodies are held by
// handles and survive their removal; the third has no reference and is destroyed at once.
TEST(ObjectList, DeleteObjectNeverClosesAndSparesHeldBodies) {
    int closes = 0, deaths = 0;
    CountingHandle held;
    WYObjectList list;
    WYSortedObjectList sorted;
    auto* kept = new CountingBody(&closes, &deaths);
    held = CountingHandle(kept);
    auto* loose = new CountingBody(&closes, &deaths);
    auto* keptByKey = new CountingBody(&closes, &deaths);
    CountingHandle heldByKey(keptByKey);
    ASSERT_EQ(list.AddObject(kept), 0u);
    ASSERT_EQ(list.AddObject(loose), 0u);
    ASSERT_EQ(sorted.InsertObject(keptByKey, 7), 0u);

    EXPECT_EQ(list.DeleteObject(kept), 0u);
    EXPECT_EQ(list.DeleteObject(loose), 0u);
    EXPECT_EQ(sorted.DeleteObject(7UL), 0u);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(deaths, 1);  // only the body no handle held
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(sorted.GetCount(), 0u);
    EXPECT_FALSE(held.body()->closed);
    held.DeleteBody();
    heldByKey.DeleteBody();
    // One death came from the list and two from the handles giving up their references.
    EXPECT_EQ(deaths, 3);
}

TEST(SortedObjectList, KeysWiderThan32BitsAreRefusedNotCut) {
    WYSortedObjectList list;
    auto* five = new Plain(5);
    ASSERT_EQ(list.InsertObject(five, 5), 0u);
    // The low 32 bits are 5, so a key cut to 32 bits would wrongly match the object already
    // listed.
    const unsigned long wide = 0x100000005UL;
    EXPECT_EQ(list.FindObject(wide), nullptr);
    EXPECT_EQ(list.RemoveObject(wide), 0xD00000FAUL);
    EXPECT_EQ(list.DeleteObject(wide), 0xD00000FAUL);
    EXPECT_EQ(list.SetKey(five, wide), 0xC000001AUL);
    auto* other = new Plain(6);
    EXPECT_EQ(list.InsertObject(other, wide), 0xC000001AUL);
    // The refused insert did not take ownership.
    delete other;
    EXPECT_EQ(list.FindObject(5), five);
    EXPECT_EQ(list.GetCount(), 1u);
}

// A library object of a session; the session is never used, only compared.
class SessionPlain : public WYPendrelClass {
public:
    explicit SessionPlain(const WYPendrelSession* session) : WYPendrelClass(session) {}
    // The default copy operations rely on the base class, which carries over the session but not
    // the list membership.
    SessionPlain(const SessionPlain& other) = default;
    SessionPlain& operator=(const SessionPlain& other) = default;
    using WYPendrelClass::SetSession;
    WYCLASSID GetClassID() const override { return WYCLASSID_WYPENDRELCLASS; }
};

TEST(ObjectList, AnObjectKeepsItsSessionWhileListedAndAfter) {
    // Plain storage that provides two distinct, aligned addresses to serve as session pointers.
    alignas(8) static char sessions[2][8];
    auto* first = reinterpret_cast<WYPendrelSession*>(sessions[0]);
    auto* second = reinterpret_cast<WYPendrelSession*>(sessions[1]);
    WYSortedObjectList list;
    auto* p = new SessionPlain(first);
    ASSERT_EQ(list.InsertObject(p, 7), 0u);
    EXPECT_EQ(p->GetSession(), first);
    p->SetSession(second);  // changed while listed
    EXPECT_EQ(p->GetSession(), second);
    unsigned long key = 0;
    // Changing the session must not disturb the list data kept for the object.
    EXPECT_EQ(list.GetKey(p, &key), 0u);
    EXPECT_EQ(key, 7u);

    // A copy, and an assignment from a listed object, take the session and no list.
    SessionPlain copy(*p);
    EXPECT_EQ(copy.GetSession(), second);
    auto* other = new SessionPlain(nullptr);
    ASSERT_EQ(list.InsertObject(other, 9), 0u);
    *other = copy;
    EXPECT_EQ(other->GetSession(), second);
    EXPECT_EQ(list.FindObject(9), other);  // still listed

    EXPECT_EQ(list.RemoveObject(p), 0u);
    EXPECT_EQ(p->GetSession(), second);
    p->SetSession(nullptr);
    EXPECT_EQ(p->GetSession(), nullptr);
    EXPECT_EQ(list.InsertObject(p, 1), 0u);
    EXPECT_EQ(p->GetSession(), nullptr);
    // Deletes p and other; copy lives on the stack and was never listed.
    list.DeleteAllObjects();
}

// Nodes freed on one thread serve lists on that thread, beyond the number a thread keeps, and
// are given back when the thread ends (the sanitizer build poisons kept nodes and checks leaks).
TEST(ObjectList, NodesFreedOnAnotherThreadServeItsLists) {
    // Chosen to exceed the number of nodes a thread keeps, so both the kept and the surplus nodes
    // are exercised.
    constexpr int kObjects = 300;
    WYObjectList shared;
    std::vector<int> order;
    std::thread maker([&] {
        for (int i = 0; i < kObjects; ++i) ASSERT_EQ(shared.AddObject(new Plain(i, &order)), 0u);
    });
    // Joining before the next thread starts means the list is never used by two threads at once.
    maker.join();
    std::thread taker([&] {
        shared.DeleteAllObjects();
        ASSERT_EQ(order.size(), static_cast<size_t>(kObjects));
        EXPECT_EQ(order.front(), kObjects - 1);  // newest first
        // Filled by the same thread that has just freed 300 nodes, so kept nodes are reused here.
        // The walk below then checks that their links and order are right.
        WYObjectList again;
        for (int i = 0; i < kObjects; ++i) ASSERT_EQ(again.AddObject(new Plain(i)), 0u);
        int expected = 0;
        for (WYPendrelClass* p = again.GetFirst(); p; p = again.GetNext(p))
            EXPECT_EQ(static_cast<Plain*>(p)->id(), expected++);
        EXPECT_EQ(expected, kObjects);
        EXPECT_EQ(again.DeleteObject(again.GetNext(again.GetFirst())), 0u);
        // The second object, id 1, was just deleted, so id 2 follows the first.
        EXPECT_EQ(static_cast<Plain*>(again.GetNext(again.GetFirst()))->id(), 2);
        EXPECT_EQ(again.GetCount(), static_cast<unsigned long>(kObjects - 1));
    });
    taker.join();
    EXPECT_EQ(shared.GetCount(), 0u);
    EXPECT_EQ(shared.GetFirst(), nullptr);
}

#ifdef WY_TEST_LEAK_CHECK
// The nodes a thread keeps for its next lists are reachable through their links: a leak check
// run while they are kept (as a fuzzer runs one after each input) finds no leak.
TEST(ObjectList, KeptNodesAreNoLeak) {
    {
        WYObjectList list;
        for (int i = 0; i < 8; ++i) ASSERT_EQ(list.AddObject(new Plain(i)), 0u);
        list.DeleteAllObjects();
    }
    // This form of the check returns nonzero on a leak and lets the process go on, so the result
    // can be tested.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
