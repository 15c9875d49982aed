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
// Defined once BOOL is: another header that defines BOOL itself defines it too.
#define WY_BOOL_DEFINED
// The engine's truth value: 0 false, anything else true.
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1  // The engine's true.
#endif
#ifndef FALSE
#define FALSE 0  // The engine's false.
#endif

// Marks what the library exports.
#define WYAPI __attribute__((visibility("default")))

// ---- Status words -------------------------------------------------------------------------

// 0 success; 1..0xFFFF an engine status passed up unchanged; 0xC0000001..0xC00000F9 library
// errors; 0xD00000FA..0xD0000113 library warnings. A status is an error when its top four
// bits are 0xC, or when its high half is 0 and its low half is not.
#define WYERR_ASSERTION_FAILED      0xC0000001UL  // "Assertion failed"
#define WYERR_NO_MESSAGE            0xC0000002UL  // "(no error message available)"
#define WYERR_NO_MATCH              0xC0000003UL  // "No match found"
#define WYERR_NOT_IMPLEMENTED       0xC0000004UL  // "Function has not been implemented"
#define WYERR_INAPPROPRIATE         0xC0000006UL  // "This function is inappropriate for this object"
#define WYERR_UNEXPECTED_CALL       0xC0000007UL  // "This function should not be called in this situation"
#define WYERR_UNEXPECTED_CALLED     0xC0000008UL  // "unexpected() function called"
#define WYERR_TERMINATE_CALLED      0xC0000009UL  // "terminate() function called"
#define WYERR_INCOMPATIBLE_VERSION  0xC000000AUL  // "API program is incompatible with this version of the API library"
#define WYERR_NOT_INITIALIZED       0xC000000BUL  // "Pendrel session has not been initialized"
#define WYERR_ALREADY_INITIALIZED   0xC000000CUL  // "Pendrel session has already been initialized"
#define WYERR_NO_INI_FILE           0xC000000EUL  // "The PENDREL.INI file cannot be found on the search path (PATH)"
#define WYERR_NOT_IN_LIST           0xC0000013UL  // "Object not in object list"
#define WYERR_SORTED_LIST_NEEDS_KEY 0xC0000014UL  // "WYSortedObjectList::AddObject requires sort key"
#define WYERR_ALREADY_IN_LIST       0xC0000015UL  // "Object already in object list"
#define WYERR_NOT_ON_HEAP           0xC0000016UL  // "Object must be on heap to be added to object list"
#define WYERR_NULL_POINTER          0xC0000017UL  // "Null pointer or invalid object passed to function"
#define WYERR_NULL_ARGUMENT         0xC0000018UL  // "Argument passed to function cannot be NULL; initialize it first"
#define WYERR_INVALID_PARAMETER     0xC0000019UL  // "Invalid parameter passed to function"
#define WYERR_OUT_OF_RANGE          0xC000001AUL  // "Function parameter is out of range"
#define WYERR_SUBSCRIPT             0xC000001BUL  // "Array subscript is out of range"
#ifndef WYWARN_END_OF_DATA
#define WYWARN_END_OF_DATA 0xD000010CUL  // "End of data reached"
#endif
#define WYERR_MUST_BE_OPEN          0xC000001CUL  // "Object passed to function must be open"
#define WYERR_ALREADY_CLOSED        0xC000001DUL  // "Object has already been closed"
#define WYERR_OBJECT_NOT_INITIALIZED 0xC000001EUL  // "Object has not been initialized"
#define WYERR_UNINITIALIZED_ARGUMENT 0xC000001FUL  // "Uninitialized object passed to function"
#define WYERR_NEEDS_NAME            0xC0000020UL  // "Object must have a name"
#define WYERR_CONVERSION            0xC0000021UL  // "Couldn't perform conversion"
#define WYERR_CANNOT_INSERT_TYPE    0xC0000022UL  // "Cannot insert this type into this object"
#define WYERR_WRONG_TYPE            0xC0000023UL  // "Object is not of correct type"
#define WYERR_CORRUPT               0xC0000024UL  // "Object or data is corrupted"
#define WYERR_NULL_STRING           0xC0000025UL  // "Null string passed to function"
#define WYERR_STRING_TOO_LONG       0xC0000026UL  // "String length exceeds maximum allowed for this function"
#define WYERR_STRING_SIZE           0xC0000027UL  // "Error encountered while using WYL to determine string size"
#define WYERR_NO_MEMORY             0xC0000028UL  // "Insufficient memory"
#define WYERR_BUFFER_TOO_SMALL      0xC0000029UL  // "The memory allocated for the output parameter is too small"
#define WYERR_ALREADY_ALLOCATED     0xC000002AUL  // "Memory for this object has already been allocated"
#define WYERR_SWEEP_RUNNING         0xC000002BUL  // "Cannot allocate memory while WYDeleteAllObjects executes"
#define WYERR_FOREIGN_BLOCK         0xC000002CUL  // "WYDelete: memory block not allocated by WYNew"
#define WYERR_BAD_DATABASE_PATH     0xC000002FUL  // "Invalid or missing database pathname"
#define WYERR_DATABASE_NOT_OPEN     0xC0000030UL  // "Unable to perform operation due to unopened database"
#define WYERR_NOTE_NOT_OPEN         0xC000003BUL  // "Unable to perform operation due to unopened note"
#define WYERR_NOTE_TYPE             0xC000003DUL  // "Incorrect note type specified"
#define WYERR_DATETIME_CONVERSION   0xC0000044UL  // "Couldn't convert date or time"
#define WYERR_DATETIME_ADJUST       0xC0000045UL  // "Couldn't adjust date or time"
#define WYERR_SPECIAL_DATETIME      0xC0000046UL  // "This operation cannot be performed on a special date/time value"

