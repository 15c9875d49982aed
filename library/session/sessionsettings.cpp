// The session's current date and time and its international settings, read from the engine.
#include "wysessionint.h"
#include "wydtime.h"
#include "wyinter.h"
#include "npendrel.h"

#include <cstring>

// ---- The session's clock ------------------------------------------------------------------

WYDatetime WYPendrelSession::GetCurrentDatetime() const {
    RequireInitialized();
    TIMEDATE now;
    EngTimeNow(&now);
    return WYDatetime(now);
}

// ---- The session's settings ---------------------------------------------------------------

WYInternational WYPendrelSession::GetInternational() const {
    RequireInitialized();
    INTLFORMAT record;
    std::memset(&record, 0, sizeof record);
    const STATUS status = EngIntlGetSettings(&record, static_cast<WORD>(sizeof record));
    if (status != NOERROR) wy::Throw(status);
    return WYInternational(this, &record);
}
