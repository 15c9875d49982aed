/*
 * npendrel_admin.h - services of a server's tasks: named message queues between threads of one
 * process, server add-ins (status lines, idle and timing tests, the terminate request, log
 * messages) and event-log entries, all kept in the server's log database "log.qsf" (in the data
 * directory). docs/engine.md ("Queues, add-ins and the log") says more.
 */
#ifndef NPENDREL_ADMIN_H
#define NPENDREL_ADMIN_H

#include "npendrel_types.h"

/* Checks printf-style arguments against the format. */
#define NP_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

NP_EXTERN_C_BEGIN

/* ---- Message queues ---------------------------------------------------------------------
 * A queue is made under a name (1 to QUEUE_NAME_MAX bytes, compared without ASCII case) and
 * lasts until the engine's last stop; any thread opens it by name and gets its own handle.
 * quota: the most messages the queue holds at once (0: QUEUE_DEFAULT_QUOTA); a put on a full
 * queue is ERR_QUEUE_FULL. Messages are at most QUEUE_MESSAGE_MAX bytes; the one with the
 * highest priority comes out first, messages of one priority in the order put. */
/* The longest queue name in bytes. */
#define QUEUE_NAME_MAX 64
/* The messages a queue holds when its quota is 0. */
#define QUEUE_DEFAULT_QUOTA 1024
/* The longest message in bytes. */
#define QUEUE_MESSAGE_MAX 0xFFFF
#define QUEUE_WAIT 0x0001 /* EngQueueGet: wait up to the timeout (milliseconds) */

/* ERR_QUEUE_EXISTS when the name is taken. reserved: 0. */
NPAPI STATUS EngQueueCreate(const char* name, WORD quota, DWORD reserved);
/* ERR_QUEUE_NOT_FOUND when no queue has the name. */
NPAPI STATUS EngQueueOpen(const char* name, DWORD reserved, DHANDLE* queue);
/* Closes this handle; the queue and its messages stay. */
NPAPI STATUS EngQueueClose(DHANDLE queue, DWORD reserved);
/* Puts the message (length bytes, at most QUEUE_MESSAGE_MAX) with the priority (higher comes out
 * first); ERR_QUEUE_FULL on a full queue. reserved: 0. */
NPAPI STATUS EngQueuePut(DHANDLE queue, WORD priority, const void* message, WORD length, DWORD reserved);
/* Takes the next message into buffer. *length (may be null) receives the message's length,
 * also when the buffer is too small (ERR_RESULT_TOO_LONG: the message stays queued). Empty:
 * ERR_QUEUE_EMPTY, at once without QUEUE_WAIT, else once the timeout has passed; a quit
 * request wakes a waiting call with ERR_QUEUE_QUIT while the queue is empty. */
NPAPI STATUS EngQueueGet(DHANDLE queue, void* buffer, WORD size, WORD options, DWORD timeout, WORD* length);
/* Messages waiting (0 for a bad handle). */
NPAPI WORD EngQueueGetCount(DHANDLE queue);
/* TRUE once EngQueuePutQuit asked the queue's owner to quit. */
NPAPI BOOL EngQueueIsQuitPending(DHANDLE queue);
/* Asks the queue's owner to quit (EngQueueIsQuitPending; a waiting EngQueueGet wakes). */
NPAPI void EngQueuePutQuit(DHANDLE queue);

/* ---- Server add-ins ---------------------------------------------------------------------
 * Every thread that uses these calls is one task of the server. A task has a default status
 * line (a line handle) and any number of further lines; each line has a task name and a text.
 * Texts go through a printf format (programs pass "%s" for a text of their own). Timing runs
 * on the engine's clock, so the test clock drives it. */
