/*
 * npendrel_test.h - controls of the engine for test programs only.
 *
 * Tests pin the clock and the time zone, choose the current user, make a chosen call of an
 * engine function or a chosen file operation fail, and count calls. Nothing here is used by
 * the library.
 */
#ifndef NPENDREL_TEST_H
#define NPENDREL_TEST_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Clock: a fixed instant (seconds since 1970-01-01 UTC plus hundredths); it stays there
 * until changed or advanced. EngTestUseRealClock goes back to the system clock. */
NPAPI void EngTestSetClock(int64_t unixSeconds, int32_t hundredths);
NPAPI void EngTestAdvanceClock(int64_t hundredths);
NPAPI void EngTestUseRealClock(void);

/* Time zone of the machine: an engine zone number; a nonzero dstRule (TZRULE_EU, _US, _AU)
 * replaces its daylight-saving rule (docs/engine.md). EngTestUseDefaultZone goes back to the
 * configured zone (the "TimeZone" entry). */
NPAPI void EngTestSetZone(int32_t zone, int32_t dstRule);
NPAPI void EngTestUseDefaultZone(void);

/* Current user name (canonical or abbreviated); null goes back to the configured user. */
NPAPI void EngTestSetUser(const char* name);

/* Makes the nth call (1 = the next one) of the named engine function, counted from now,
 * fail with the given status. Several failures may be pending at once. */
NPAPI void EngTestFailCall(const char* function, uint32_t nth, STATUS status);
NPAPI void EngTestClearFailures(void);

/* Makes the process end at once by SIGKILL at the nth call (1 = the next one) of the named
 * engine function, counted from now, before the call does anything: a crash at a chosen
 * point, for tests that run the engine in a child process. Replication counts each of its
 * steps as a call of "EngReplReplicate:step" (docs/engine.md, "Replication"), so that
 * EngTestFailCall and this can stop it between any two steps. */
NPAPI void EngTestKillAtCall(const char* function, uint32_t nth);
/* Calls callback(context) at the nth call (1 = the next one) of the named engine function,
 * counted from now, before the call does anything, and then lets the call run: a test has
 * another process act at a chosen point of a longer call (between two documents of an agent's
 * run). The callback runs under the engine's lock and must not call the engine.
 * EngTestClearFailures drops a pending one. */
NPAPI void EngTestCallAtCall(const char* function, uint32_t nth, void (*callback)(void*), void* context);
/* File operations: every file operation of the engine, its own (configuration and ID files,
 * making, checking and deleting database files, folder listings) and SQLite's (through the
 * engine's VFS), can be made to fail. ops is a mask of these kinds. */
#define FILE_OP_OPEN 0x0001
#define FILE_OP_READ 0x0002
#define FILE_OP_WRITE 0x0004 /* writes and truncation */
#define FILE_OP_SYNC 0x0008
#define FILE_OP_RENAME 0x0010 /* renames and links */
#define FILE_OP_REMOVE 0x0020
#define FILE_OP_MKDIR 0x0040
#define FILE_OP_LIST 0x0080
#define FILE_OP_STAT 0x0100
#define FILE_OP_ALL 0x01FF
/* Faults: an I/O error (EIO), a full disk (ENOSPC), a read-only file system (EROFS) or no
 * permission (EACCES); or the process ends at once by SIGKILL before the operation, as by a
 * crash (for tests that run the engine in a child process); or it stops (SIGSTOP) before the
 * operation and, continued, carries it out: a parent process then finds the files as a kill
 * there would leave them (as EngTestStopAtSql). */
#define FILE_FAULT_IO 1
#define FILE_FAULT_DISK_FULL 2
#define FILE_FAULT_KILL 3
#define FILE_FAULT_READ_ONLY 4
#define FILE_FAULT_NO_PERMISSION 5
#define FILE_FAULT_STOP 6

/* Makes the nth operation (1 = the next one) of the kinds in ops, counted from now among the
 * operations on files whose name (the last part of the path) matches pattern (fnmatch; null
 * matches every file, "mail.box*" a database with its log), fail with the fault, and the
 * count - 1 such operations after it as well; count 0 fails every one from the nth on until
 * the failures are cleared (a disk that stays full). Several failures may be armed at once. */