#define WYWARN_NOT_FOUND            0xD00000FAUL  // "No match found"
#define WYWARN_LEFTOVERS            0xD00000FBUL  // "Undeleted objects found; possible memory leak"
#define WYWARN_NOT_OPEN             0xD00000FCUL  // "Object is not open"
#define WYWARN_ALREADY_OPEN         0xD00000FDUL  // "Object is already open"

// True when the status is an error (not 0, not a warning).
inline bool WYIsError(unsigned long status) {
    const std::uint32_t s = static_cast<std::uint32_t>(status);
    return (s & 0xF0000000u) == 0xC0000000u || ((s >> 16) == 0 && (s & 0xFFFFu) != 0);
}

// The throw-all switch: while it is on, status-returning operations throw their errors.
// @{
WYAPI int WYGetThrowAllErrors();
WYAPI void WYSetThrowAllErrors(int on);
// @}
// Returns the status, after throwing it (as unsigned long) when it is an error and the
// throw-all switch is on.
WYAPI unsigned long WYCheckStatus(unsigned long status);
// Puts the text of a status into the buffer (cut to size - 1 bytes) and returns its length.
WYAPI unsigned long WYGetErrorMessageText(unsigned long status, char* buffer, unsigned long size, int = 0);
// The text of a library status, or null.
WYAPI const char* WYGetLibraryMessage(unsigned long status);
// The assertion check: throws 0xC0000001 when ok is 0, keeping a text for the message function.
WYAPI void WYAssert(int ok, const char* expression, const char* file, unsigned line);

// Sets the library's terminate handler, once per process (loading the library does it, and so does
// starting it). Returns 0.
WYAPI unsigned long WYInstallHandlers();
// Tells an exception that nobody caught on standard error (a status with its message), stops the
// library and ends the process with WYERR_TERMINATE_CALLED (its low 8 bits as the exit status).
WYAPI void WYTerminateHandler();
// Stops the library and ends the process with WYERR_UNEXPECTED_CALLED.
WYAPI void WYUnexpectedHandler();
// Stops the library and ends the process with the code as its exit status (its low 8 bits).
[[noreturn]] WYAPI void WYFatalExit(unsigned long code);

// ---- Allocator ----------------------------------------------------------------------------

