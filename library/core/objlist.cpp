// Object lists: a list owns library objects through nodes on the C heap; every object knows
// its node, so finding or removing it needs no search.
#include "wycoreint.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WY_OBJLIST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WY_OBJLIST_ASAN 1
#endif
#endif
#ifdef WY_OBJLIST_ASAN
#include <sanitizer/asan_interface.h>
// The first word, which links the kept nodes, stays readable: a leak check does not look into
// poisoned memory, and would take every kept node behind the first for a leak.
#define WY_POISON_NODE(node) \
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(node) + sizeof(void*), sizeof(WYElement) - sizeof(void*))
#define WY_UNPOISON_NODE(node) ASAN_UNPOISON_MEMORY_REGION((node), sizeof(WYElement))
#else
#define WY_POISON_NODE(node) ((void)0)
#define WY_UNPOISON_NODE(node) ((void)0)
#endif

namespace {
constexpr const char* kModule = "objlist";

// Keys are unsigned 32-bit; a wider value is refused rather than cut to its low bits.
bool IsKey(unsigned long key) { return key <= 0xFFFFFFFFUL; }

// An object taken out of a list by DeleteObject: deleted unless it is a body that handles
// still hold (that one stays alive, and open, with them).
void DeleteUnlessHeld(WYPendrelClass* object) {
    if (object->IsBody() && static_cast<WYBody*>(object)->RefCount != 0) return;
    delete object;
}

// Nodes come and go with every body a note lists: each thread keeps a few freed nodes for its
// next ones, so that listing and unlisting a body makes no heap call. A node freed on another
// thread joins that thread's nodes. Under AddressSanitizer a kept node is poisoned but for its
// link, so that a use of a node after its object left the list is still caught.
constexpr unsigned kKeptNodes = 256;

// The freed nodes a thread keeps (linked through each node's first word). Plain data, so that
// reaching it takes one thread-local lookup and no check of a guard; NodeCacheOwner gives the
// nodes back to the heap when the thread ends, after which its nodes go straight to the heap.
struct NodeCache {
    void* First;
    unsigned Count;
    bool Owned;    // the thread's owner is set up to drain the nodes
    bool Drained;  // the thread is ending
};
thread_local NodeCache t_nodes;

struct NodeCacheOwner {
    bool Armed = false;
    ~NodeCacheOwner() {
        NodeCache& cache = t_nodes;
        cache.Drained = true;
        while (void* node = cache.First) {
            WY_UNPOISON_NODE(node);
            cache.First = *static_cast<void**>(node);
            ::operator delete(node);
        }
        cache.Count = 0;
    }
};
thread_local NodeCacheOwner t_nodeOwner;

// The thread's first kept node: its owner is made, to drain the nodes when the thread ends.
[[gnu::noinline]] void ArmNodeOwner() noexcept {
    t_nodeOwner.Armed = true;
    t_nodes.Owned = true;
}

void* TakeNode() noexcept {
    NodeCache& cache = t_nodes;
    if (void* node = cache.First) {
        WY_UNPOISON_NODE(node);
        cache.First = *static_cast<void**>(node);
        --cache.Count;
        return node;
    }
    return ::operator new(sizeof(WYElement), std::nothrow);
}

void GiveNode(void* node) noexcept {
    NodeCache& cache = t_nodes;
    if (cache.Count < kKeptNodes && !cache.Drained) {
        *static_cast<void**>(node) = cache.First;
        WY_POISON_NODE(node);
        cache.First = node;
        ++cache.Count;
        if (!cache.Owned) ArmNodeOwner();
        return;
    }
    ::operator delete(node);
}

// A node for the object, or null when memory is short.
WYElement* NewElement(WYPendrelClass* object, unsigned long key) {
    void* node = TakeNode();
    if (!node) return nullptr;
    try {
        return ::new (node) WYElement(object, key);
    } catch (...) {
        GiveNode(node);
        throw;
    }
}
}  // namespace

// ---- WYElement ------------------------------------------------------------------------------

// The node takes over the object's session while the object is listed, and gives it back.
WYElement::WYElement(WYPendrelClass* object, unsigned long key)
    : Object(object), Key(static_cast<std::uint32_t>(key)) {
    if (!object) return;
    ObjectSession = object->WYPendrelClass::GetSession();
    object->Link = reinterpret_cast<std::uintptr_t>(this) | WYPendrelClass::kInList;
}

WYElement::~WYElement() {
    if (Object) Object->Link = reinterpret_cast<std::uintptr_t>(ObjectSession);
}

// ---- WYObjectList ---------------------------------------------------------------------------

WYObjectList::WYObjectList() = default;

