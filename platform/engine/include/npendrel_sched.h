/* npendrel_sched.h - free-time search over the users' calendars. */
#ifndef NPENDREL_SCHED_H
#define NPENDREL_SCHED_H

#include "npendrel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The free intervals of at least duration minutes inside interval that every person of names
 * (a text list without a type-word prefix: WORD count, WORD lengths, texts) has. A person's busy
 * times are the calendar entries (form "Appointment", "StartDateTime" to "EndDateTime", not
 * penciled in: "$BusyPriority" other than "2") of the mail database that the person's document
 * (form "Person", "FullName" holding the name, "MailFile", "MailServer") in the local address
 * book (the first of the entry "names", else "names.qsf") names. *result receives a new block:
 * WORD 0, WORD count n, n TIMEDATE_PAIRs in time order. The four leading arguments are
 * reserved and must be 0 (ERR_BAD_PARAM otherwise), as must a duration 0, an empty list or an
 * interval that ends before it begins. A person without a document or a mail file:
 * ERR_SCHED_NO_CALENDAR. */
NPAPI STATUS EngSchedFreeTimeSearch(const void* reserved1, const void* reserved2, DWORD reserved3, DWORD reserved4,
                                    const TIMEDATE_PAIR* interval, WORD duration, const void* names,
                                    MEMHANDLE* result);

#ifdef __cplusplus
}
#endif

#endif
