// Database information and replica settings: the information text (title, template names) and
// its mirror in the icon note, the replica record's flags, priority and days, the option word,
// times, identity, space, type, file name and server.
#include "wydbint.h"
#include "wydatabase.h"
#include "wydtime.h"
#include "npendrel.h"

#include <cstring>

namespace {

constexpr const char* kModule = "wydbprop";
constexpr WORD kTitleNameLength = 6;  // "$TITLE"

// The cast only selects WYString's const int* constructor; the bytes behind the pointer are still
// plain char text, not integers.
WYString engineText(const char* text) { return WYString(reinterpret_cast<const int*>(text)); }

// The engine note of the icon, closed when it goes.
class IconNote {
public:
    // note_ is declared before status_, so it is already NULLHANDLE when EngNoteOpen writes the
    // handle into it. With the two members swapped, the default initializer of note_ would run
    // after the open and wipe the handle.
    explicit IconNote(DBHANDLE db) : status_(EngNoteOpen(db, NOTEID_ICON, 0, &note_)) {}
    ~IconNote() {
        // A note that failed to open has no handle to close. A destructor has no caller to answer
        // to, so a failed close is dropped.
        if (status_ == NOERROR) wy::Unreported(EngNoteClose(note_));
    }
    IconNote(const IconNote&) = delete;
    IconNote& operator=(const IconNote&) = delete;
    STATUS status() const { return status_; }
    NOTEHANDLE get() const { return note_; }
    // Call it only after status() has given NOERROR, since it uses the handle unchecked. The null
    // outputs ask for the item's existence alone, and any error of the search counts as no title.
    bool hasTitle() const {
        return EngItemFind(note_, "$TITLE", kTitleNameLength, nullptr, nullptr, nullptr, nullptr) == NOERROR;
    }

private:
    NOTEHANDLE note_ = NULLHANDLE;
    STATUS status_;
};

}  // namespace

// ---- The information text ------------------------------------------------------------------------

WYString WYDatabaseBody::GetInfoField(unsigned short selector) {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    char info[DBINFO_SIZE] = {};
    const STATUS engine = EngDbGetInfo(DatabaseHandle, info);
    if (engine != NOERROR) wy::Throw(engine);
    char field[DBINFO_SIZE] = {};
    // The field is read into one byte less than the buffer holds and the last byte is then set to
    // 0, so engineText finds an end inside the buffer however long the field is.
    EngDbInfoGetField(info, selector, field, DBINFO_SIZE - 1);
    field[DBINFO_SIZE - 1] = 0;
    return engineText(field);
}

