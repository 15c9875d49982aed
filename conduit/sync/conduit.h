// The generic synchronisation object: one per HotSync, created as its mail form. It holds both
// sides of the HotSync (the engine session, the mail and mapping databases, the open handheld
// database) and runs the fixed road of one HotSync (Engage).
#pragma once

#include "almlink.h"
#include "idlist.h"
#include "record.h"

#include "conduitabi.h"
#include "syncmgr.h"
#include "win32sync.h"

#include "npendrel.h"
#include "wyapi20.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBriscaRecord;
class CSyncManagerAPIException;
class CSyncProgressDlg;

// Deletes a handle object the conduit created with new. The library's handle classes have no
// virtual destructor; the conduit always deletes them through their own type.
template <typename T>
void DeleteHandle(T*& handle)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete handle;
#pragma GCC diagnostic pop
    handle = nullptr;
}

// Sync types and the byte positions of the fields of the HotSync driver's sync-properties
// block, as the HotSync driver's interface fixes them.
enum : std::uint32_t {
    kSyncFast = wy::hotsync::kFastSync,
    kSyncSlow = wy::hotsync::kSlowSync,
    kSyncHandheldOverwrites = wy::hotsync::kHHtoPC,
    kSyncDesktopOverwrites = wy::hotsync::kPCtoHH,
    kSyncDoNothing = wy::hotsync::kDoNothing,
    kPropSyncType = wy::hotsync::kPropsSyncType,
    kPropUserFolder = wy::hotsync::kPropsUserFolder,
    kPropUserName = wy::hotsync::kPropsUserName,
    kPropCreator = wy::hotsync::kPropsCreator,
    kPropCardNo = wy::hotsync::kPropsCardNo,
    kPropDbType = wy::hotsync::kPropsDbType,
    kPropFirstSync = wy::hotsync::kPropsFirstSync,
};

// Per-record sync flags, kept as items of a mapping document.
enum : std::uint32_t {
    SYNCFLAG_BACKUP = 0x0002,
    SYNCFLAG_REPEAT_ELEMENT = 0x1000,
    SYNCFLAG_REPEAT_PARENT = 0x2000,
    SYNCFLAG_REPEAT_EXCEPTION = 0x4000,
};

// What GetPendrelDocumentFromSyncRec answers for a desktop document the mail database no longer
// knows.
// What becomes of a pairing whose record removal was pending, once the record is gone.
constexpr const char* kPendingDropPairing = "drop";
constexpr const char* kPendingKeepPairing = "keep";
// The "PdaRecordId" of the mapping database's document that keeps what the Inbox pass saw (record
// IDs are decimal, so no pairing has it); that document names no desktop document.
constexpr const char* kInboxStateKey = "HotSyncState";

WYDocument* const kMissingDocument = reinterpret_cast<WYDocument*>(~static_cast<std::uintptr_t>(0));

class CPendrelConduit {
public:
    CPendrelConduit(std::uint8_t* syncProperties, std::uint16_t rawRecordSize, const char* syncSetName);
    CPendrelConduit(const CPendrelConduit&) = delete;
    CPendrelConduit& operator=(const CPendrelConduit&) = delete;
    virtual ~CPendrelConduit();

