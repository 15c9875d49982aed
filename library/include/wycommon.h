// wycommon.h - the common header of the library: basic types, status words, the allocator,
// the object model (plain objects, reference-counted bodies, handles) and object lists.
//
// Threads. Any thread may use, at the same time as others:
// - the library start and stop (WYStartLibrary, WYStopLibrary, WYIsPendrelInitialized, and so
//   Init and Term of sessions): starts and stops run one at a time, and a session started on
//   one thread lets other threads on only once the library is ready;
// - the throw-all switch (WYSetThrowAllErrors, WYGetThrowAllErrors): one switch for the whole
//   process, so turning it on makes status operations throw on every thread;
// - WYCheckStatus and the message texts (WYGetErrorMessageText, WYGetLibraryMessage); the text
//   of 0xC0000001 is that of the last assertion that failed on the calling thread;
// - the allocator (WYNew, WYDelete, WYDeleteAllObjects), and the engine, which runs one call
//   at a time.
// Every other object belongs to one thread at a time: a session and everything made through
// it (databases, notes, items, arrays, views, formulas), and every handle with the bodies it
// shares. Copies of a handle share its body without a lock, strings included: give another
// thread the text's bytes, a note ID or a path, never a handle or a copy of one. A further
// thread works through a session of its own (Init, or InitThread while another session keeps
// the library started) and the objects made through it. An object may move to another thread
// when the first one no longer touches it and the hand-over itself synchronises (a join, a
// mutex, a queue). The last session to end sweeps every library object still allocated, so
// no thread may hold or make library objects across that last Term: each thread ends its use
// (and its session) before the session that ends last.
#ifndef WYCOMMON_H
#define WYCOMMON_H

#include <cstddef>
#include <cstdint>

#include "wyclassid.h"

#ifndef WY_BOOL_DEFINED
#define WY_BOOL_DEFINED
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WYAPI __attribute__((visibility("default")))

// ---- Status words -------------------------------------------------------------------------
// 0 success; 1..0xFFFF an engine status passed up unchanged; 0xC0000001..0xC00000F9 library
// errors; 0xD00000FA..0xD0000113 library warnings. A status is an error when its top four
// bits are 0xC, or when its high half is 0 and its low half is not.
#define WYERR_ASSERTION_FAILED      0xC0000001UL
#define WYERR_NO_MESSAGE            0xC0000002UL
#define WYERR_NO_MATCH              0xC0000003UL
#define WYERR_NOT_IMPLEMENTED       0xC0000004UL
#define WYERR_INAPPROPRIATE         0xC0000006UL
#define WYERR_UNEXPECTED_CALL       0xC0000007UL
#define WYERR_UNEXPECTED_CALLED     0xC0000008UL
#define WYERR_TERMINATE_CALLED      0xC0000009UL
#define WYERR_INCOMPATIBLE_VERSION  0xC000000AUL
#define WYERR_NOT_INITIALIZED       0xC000000BUL
#define WYERR_ALREADY_INITIALIZED   0xC000000CUL
#define WYERR_NO_INI_FILE           0xC000000EUL
#define WYERR_NOT_IN_LIST           0xC0000013UL
#define WYERR_SORTED_LIST_NEEDS_KEY 0xC0000014UL
#define WYERR_ALREADY_IN_LIST       0xC0000015UL
#define WYERR_NOT_ON_HEAP           0xC0000016UL
#define WYERR_NULL_POINTER          0xC0000017UL
#define WYERR_NULL_ARGUMENT         0xC0000018UL
#define WYERR_INVALID_PARAMETER     0xC0000019UL
#define WYERR_OUT_OF_RANGE          0xC000001AUL
#define WYERR_SUBSCRIPT             0xC000001BUL
#ifndef WYWARN_END_OF_DATA
#define WYWARN_END_OF_DATA 0xD000010CUL  // "End of data reached"
#endif
#define WYERR_MUST_BE_OPEN          0xC000001CUL
#define WYERR_ALREADY_CLOSED        0xC000001DUL
#define WYERR_OBJECT_NOT_INITIALIZED 0xC000001EUL
#define WYERR_UNINITIALIZED_ARGUMENT 0xC000001FUL
#define WYERR_NEEDS_NAME            0xC0000020UL
#define WYERR_CONVERSION            0xC0000021UL
#define WYERR_CANNOT_INSERT_TYPE    0xC0000022UL
#define WYERR_WRONG_TYPE            0xC0000023UL
#define WYERR_CORRUPT               0xC0000024UL
#define WYERR_NULL_STRING           0xC0000025UL
#define WYERR_STRING_TOO_LONG       0xC0000026UL
#define WYERR_STRING_SIZE           0xC0000027UL
#define WYERR_NO_MEMORY             0xC0000028UL
#define WYERR_BUFFER_TOO_SMALL      0xC0000029UL
#define WYERR_ALREADY_ALLOCATED     0xC000002AUL
#define WYERR_SWEEP_RUNNING         0xC000002BUL
#define WYERR_FOREIGN_BLOCK         0xC000002CUL
#define WYERR_BAD_DATABASE_PATH     0xC000002FUL
#define WYERR_DATABASE_NOT_OPEN     0xC0000030UL
#define WYERR_NOTE_NOT_OPEN         0xC000003BUL
#define WYERR_NOTE_TYPE             0xC000003DUL
#define WYERR_DATETIME_CONVERSION   0xC0000044UL
#define WYERR_DATETIME_ADJUST       0xC0000045UL
#define WYERR_SPECIAL_DATETIME      0xC0000046UL