// Every library object made with new comes from WYNew and goes back through WYDelete.
// A block of size bytes from the library allocator, listed so that the last session's end sweeps
// it. Throws WYERR_NO_MEMORY when there is no memory and WYERR_SWEEP_RUNNING during that sweep.
WYAPI void* WYNew(unsigned int size);
// Frees a block of WYNew; null does nothing. A block WYNew did not give throws WYERR_FOREIGN_BLOCK.
WYAPI void WYDelete(void* p);
// The sweep of the last session's end: deletes every library object still allocated, except a body
// that handles still hold, which is closed and left to them. Returns the number of objects taken; 0
// when a sweep already runs.
WYAPI int WYDeleteAllObjects();
// The size of the header in front of every block of WYNew.
#define WYBLOCK_HEADER_SIZE 32
// Takes one block out of the allocator's list (WYDelete and the final sweep do): header is the
// block's address less WYBLOCK_HEADER_SIZE. The block stays valid and WYDelete still frees it;
// the sweep no longer finds it. Memory that is not a block of WYNew throws 0xC000002C.
WYAPI void WYUnlinkBlock(void* header);
// Readies the allocator's lock (the library's start does it). Returns 0.
WYAPI unsigned long WYMemoryInit();
// Marks the allocator stopped: its lock goes once the last block is freed. Returns 0.
WYAPI unsigned long WYMemoryTerm();

class WYPendrelSession;
class WYElement;
class WYObjectList;

// The class name of a class identifier ("WYDatabase"), or null for an identifier outside the table.
WYAPI const char* WYGetClassName(WYCLASSID id, int = 0);

// ---- Object model -------------------------------------------------------------------------

// The root of every library object that is not a handle.
class WYAPI WYPendrelClass {
public:
    // Takes the object out of the object list that holds it.
    virtual ~WYPendrelClass();
    // Closes what the object holds open (engine handles, files); 0, or the close's status. The base
    // class holds nothing and returns 0.
    virtual unsigned long Close();
    // The object's class identifier (wyclassid.h).
    virtual WYCLASSID GetClassID() const = 0;
    // The object's class name, as WYGetClassName gives it.
    virtual const char* GetClassName() const;
    // The session the object was made through, or null.
    virtual WYPendrelSession* GetSession() const;
    // 1 for a body (WYBody), else 0.
    virtual int IsBody() const;
    // 1 when the object is a block of the library allocator.
    virtual int IsOnHeap() const;

    // Allocates library objects from the library allocator (WYNew); throws WYERR_NO_MEMORY.
    static void* operator new(std::size_t size);
    // Gives the object's block back to the library allocator (WYDelete).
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
    // 1: every body is one.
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
    // A null handle: it refers to no body.
    WYSmartPtr();
    // A handle that refers to the body (null: a null handle), which it holds one reference of.
    WYSmartPtr(WYBody* body);
    // A handle to the other's body (a copy shares it).
    WYSmartPtr(const WYSmartPtr& other);
    // Drops the handle's reference: the body is deleted when it was the last one.
    virtual ~WYSmartPtr();
    // Refers to the other's body, letting go of its own.
    WYSmartPtr& operator=(const WYSmartPtr& other);
    // Refers to the body (null: none), letting go of its own; assigning the body it holds changes
    // nothing.
    WYSmartPtr& operator=(WYBody* body);

    // Makes the handle null and drops its reference; 1 when that deleted the body.
    virtual int DeleteBody();
    // The handle's class identifier (wyclassid.h).
    virtual WYCLASSID GetClassID() const = 0;
    // The handle's class name, as WYGetClassName gives it.
    virtual const char* GetClassName() const;
    // The session of the body, or null for a null handle.
    virtual WYPendrelSession* GetSession() const;
    // 1 when the handle refers to no body, else 0.
    virtual int IsNull() const;

    // The body the handle refers to, or null.
    WYBody* GetBody() const { return Body; }

protected:
    WYBody* Body = nullptr;
};

// ---- Object lists -------------------------------------------------------------------------

// A node of an object list (C heap, not the library allocator). Key is used by sorted lists.
class WYAPI WYElement {
public:
    // A node for the object (null: none), with a sort key; the object then counts as in a list.
    explicit WYElement(WYPendrelClass* object, unsigned long key = 0);
    // Leaves the object as in no list, its session kept.
    ~WYElement();

    WYElement* Next = nullptr;  // The next node of the list, or null.
    WYElement* Previous = nullptr;  // The node before, or null.
    WYPendrelClass* Object = nullptr;  // The object in the list.
    WYObjectList* ObjectList = nullptr;  // The list that holds the node.
    // The object's session while the object is in the list (its own word then points here).
    WYPendrelSession* ObjectSession = nullptr;
    std::uint32_t Key = 0;  // The sort key (sorted lists).

private:
    WYElement(const WYElement&) = delete;
    WYElement& operator=(const WYElement&) = delete;
};

