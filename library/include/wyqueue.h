// wyqueue.h - named message queues between the tasks of a server (WYPendrelSession::
// CreateMessageQueue, GetMessageQueue). A message is a text of bytes.
#ifndef WYQUEUE_H
#define WYQUEUE_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

#define WYWARN_QUEUE_EMPTY           0xD0000107UL  // "Message Queue is empty"

class WYMessageQueue;

// One opened (or openable) engine queue; kept in the session's list.
class WYAPI WYMessageQueueBody : public WYBody {
public:
    ~WYMessageQueueBody() override;
    // Closes the engine queue: 0xD00000FC when it is not open.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

private:
    friend class WYMessageQueue;
    friend class WYPendrelSession;
    // With create set, makes the engine queue first (quota passed on as 16 bits); its failure
    // goes to status and the body keeps neither name nor session.
    WYMessageQueueBody(WYPendrelSession* session, const WYString& name, unsigned long* status, int create,
                       unsigned long quota);
    WYMessageQueueBody(const WYMessageQueueBody&) = delete;
    WYMessageQueueBody& operator=(const WYMessageQueueBody&) = delete;

    unsigned long Open();
    unsigned long PutMessage(const char* message, unsigned long priority);
    unsigned long GetNextMessage(unsigned long size, char* buffer, unsigned long* length, unsigned long timeout);
    unsigned long GetMessageCount();
    int IsQuitPending();
    void Quit();

    DHANDLE Queue = NULLHANDLE;  // 0 while not open
    WYString Name;
    WYPendrelSession* Owner = nullptr;
};

// The handle of a message queue. Programs get handles from the session and pass pointers.
class WYAPI WYMessageQueue : public WYSmartPtr {
public:
    WYMessageQueue();
    ~WYMessageQueue();
    WYCLASSID GetClassID() const override;

    // Without a body the status operations return 0xC000001E and the others throw it.
    unsigned long Open();
    // 0xD00000FC when not open.
    unsigned long Close();
    // A zero-terminated message; priority passed on as 16 bits.
    unsigned long PutMessage(char* message, unsigned long priority);
    // Waits up to timeout milliseconds (0: not at all); an empty queue is 0xD0000107, never
    // thrown. length receives the message's length whatever the outcome.
    unsigned long GetNextMessage(unsigned long size, char* buffer, unsigned long* length, unsigned long timeout);
    // These three throw 0xD00000FC when the queue is not open.
    unsigned long GetMessageCount();
    int IsQuitPending();
    void Quit();

private:
    friend class WYPendrelSession;
    WYMessageQueue(const WYMessageQueue&);
    WYMessageQueue& operator=(const WYMessageQueue&);
    WYMessageQueue& operator=(WYMessageQueueBody* body);
    // Gives the handle a new body for an existing queue (not opened).
    unsigned long CreateMessageQueueBody(WYPendrelSession* session, const WYString& name);
    WYMessageQueueBody* GetQueueBody() const;
};

#endif