// Reads the whole information text, replaces one field and writes the text back, so the other
// fields keep their values. The status is returned raw: the public setters pass it through
// WYCheckStatus themselves, and SetTitle first looks at it to decide whether to update its cached
// title.
unsigned long WYDatabaseBody::SetInfoField(unsigned short selector, const char* text) {
    if (!IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    WY_ASSERT_TEXT(selector == INFOPARSE_TITLE || selector == INFOPARSE_CATEGORIES || selector == INFOPARSE_CLASS ||
                       selector == INFOPARSE_DESIGN_CLASS,
                   "selector == INFOPARSE_TITLE || selector == INFOPARSE_CATEGORIES || selector == INFOPARSE_CLASS || "
                   "selector == INFOPARSE_DESIGN_CLASS",
                   kModule);
    char info[DBINFO_SIZE] = {};
    STATUS engine = EngDbGetInfo(DatabaseHandle, info);
    if (engine != NOERROR) return engine;
    engine = EngDbInfoSetField(info, selector, text);
    if (engine != NOERROR) return engine;
    engine = EngDbSetInfo(DatabaseHandle, info);
    if (engine != NOERROR) return engine;
    // The icon note's "$TITLE", when it has one, carries the whole text to other replicas;
    // keeping it in step is not part of the result.
    IconNote icon(DatabaseHandle);
    // Only a "$TITLE" that is already there is rewritten. Its presence is what
    // GetReplicateSendTitleAndCatalogInfo reports, so adding one here would turn that setting on
    // as a side effect of changing a title. The item takes the complete information text, not just
    // the field that changed.
    if (icon.status() == NOERROR && icon.hasTitle() &&
        EngItemSetText(icon.get(), "$TITLE", info, TEXT_NUL_TERMINATED) == NOERROR)
        wy::Unreported(EngNoteUpdate(icon.get(), 0));
    return 0;
}

WYString WYDatabaseBody::GetTitle() {
    // An empty Title stands for "not read yet", so a database whose title really is empty is asked
    // again at each call. A closed database gives the title kept so far instead of throwing,
    // unlike the template names below.
    if (Title.GetBufLength() == 0 && IsOpen()) Title = GetInfoField(INFOPARSE_TITLE);
    return Title;
}

unsigned long WYDatabaseBody::SetTitle(const WYString& title) {
    const unsigned long status = SetInfoField(INFOPARSE_TITLE, title.GetBuf());
    // The cache follows the engine: after a refused write GetTitle must still give the old title.
    if (status == 0) Title = title;
    return WYCheckStatus(status);
}

// Not cached, in contrast to the title: each call reads the information text again and throws when
// the database is closed.
WYString WYDatabaseBody::GetTemplateName() { return GetInfoField(INFOPARSE_CLASS); }

unsigned long WYDatabaseBody::SetTemplateName(const WYString& name) {
    return WYCheckStatus(SetInfoField(INFOPARSE_CLASS, name.GetBuf()));
}

WYString WYDatabaseBody::GetInheritsFromTemplateName() { return GetInfoField(INFOPARSE_DESIGN_CLASS); }

unsigned long WYDatabaseBody::SetInheritsFromTemplateName(const WYString& name) {
    return WYCheckStatus(SetInfoField(INFOPARSE_DESIGN_CLASS, name.GetBuf()));
}

int WYDatabaseBody::GetReplicateSendTitleAndCatalogInfo() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    IconNote icon(DatabaseHandle);
    if (icon.status() != NOERROR) wy::Throw(icon.status());
    // The setting has no flag of its own; the icon note's "$TITLE" item is the setting.
    return icon.hasTitle() ? 1 : 0;
}

// Switching on writes the current information text into "$TITLE", switching off removes the item.
// SetInfoField relies on this: from then on it either keeps the item in step or leaves it absent.
// The information text is read in both cases, so a failed read also stops the switching off.
unsigned long WYDatabaseBody::SetReplicateSendTitleAndCatalogInfo(int flag) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    IconNote icon(DatabaseHandle);
    if (icon.status() != NOERROR) return WYCheckStatus(icon.status());
    char info[DBINFO_SIZE] = {};
    STATUS status = EngDbGetInfo(DatabaseHandle, info);
    if (status == NOERROR) {
        if (flag) {
            status = EngItemSetText(icon.get(), "$TITLE", info, TEXT_NUL_TERMINATED);
        } else {
            // An icon note without "$TITLE" is saved all the same.
            const STATUS removed = EngItemDeleteByName(icon.get(), "$TITLE", kTitleNameLength);
            // Removing an item that is not there already is the wanted state, so that one error
            // leaves status at NOERROR. Any other answer of the delete is taken over and keeps the
            // note from being saved.
            if (ERR(removed) != ERR_ITEM_NOT_FOUND) status = removed;
        }
    }
    if (status == NOERROR) status = EngNoteUpdate(icon.get(), 0);
    return WYCheckStatus(status);
}

unsigned long WYDatabaseBody::SetOwnerName(const WYString& name) {
    // Kept in the body only: nothing goes to the engine, so the call also works on a closed
    // database and has no way to fail.
    OwnerName = name;
    return 0;
}

// ---- Replica settings ---------------------------------------------------------------------------

