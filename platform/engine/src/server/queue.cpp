// Named message queues between threads of one process: bounded, ordered by priority, with a
// quit request that wakes a waiting reader. Queues live until the engine's last stop; each
// open gives its own handle.
#include "engine.h"
#include "npendrel_admin.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <strings.h>

namespace eng {
namespace {

struct Message {
    WORD priority;
    std::string bytes;
};

struct Queue {
    std::string name;
    WORD quota = QUEUE_DEFAULT_QUOTA;
    std::deque<Message> messages;  // highest priority first, put order within a priority
    // Never cleared once set. It does not discard messages: EngQueueGet hands out those left
    // before it reports the quit.
    bool quit = false;
    std::condition_variable_any changed;  // waited on with the engine lock
};

// Names differing only in case are one queue: after "Mail" is made, making "MAIL" gives
// ERR_QUEUE_EXISTS and opening it finds "Mail".
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The queues by name; kept across calls under the engine lock.
std::map<std::string, std::shared_ptr<Queue>, NameLess>& queues() {
    static auto* q = new std::map<std::string, std::shared_ptr<Queue>, NameLess>();  // never destroyed
    return *q;
}

// Shares the queue with the map and with other handles, so the queue lasts as long as one of them
// refers to it.
struct QueueHandle : Object {
    std::shared_ptr<Queue> queue;
};

void registerStopHook() {
    static bool registered = false;
    if (registered) return;
    addShutdownHook([] {
        // A thread still waiting holds its own reference; wake it so that it sees the quit.
        for (auto& q : queues()) {
            q.second->quit = true;
            q.second->changed.notify_all();
        }
        queues().clear();
    });
    registered = true;
}

// The plain pointer holds no reference, so it suits calls that keep the engine lock throughout;
// EngQueueGet, which may wait, takes a shared one instead.
Queue* findQueue(DHANDLE handle) {
    auto* h = find<QueueHandle>(handle, Kind::Queue);
    return h ? h->queue.get() : nullptr;
}

bool validName(const char* name) {
    if (!name) return false;
    size_t n = std::strlen(name);
    return n > 0 && n <= QUEUE_NAME_MAX;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngQueueCreate(const char* name, WORD quota, DWORD reserved) try {
    ENG_ENTRY("EngQueueCreate");
    if (!eng::started()) return ERR_NOT_STARTED;
    if (!eng::validName(name) || reserved != 0) return ERR_BAD_PARAM;
    eng::registerStopHook();
    auto& all = eng::queues();
    // Making a queue gives no handle; each user, the maker included, gets one from EngQueueOpen.
    if (all.count(name)) return ERR_QUEUE_EXISTS;
    auto q = std::make_shared<eng::Queue>();
    q->name = name;
    q->quota = quota ? quota : QUEUE_DEFAULT_QUOTA;
    // std::move only casts here, and the map's pair builds its key before its value, so the name
    // is copied before q gives up the queue.
    all.emplace(q->name, std::move(q));
    return NOERROR;
} ENG_CATCH

STATUS EngQueueOpen(const char* name, DWORD reserved, DHANDLE* queue) try {
    ENG_ENTRY("EngQueueOpen");
    if (queue) *queue = NULLHANDLE;
    if (!eng::started()) return ERR_NOT_STARTED;
    if (!eng::validName(name) || reserved != 0 || !queue) return ERR_BAD_PARAM;
    auto it = eng::queues().find(name);
    if (it == eng::queues().end()) return ERR_QUEUE_NOT_FOUND;
    auto h = std::make_unique<eng::QueueHandle>();
    h->queue = it->second;
    DHANDLE made = eng::addHandle(eng::Kind::Queue, std::move(h));
    if (!made) return ERR_MEMORY;
    *queue = made;
    return NOERROR;
} ENG_CATCH

STATUS EngQueueClose(DHANDLE queue, DWORD reserved) try {
    ENG_ENTRY("EngQueueClose");
    if (reserved != 0) return ERR_BAD_PARAM;
    if (!eng::findQueue(queue)) return ERR_BAD_HANDLE;
    // Only this handle goes. The map still holds the queue, so its messages wait for other handles
    // or a later open.
    eng::removeHandle(queue);
    return NOERROR;
} ENG_CATCH

STATUS EngQueuePut(DHANDLE queue, WORD priority, const void* message, WORD length, DWORD reserved) try {
    ENG_ENTRY("EngQueuePut");
    eng::Queue* q = eng::findQueue(queue);
    if (!q) return ERR_BAD_HANDLE;
    if ((!message && length) || reserved != 0) return ERR_BAD_PARAM;
    // The quota counts messages, not bytes, and a full queue is reported at once: a put never
    // waits for room.
    if (q->messages.size() >= q->quota) return ERR_QUEUE_FULL;
    eng::Message m{priority, std::string(static_cast<const char*>(message), length)};
    // Goes past every message of the same or a higher priority: with 5, 3, 3, 1 queued, a new 3
    // lands just before the 1, behind the older threes.
    auto at = q->messages.begin();
    while (at != q->messages.end() && at->priority >= priority) ++at;
    q->messages.insert(at, std::move(m));
    // Wakes all waiting readers; those that find the message already taken go back to waiting
    // until their own deadline.
    q->changed.notify_all();
    return NOERROR;
} ENG_CATCH

STATUS EngQueueGet(DHANDLE queue, void* buffer, WORD size, WORD options, DWORD timeout, WORD* length) try {
    ENG_ENTRY("EngQueueGet");
    if (length) *length = 0;
    auto* h = eng::find<eng::QueueHandle>(queue, eng::Kind::Queue);
    if (!h) return ERR_BAD_HANDLE;
    if (!buffer && size) return ERR_BAD_PARAM;
    if (options & ~QUEUE_WAIT) return ERR_BAD_PARAM;
    // Held here: a close of this handle by another thread while this call waits leaves the
    // queue alive.
    std::shared_ptr<eng::Queue> q = h->queue;
    // Without QUEUE_WAIT or with a timeout of 0 the call looks once and does not sleep.
    if (q->messages.empty() && (options & QUEUE_WAIT) && timeout > 0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        // The engine lock is given up during the wait, or no other thread could put the message it
        // waits for. A quit already set ends the wait at once.
        q->changed.wait_until(eng_scope_.lock(), until, [&] { return !q->messages.empty() || q->quit; });
    }
    // The quit is reported only to a caller that passed QUEUE_WAIT, and only when no message is
    // left; a timeout and a call without the option both give ERR_QUEUE_EMPTY.
    if (q->messages.empty()) return (options & QUEUE_WAIT) && q->quit ? ERR_QUEUE_QUIT : ERR_QUEUE_EMPTY;
    const eng::Message& m = q->messages.front();
    // Set before the size test, so a caller learns the room it needs: a 300-byte message and a
    // 100-byte buffer give length 300 and ERR_RESULT_TOO_LONG, and the message stays queued for
    // another try.
    if (length) *length = static_cast<WORD>(m.bytes.size());
    if (m.bytes.size() > size) return ERR_RESULT_TOO_LONG;
    // An empty message may be fetched with a null buffer of size 0, which must not reach memcpy.
    if (!m.bytes.empty()) std::memcpy(buffer, m.bytes.data(), m.bytes.size());
    q->messages.pop_front();
    q->changed.notify_all();
    return NOERROR;
} ENG_CATCH

WORD EngQueueGetCount(DHANDLE queue) try {
    ENG_ENTRY_NOFAIL("EngQueueGetCount");
    eng::Queue* q = eng::findQueue(queue);
    // The count fits a WORD because EngQueuePut stops at the quota, itself a WORD.
    return q ? static_cast<WORD>(q->messages.size()) : 0;
} ENG_CATCH_RETURN(0)

BOOL EngQueueIsQuitPending(DHANDLE queue) try {
    ENG_ENTRY_NOFAIL("EngQueueIsQuitPending");
    eng::Queue* q = eng::findQueue(queue);
    return q && q->quit ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

void EngQueuePutQuit(DHANDLE queue) try {
    ENG_ENTRY_NOFAIL("EngQueuePutQuit");
    eng::Queue* q = eng::findQueue(queue);
    if (!q) return;
    q->quit = true;
    q->changed.notify_all();
} ENG_CATCH_VOID

}  // extern "C"
