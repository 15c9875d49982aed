// Message queues: the body over an engine queue, its handle, and the session's operations that
// create queues and hand out handles to existing ones.
#include "wysessionint.h"
#include "wyqueue.h"
#include "npendrel.h"

#include <cstring>
#include <memory>

namespace {
// Wraps a named engine queue in a body that is opened, used and closed through a handle. Making a
// body does not open it: Open fills Queue, and the message operations refuse to run while Queue is
// null. The handle forwards to the body after checking that there is one. CreateMessageQueue makes
// the engine queue and returns it open, while GetMessageQueue only attaches a body to a name, so
// its caller has to call Open first.
constexpr const char* kModule = "wymsgq";
}  // namespace

// ---- Body -------------------------------------------------------------------------------------

WYMessageQueueBody::WYMessageQueueBody(WYPendrelSession* session, const WYString& name, unsigned long* status,
                                       int create, unsigned long quota)
    : WYBody(session) {
    // With create 0 the engine is not asked at all, so a status of 0 then says nothing about
    // whether the queue exists.
    if (create) {
        const STATUS st = EngQueueCreate(name.GetBuf(), static_cast<WORD>(quota), 0);
        if (st != NOERROR) {
            *status = st;
            return;
        }
    }
    Owner = session;
    Name = name;
    *status = 0;
}

WYMessageQueueBody::~WYMessageQueueBody() {
    if (Queue) wy::Unreported(EngQueueClose(Queue, 0));
}

WYCLASSID WYMessageQueueBody::GetClassID() const { return WYCLASSID_WYMESSAGEQUEUEBODY; }

unsigned long WYMessageQueueBody::Open() {
    WY_ASSERT_TEXT(Owner != nullptr, "Session", kModule);
    // Opening again would overwrite Queue and lose the handle that has to be closed.
    if (Queue) return WYWARN_ALREADY_OPEN;
    return WYCheckStatus(EngQueueOpen(Name.GetBuf(), 0, &Queue));
}

unsigned long WYMessageQueueBody::Close() {
    if (!Queue) return WYWARN_NOT_OPEN;
    const STATUS st = EngQueueClose(Queue, 0);
    if (st != NOERROR) return WYCheckStatus(st);
    // Cleared only after a successful close, so after a failure Close can be called again and the
    // destructor still tries.
    Queue = NULLHANDLE;
    return 0;
}

unsigned long WYMessageQueueBody::PutMessage(const char* message, unsigned long priority) {
    if (!Queue) return WYWARN_NOT_OPEN;
    if (!message) return WYCheckStatus(WYERR_NULL_POINTER);
    // The engine takes a 16-bit length: a longer message is refused, never sent cut short.
    const size_t length = std::strlen(message);
    // 65535 bytes pass and 65536 are refused; without this test the cast below would turn 65536
    // into 0.
    if (length > 0xFFFF) return WYCheckStatus(ERR_TOO_BIG);
    return WYCheckStatus(EngQueuePut(Queue, static_cast<WORD>(priority), message, static_cast<WORD>(length), 0));
}

unsigned long WYMessageQueueBody::GetNextMessage(unsigned long size, char* buffer, unsigned long* length,
                                                 unsigned long timeout) {
    if (!Queue) return WYWARN_NOT_OPEN;
    if (!buffer || !length) return WYCheckStatus(WYERR_NULL_POINTER);
    WORD received = 0;
    // The engine takes a 16-bit buffer size: a larger buffer offers it all the engine can fill.
    const WORD room = size > 0xFFFF ? 0xFFFF : static_cast<WORD>(size);
    // A timeout of 0 asks without waiting; any other value adds QUEUE_WAIT and is passed on.
    const STATUS st = EngQueueGet(Queue, buffer, room, timeout ? QUEUE_WAIT : 0,
                                  static_cast<DWORD>(timeout), &received);
    *length = received;
    // ERR reduces the status to its error code for the comparison. An empty queue is a normal
    // answer, so it comes back as a warning and does not pass through WYCheckStatus.
    if (ERR(st) == ERR_QUEUE_EMPTY) return WYWARN_QUEUE_EMPTY;
    return WYCheckStatus(st);
}