unsigned long WYDatabaseBody::ReadReplicaInfo(void* record) {
    if (!IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    // The void pointer must lead to a DBREPLICAINFO. The status comes back raw because the getters
    // throw it while ChangeReplicaInfo hands it on to its callers.
    return EngDbGetReplicaInfo(DatabaseHandle, static_cast<DBREPLICAINFO*>(record));
}

// The one place that writes the replica record. It reads the record, keeps the flag bits in keep,
// adds those in set and writes everything back, so fields it does not touch, such as the replica
// ID, survive. For example, Flags 0x0013 with keep 0xFFFB and set 0x0004 becomes 0x0017, and with
// set 0 it stays 0x0013. A null days leaves the day count as it was.
unsigned long WYDatabaseBody::ChangeReplicaInfo(std::uint16_t keep, std::uint16_t set, const std::uint16_t* days) {
    DBREPLICAINFO record = {};
    // A record that cannot be read is not written.
    const unsigned long status = ReadReplicaInfo(&record);
    if (status) return status;
    record.Flags = static_cast<WORD>((record.Flags & keep) | set);
    if (days) record.RemoveOldDays = *days;
    return EngDbSetReplicaInfo(DatabaseHandle, &record);
}

int WYDatabaseBody::GetReplicaFlag(std::uint16_t bit, bool inverted) {
    DBREPLICAINFO record = {};
    const unsigned long status = ReadReplicaInfo(&record);
    if (status) wy::Throw(status);
    // With inverted the engine's bit means the opposite of the property: a set bit gives true !=
    // true, so 0, and a clear bit gives false != true, so 1. Without it the bit is passed on as 1
    // or 0.
    return ((record.Flags & bit) != 0) != inverted ? 1 : 0;
}

unsigned long WYDatabaseBody::SetReplicaFlag(std::uint16_t bit, bool inverted, int flag) {
    // The same rule as in GetReplicaFlag, run backwards. For an inverted property, flag 0 sets the
    // bit and any nonzero flag clears it, so what is written here reads back as the same yes or
    // no.
    const bool set = (flag != 0) != inverted;
    return WYCheckStatus(ChangeReplicaInfo(static_cast<std::uint16_t>(~bit), set ? bit : 0, nullptr));
}

// Makes the getter and setter of one property from a single bit and a single inverted value, so
// the two directions cannot disagree about the meaning of the bit.
#define WY_REPLICA_FLAG(Name, bit, inverted)                                                   \
    int WYDatabaseBody::Get##Name() { return GetReplicaFlag(bit, inverted); }                  \
    unsigned long WYDatabaseBody::Set##Name(int flag) { return SetReplicaFlag(bit, inverted, flag); }

// The three entries marked true have engine bits that name the negative (not in the catalog, not
// in the dialog, no deletions sent). A record with no flags set therefore reads as listed, shown
// and sending deletions, and as 0 for the other five.
WY_REPLICA_FLAG(DisableReplication, REPLICA_DISABLED, false)
WY_REPLICA_FLAG(HideDesign, REPLICA_HIDE_DESIGN, false)
WY_REPLICA_FLAG(ListInDatabaseCatalog, REPLICA_NOT_IN_CATALOG, true)
WY_REPLICA_FLAG(RemoveOldDocuments, REPLICA_REMOVE_OLD_DOCS, false)
WY_REPLICA_FLAG(NeverReplicate, REPLICA_NEVER_REPLICATE, false)
WY_REPLICA_FLAG(ReplicateReceiveSummaries, REPLICA_RECEIVE_SUMMARIES, false)
WY_REPLICA_FLAG(ShowInOpenDatabaseDialog, REPLICA_NOT_IN_OPEN_DIALOG, true)
WY_REPLICA_FLAG(ReplicateSendDeletions, REPLICA_NO_SEND_DELETIONS, true)

#undef WY_REPLICA_FLAG

WYREPLICATIONPRIORITY WYDatabaseBody::GetReplicationPriority() {
    DBREPLICAINFO record = {};
    const unsigned long status = ReadReplicaInfo(&record);
    if (status) wy::Throw(status);
    // The priority shares the Flags word with the yes/no settings. The enumeration's values are
    // the masked bits as they stand, with no shift, which is why the setter can put them straight
    // back.
    return static_cast<WYREPLICATIONPRIORITY>(record.Flags & REPLICA_PRIORITY_MASK);
}

unsigned long WYDatabaseBody::SetReplicationPriority(WYREPLICATIONPRIORITY priority) {
    const auto bits = static_cast<std::uint16_t>(static_cast<unsigned long>(priority) & 0xFFFFu);
    // The keep mask clears the whole priority field before the new bits go in. Adding them with an
    // OR alone would mix the old priority with the new one.
    return WYCheckStatus(ChangeReplicaInfo(static_cast<std::uint16_t>(~REPLICA_PRIORITY_MASK), bits, nullptr));
}

unsigned long WYDatabaseBody::GetRemoveOldDocumentsDays() {
    DBREPLICAINFO record = {};
    const unsigned long status = ReadReplicaInfo(&record);
    if (status) wy::Throw(status);
    // The day count is given whether or not RemoveOldDocuments is on; the two are stored apart,
    // and setting one does not change the other.
    return record.RemoveOldDays;
}

unsigned long WYDatabaseBody::SetRemoveOldDocumentsDays(unsigned long days) {
    const auto stored = static_cast<std::uint16_t>(days & 0xFFFFu);
    // Keeping all bits (0xFFFF) and adding none (0) leaves Flags unchanged, so only the day count
    // differs in the record written back.
    return WYCheckStatus(ChangeReplicaInfo(0xFFFF, 0, &stored));
}

TIMEDATE* WYDatabaseBody::GetReplicaID() {
    DBREPLICAINFO record = {};
    const unsigned long status = ReadReplicaInfo(&record);
    if (status) wy::Throw(status);
    // The caller gets a pointer to the body's own member: it must not be freed, it lives no longer
    // than the body, and the next call overwrites what it points to. Copy the value to keep it.
    ReplicaID = record.ReplicaID;
    return &ReplicaID;
}

// ---- Options, times, identity, space and type -----------------------------------------------------

int WYDatabaseBody::GetDisableBackgroundAgents() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    DWORD options = 0;
    const STATUS engine = EngDbGetOptions(DatabaseHandle, &options);
    // This error is taken as "option not set" rather than as a failure. ERR strips the status down
    // to its error code before the comparison.
    if (ERR(engine) == ERR_SPECIAL_ID) return 0;
    if (engine != NOERROR) wy::Throw(engine);
    return (options & DBOPTION_NO_BACKGROUND_AGENTS) ? 1 : 0;
}