    // ---- Operations the mail conduit supplies or overrides ----
    virtual std::string GetDocumentDescription(WYDocument* document);
    virtual void ReadAppPreferenceText();
    virtual void AfterLocalTablesOpened();
    virtual void AfterPilotRecordChanged(CBriscaRecord* image, RawRecord* raw, WYDocument* document, std::int32_t flag);
    virtual void AfterPilotRecordAdded(CBriscaRecord* image, RawRecord* raw, WYDocument* document);
    virtual std::int32_t IsLocationSwitchVetoed();
    virtual void OpenTheDatabase();
    virtual void OpenSections();
    virtual void SlowPalmToPendrel();
    virtual void FastPalmToPendrel();
    virtual void PendrelToPalm() = 0;
    virtual std::int32_t ExtendSyncRecord(WYDocument* mapDocument, CBriscaRecord* image);
    // Before a folder pass writes a paired document's image over its record: a conduit may keep
    // what the handheld changed of the record that the desktop did not (nothing here).
    virtual void KeepHandheldMove(CBriscaRecord*, WYDocument*) {}
    // Whether the paired document changed since the pairing was last set current (its
    // sequence; a conduit may add state of its own).
    virtual bool DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document);
    virtual void GetRemoteCategories();
    virtual void SetRemoteCategories();
    virtual std::string GetSyncDBName();
    virtual std::string GetPalmDBName() = 0;
    virtual void GetConduitDisplayName(char* buffer, int size) = 0;
    virtual void WriteVerboseSummary();
    // The handheld record of a paired document is gone: the generic conduit drops the mapping
    // document; the mail conduit may delete the desktop document too.
    virtual void PendrelDelete(CBriscaRecord* image, WYDocument* mapDocument, WYDocument* document,
                               std::int32_t flag);
    // Writes the image as a new handheld record and stores the new record ID in the image.
    virtual void PilotAdd(CBriscaRecord* image, RawRecord* raw, WYDocument* document, std::int32_t convert);

    // ---- Handheld-to-desktop decisions, one handheld record at a time ----
    // A decision that is finished raises the integer 0 (long); SyncPilotRec catches it.
    virtual void SyncPilotRec(RawRecord* raw, std::int32_t useHandheldFlags, std::int32_t* reread);
    virtual void HHToDesktop_CreateDuplicates(CBriscaRecord** handheld, CBriscaRecord** desktop, RawRecord* raw,
                                              char** recordId, WYDocument** document, WYDocument** mapDocument,
                                              RawRecord* ownRaw, std::int32_t** reread);
    virtual void HHToDesktop_HHNew(CBriscaRecord** handheld, WYDocument** mapDocument, RawRecord* ownRaw,
                                   std::int32_t** reread);
    // Marks the mapping document of a record archived on the handheld.
    void AlmArchive(CBriscaRecord* desktop, WYDocument* mapDocument, WYDocument* document);
    // Takes the document off the user's unread list of the mail database: 1 when it was there.
    std::int32_t MarkDocumentRead(WYDocument* document);

    // ---- The road of one HotSync ----
    void Engage();
    void EngageStandard();
    void SetSyncType(std::uint32_t type);
    std::uint32_t GetSyncType() const;
    void FastSyncRecords();
    void SlowSyncRecords();
    void CopyRecordsPCtoHH();

    // ---- Local side ----
    void ObtainLocalTables();
    std::int32_t GetLocationSetting();

    // ---- Handheld side ----
    void CreatePalmDatabase(CreateDBRecord* record, const std::string& name);
    std::int32_t OpenPalmDatabase(const std::string& name, int number, std::uint8_t* handle);
    void WritePalmRecord(RawRecord* record);
    void PurgeAllRecs(std::uint8_t handle, const std::string& name);
    void ClosePalmDatabase(std::uint8_t handle, const std::string& name);
    std::uint16_t GetDBRecordCount(std::uint8_t handle);
    void ReadPositionMap();
    void PurgeDeletedRecs();
    void ResetRecordIndex();
    void DeleteRec(RawRecord* record);
    void PilotStayAlive();
    std::int32_t ReadRecordByIndex(RawRecord* record);
    std::int32_t ReadNextModifiedRec(RawRecord* record);

    // ---- Desktop documents to the handheld ----
    // With `keepChanged`, the record is written marked changed: a HotSync broken before the desktop
    // took its change compares it again.
    void PilotUpdate(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument, bool keepChanged = false);
    void PilotDelete(CBriscaRecord* image, RawRecord* raw);
    // A desktop document without a mapping document: a new handheld record and its mapping.
    void SyncNewPendrelDocument(WYDocument* document);
    // A paired document (null when it was deleted on the desktop); *mapDeleted becomes 1 when
    // the mapping document was deleted.
    void SyncPendrelDocument(WYDocument* mapDocument, WYDocument* document, std::uint32_t flags,
                             std::int32_t* mapDeleted);

    // ---- Sync-state records ----
    void ObtainRemoteTables();
    void UpdateSyncDB();

    // ---- Mapping database ----
    // Empties the mapping database; with `keepArchived`, the pairings of messages deleted on the
    // handheld with a copy kept on the desktop stay (nothing else tells that they are not to go
    // to the handheld again).
    void CleanUpPdaMapFile(bool keepArchived = false);
    // Whether the mapping database holds a pairing (the document of what the Inbox pass saw is
    // none).
    bool MapHoldsPairings();
    void RefreshPdamapViews();
    WYDocument* GetSyncRecFromPalmRecordID(const char* recordId);
    WYDocument* GetSyncRecFromPendrelDocumentID(WYDocument* document);
    // Whether a pairing names the desktop document (false also when the look-up fails).
    bool IsPaired(WYDocument* document);
    WYDocument* GetPendrelDocumentFromSyncRec(WYDocument* mapDocument);
    // Deletes a pairing (throws the library's status as DeleteDocument does), remembering the
    // document it paired first (RememberDeletedPairing).
    void DeletePairing(WYDocument* mapDocument);
    // Remembers, before a pairing is deleted, the universal ID of the document it pairs, so that
    // what the deletion leaves unpaired is known without visiting every document. A pairing
    // that names none is not remembered.
    void RememberDeletedPairing(WYDocument* mapDocument);
    // The document that a pairing this HotSync deleted paired: *documentId its note ID, or 0 when
    // it is gone or deleted. False when this HotSync did not delete the pairing (nothing is
    // known of its document).
    bool DocumentOfDeletedPairing(unsigned long mapNoteId, unsigned long* documentId);
    void AlmGetSyncFlags(WYDocument* mapDocument, std::uint32_t* flags);
    void AlmSetSyncFlags(WYDocument* mapDocument, std::uint32_t flags);
    // Saves the pairing as both sides agree now (the document's sequence), dropping the marks of
    // a change under way. `untold`: the fields of the handheld's version that the document could
    // not take (which "?" stands for which character cannot be told), kept on the pairing until
    // the next time it is set current; AlmUntoldFields gives them (0 for none).
    void AlmSetCurrent(WYDocument* mapDocument, WYDocument* document, std::uint32_t untold = 0);
    std::uint32_t AlmUntoldFields(WYDocument* mapDocument);
    void AlmSetPdaId(WYDocument* mapDocument, CBriscaRecord* image);
    // `pendingRemoval`, when given, is saved with the pairing (see AlmSetPendingRemoval); with
    // `made`, a pairing made here stays open and is handed over (closed by AlmAPIRecordClose).
    // `pendingFolder` names the folder a document paired before its first save is still to be
    // put in (see AlmPendingFolder). `behind` saves the pairing as one whose document changed
    // since it was set current (its stored sequence 0), in the same save.
    void AlmAddSync(CBriscaRecord* image, WYDocument* document, WYDocument* mapDocument,
                    const char* pendingRemoval = nullptr, WYDocument** made = nullptr, const char* deposit = nullptr,
                    const char* pendingFolder = nullptr, bool behind = false);
    // The folder a new document is still to be put in: its pairing is saved first, with this
    // mark, then the document, then its folder; AlmSetCurrent drops the mark. A HotSync broken
    // between them finds a pairing without its document, or a document not yet in its folder.
    // Empty when nothing is pending.
    std::string AlmPendingFolder(WYDocument* mapDocument);
    // A pairing whose handheld record is still to be removed, its content being on the desktop
    // already: `kind` is kPendingDropPairing or kPendingKeepPairing (what becomes of the pairing
    // once the record is gone), null when nothing is pending. Saved at once, so that a HotSync
    // killed before the record goes leaves the next one to finish the removal. AlmSetCurrent
    // drops the mark.
    void AlmSetPendingRemoval(WYDocument* mapDocument, const char* kind);
    // The kind of removal pending on the pairing; empty when none.
    std::string AlmPendingRemoval(WYDocument* mapDocument);
    // The key of a message that may have reached "mail.box" from the paired Outbox record: saved
    // on the pairing before the message goes, so that a HotSync broken before the record is
    // removed looks the message up instead of sending it again. Null clears it; so does
    // AlmSetCurrent. AlmDeposit gives it, empty when there is none. `savedSequence` (0: none) is
    // the sequence the paired document has once the send has saved it, before it goes: a
    // document found later with a greater one was changed on the desktop since;
    // AlmDepositSequence gives it (0 when the pairing has none).
    void AlmSetDeposit(WYDocument* mapDocument, const char* key, std::uint32_t savedSequence = 0);
    std::string AlmDeposit(WYDocument* mapDocument);
    std::uint32_t AlmDepositSequence(WYDocument* mapDocument);
    // A conflict copy made from the paired document and on its way to the handheld: its
    // universal ID is saved on the pairing before it is sent, and AlmSetCurrent drops it once the
    // paired document is settled. AlmConflictCopy gives that ID; false when there is none.
    void AlmSetConflictCopy(WYDocument* mapDocument, WYDocument* copy);
    bool AlmConflictCopy(WYDocument* mapDocument, UNIVERSALNOTEID* copy);
    // A mark another tool stored as another value than text (a number): it names nothing, so the
    // log names the pairing's record (`line`, activity 22) and the mark is dropped and saved.
    void DropMarkNotText(WYDocument* mapDocument, const char* item, UINT line);
    std::string DescribeDatabase(WYDatabase* database);

    // ---- Log writers ----
    void WriteLogHeading();
    // Seven blanks and at most 255 characters of the record's subject, into a buffer of 500
    // bytes (the generic image has no subject: the blanks alone).
    virtual void GetRecordLogCaption(CBriscaRecord* image, char* buffer);
    // Notices about single records, each after the log heading.
    void LogChangedOnBothNotice(CBriscaRecord* image);
    void LogArchivedOnHandheldNotice(CBriscaRecord* image);
    void LogDuplicateTruncationNotice(CBriscaRecord* image);
    void LogDuplicateLossNotice(CBriscaRecord* image);
    void LogDeleteConflictNotice(CBriscaRecord* image);
    // 1 when a notice was written: the image was cut to fit the handheld (and, for an added
    // record, it is not a duplicate whose notice was written already).
    std::int32_t LogAddTruncationNotice(CBriscaRecord* image);
    std::int32_t LogUpdateTruncationNotice(CBriscaRecord* image);

    // ---- Progress window of a long pass ----
    // Replaces any open window with one for a pass of `count` items (none below 10 items);
    // StepProgressDialog once per item, before the item is handled.
    void CreateProgressDialog(std::int32_t count, const std::string& caption);
    void StepProgressDialog();
    void CloseProgressDialog();

    // Members, in the order of the object's layout.
    CAlmLink* m_Link = nullptr;
    std::uint8_t* m_SyncProperties;
    AppInfoRecord m_AppInfo;
    CategoryTable* m_CategoryNames = nullptr;
    HMODULE m_ResourceModule;
    std::uint8_t m_PalmDbHandle = 0;
    std::int32_t m_PalmDbOpen = 0;
    PositionMapRecord m_PositionMap;
    WYPendrelSession* m_Session = nullptr;
    WYDatabase* m_MailDatabase = nullptr;
    std::int32_t m_MailOnOtherServer = 0;
    std::string m_MailDatabasePath;
    WYDatabase* m_MapDatabase = nullptr;
    WYDatetime m_MailLastModified;
    WYDatetime m_LastSyncTime;
    std::int32_t m_BusyHandlerInstalled = 0;
    std::uint16_t m_RawRecordSize;
    std::string m_SyncSetName;
    // Both opened when first asked for (RecordMapView, NoteMapView); null until then.
    WYViewFolder* m_RecordMapView = nullptr;
    WYViewFolder* m_NoteMapView = nullptr;
    std::int32_t m_ViewRefreshCount = 0;
    std::int32_t m_ViewRefreshInterval = 500;
    std::uint32_t m_ReplicaRecordId = 0;
    std::uint32_t m_DatabaseRecordId = 0;
    WYNoteArray m_HandheldChangedMapDocs;
    // The pairings this HotSync deleted (note IDs of the mapping database) and the universal IDs
    // of the documents they paired.
    std::map<unsigned long, UNIVERSALNOTEID> m_DeletedPairings;
    std::int32_t m_DesktopUpdatedCount = 0;
    std::int32_t m_DesktopDeletedCount = 0;
    std::int32_t m_HandheldAddedCount = 0;
    std::int32_t m_HandheldUpdatedCount = 0;
    std::int32_t m_HandheldDeletedCount = 0;
    CRITICAL_SECTION m_SyncManagerLock;
    CSyncProgressDlg* m_ProgressDialog = nullptr;
    char* m_SavedLocation = nullptr;
    char* m_Location = nullptr;
    std::int32_t m_LocationSwitched = 0;
    CIdList* m_HandledHandheldIds = nullptr;
    CIdList* m_DuplicateDocIds = nullptr;

    // 1 when this HotSync made the handheld database (it held nothing of earlier HotSyncs).
    std::int32_t m_PalmDbCreated = 0;
    // Set when this HotSync starts without the pairings of earlier ones (the mapping database made
    // anew, or emptied for a handheld synchronised afresh), and the mail database's last-modified
    // time at the end of the last HotSync (from the sync-state records; no date when unknown).
    bool m_PairingsLost = false;
    WYDatetime m_LastSyncEnd;
    // Sets m_PairingsLost before anything of the pairings goes; a conduit that keeps its own
    // settings also remembers it there, so that the HotSync after a broken one still knows.
    virtual void MarkPairingsLost() { m_PairingsLost = true; }

    // ---- Pairings that cannot be read (mapping.cpp) ----
    // A look-up that meets a pairing whose items the conduit cannot read (another tool wrote it:
    // an item missing or of another type) mends what it can: a pairing that names its record and
    // its document gets its sequence again, as a pairing made again after lost pairings does
    // (behind its document when the document changed after the last HotSync). One that names
    // either not is dropped; neither its record nor its document is taken for new in this HotSync
    // (that would put the message on the other side twice): both wait, and the next HotSync
    // pairs them again by content, as after lost pairings. True when the pairing can be used.
    bool PairingReadable(WYDocument* mapDocument);
    void DropUnreadablePairing(WYDocument* mapDocument, const std::string& lookedUpKey, bool byRecord);
    // Pairings another tool damaged are dropped (as unreadable ones, with what they bring down)
    // before the handheld's records are walked, which would otherwise take a record's change into
    // the wrong document: one whose record ID is gone or no number (the first is in neither view,
    // so that its document would look unpaired to every pass), and one given that record ID. A
    // slow HotSync, and one after a HotSync that did not end, looks at every pairing; a fast one,
    // at the pairings changed since the point the last HotSync kept (without one, the passes meet
    // such pairings as they go).
    void DropDamagedPairings();
    // The point from which the mapping database's changes since the last HotSync are searched,
    // where the last HotSync kept one (the mail conduit keeps it with what its Inbox pass saw).
    virtual bool KeptMapChangesPoint(WYDatetime*) { return false; }
    // A pairing met otherwise than through the views (the mapping database's changes): one whose
    // "PdaRecordId" is no text is in neither view, so that its document would look unpaired; one
    // that cannot be read is dropped as above. True when it was dropped.
    bool DropIfUnreadable(WYDocument* mapDocument);
    // After a pairing whose record ID is a number naming that record was dropped: the pairing
    // that names the record (one given the dropped one's record ID, or the record's own) is
    // dropped as well where the record holds the dropped pairing's document and not its own, so
    // that the record does not take the wrong message and both documents are paired again by
    // content.
    void DropPairingsNotHeldBy(const std::string& recordId, UNIVERSALNOTEID droppedDocument);
    // RecordHoldsDocument for the document of that ID; false when it is gone.
    bool RecordHoldsDocumentOf(std::uint32_t recordId, UNIVERSALNOTEID unid);
    // The live record that holds the message of the document of that ID, as pairing again tells
    // it (ChooseMovedRecord among every record, the document packed as each category holds
    // it); 0 when none or more than one does, or the document is gone. A dropped pairing whose
    // record ID is not known asks it, so that a pairing given that ID (DropPairingsNotHeldBy)
    // goes as well.
    std::uint32_t RecordHoldingDocumentOf(UNIVERSALNOTEID unid);
    // How many pairings name the record (`byRecord`: its ID) or the document (its note map key);
    // dropping each of the (at most `count`) pairings that name it, as unreadable ones are.
    unsigned long PairingsOf(const std::string& key, bool byRecord);
    void DropPairingsOf(const std::string& key, unsigned long count, bool byRecord);
    // Whether a dropped pairing named the record, or the document (by its note map key).
    bool RecordWaitsForPairing(std::uint32_t recordId) const;
    bool DocumentWaitsForPairing(WYDocument* document) const;
    // Keeps the next HotSync pairing again (the mail conduit keeps it in the user's settings).
    virtual void MarkPairingsToMend() { m_PairingsToMend = true; }
    bool m_PairingsToMend = false;
    std::set<std::uint32_t> m_RecordsToPair;
    std::set<std::string> m_DocumentsToPair;

    // ---- Matching by content in a slow HotSync (transfer.cpp) ----
    // A record's content as matching compares it: its category and bytes; the mail conduit
    // leaves out what either side changes on its own (the read mark).
    virtual std::string RecordContentKey(const RawRecord& raw);
    // In a slow HotSync (or a fast one that may have met a pairing it could not read, see
    // m_MapChangesSearched), pairs a new desktop document with a handheld record of the same
    // content that no pairing names (one a broken HotSync wrote, or one whose pairings were lost) instead
    // of adding it again: true when the image got that record's ID. `raw` is a work buffer.
    bool MatchUnpairedRecord(CBriscaRecord* image, RawRecord* raw);
    // Handheld records that no pairing names, by content key; read once per HotSync, when first
    // needed (ReadUnpairedRecords).
    std::multimap<std::string, std::uint32_t> m_UnpairedRecords;
    void ReadUnpairedRecords();
    // The paired records, by the fingerprint of their content key (read with the unpaired ones).
    std::multimap<std::uint64_t, std::uint32_t> m_PairedRecordPrints;
    static std::uint64_t ContentPrint(const std::string& key);
    // A document that looks new (its own pairing names nothing another tool left readable) whose
    // message a paired record holds exactly, while that record does not hold its pairing's
    // document: that pairing was given the record ID of this document's. It is dropped, and the
    // document waits with it (true), so that the next HotSync pairs both again by content instead
    // of sending the message to the handheld a second time. `raw` is a work buffer.
    bool RecordTakenByAnotherPairing(CBriscaRecord* image, RawRecord* raw, WYDocument* document);
    bool m_PairingNamingNothingDropped = false;
    // Calls `each` with every record of the handheld database that is not deleted, in turn (one
    // buffer for any record it holds).
    void ForEachLiveRecord(const std::function<void(const RawRecord&)>& each);
    // The paired record of the image is gone from the handheld: another tool (one that installs
    // or restores records) may have given it a new unique ID. The unpaired record that holds the
    // image's message (ChooseMovedRecord) becomes the pairing's and the image's record: true when
    // there is one. `raw` is a work buffer.
    bool FollowRecordGivenNewId(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument);
    // Whether the handheld database holds no record of that ID.
    bool HandheldLacksRecord(std::uint32_t id);
    // Whether the handheld's record of that ID holds the document's message, as pairing again
    // compares them (ChooseMovedRecord with that record the only unpaired one); true as well
    // when the handheld holds no such record (nothing to tell).
    bool RecordHoldsDocument(std::uint32_t recordId, WYDocument* document);
    // The content key of the document's image as a new record (as the link is set up to pack).
    std::string PackedDocumentKey(WYDocument* document);
    // Sets the link up to pack a document as a record of the category holds it; the returned
    // call (empty when nothing changed) sets it back. The generic conduit packs alike in any.
    virtual std::function<void()> PackAsCategory(std::int16_t) { return {}; }
    // The unpaired record (m_UnpairedRecords) that holds the message whose content key the
    // document's image packs to, or 0: the generic conduit takes the same content only; the mail
    // conduit also a message the desktop changed since.
    virtual std::uint32_t ChooseMovedRecord(const std::string& desktopKey);
    // Set when the last HotSync of the user did not finish (it may have written a record and
    // not its pairing): this one matches by content as a slow one does.
    bool m_PreviousHotSyncBroken = false;
    // Set once this HotSync searched the mapping database's changes since the last one for
    // pairings it cannot read (the Inbox pass, narrowed by its kept state): a fast HotSync that
    // did not, or that dropped one, matches new documents by content as a slow one does.
    bool m_MapChangesSearched = false;
    // Set once the HotSync has done its last step (the sync-state records written).
    std::int32_t m_HotSyncFinished = 0;
    bool m_UnpairedRecordsRead = false;
    // Set when a pairing is dropped after the unpaired records were read (not while they are).
    bool m_UnpairedRecordsStale = false;
    bool m_ReadingUnpairedRecords = false;
    std::int32_t m_MatchedCount = 0;

    // The conduit handle of the Sync Manager registration.
    CONDHANDLE m_ConduitHandle = 0;

    // ---- A full handheld (transfer.cpp) ----
    // Once a record does not fit on the handheld, no more are added in this HotSync: what would
    // have been written is left out and counted, and the HotSync goes on and ends well but for
    // them; its end says how many were left out (the first failure's entry) and what to change.
    // Runs the write; false when the handheld had no room for it (the record is left out).
    bool Fits(const std::function<void()>& write);
    // Writes a paired document's image: a new record when it has none (not on a full handheld),
    // its record again otherwise (not one held back, see HoldBack); false when left out.
    bool WriteToHandheld(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument, WYDocument* document);
    bool m_HandheldFull = false;
    std::int32_t m_LeftOutCount = 0;
    std::unique_ptr<CSyncManagerAPIException> m_FullFailure;

    // ---- Handheld changes held back (heldback.cpp) ----
    // A handheld record whose change this HotSync could not take (a folder the mail database
    // lacks, a message that cannot be converted) is marked changed again once the HotSync has
    // cleared the handheld's marks, so that the next HotSync takes it again. A record that is no
    // longer there, or deleted, is left alone.
    void HoldBack(std::uint32_t recordId);
    bool IsHeldBack(std::uint32_t recordId) const;
    void MarkHeldBackChanged();
    std::vector<std::uint32_t> m_HeldBack;
    // The set is kept (KeepHeldBack) from before the handheld's marks are cleared until they are
    // set again, so that a HotSync broken in between leaves it to the next one, which starts with
    // it (TakeOverHeldBack): those records are not written over until a walk takes them again
    // (ReleaseHeldBack), and are marked changed again at its end. Each record is kept with the
    // fingerprint of what it held ("ID:fingerprint", joined with ","): the next HotSync takes over
    // only a record the handheld still holds as it was, so that a value left for another handheld
    // (one replaced since), or naming records that were not held back, changes nothing. An empty
    // text takes it back.
    void KeepHeldBack();
    virtual void KeepHeldBackValue(const std::string&) {}
    // The value a broken HotSync left (read with the settings); taken over once the handheld
    // database is open.
    std::string m_HeldBackLeft;
    void TakeOverHeldBack();
    void ReleaseHeldBack(std::uint32_t recordId);
    std::vector<std::uint32_t> m_HeldBackTakenOver;

