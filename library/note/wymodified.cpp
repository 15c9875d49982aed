// Modified note records and unread lists of a database: the note records changed since a
// time, and the per-user tables of the documents a user has not read, read, stored and brought
// in step through the engine. Results are note arrays over ID tables that join the database
// body's child objects.
#include "wynoteint.h"
#include "wydatabase.h"
#include "wydtime.h"
#include "wyidtable.h"
#include "wynote.h"
#include "npendrel.h"

#include <cstring>

namespace {

// User names are at most 255 bytes; the buffer keeps room for the terminator.
constexpr WORD kNameSize = 256;

// The ID-table body of an array, or null when it has none.
WYIDTable* tableOf(const WYNoteArray* array) { return static_cast<WYIDTable*>(array->GetBody()); }

bool isPlainTable(const WYNoteArray* array) {
    return array->GetBody()->GetClassID() == WYCLASSID_WYIDTABLE;
}

}  // namespace

// ---- Handing out note arrays ------------------------------------------------------------------

unsigned long WYDatabaseBody::HandOutIDTable(DHANDLE table, WYNoteArray* array, unsigned short noteClass) {
    WYIDTable* object = nullptr;
    try {
        object = new WYIDTable(table);
    } catch (unsigned long thrown) {
        wy::Unreported(EngIdTableDestroy(table));
        return thrown;
    }
    unsigned long status;
    try {
        status = AddChildObject(object);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete object;  // destroys the engine table
        return status;
    }
    array->Assign(this, object, noteClass);
    return 0;
}

unsigned long WYDatabaseBody::HandOutEmpty(WYNoteArray* array, unsigned short noteClass) {
    try {
        array->Assign(this, nullptr, noteClass);
    } catch (unsigned long thrown) {
        return thrown;
    }
    return 0;
}

unsigned long WYDatabaseBody::MakeUserName(const WYString* userName, char* buffer, WORD* length) {
    if (userName) {
        WORD canonical = 0;
        const STATUS engine = EngNameCanonicalize(0, nullptr, userName->GetBuf(), buffer, kNameSize, &canonical);
        if (engine != NOERROR) return engine;
        buffer[kNameSize - 1] = 0;
        *length = static_cast<WORD>(std::strlen(buffer));
        return 0;
    }
    WYString user;
    try {
        user = wy::Sessions().GetUserName(*GetSession());
    } catch (unsigned long thrown) {
        return thrown;
    }
    const unsigned long bytes = user.GetBufLength();
    const std::size_t copied = bytes < kNameSize - 1U ? bytes : kNameSize - 1U;
    std::memcpy(buffer, user.GetBuf(), copied);
    buffer[copied] = 0;
    *length = static_cast<WORD>(copied);
    return 0;
}

// ---- Modified note records --------------------------------------------------------------------