#define WYWARN_NOT_FOUND            0xD00000FAUL
#define WYWARN_LEFTOVERS            0xD00000FBUL
#define WYWARN_NOT_OPEN             0xD00000FCUL
#define WYWARN_ALREADY_OPEN         0xD00000FDUL

// True when the status is an error (not 0, not a warning).
inline bool WYIsError(unsigned long status) {
    const std::uint32_t s = static_cast<std::uint32_t>(status);
    return (s & 0xF0000000u) == 0xC0000000u || ((s >> 16) == 0 && (s & 0xFFFFu) != 0);
}

// The throw-all switch: while it is on, status-returning operations throw their errors.
WYAPI int WYGetThrowAllErrors();
WYAPI void WYSetThrowAllErrors(int on);
// Returns the status, after throwing it (as unsigned long) when it is an error and the
// throw-all switch is on.
WYAPI unsigned long WYCheckStatus(unsigned long status);
// Puts the text of a status into the buffer (cut to size - 1 bytes) and returns its length.
WYAPI unsigned long WYGetErrorMessageText(unsigned long status, char* buffer, unsigned long size, int = 0);
// The text of a library status, or null.
WYAPI const char* WYGetLibraryMessage(unsigned long status);
// The assertion check: throws 0xC0000001 when ok is 0, keeping a text for the message function.
WYAPI void WYAssert(int ok, const char* expression, const char* file, unsigned line);

WYAPI unsigned long WYInstallHandlers();
WYAPI void WYTerminateHandler();
WYAPI void WYUnexpectedHandler();
[[noreturn]] WYAPI void WYFatalExit(unsigned long code);

// ---- Allocator ----------------------------------------------------------------------------
// Every library object made with new comes from WYNew and goes back through WYDelete.
WYAPI void* WYNew(unsigned int size);
WYAPI void WYDelete(void* p);
WYAPI int WYDeleteAllObjects();
// The size of the header in front of every block of WYNew.
#define WYBLOCK_HEADER_SIZE 32
// Takes one block out of the allocator's list (WYDelete and the final sweep do): header is the
// block's address less WYBLOCK_HEADER_SIZE. The block stays valid and WYDelete still frees it;
// the sweep no longer finds it. Memory that is not a block of WYNew throws 0xC000002C.
WYAPI void WYUnlinkBlock(void* header);
WYAPI unsigned long WYMemoryInit();
WYAPI unsigned long WYMemoryTerm();

class WYPendrelSession;
class WYElement;
class WYObjectList;

WYAPI const char* WYGetClassName(WYCLASSID id, int = 0);

// ---- Object model -------------------------------------------------------------------------

// The root of every library object that is not a handle.
class WYAPI WYPendrelClass {
public:
    virtual ~WYPendrelClass();
    virtual unsigned long Close();
    virtual WYCLASSID GetClassID() const = 0;
    virtual const char* GetClassName() const;
    virtual WYPendrelSession* GetSession() const;
    virtual int IsBody() const;
    // 1 when the object is a block of the library allocator.
    virtual int IsOnHeap() const;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    // Copies the session only; the target keeps its own list membership.
    WYPendrelClass& operator=(const WYPendrelClass& other);

protected:
    WYPendrelClass();
    explicit WYPendrelClass(const WYPendrelSession* session);
    WYPendrelClass(const WYPendrelClass& other);
    void SetSession(const WYPendrelSession* session);

private:
    friend class WYElement;
    friend class WYObjectList;
    // One word: the object's session, or, while the object is in a list (low bit set), its
    // list node, which then keeps the session. Objects that are in no list and belong to no
    // session (rich-text bodies, by the ten thousand) pay no more than this word.
    std::uintptr_t Link = 0;
    static constexpr std::uintptr_t kInList = 1;
    WYElement* ListNode() const {
        return (Link & kInList) ? reinterpret_cast<WYElement*>(Link & ~kInList) : nullptr;
    }
};