unsigned long WYDatabaseBody::SetDisableBackgroundAgents(int flag) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    // The third argument names the bit to change and the second gives its new value, so the other
    // options in the word are left alone and a flag of 0 clears this one.
    return WYCheckStatus(EngDbSetOptions(DatabaseHandle, flag ? DBOPTION_NO_BACKGROUND_AGENTS : 0,
                                         DBOPTION_NO_BACKGROUND_AGENTS));
}

// Either pointer may be null when the caller needs only one of the two times; GetDataLastModified
// and GetDesignLastModified each pass one null.
void WYDatabaseBody::GetModifiedTimes(TIMEDATE* data, TIMEDATE* design) {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    const STATUS engine = EngDbGetModifiedTimes(DatabaseHandle, data, design);
    if (engine != NOERROR) wy::Throw(engine);
}

WYDatetime WYDatabaseBody::GetDataLastModified() {
    TIMEDATE data = {};
    GetModifiedTimes(&data, nullptr);
    return WYDatetime(data);
}

WYDatetime WYDatabaseBody::GetDesignLastModified() {
    TIMEDATE design = {};
    GetModifiedTimes(nullptr, &design);
    return WYDatetime(design);
}

WYDatetime WYDatabaseBody::GetLastModified() {
    TIMEDATE data = {};
    TIMEDATE design = {};
    GetModifiedTimes(&data, &design);
    // The later of the two times. When they are equal the comparison is not above 0 and the data
    // time is given, which is the same moment.
    return WYDatetime(EngTimeCompare(&design, &data) > 0 ? design : data);
}