WYObjectList::~WYObjectList() {
    try {
        DeleteAllObjects();
    } catch (...) {
        // A destructor cannot report a failed close; what could be freed has been freed.
    }
}

WYCLASSID WYObjectList::GetClassID() const { return WYCLASSID_WYOBJECTLIST; }

void WYObjectList::CheckInvariant() const {
    WY_ASSERT_TEXT((Count && First && Last) || (Count == 0 && First == nullptr && Last == nullptr),
                   "(Count && First && Last) || (Count == 0 && First == 0 && Last == 0)", kModule);
}

unsigned long WYObjectList::CheckObject(const WYPendrelClass* object) const {
    if (!object) return WYERR_NULL_POINTER;
    if (object->ListNode()) return WYERR_ALREADY_IN_LIST;
    if (!object->IsOnHeap()) return WYERR_NOT_ON_HEAP;
    return 0;
}

unsigned long WYObjectList::GetElement(const WYPendrelClass* object, WYElement** element) const {
    if (!object || !element) return WYERR_NULL_POINTER;
    WYElement* node = object->ListNode();
    if (!node || node->ObjectList != this) return WYERR_NOT_IN_LIST;
    *element = node;
    return 0;
}

void WYObjectList::AddElement(WYElement* element) {
    WY_ASSERT_TEXT(element != nullptr, "element", kModule);
    CheckInvariant();
    element->Next = nullptr;
    element->Previous = Last;
    if (Last)
        Last->Next = element;
    else
        First = element;
    Last = element;
    ++Count;
    element->ObjectList = this;
}

void WYObjectList::InsertElementBefore(WYElement* element, WYElement* before) {
    WY_ASSERT_TEXT(element != nullptr && before != nullptr && before->ObjectList == this,
                   "element && element->ObjectList == this", kModule);
    CheckInvariant();
    element->Next = before;
    element->Previous = before->Previous;
    if (before->Previous)
        before->Previous->Next = element;
    else {
        WY_ASSERT_TEXT(First == before, "First == p", kModule);
        First = element;
    }
    before->Previous = element;
    ++Count;
    element->ObjectList = this;
}

void WYObjectList::DeleteElement(WYElement* element) {
    WY_ASSERT_TEXT(element != nullptr && element->ObjectList == this, "element && element->ObjectList == this",
                   kModule);
    CheckInvariant();
    if (element->Next)
        element->Next->Previous = element->Previous;
    else
        Last = element->Previous;
    if (element->Previous)
        element->Previous->Next = element->Next;
    else
        First = element->Next;
    --Count;
    element->~WYElement();
    GiveNode(element);
    CheckInvariant();
}

void WYObjectList::DisposeObject(WYPendrelClass* object) {
    if (object->IsBody()) {
        auto* body = static_cast<WYBody*>(object);
        if (body->RefCount != 0) {
            // Handles still hold the body: close it and leave it to them.
            ++body->RefCount;
            try {
                body->Close();
            } catch (...) {
                --body->RefCount;  // a failed close leaves the count as it was
                throw;
            }
            wy::ReleaseReference(body, kModule);
            return;
        }
    }
    delete object;
}

unsigned long WYObjectList::AddObject(WYPendrelClass* object) {
    // A null or listed object is refused by AddNewObject; any other must be a heap block.
    if (object && !object->ListNode() && !object->IsOnHeap()) return WYCheckStatus(WYERR_NOT_ON_HEAP);
    return AddNewObject(object);
}

unsigned long WYObjectList::AddNewObject(WYPendrelClass* object) {
    if (!object) return WYCheckStatus(WYERR_NULL_POINTER);
    if (object->ListNode()) return WYCheckStatus(WYERR_ALREADY_IN_LIST);
    auto* element = NewElement(object, 0);
    if (!element) return WYCheckStatus(WYERR_NO_MEMORY);
    AddElement(element);
    return 0;
}

void WYObjectList::DeleteAllObjects() {
    CheckInvariant();
    // The node taken is always the last one, so it is unlinked without the checks of a removal
    // from anywhere. A disposed object may still change the list: the loop reads it afresh.
    while (WYElement* element = Last) {
        WYPendrelClass* object = element->Object;
        Last = element->Previous;
        if (Last)
            Last->Next = nullptr;
        else
            First = nullptr;
        --Count;
        element->~WYElement();
        GiveNode(element);
        if (object) DisposeObject(object);
    }
    WY_ASSERT_TEXT(Count == 0 && First == nullptr, "Count == 0 && First == 0", kModule);
}

unsigned long WYObjectList::RemoveObject(WYPendrelClass* object) {
    WYElement* element = nullptr;
    unsigned long status = GetElement(object, &element);
    if (status) return WYCheckStatus(status);
    DeleteElement(element);
    return 0;
}