unsigned long WYDatabaseBody::GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, unsigned short noteClass,
                                                 WYDatetime* until) {
    if (since.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    TIMEDATE end = {};
    DHANDLE table = NULLHANDLE;
    const STATUS engine = EngDbGetModifiedNoteIds(DatabaseHandle, noteClass, *since.GetTIMEDATE(), &end, &table);
    const bool none = (engine & ERR_MASK) == ERR_NO_MODIFIED_NOTES;
    if (engine != NOERROR && !none) return WYCheckStatus(engine);
    unsigned long status = none ? HandOutEmpty(array, noteClass) : HandOutIDTable(table, array, noteClass);
    if (status == 0 && until) {
        try {
            *until = end;
        } catch (unsigned long thrown) {
            status = thrown;
        }
    }
    if (status) return WYCheckStatus(status);
    return none ? WYWARN_NOT_FOUND : 0;
}

// ---- Unread lists -----------------------------------------------------------------------------

unsigned long WYDatabaseBody::GetUnreadList(WYNoteArray* array, const WYString* userName, int create) {
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    if (userName && userName->IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    char name[kNameSize];
    WORD length = 0;
    unsigned long status = MakeUserName(userName, name, &length);
    if (status) return WYCheckStatus(status);
    DHANDLE table = NULLHANDLE;
    const STATUS engine = EngDbGetUnreadTable(DatabaseHandle, name, length, create ? TRUE : FALSE, &table);
    if (engine != NOERROR) return WYCheckStatus(engine);
    if (table == NULLHANDLE) {
        status = HandOutEmpty(array, 0);
        return status ? WYCheckStatus(status) : WYWARN_NOT_FOUND;
    }
    return WYCheckStatus(HandOutIDTable(table, array, 0));
}

unsigned long WYDatabaseBody::SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, const WYString* userName,
                                            int flag) {
    if (!unread) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!unread->GetBody() || (earlier && !earlier->GetBody())) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!isPlainTable(unread) || (earlier && !isPlainTable(earlier))) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (userName && userName->IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    char name[kNameSize];
    WORD length = 0;
    const unsigned long status = MakeUserName(userName, name, &length);
    if (status) return WYCheckStatus(status);
    // Without the update option every table is written at once.
    const BOOL engineFlag = (StateFlags & kUpdateOption) ? static_cast<BOOL>(flag) : TRUE;
    WYIDTable* unreadTable = tableOf(unread);
    WYIDTable* earlierTable = earlier ? tableOf(earlier) : nullptr;
    DHANDLE unreadHandle = NULLHANDLE;
    DHANDLE earlierHandle = NULLHANDLE;
    try {
        // Unlocks the tables' memory: the engine rewrites them in place.
        unreadHandle = unreadTable->GetIDTableHandle();
        if (earlierTable) earlierHandle = earlierTable->GetIDTableHandle();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    const STATUS engine = EngDbSetUnreadTable(DatabaseHandle, name, length, engineFlag, earlierHandle, unreadHandle);
    unreadTable->Refresh();
    if (earlierTable) earlierTable->Refresh();
    return WYCheckStatus(engine);
}

unsigned long WYDatabaseBody::UpdateUnreadList(WYNoteArray* array) {
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!array->GetBody()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!isPlainTable(array)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    WYIDTable* table = tableOf(array);
    DHANDLE handle = NULLHANDLE;
    try {
        handle = table->GetIDTableHandle();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    const STATUS engine = EngDbUpdateUnreadTable(DatabaseHandle, handle);
    table->Refresh();
    return WYCheckStatus(engine);
}

// ---- The database handle's forms ----------------------------------------------------------------

unsigned long WYDatabase::GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, unsigned short noteClass,
                                             WYDatetime* until) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->GetModifiedPendrel(since, array, noteClass, until);
}

unsigned long WYDatabase::GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, WYDatetime* until) {
    return GetModifiedPendrel(since, array, NOTE_CLASS_DOCUMENT, until);
}

unsigned long WYDatabase::GetModifiedPendrel(const WYString& since, WYNoteArray* array, unsigned short noteClass,
                                             WYDatetime* until) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WYDatetime date(since);  // a text that does not parse is thrown
    return GetDatabaseBody()->GetModifiedPendrel(date, array, noteClass, until);
}

unsigned long WYDatabase::GetModifiedPendrel(const WYString& since, WYNoteArray* array, WYDatetime* until) {
    return GetModifiedPendrel(since, array, NOTE_CLASS_DOCUMENT, until);
}

unsigned long WYDatabase::GetUnreadList(WYNoteArray* array, int create) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->GetUnreadList(array, nullptr, create);
}

unsigned long WYDatabase::GetUnreadList(WYNoteArray* array, const WYString& userName, int create) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->GetUnreadList(array, &userName, create);
}

unsigned long WYDatabase::SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, int flag) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->SetUnreadList(unread, earlier, nullptr, flag);
}

unsigned long WYDatabase::SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, const WYString& userName,
                                        int flag) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->SetUnreadList(unread, earlier, &userName, flag);
}

unsigned long WYDatabase::UpdateUnreadList(WYNoteArray* array) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->UpdateUnreadList(array);
}