TIMEDATE* WYDatabaseBody::GetDatabaseID() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    const STATUS engine = EngDbGetId(DatabaseHandle, &DatabaseID);
    if (engine != NOERROR) wy::Throw(engine);
    // As with GetReplicaID, the pointer leads into the body: valid while the body lives and
    // refilled by each call.
    return &DatabaseID;
}

// The engine's database ID keeps the creation day with a random time of day (so that databases
// made in one instant differ): the moment itself is read apart.
WYDatetime WYDatabaseBody::GetCreated() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    TIMEDATE created = {};
    const STATUS engine = EngDbGetCreated(DatabaseHandle, &created);
    if (engine != NOERROR) wy::Throw(engine);
    return WYDatetime(created);
}

unsigned long WYDatabaseBody::GetSize() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    DWORD used = 0;
    DWORD free = 0;
    const STATUS engine = EngDbGetSpaceUsage(DatabaseHandle, &used, &free);
    if (engine != NOERROR) wy::Throw(engine);
    return static_cast<std::uint32_t>(used + free);
}

double WYDatabaseBody::GetPercentageUsed() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    DWORD used = 0;
    DWORD free = 0;
    const STATUS engine = EngDbGetSpaceUsage(DatabaseHandle, &used, &free);
    if (engine != NOERROR) wy::Throw(engine);
    // Both counts become doubles before they are added, since a sum in 32 bits would wrap for a
    // large database. With 3 GiB used and 2 GiB free the total is 5 GiB and the result 60.
    const double total = static_cast<double>(used) + static_cast<double>(free);
    // A database that reports no space at all has nothing used.
    return total > 0 ? static_cast<double>(used) / total * 100.0 : 0.0;
}

WYDBTYPE WYDatabaseBody::GetType() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    WORD type = 0;
    const STATUS engine = EngDbGetType(DatabaseHandle, &type);
    if (engine != NOERROR) wy::Throw(engine);
    // The engine's type word is passed on without a mapping, so the values of WYDBTYPE have to
    // match the engine's.
    return type;
}

WYString WYDatabaseBody::GetFilename() {
    // FileNamePosition points into FilePath itself and is not a copy. Code that changes FilePath
    // has to set it back to null, or the name would start at the old path's offset. No open
    // database is needed.
    if (!FileNamePosition) {
        // Just behind the last "/", "\" or ":" of the file path (all single bytes of the
        // engine's text), or its start; kept for later calls.
        char* position = FilePath;
        // For "C:\data\mail.db" position moves behind the ":", then behind each "\", and ends at
        // "mail.db". A path that ends in a separator gives an empty name.
        for (char* at = FilePath; *at; ++at)
            if (*at == '/' || *at == '\\' || *at == ':') position = at + 1;
        FileNamePosition = position;
    }
    return engineText(FileNamePosition);
}

WYString WYDatabaseBody::GetServer() const {
    // With this bit in OpenFlags an open database is asked for its path, and the server is split
    // off from the engine's answer. Otherwise, and whenever the database is closed, the stored
    // Server is given without a call to the engine.
    if (IsOpen() && (OpenFlags & 0x80)) {
        char expanded[NET_PATH_SIZE] = {};
        STATUS engine = EngDbGetPath(DatabaseHandle, nullptr, expanded);
        if (engine != NOERROR) wy::Throw(engine);
        char server[NET_PATH_SIZE] = {};
        engine = EngFileSplitNetPath(expanded, nullptr, server, nullptr);
        if (engine != NOERROR) wy::Throw(engine);
        return engineText(server);
    }
    return engineText(Server);
}