private:
    void RestoreLocation();
    void StayAliveQuietly();
    void OpenMapView(WYViewFolder** view, const char* name, int position);
    // The views of the pairings by handheld record and by desktop document, each opened on first
    // use (a failed open is fatal, as one in OpenSections).
    WYViewFolder* RecordMapView();
    WYViewFolder* NoteMapView();
    WYDocument* FindMapDocument(WYViewFolder* view, const std::string& key, unsigned long* found = nullptr);
};

// Process-wide state of the running HotSync.
extern CPendrelConduit* g_CurrentConduit;
extern const char* HotSyncUserName;
extern WYPendrelSession* CurrentSession;
extern char AbbreviatedUserName[260];
extern ENG_PASSWORD_PROC PreviousPasswordHandler;
extern ENG_BUSY_PROC PreviousBusyHandler;

// The engine's busy handler while a HotSync runs (exported as _SignalBusy).
extern "C" std::uint16_t _SignalBusy(std::uint16_t state);
// The engine's password handler while the databases of a HotSync are opened.
STATUS PasswordSignalHandler(void* context);

// A raw record's buffer of `size` zero bytes (internal error 2 when there is no memory).
void AllocateRawRecordMemory(RawRecord* record, std::uint16_t size);
void FreeRawRecordMemory(RawRecord* record);

// Closes a document handed out by the mapping lookups and clears the caller's pointer.
void AlmAPIRecordClose(WYDocument** document);
// Closes such a document when the scope ends with it still open (a failure on the way), so that
// a broken HotSync leaks no document.
class MapDocumentCloser {
public:
    explicit MapDocumentCloser(WYDocument** document) : m_Document(document) {}
    ~MapDocumentCloser()
    {
        try {
            AlmAPIRecordClose(m_Document);
        } catch (...) {
        }
    }
    MapDocumentCloser(const MapDocumentCloser&) = delete;
    MapDocumentCloser& operator=(const MapDocumentCloser&) = delete;

private:
    WYDocument** m_Document;
};
void AlmAPISyncSetDelete(WYDocument* document);
WYDatabase GetNoteDatabase(WYNote* note);
std::string DescribeViewFolder(WYViewFolder* view);

// Brings a server name into the form in which two names are compared.
void NormalizeServerName(WYPendrelSession* session, WYString& name);