unsigned long WYMessageQueueBody::GetMessageCount() {
    // The return value is the count itself, so the closed state is thrown where PutMessage and
    // GetNextMessage return it.
    if (!Queue) wy::Throw(WYWARN_NOT_OPEN);
    return EngQueueGetCount(Queue);
}

int WYMessageQueueBody::IsQuitPending() {
    if (!Queue) wy::Throw(WYWARN_NOT_OPEN);
    return EngQueueIsQuitPending(Queue) ? 1 : 0;
}

void WYMessageQueueBody::Quit() {
    if (!Queue) wy::Throw(WYWARN_NOT_OPEN);
    EngQueuePutQuit(Queue);
}

// ---- Handle -----------------------------------------------------------------------------------

WYMessageQueue::WYMessageQueue() = default;
WYMessageQueue::WYMessageQueue(const WYMessageQueue& other) : WYSmartPtr(other) {}
WYMessageQueue::~WYMessageQueue() = default;

WYMessageQueue& WYMessageQueue::operator=(const WYMessageQueue& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYMessageQueue& WYMessageQueue::operator=(WYMessageQueueBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYCLASSID WYMessageQueue::GetClassID() const { return WYCLASSID_WYMESSAGEQUEUE; }

WYMessageQueueBody* WYMessageQueue::GetQueueBody() const { return static_cast<WYMessageQueueBody*>(Body); }

unsigned long WYMessageQueue::Open() {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetQueueBody()->Open();
}

unsigned long WYMessageQueue::Close() {
    // With no body there is nothing open, so this gives the same warning as a closed queue, where
    // Open reports an error.
    if (!Body) return WYWARN_NOT_OPEN;
    return GetQueueBody()->Close();
}

unsigned long WYMessageQueue::PutMessage(char* message, unsigned long priority) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetQueueBody()->PutMessage(message, priority);
}

unsigned long WYMessageQueue::GetNextMessage(unsigned long size, char* buffer, unsigned long* length,
                                             unsigned long timeout) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetQueueBody()->GetNextMessage(size, buffer, length, timeout);
}

unsigned long WYMessageQueue::GetMessageCount() {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetQueueBody()->GetMessageCount();
}

int WYMessageQueue::IsQuitPending() {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetQueueBody()->IsQuitPending();
}

void WYMessageQueue::Quit() {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    GetQueueBody()->Quit();
}

// Replaces whatever body the handle had with a new, unopened one. Passing 0 for create keeps the
// engine out of it, and adding the body to the session's list is left to the caller.
unsigned long WYMessageQueue::CreateMessageQueueBody(WYPendrelSession* session, const WYString& name) {
    if (!session) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    unsigned long status = 0;
    *this = new WYMessageQueueBody(session, name, &status, 0, 0);
    return status;
}

// ---- Session ----------------------------------------------------------------------------------

unsigned long WYPendrelSession::CreateMessageQueue(const WYString& name, unsigned long quota, WYMessageQueue* queue) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    unsigned long status = 0;
    // Deleted (which closes an open queue) on every way out but the hand-over.
    std::unique_ptr<WYMessageQueueBody> body(new WYMessageQueueBody(this, name, &status, 1, quota));
    if (status) return WYCheckStatus(status);
    // Open has already put an engine failure through WYCheckStatus, so its status is returned as
    // it is.
    if ((status = body->Open())) return status;
    // Without a handle the engine queue stays made and the library keeps nothing of it.
    if (!queue) return 0;
    // Comes before the release: if the list refuses the body, it is still owned here and is
    // deleted on return.
    if ((status = AddObjectToList(body.get()))) return status;
    *queue = body.release();
    return 0;
}

unsigned long WYPendrelSession::GetMessageQueue(const WYString& name, WYMessageQueue* queue) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!queue) return WYCheckStatus(WYERR_NULL_POINTER);
    const unsigned long status = queue->CreateMessageQueueBody(this, name);
    if (status) return status;
    // The handle already holds the body at this point; unlike in CreateMessageQueue, the queue is
    // not open yet.
    const unsigned long added = AddObjectToList(queue->GetBody());
    WY_ASSERT_TEXT(added == 0, "wystat == 0", kModule);
    return 0;
}