// ---- The handle's forwarders ------------------------------------------------------------------

#define WY_DB_VALUE(Type, Name)                                  \
    Type WYDatabase::Name() { return RequireBody()->Name(); }
// A setter on a handle without a body can answer with a status, as WY_DB_FORWARD does. The value
// forms above have no status to return and go through RequireBody instead.
#define WY_DB_SETTER(Name, Type)                                 \
    unsigned long WYDatabase::Name(Type value) { WY_DB_FORWARD(Name(value)); }

// Each entry needs a body method of the same name and type. GetServer is written out after the
// list because it is const, which the macros do not produce.
WY_DB_VALUE(WYString, GetTitle)
WY_DB_SETTER(SetTitle, const WYString&)
WY_DB_VALUE(WYString, GetTemplateName)
WY_DB_SETTER(SetTemplateName, const WYString&)
WY_DB_VALUE(WYString, GetInheritsFromTemplateName)
WY_DB_SETTER(SetInheritsFromTemplateName, const WYString&)
WY_DB_VALUE(int, GetReplicateSendTitleAndCatalogInfo)
WY_DB_SETTER(SetReplicateSendTitleAndCatalogInfo, int)
WY_DB_SETTER(SetOwnerName, const WYString&)
WY_DB_VALUE(int, GetDisableReplication)
WY_DB_SETTER(SetDisableReplication, int)
WY_DB_VALUE(int, GetHideDesign)
WY_DB_SETTER(SetHideDesign, int)
WY_DB_VALUE(int, GetListInDatabaseCatalog)
WY_DB_SETTER(SetListInDatabaseCatalog, int)
WY_DB_VALUE(int, GetRemoveOldDocuments)
WY_DB_SETTER(SetRemoveOldDocuments, int)
WY_DB_VALUE(int, GetNeverReplicate)
WY_DB_SETTER(SetNeverReplicate, int)
WY_DB_VALUE(int, GetReplicateReceiveSummaries)
WY_DB_SETTER(SetReplicateReceiveSummaries, int)
WY_DB_VALUE(int, GetShowInOpenDatabaseDialog)
WY_DB_SETTER(SetShowInOpenDatabaseDialog, int)
WY_DB_VALUE(int, GetReplicateSendDeletions)
WY_DB_SETTER(SetReplicateSendDeletions, int)
WY_DB_VALUE(WYREPLICATIONPRIORITY, GetReplicationPriority)
WY_DB_SETTER(SetReplicationPriority, WYREPLICATIONPRIORITY)
WY_DB_VALUE(unsigned long, GetRemoveOldDocumentsDays)
WY_DB_SETTER(SetRemoveOldDocumentsDays, unsigned long)
WY_DB_VALUE(TIMEDATE*, GetReplicaID)
WY_DB_VALUE(int, GetDisableBackgroundAgents)
WY_DB_SETTER(SetDisableBackgroundAgents, int)
WY_DB_VALUE(WYDatetime, GetDataLastModified)
WY_DB_VALUE(WYDatetime, GetDesignLastModified)
WY_DB_VALUE(WYDatetime, GetLastModified)
WY_DB_VALUE(TIMEDATE*, GetDatabaseID)
WY_DB_VALUE(WYDatetime, GetCreated)
WY_DB_VALUE(unsigned long, GetSize)
WY_DB_VALUE(double, GetPercentageUsed)
WY_DB_VALUE(WYDBTYPE, GetType)
WY_DB_VALUE(WYString, GetFilename)

#undef WY_DB_VALUE
#undef WY_DB_SETTER

WYString WYDatabase::GetServer() const { return RequireBody()->GetServer(); }