unsigned long WYObjectList::MoveToEnd(WYPendrelClass* object) {
    WYElement* element = nullptr;
    const unsigned long status = GetElement(object, &element);
    if (status) return WYCheckStatus(status);
    if (element == Last) return 0;
    if (element->Previous)
        element->Previous->Next = element->Next;
    else
        First = element->Next;
    element->Next->Previous = element->Previous;
    --Count;
    AddElement(element);
    return 0;
}

unsigned long WYObjectList::DeleteObject(WYPendrelClass* object) {
    unsigned long status = RemoveObject(object);
    if (status) return status;
    DeleteUnlessHeld(object);
    return 0;
}

WYPendrelClass* WYObjectList::GetFirst() const { return First ? First->Object : nullptr; }

WYPendrelClass* WYObjectList::GetLast() const { return Last ? Last->Object : nullptr; }

WYPendrelClass* WYObjectList::GetNext(const WYPendrelClass* object) const {
    if (!object) return GetFirst();
    WYElement* element = nullptr;
    if (GetElement(object, &element) || !element->Next) return nullptr;
    return element->Next->Object;
}

WYPendrelClass* WYObjectList::GetPrevious(const WYPendrelClass* object) const {
    if (!object) return GetLast();
    WYElement* element = nullptr;
    if (GetElement(object, &element) || !element->Previous) return nullptr;
    return element->Previous->Object;
}

// ---- WYSortedObjectList ---------------------------------------------------------------------

WYSortedObjectList::WYSortedObjectList() = default;

WYSortedObjectList::~WYSortedObjectList() = default;

WYCLASSID WYSortedObjectList::GetClassID() const { return WYCLASSID_WYSORTEDOBJECTLIST; }

unsigned long WYSortedObjectList::AddObject(WYPendrelClass*) {
    return WYCheckStatus(WYERR_SORTED_LIST_NEEDS_KEY);
}

unsigned long WYSortedObjectList::InsertObject(WYPendrelClass* object, unsigned long key) {
    unsigned long status = CheckObject(object);
    if (status) return WYCheckStatus(status);
    if (!IsKey(key)) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    auto* element = NewElement(object, key);
    if (!element) return WYCheckStatus(WYERR_NO_MEMORY);
    const std::uint32_t k = element->Key;
    if (!Last || k >= Last->Key) {
        AddElement(element);
        return 0;
    }
    WYElement* p = First;
    while (p && p->Key < k) p = p->Next;
    InsertElementBefore(element, p);
    return 0;
}

WYElement* WYSortedObjectList::FindElement(std::uint32_t key) const {
    if (!Last || key > Last->Key) return nullptr;
    for (WYElement* p = First; p; p = p->Next) {
        if (p->Key == key) return p;
        if (p->Key > key) break;
    }
    return nullptr;
}

WYPendrelClass* WYSortedObjectList::FindObject(unsigned long key) const {
    if (!IsKey(key)) return nullptr;
    WYElement* element = FindElement(static_cast<std::uint32_t>(key));
    return element ? element->Object : nullptr;
}

unsigned long WYSortedObjectList::DeleteObject(unsigned long key) {
    WYElement* element = IsKey(key) ? FindElement(static_cast<std::uint32_t>(key)) : nullptr;
    if (!element) return WYWARN_NOT_FOUND;
    WYPendrelClass* object = element->Object;
    DeleteElement(element);
    if (object) DeleteUnlessHeld(object);
    return 0;
}

unsigned long WYSortedObjectList::RemoveObject(unsigned long key) {
    WYElement* element = IsKey(key) ? FindElement(static_cast<std::uint32_t>(key)) : nullptr;
    if (!element) return WYWARN_NOT_FOUND;
    DeleteElement(element);
    return 0;
}

unsigned long WYSortedObjectList::GetKey(WYPendrelClass* object, unsigned long* key) const {
    if (!key) return WYCheckStatus(WYERR_NULL_POINTER);
    WYElement* element = nullptr;
    unsigned long status = GetElement(object, &element);
    if (status) return WYCheckStatus(status);
    *key = element->Key;
    return 0;
}

unsigned long WYSortedObjectList::SetKey(WYPendrelClass* object, unsigned long key) {
    WYElement* element = nullptr;
    unsigned long status = GetElement(object, &element);
    if (status) return WYCheckStatus(status);
    if (!IsKey(key)) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    const std::uint32_t k = static_cast<std::uint32_t>(key);
    if ((element->Previous && element->Previous->Key > k) || (element->Next && element->Next->Key < k))
        return WYCheckStatus(WYERR_OUT_OF_RANGE);
    element->Key = k;
    return 0;
}

unsigned long WYSortedObjectList::GetLastKey() const { return Last ? Last->Key : 0; }
