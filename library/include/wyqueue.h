// wyqueue.h - named message queues between the tasks of a server (WYPendrelSession::
// CreateMessageQueue, GetMessageQueue). A message is a text of bytes.
#ifndef WYQUEUE_H
#define WYQUEUE_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

#define WYWARN_QUEUE_EMPTY           0xD0000107UL  // "Message Queue is empty"

class WYMessageQueue;

// The body of a message queue: one engine queue by name, open or not. The session makes it
// (WYPendrelSession::CreateMessageQueue, GetMessageQueue) and keeps it in its object list while
// a handle refers to it, at the latest until WYPendrelSession::Term.
class WYAPI WYMessageQueueBody : public WYBody {
public:
    // Closes the engine queue when it is open.
    ~WYMessageQueueBody() override;
    // Closes the engine queue: WYWARN_NOT_OPEN (0xD00000FC) when it is not open; an engine
    // failure is returned and leaves the queue open.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYMESSAGEQUEUEBODY.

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

// The handle of a message queue, which tasks of a server share by its name. Programs get
// handles from the session (WYPendrelSession::CreateMessageQueue gives it open,
// WYPendrelSession::GetMessageQueue not open) and pass pointers to them: the handle cannot be
// copied. Without a body the operations that return a status return
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E), the others throw it. The warnings
// WYWARN_NOT_OPEN, WYWARN_ALREADY_OPEN and WYWARN_QUEUE_EMPTY are returned, not thrown, but
// by GetMessageCount, IsQuitPending and Quit, which throw WYWARN_NOT_OPEN.
class WYAPI WYMessageQueue : public WYSmartPtr {
public:
    // A null handle.
    WYMessageQueue();
    // Lets go of the body; the queue closes when no other handle refers to it.
    ~WYMessageQueue();
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYMESSAGEQUEUE.

    // Opens the engine queue by its name: WYWARN_ALREADY_OPEN (0xD00000FD) when it is open,
    // else the engine's status (a queue of that name that no task has created fails).
    unsigned long Open();
    // Closes the engine queue: WYWARN_NOT_OPEN (0xD00000FC) without a body or when it is not
    // open; an engine failure leaves it open.
    unsigned long Close();
    // Puts a zero-terminated message (its bytes without the zero, at most 65,535) with a
    // priority the engine reads as 16 bits: WYWARN_NOT_OPEN when not open, WYERR_NULL_POINTER
    // for a null message, ERR_TOO_BIG (0x0109) for a longer one (nothing is put), else the
    // engine's status.
    unsigned long PutMessage(char* message, unsigned long priority);
    // Takes the next message into buffer (size bytes; the engine fills at most 65,535), waiting
    // up to timeout milliseconds for one (0: not at all). length (required) receives the bytes
    // received whatever the outcome. WYWARN_QUEUE_EMPTY (0xD0000107) when no message came, never
    // thrown; WYWARN_NOT_OPEN when not open; WYERR_NULL_POINTER for a null buffer or length.
    unsigned long GetNextMessage(unsigned long size, char* buffer, unsigned long* length, unsigned long timeout);
    // The number of messages waiting; throws WYWARN_NOT_OPEN when the queue is not open.
    unsigned long GetMessageCount();
    // Nonzero once a task has asked the queue's owner to quit (Quit); throws WYWARN_NOT_OPEN
    // when the queue is not open.
    int IsQuitPending();
    // Asks the task that serves the queue to quit (IsQuitPending turns nonzero for it); throws
    // WYWARN_NOT_OPEN when the queue is not open.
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