/* A further status line of the calling task with the task name; 0 when it cannot be made. */
NPAPI DHANDLE EngAddinCreateStatusLine(const char* taskName);
/* Deletes the status line. */
NPAPI void EngAddinDeleteStatusLine(DHANDLE line);
/* Sets the line's text through the printf format. */
NPAPI void EngAddinSetStatusText(DHANDLE line, const char* format, ...) NP_PRINTF(2, 3);
/* The calling task's handle and its default line (0 when it has none); TRUE when it has one. */
NPAPI BOOL EngAddinGetDefaultStatusLine(DHANDLE* task, DHANDLE* line);
/* Makes the line the task's default status line. */
NPAPI void EngAddinSetDefaultStatusLine(DHANDLE task, DHANDLE line);
/* Sets the default status line's text through the printf format. */
NPAPI void EngAddinSetDefaultStatusText(const char* format, ...) NP_PRINTF(1, 2);
/* Writes a message to the server's log database: a document of form "Event" with "Text" (the
 * message, with the text of the additional status (a STATUS, widened so that it can stand before
 * the variable arguments) after it when that is not 0), "Task" (the
 * task's default line's task name) and "Time". */
NPAPI void EngAddinLogMessage(const char* format, DWORD additional, ...) NP_PRINTF(1, 3);
/* Give other tasks a turn; TRUE when the task should end. IdleFor waits up to delay
 * milliseconds (at once on the test clock, which only the test moves). */
NPAPI BOOL EngAddinIdle(void);
/* The same, waiting up to delay milliseconds first. */
NPAPI BOOL EngAddinIdleFor(DWORD delay);
/* TRUE once at least seconds have passed since this task's last TRUE answer for this interval
 * (counted from the first call); the next interval starts then. */
NPAPI BOOL EngAddinSecondsElapsed(DWORD seconds);
/* TRUE on the first call on a new day (UTC date) after the task's previous call. */
NPAPI BOOL EngAddinIsNewDay(void);
/* TRUE once the server asked its tasks to end (EngAddinRequestTerminate, or the engine stops). */
NPAPI BOOL EngAddinShouldTerminate(void);
/* Asks every task whose default line has that task name (null: every task) to end. */
NPAPI void EngAddinRequestTerminate(const char* taskName);
/* The status lines of all tasks, in the order made: line index (0 first) into the buffers
 * (SEC_NAME_SIZE-like 256 bytes are enough: names and texts are cut at 255 bytes); *isDefault
 * (may be null) tells a task's default line. ERR_NOT_FOUND past the last line. */
NPAPI STATUS EngAddinGetStatusLine(DWORD index, char* taskName, WORD taskSize, char* text, WORD textSize,
                                   BOOL* isDefault);

/* ---- Event-log entries ------------------------------------------------------------------
 * An entry is begun under a name, filled with named values and completed (written to the log
 * database as a document of form "Event" with "EventName", "Time" and the values as items) or
 * discarded. Entry handles are 16-bit; 0 is never one (ERR_BAD_HANDLE). Values appended under
 * one name add to that item's list. lock nonzero locks the item: later appends to it are
 * refused with ERR_LOCKED. */
/* Begins an event-log entry of the name; its handle into entry. */
NPAPI STATUS EngEventLogCreate(const char* name, WORD* entry);
/* Appends the text to the entry's item (lock nonzero: no more appends to it). */
NPAPI STATUS EngEventLogAppendText(WORD entry, WORD lock, const char* item, const char* text);
/* Appends the number to the entry's item. */
NPAPI STATUS EngEventLogAppendNumber(WORD entry, WORD lock, const char* item, const double* number);
/* Appends the date and time to the entry's item. */
NPAPI STATUS EngEventLogAppendTime(WORD entry, WORD lock, const char* item, const TIMEDATE* time);
/* Writes the entry into the log database as an "Event" document; the handle goes. */
NPAPI STATUS EngEventLogComplete(WORD entry);
/* Drops the entry; the handle goes. */
NPAPI STATUS EngEventLogDiscard(WORD entry);

/* The path of the log database, relative to the data directory. */
#define EVENT_LOG_DATABASE "log.qsf"

NP_EXTERN_C_END

#endif
