// The session's calendars: the user's mail database, or a named database, opened as a calendar
// of an owner.
#include "wysessionint.h"
#include "wycalendar.h"

unsigned long WYPendrelSession::GetCalendar(WYCalendar* calendar, const WYString& server, const WYString& path,
                                            const WYString& owner) {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!calendar) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYString ownerName = owner.GetBufLength() != 0 ? owner : GetUserName();
    status = path.GetBufLength() == 0 ? GetMailDatabase(calendar) : GetDatabase(path, calendar, server);
    if (status) return WYCheckStatus(status);
    status = calendar->Open();
    if (status && status != WYWARN_ALREADY_OPEN) return WYCheckStatus(status);
    return calendar->SetOwnerName(ownerName);
}