NPAPI void EngTestFailFile(WORD ops, uint32_t nth, uint32_t count, WORD fault, const char* pattern);
NPAPI void EngTestClearFileFailures(void);
/* Leaves bytes of room on the disk for the database files and their logs (negative: no limit,
 * the default): a write or truncation that would grow a file by more than is left fails as a
 * full disk; growth takes room, shrinking or deleting a file gives it back. */
NPAPI void EngTestSetDiskRoom(int64_t bytes);
/* Number of armed file failures whose nth operation has not come yet. */
NPAPI uint32_t EngTestFileFailuresPending(void);

/* Makes the nth allocation (1 = the first) that the engine's own code makes during the next
 * call of the named function throw std::bad_alloc, which the call turns into ERR_MEMORY
 * (allocations inside the C++ runtime library are not counted). A call that makes fewer
 * allocations runs as usual and the failure is dropped. EngTestFailedAllocations counts the
 * injected allocation failures made since the process started, so a test can fail every
 * allocation of a call in turn until one runs through. EngTestClearFailures drops a pending one. */
NPAPI void EngTestFailAllocation(const char* function, uint32_t nth);
NPAPI uint32_t EngTestFailedAllocations(void);

/* Makes the nth use (1 = the next) of an SQL statement of the engine whose text starts with
 * sqlPrefix fail with the SQLite result code `result` (SQLITE_IOERR, SQLITE_TOOBIG, ...): as
 * the result of one of its binds when atBind, else as the result of its step. A statement is
 * used each time a call runs it ("ROLLBACK" when a transaction is undone). EngTestClearFailures
 * drops pending ones. */
NPAPI void EngTestFailSql(const char* sqlPrefix, uint32_t nth, int32_t result, BOOL atBind);
/* Ends the process by SIGKILL at the nth use of such a statement, before it runs ("COMMIT":
 * before the nth transaction from now is committed). */
NPAPI void EngTestKillAtSql(const char* sqlPrefix, uint32_t nth);
/* Stops the process (SIGSTOP) before every use of such a statement from now on, until
 * EngTestClearFailures; continued (SIGCONT), the statement runs as usual. A parent process that
 * waits for the stop (waitpid with WUNTRACED) finds the files as a kill at that point would
 * leave them, so one run gives what a kill at each point in turn leaves behind. */
NPAPI void EngTestStopAtSql(const char* sqlPrefix);

/* Number of calls of the named function since the last reset. */
NPAPI uint32_t EngTestCallCount(const char* function);
NPAPI void EngTestResetCounts(void);

/* The flags word of the last call of EngNoteUpdate, EngNoteDelete or EngDbDeleteByIdTable
 * since the last reset of the counts; 0xFFFFFFFF when there was none. */
NPAPI uint32_t EngTestLastFlags(const char* function);

/* Scripts the runs of the agents named name (their first title name, compared without case or
 * surrounding blanks): EngAgentRun then runs no code and gives the status, writes the output
 * where the run context sends it, and records the processed count and the log lines in the run
 * information, as a run of that agent's code would (for code the engine cannot run). A null
 * name drops every scripted run. */
NPAPI void EngTestScriptAgentRun(const char* name, STATUS status, const char* output, DWORD processed,
                                 const char* log);

/* Number of live handles of every kind, and of memory handles alone (leak checks). */
NPAPI uint32_t EngTestLiveHandles(void);
NPAPI uint32_t EngTestLiveMemHandles(void);

/* Number of view indexes the engine keeps in memory for the file of the database (0 for a bad
 * handle). */
NPAPI uint32_t EngTestHeldViewIndexes(DBHANDLE db);

/* The bytes of rows a view index's build holds back before it stores them as one sorted batch
 * (0: the engine's own size). A small one makes a build of a few documents store many batches. */
NPAPI void EngTestSetViewBuildBatch(DWORD bytes);

NP_EXTERN_C_END

#endif