// The base of every body: a library object shared by the handles that refer to it.
class WYAPI WYBody : public WYPendrelClass {
public:
    int IsBody() const override;
    // Called when a handle let go of the body and other references remain: a body that only
    // its own parts still refer to (a cycle no handle reaches) lets them go here.
    virtual void HandleReleased();
    // Number of handles that refer to the body.
    std::uint32_t RefCount = 0;

protected:
    explicit WYBody(const WYPendrelSession* session = nullptr);
};

// The base of every handle: holds one reference to a body; copies share the body. The
// destructor is virtual, so that a handle of any class can be held in a container or deleted
// through a base pointer.
class WYAPI WYSmartPtr {
public:
    WYSmartPtr();
    WYSmartPtr(WYBody* body);
    WYSmartPtr(const WYSmartPtr& other);
    virtual ~WYSmartPtr();
    WYSmartPtr& operator=(const WYSmartPtr& other);
    WYSmartPtr& operator=(WYBody* body);

    // Makes the handle null and drops its reference; 1 when that deleted the body.
    virtual int DeleteBody();
    virtual WYCLASSID GetClassID() const = 0;
    virtual const char* GetClassName() const;
    virtual WYPendrelSession* GetSession() const;
    virtual int IsNull() const;

    WYBody* GetBody() const { return Body; }

protected:
    WYBody* Body = nullptr;
};

// ---- Object lists -------------------------------------------------------------------------

// A node of an object list (C heap, not the library allocator). Key is used by sorted lists.
class WYAPI WYElement {
public:
    explicit WYElement(WYPendrelClass* object, unsigned long key = 0);
    ~WYElement();

    WYElement* Next = nullptr;
    WYElement* Previous = nullptr;
    WYPendrelClass* Object = nullptr;
    WYObjectList* ObjectList = nullptr;
    // The object's session while the object is in the list (its own word then points here).
    WYPendrelSession* ObjectSession = nullptr;
    std::uint32_t Key = 0;

private:
    WYElement(const WYElement&) = delete;
    WYElement& operator=(const WYElement&) = delete;
};

// A list that owns library objects; an object is in at most one list.
class WYAPI WYObjectList : public WYPendrelClass {
public:
    WYObjectList();
    ~WYObjectList() override;
    WYCLASSID GetClassID() const override;

    virtual unsigned long AddObject(WYPendrelClass* object);
    // AddObject for an object its caller has just made with new: the heap check is left out.
    unsigned long AddNewObject(WYPendrelClass* object);
    void DeleteAllObjects();
    unsigned long DeleteObject(WYPendrelClass* object);
    unsigned long RemoveObject(WYPendrelClass* object);
    // Moves a member of the list to its end (nothing is allocated); status.
    unsigned long MoveToEnd(WYPendrelClass* object);
    WYPendrelClass* GetFirst() const;
    WYPendrelClass* GetLast() const;
    WYPendrelClass* GetNext(const WYPendrelClass* object) const;
    WYPendrelClass* GetPrevious(const WYPendrelClass* object) const;
    unsigned long GetCount() const { return Count; }

protected:
    unsigned long CheckObject(const WYPendrelClass* object) const;
    unsigned long GetElement(const WYPendrelClass* object, WYElement** element) const;
    void AddElement(WYElement* element);
    void DeleteElement(WYElement* element);
    // Inserts element in front of before (before is a node of this list).
    void InsertElementBefore(WYElement* element, WYElement* before);
    // Deletes the object unless it is a body that handles still hold (that one is closed).
    static void DisposeObject(WYPendrelClass* object);
    void CheckInvariant() const;

    std::uint32_t Count = 0;
    WYElement* First = nullptr;
    WYElement* Last = nullptr;

private:
    WYObjectList(const WYObjectList&) = delete;
    WYObjectList& operator=(const WYObjectList&) = delete;
};

// A list kept in ascending order of an unsigned key.
class WYAPI WYSortedObjectList : public WYObjectList {
public:
    WYSortedObjectList();
    ~WYSortedObjectList() override;
    WYCLASSID GetClassID() const override;

    unsigned long AddObject(WYPendrelClass* object) override;
    unsigned long InsertObject(WYPendrelClass* object, unsigned long key);
    WYPendrelClass* FindObject(unsigned long key) const;
    using WYObjectList::DeleteObject;
    using WYObjectList::RemoveObject;
    unsigned long DeleteObject(unsigned long key);
    unsigned long RemoveObject(unsigned long key);
    unsigned long GetKey(WYPendrelClass* object, unsigned long* key) const;
    unsigned long SetKey(WYPendrelClass* object, unsigned long key);
    unsigned long GetLastKey() const;

private:
    WYElement* FindElement(std::uint32_t key) const;
};

#endif