// A list that owns library objects; an object is in at most one list.
class WYAPI WYObjectList : public WYPendrelClass {
public:
    // An empty list.
    WYObjectList();
    // Deletes every object of the list (DeleteAllObjects).
    ~WYObjectList() override;
    // WYCLASSID_WYOBJECTLIST.
    WYCLASSID GetClassID() const override;

    // Puts the object (made with new) at the end of the list, which then owns it. Returns
    // WYERR_NULL_POINTER for null, WYERR_ALREADY_IN_LIST for an object of a list, WYERR_NOT_ON_HEAP
    // for an object not made with new, WYERR_NO_MEMORY.
    virtual unsigned long AddObject(WYPendrelClass* object);
    // AddObject for an object its caller has just made with new: the heap check is left out.
    unsigned long AddNewObject(WYPendrelClass* object);
    // Empties the list from its end: each object is deleted, but a body that handles still hold is
    // closed and left to them.
    void DeleteAllObjects();
    // Takes the object out of the list and deletes it (a body that handles still hold stays alive).
    // Returns WYERR_NULL_POINTER, or WYERR_NOT_IN_LIST for an object of another list or none.
    unsigned long DeleteObject(WYPendrelClass* object);
    // Takes the object out of the list without deleting it (the caller owns it again). Returns
    // WYERR_NULL_POINTER, or WYERR_NOT_IN_LIST for an object of another list or none.
    unsigned long RemoveObject(WYPendrelClass* object);
    // Moves a member of the list to its end (nothing is allocated); status.
    unsigned long MoveToEnd(WYPendrelClass* object);
    // The first object, or null for an empty list.
    WYPendrelClass* GetFirst() const;
    // The last object, or null for an empty list.
    WYPendrelClass* GetLast() const;
    // The object after that one (null: the first), or null at the end or for an object not in the
    // list.
    WYPendrelClass* GetNext(const WYPendrelClass* object) const;
    // The object before that one (null: the last), or null at the start or for an object not in the
    // list.
    WYPendrelClass* GetPrevious(const WYPendrelClass* object) const;
    // The number of objects in the list.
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
    // An empty list.
    WYSortedObjectList();
    // Deletes every object of the list.
    ~WYSortedObjectList() override;
    // WYCLASSID_WYSORTEDOBJECTLIST.
    WYCLASSID GetClassID() const override;

    // Refused: a sorted list needs a key (InsertObject). Returns WYERR_SORTED_LIST_NEEDS_KEY.
    unsigned long AddObject(WYPendrelClass* object) override;
    // Puts the object (made with new) into the list after every object with a key at or below its
    // key (0 to 0xFFFFFFFF, else WYERR_OUT_OF_RANGE); the list then owns it. Refuses as AddObject
    // of WYObjectList does.
    unsigned long InsertObject(WYPendrelClass* object, unsigned long key);
    // The first object with the key, or null.
    WYPendrelClass* FindObject(unsigned long key) const;
    // Takes the first object with the key out of the list and deletes it (a body that handles still
    // hold stays alive); WYWARN_NOT_FOUND when none has it.
    using WYObjectList::DeleteObject;
    // Takes the first object with the key out of the list without deleting it; WYWARN_NOT_FOUND
    // when none has it.
    using WYObjectList::RemoveObject;
    // Takes the object out and deletes it, as WYObjectList::DeleteObject does.
    unsigned long DeleteObject(unsigned long key);
    // Takes the object out without deleting it, as WYObjectList::RemoveObject does.
    unsigned long RemoveObject(unsigned long key);
    // Puts the object's key into key. Returns WYERR_NULL_POINTER for a null key, WYERR_NOT_IN_LIST.
    unsigned long GetKey(WYPendrelClass* object, unsigned long* key) const;
    // Gives the object a new key, which must keep the list's order (not below the key before it nor
    // above the one after it) and lie in 0 to 0xFFFFFFFF, else WYERR_OUT_OF_RANGE;
    // WYERR_NOT_IN_LIST.
    unsigned long SetKey(WYPendrelClass* object, unsigned long key);
    // The key of the last object (the highest), or 0 for an empty list.
    unsigned long GetLastKey() const;

private:
    WYElement* FindElement(std::uint32_t key) const;
};

#endif
