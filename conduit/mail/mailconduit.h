// The mail conduit: the generic synchronisation object for the handheld's Mail database. The
// mail passes (records from the handheld, folders to the handheld), the options it reads and
// its summary are hooks here that do nothing yet.
#pragma once

#include "sync/conduit.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

class CBriscaMailRecord;
class CPendrelOBJKITException;

// The folders of a mail database that a HotSync files messages in and takes them out of, each
// opened once and its members read once, then kept as the HotSync files: a HotSync of thousands
// of messages opens a folder once, not once a message (mailfolders.cpp). While a set is bound
// to a database (the HotSync's, from its opening to its end), MailFolderStatus, PutInMailFolder,
// InMailFolder and RemoveFromMailFolder work through it.
class MailFolderSet {
public:
    explicit MailFolderSet(WYDatabase* database);
    ~MailFolderSet();
    MailFolderSet(const MailFolderSet&) = delete;
    MailFolderSet& operator=(const MailFolderSet&) = delete;

    // The set bound to the database on this thread, or null.
    static MailFolderSet* Of(WYDatabase* database);

    // 0 when the database has the folder, else the status of its lookup.
    unsigned long Status(const char* name);
    // Whether the folder holds the note (false without the folder).
    bool Contains(const char* name, unsigned long noteId);
    // Files the note in the folder, or takes it out when it is there; a database without the
    // folder is left as it is.
    void Put(const char* name, unsigned long noteId);
    void Remove(const char* name, unsigned long noteId);

private:
    struct Folder {
        WYViewFolder view;
        bool membersRead = false;
        std::unordered_set<unsigned long> members;
    };
    // The folder of the name, opened at its first use; null without it (*status says why).
    Folder* Find(const char* name, unsigned long* status);
    Folder* Members(const char* name);

    WYDatabase* m_Database;
    std::map<std::string, Folder*> m_ByName;
    std::map<std::string, unsigned long> m_Missing;
    // By the folder's note ID: two names of one folder share it.
    std::map<unsigned long, std::unique_ptr<Folder>> m_Folders;
};

class CPendrelMailLink : public CAlmLink {
public:
    ~CPendrelMailLink() override;

    // Packs a mail image into the raw record's buffer (see PackMailRecord); an image of a deleted
    // record packs nothing and keeps the deleted bit.
    void ConvertToPalm(CBriscaRecord* image, RawRecord* raw, CategoryTable* categories) override;
    // A new mail image of the document (see mailconvert.cpp). An encrypted document is decrypted
    // in memory only: the conversion never saves it.
    void ConvertFromPendrel(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                            CBriscaRecord** image, std::int32_t skipChangeDetection) override;

    // The name abbreviated through the HotSync's session; an empty name fails with 0xC0000025.
    static void AbbreviateInPlace(WYString* name);
    // Appends "@" and the domain to the name when the domain is not empty.
    static void AppendDomain(WYString* name, const WYString& domain);
    // AppendDomain when the engine finds no domain part in the address.
    static void AppendDomainIfMissing(WYString* address, const WYString& domain);

    // The folder the conversion works for: 0 Inbox, 1 Outbox, 2 custom folder, 3 Drafts, 4 Trash.
    std::int32_t m_FolderCode = 0;
    // The mail category of the custom folder's mail: 0 (Inbox) or 3 (Filed).
    std::int32_t m_CustomFolderCategory = 0;
    // The mail database's unread list (not owned).
    WYDocumentArray* m_UnreadList = nullptr;
};

// Kinds of deposit kept on a pairing (the first letter of AlmDeposit): the pairing was made for a
// new Outbox record, or it pairs the desktop document that the record's message is sent from.
constexpr char kDepositOfNewRecord = 'N';
constexpr char kDepositOfPairedDocument = 'P';

// The user's settings value that marks a HotSync under way, the one that marks a HotSync that
// pairs the records again (both taken back when it finishes), and the one that remembers the
// note ID of the mapping database's document of what the last Inbox pass saw.
constexpr const char* kSyncUnderWayValue = "SyncUnderWay";
// The handheld records a broken HotSync held back, their IDs in decimal joined with ",".
constexpr const char* kHeldBackValue = "HeldBackRecords";
constexpr const char* kPairingsLostValue = "PairingsLost";
constexpr const char* kInboxStateNoteValue = "InboxStateNote";

class CPendrelMailConduit : public CPendrelConduit {
public:
    explicit CPendrelMailConduit(std::uint8_t* syncProperties);
    ~CPendrelMailConduit() override;

    std::string GetPalmDBName() override;
    // A Mail database without its application-info block (one the conduit made) gets the
    // standard one at once: the five Mail categories, then the Mail application's own fields.
    void GetRemoteCategories() override;
    // The pairing keeps the read mark a record was given and the category of the desktop's
    // folder it was written from; a different read mark on the desktop counts as a change of a
    // document of the Inbox or the custom folder (the Trash pass gives its records the mark).
    std::int32_t ExtendSyncRecord(WYDocument* mapDocument, CBriscaRecord* image) override;
    // The same for a document of the custom folder whose record was written with another
    // category (the desktop moved it into the folder).
    bool DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document) override;
    // A record the handheld moved to another category since it was written, while the desktop
    // kept the message in its folder, is written in the handheld's category.
    void KeepHandheldMove(CBriscaRecord* image, WYDocument* mapDocument) override;
    // Makes the document read when the handheld read its record since the record was written;
    // true when the unread list changed.
    bool TakeHandheldReadMark(CBriscaRecord* handheld, WYDocument* mapDocument, WYDocument* document);
    void LearnRecordCategory(WYDocument* mapDocument);
    // The category of the handheld record of that ID; false when the handheld has no such live
    // record (or cannot read it).
    bool LiveRecordCategory(std::uint32_t recordId, std::int32_t* category);
    void SetRemoteCategories() override;
    void GetConduitDisplayName(char* buffer, int size) override;
    void PendrelToPalm() override;
    std::string GetDocumentDescription(WYDocument* document) override;
    void ReadAppPreferenceText() override;
    void WriteVerboseSummary() override;
    void GetRecordLogCaption(CBriscaRecord* image, char* buffer) override;
    // The record's content without its read mark.
    std::string RecordContentKey(const RawRecord& raw) override;
    // The same content, else the record that stands out as the same message by the rules of
    // pairing again (pairingrecovery.cpp).
    std::uint32_t ChooseMovedRecord(const std::string& desktopKey) override;
    std::function<void()> PackAsCategory(std::int16_t category) override;

    // ---- Desktop mail folders to the handheld (mailtopalm.cpp) ----
    // Runs one message's part of a pass. A failure that lies in the message itself (IsMessageFault)
    // passes that message over: the log names it (`method`, `trace`, the resource text of what the
    // pass was doing) and the pass goes on; any other failure passes on.
    void ForOneMessage(WYDocument* document, const char* method, int trace, UINT failureText,
                       const std::function<void()>& work);
    // The Inbox pass: the selection that InboxOption asks for, then its sending.
    void SyncInboxFolder(CIdList* added);
    // The Inbox documents (note IDs, in the folder's order) delivered since the last HotSync
    // (unread ones only with InboxOption 0), or since the option's date (today's without a
    // previous HotSync); an invalid or future date is logged and ends the pass. The selection
    // keeps the folder's order, so the records reach the handheld in it.
    void SelectInboxSinceLastSync(std::vector<unsigned long>* selection, const std::vector<unsigned long>& inbox);
    void SelectInboxFromDate(std::vector<unsigned long>* selection, const std::vector<unsigned long>& inbox);
    // Each selected document not kept private goes to the handheld: a mapped one is updated, a
    // new one added (and remembered in `added`).
    void SendInboxSelection(CIdList* added, const std::vector<unsigned long>& selection);
    // How many of the documents have no pairing yet, counted up to `enough`.
    std::size_t CountUnpaired(const std::vector<unsigned long>& ids, std::size_t enough);
    // ---- What the last Inbox pass saw (inboxstate.cpp) ----
    // The documents of `inbox` (the Inbox's note IDs, ascending) that can have changed since the
    // last pass, ascending in *visit, when the kept state allows telling them (true); false
    // when it does not (*visit empty). Either way takes what this pass sees, for KeepInboxState.
    bool NarrowInboxToChanges(const std::vector<unsigned long>& inbox, std::vector<unsigned long>* visit);
    // Adds to `changed` the documents the mail database changed since `since`, those whose pairing
    // changed since `mapSince` or in this HotSync, and those of records the handheld changed in a
    // category no pass takes; false when a pairing leaves that unknown.
    bool CollectInboxChanges(const WYDatetime& since, const WYDatetime& mapSince, std::set<unsigned long>* changed);
    // Adds the document the pairing names (when the mail database still holds it) to `changed`;
    // false when the pairing cannot be read.
    bool AddPairedDocument(WYDocument* pairing, std::set<unsigned long>* changed);
    // Whether the pairings deleted since the pass began leave no Inbox document unpaired: each
    // one deleted by this HotSync, its document gone or not in the Inbox the pass saw.
    bool PairingsDeletedSinceLeaveInboxPaired();
    // Keeps what this pass saw, once the desktop-to-handheld passes ended without a failure
    // (`failed` tells of one not reported yet); after one, only what a full handheld left out.
    void KeepInboxState(bool failed = false);
    std::string InboxStateIdentity();
    bool m_InboxStateSeen = false;
    bool m_InboxPassEnded = false;  // the Inbox pass visited its whole selection
    unsigned long m_InboxStateNoteId = 0;
    std::uint32_t m_InboxStateReported = 0;
    WYDatetime m_InboxStateSince;
    WYDatetime m_InboxStateMapSince;
    std::vector<unsigned long> m_InboxStateInbox;
    std::vector<unsigned long> m_InboxStateUnread;
    // Whether the state document holds these two lists already (read so by this pass).
    bool m_InboxStateInboxKept = false;
    bool m_InboxStateUnreadKept = false;
    // The state document's note ID as the user's settings remember it (0: none): it is found
    // through it without opening the record map view, which reads an entry per pairing.
    std::uint32_t m_RememberedStateNoteId = 0;
    // The state document, open, or null when there is none.
    WYDocument* FindInboxState();
    bool KeptMapChangesPoint(WYDatetime* since) override;
    // The note IDs of a folder of the mail database as `read` gives them (FolderNoteIds or
    // FolderNoteIdSet); a folder that cannot be opened fails the pass (`method`, `position`, what
    // it was doing in `text6`), fatally unless the database lacks the folder: that leaves out the
    // pass alone, naming the folder.
    using FolderReader = std::vector<unsigned long> (*)(WYDatabase*, const char*);
    std::vector<unsigned long> ReadMailFolder(const char* folder, FolderReader read, const char* method, int position,
                                              const std::string& text6);
    // The Inbox documents a full handheld left out: those the last pass left out (ascending, read
    // with the state), which this pass tries again whatever else it selects, and those this pass
    // leaves out, kept with the state for the next.
    std::vector<unsigned long> m_KeptLeftOut;
    std::vector<unsigned long> m_InboxLeftOut;
    // What the Trash and custom-folder passes saw of their folders (kept with the Inbox's): the
    // folder's documents (ascending; `seen` once the pass read them), whether the kept state
    // holds that list already, and the kept list as read (`keptRead` when it is usable).
    struct FolderState {
        bool seen = false;
        bool kept = false;
        bool keptRead = false;
        std::vector<unsigned long> ids;
        std::vector<std::string> keptText;
    };
    FolderState m_TrashState;
    FolderState m_CustomState;
    // The documents that can have changed since the last pass (taken by the Inbox pass when its
    // kept state can be used), and the handheld records that changed in a category no pass takes
    // from the handheld (their documents are among those).
    std::set<unsigned long> m_StateChanges;
    std::vector<std::uint32_t> m_PassedOverRecords;
    // Sends a document that has no pairing to the handheld as a new record, and remembers it:
    // the folder passes that follow visit those of their folders too, as it is paired now (a
    // message of the Trash that the Inbox pass sent goes to the Deleted category).
    void SendNewDocument(WYDocument* document);
    std::vector<unsigned long> m_SentAsNew;
    // The documents of a folder pass to visit (`members`, the folder's documents ascending): those
    // that joined the folder since the last pass and those that can have changed since, when the
    // kept state tells them; else all of them. Takes what the pass sees for KeepInboxState.
    std::vector<unsigned long> NarrowFolderPass(const std::vector<unsigned long>& members, FolderState* state);
    // The custom folder's name and category, for which its kept list holds.
    std::string CustomFolderIdentity();
    void SyncDrafts(CIdList* added);
    void SyncDuplicateDocuments(CIdList* added);
    void SyncCustom(CIdList* added);
    void SyncTrash();
    void SyncDeletedMail();
    // Delete the handheld's records of the Inbox, and of the custom folder (the Filed or the
    // Inbox category, as the custom option says), before new ones are sent.
    void ClearPalmInbox();
    void ClearPalmCustomFolder();
    // Empties a handheld mail category (0 Inbox, or the custom folder's) with its mappings.
    // `caption` is the resource text its progress window shows.
    void ClearPalmCategory(std::int32_t folderCode, std::int16_t category, UINT caption, const char* method,
                           int deleteTrace, int readTrace);
    void UpdateUnreadMarks();

    // ---- Handheld mail to the desktop ----
    void FastPalmToPendrel() override;
    void SlowPalmToPendrel() override;
    void SyncPilotRec(RawRecord* raw, std::int32_t useHandheldFlags, std::int32_t* reread) override;
    void HHToDesktop_CreateDuplicates(CBriscaRecord** handheld, CBriscaRecord** desktop, RawRecord* raw,
                                      char** recordId, WYDocument** document, WYDocument** mapDocument,
                                      RawRecord* ownRaw, std::int32_t** reread) override;
    void HHToDesktop_HHNew(CBriscaRecord** handheld, WYDocument** mapDocument, RawRecord* ownRaw,
                           std::int32_t** reread) override;
    void PendrelDelete(CBriscaRecord* desktop, WYDocument* mapDocument, WYDocument* document,
                       std::int32_t unused) override;
    void PendrelAdd(CBriscaRecord* handheld, WYDocument* mapDocument);
    void PendrelUpdate(CBriscaRecord* handheld, CBriscaRecord* desktop, WYDocument* mapDocument, WYDocument* document,
                       std::int32_t unused);
    void SetLinkFolderFromCategory(std::int16_t category);
    void ApplyDeliveryOptions(CBriscaRecord* handheld, CBriscaRecord* changeSource, WYDocument* document);
    void SetSendToFromRecord(CBriscaRecord* handheld, WYDocument* document);
    void SetCopyToFromRecord(CBriscaRecord* handheld, WYDocument* document);
    void SetBlindCopyToFromRecord(CBriscaRecord* handheld, WYDocument* document);
    void CallComputeWithForm_1(WYDocument* document, CBriscaRecord* handheld, std::int32_t countDraft);
    void KeepFirstPrincipal(WYDocument* document);
    void DigitallySignMessageIfNecessary(WYDocument* document, CBriscaRecord* handheld, std::int32_t countDraft);
    // The recipients of an Outbox record with their groups expanded; other records' unchanged.
    std::string ExpandOutboxRecipients(const char* text, CBriscaRecord* handheld);
    // Notices of the handheld-to-desktop decisions, each headed by the conduit's log heading
    // where the log has none yet.
    void LogRecordWarning(CBriscaRecord* image);
    // An Outbox message without a recipient is neither sent nor saved: it stays in the
    // handheld's Outbox, and the log says so, naming it.
    void LogOutboxWithoutRecipients(CBriscaRecord* image);
    // A handheld record whose texts do not end inside it (another tool damaged it) is not taken:
    // the log names it by its document (null for an unpaired record: by its category and what
    // its subject reads).
    void LogDamagedRecord(CBriscaRecord* image, WYDocument* document);
    // The fields of a handheld version that its document keeps as it had them, because which
    // "?" stands for which character (or name) cannot be told: a line for the subject, the body
    // and the recipients each.
    void LogUntoldFields(CBriscaRecord* image, std::uint32_t untold);
    void LogOutboxDuplicateA(CBriscaRecord* image);
    void LogOutboxDuplicateB(CBriscaRecord* image);
    void LogOutboxDuplicateC(CBriscaRecord* image);
    // An Outbox record whose message the desktop (or another handheld) sent since the last
    // HotSync is not sent again: the log says so, naming it.
    void LogOutboxSentMeanwhile(CBriscaRecord* image);
    // Whether the paired document is a desktop draft that was sent since its record was written
    // from "($Drafts)": it has left that folder and was posted (the desktop's mail program sent it,
    // or another handheld did).
    bool DraftSentSinceWritten(WYDocument* mapDocument, WYDocument* document);
    // Moves an Outbox record that is not sent to the handheld's Draft category, written through
    // `ownRaw` and marked changed until the HotSync ends, so that one broken before the pairing is
    // settled compares the draft again.
    void HoldOutboxAsDraft(CBriscaMailRecord* image, RawRecord* ownRaw, WYDocument* mapDocument);

    // The mail database's unread list as the passes see it (also the link's m_UnreadList).
    WYDocumentArray* m_UnreadDocuments = nullptr;
    // The mail folders of the HotSync, bound to the mail database once it is open.
    std::unique_ptr<MailFolderSet> m_MailFolders;
    void AfterLocalTablesOpened() override;
    // The Mail options of the HotSync user, read once by the constructor.
    std::int32_t SentSaveOption = 0;
    std::int32_t InboxOption = 0;
    std::int32_t CustomOption = 0;
    std::int32_t ClearInboxOption = 0;
    std::int32_t ClearCustomOption = 0;
    std::int32_t EnableInboxOption = 0;
    std::int32_t EnableOutboxOption = 0;
    std::int32_t EnablePilotDeleteOption = 0;
    std::int32_t EnablePendrelDeleteOption = 0;
    std::int32_t EnableCustomOption = 0;
    std::int32_t EnablePilotDraftsOption = 0;
    std::int32_t EnablePendrelDraftsOption = 0;
    std::int32_t EnableSlowSyncOption = 0;
    std::uint32_t InboxDateRangeOption = 0;
    std::string m_ViewFolderName;
    std::string m_SignatureText;
    std::int32_t m_SentCount = 0;
    std::int32_t m_DraftSavedCount = 0;
    std::int32_t m_TrashFiledCount = 0;
    std::int32_t m_DeletedMovedCount = 0;
    CIdList m_SentSavedNoteIds;
    CIdList* m_DuplicateNoteIds = nullptr;
    // The pairing of the Outbox document being prepared for sending (null for a new record):
    // where a message saved unsent records that its handheld record is still to be removed.
    WYDocument* m_OutboxPairing = nullptr;

    // Ends what a broken HotSync left pending on a pairing: removes the handheld record whose
    // message was saved already, then drops the pairing or clears the mark.
    void FinishPendingRemoval(CBriscaRecord* handheld, WYDocument* mapDocument, const std::string& kind);
    // Sends an Outbox record's message, then removes the record; the pairing holds the message's
    // deposit key meanwhile (AlmSetDeposit), so that a HotSync broken after the send removes the
    // record and one broken before sends the message, never twice. A message that cannot be put
    // into "mail.box" leaves the record where it is: `takeBack` undoes what the caller did for the
    // send, and the failure passes on as a fatal conduit exception with the resource text
    // `failureText`, naming "mail.box". A message kept as a copy (`kept`, saved before the send)
    // is saved again once sent, with the sender and the time the send stamped into it.
    void SendFromRecord(WYDocument* message, CBriscaRecord* handheld, WYDocument* pairing, const std::string& context1,
                        const char* method, std::uint32_t failureText, const std::function<void()>& takeBack,
                        bool kept);
    // Whether "mail.box" holds a message whose text item `item` is `key` (by default the deposit
    // key).
    bool FoundInMailBox(const std::string& key, const char* item = "PdaDeposit");
    // In a slow HotSync, pairs a new handheld draft with the desktop draft of the same content
    // that no pairing names (the two were one message before the pairings were lost, or before
    // a broken HotSync saved the pairing) instead of saving it again: true when paired.
    bool PairUnpairedDraft(CBriscaRecord* handheld);
    std::multimap<std::string, unsigned long> m_UnpairedDrafts;
    // The drafts whose pairing names a record the handheld no longer holds: content key, note ID.
    std::vector<std::pair<std::string, unsigned long>> m_DraftsOfMissingRecords;
    bool m_UnpairedDraftsRead = false;
    // Of m_DraftsOfMissingRecords, the draft that the record of this content key holds as it is
    // (the same bytes, or the same draft as the handheld keeps it), when one stands out; else 0.
    unsigned long ChooseDraftOfMovedRecord(const std::string& recordKey);
    // Finishes the send a broken HotSync left on the pairing: true when the message was sent and
    // its record is removed now; false when it was not, the pairing then being as before the
    // send, or gone with the copy kept for a new record. `asSaved` tells, for a paired document
    // not sent, whether it holds what the broken send saved into it, unchanged since (the send
    // goes on from it); any other meets its record as after an unbroken HotSync.
    bool ResumeDeposit(CBriscaRecord* handheld, WYDocument* mapDocument, const std::string& deposit, bool* asSaved);

    // After the mapping database was lost (made anew in this HotSync, for a handheld last
    // synchronised with this mail database): pairs the handheld's records with their documents
    // again, as the last HotSync left them, and applies the deletions either side made since to
    // the other side's unchanged copy, where they can be told apart (pairingrecovery.cpp).
    void RecoverPairings();
    // After the pairings were lost: whether the Outbox record's message went to "mail.box" in a
    // HotSync broken before the record was removed (found by the record's key, which every
    // message sent from a record carries). Sent, the record is removed now (its document leaves
    // the Drafts folder, and the pairing `mapDocument`, when there is one, goes): true. Not sent,
    // a copy kept for that send (in "($Sent)", not a draft) goes, and the record is sent as usual.
    bool SentBeforePairingsLost(CBriscaRecord* handheld, WYDocument* mapDocument);
    // The handheld's unchanged Inbox records that no document pairs with: deleted as their
    // documents were on the desktop, when the desktop deleted as many documents since.
    void ApplyDesktopDeletions(const std::vector<std::uint32_t>& unchanged);
    // The documents no record pairs with, of those the handheld holds: deleted as their records
    // were on the handheld, when it deleted as many records (`deletions`).
    void ApplyHandheldDeletions(const std::set<unsigned long>& alone, std::size_t deletions);

    // After a broken HotSync: finishes the pending removals whose handheld record is gone already
    // (the HotSync broke after removing it), dropping or clearing their pairings.
    void FinishBrokenRemovals();
    // Takes the "under way" mark of the user's settings back once the HotSync finished, and the
    // slow-sync request it met.
    void MarkHotSyncFinished();
    void MarkPairingsLost() override;
    void MarkPairingsToMend() override;

private:
    void ReadMailOptions();
    // The HotSync user's name, and a number written into the user's settings key (false when
    // it cannot be written).
    std::string UserName() const;
    bool SetUserValue(const char* name, std::uint32_t value);
    void KeepHeldBackValue(const std::string& text) override;
    void SendDuplicateNow(WYDocument* copy);
    // The conflict copy a broken HotSync left named on the pairing, opened into *copy; whether
    // it reached the handheld already. False when there is none (or it is gone).
    bool FindConflictCopy(WYDocument* mapDocument, WYDocument* copy, bool* onHandheld);
    CPendrelMailLink* MailLink() { return static_cast<CPendrelMailLink*>(m_Link); }
};

// The item that carries into a message sent from a handheld Outbox record the record's key: the
// HotSync user, the record's ID and its content (SentRecordKey), which a HotSync without the
// pairings can tell again from the record.
constexpr const char* kSentRecordItem = "PdaSentRecord";
std::string SentRecordKey(CBriscaRecord* handheld);

// The note IDs of a folder's documents, read before any of them is handled. Throws the
// library's status when the folder cannot be opened.
std::vector<unsigned long> FolderNoteIds(WYDatabase* database, const char* name);
// The same documents as a set: ascending note IDs, read without walking the folder's entries.
std::vector<unsigned long> FolderNoteIdSet(WYDatabase* database, const char* name);
// The note IDs of a table, ascending and each once (inboxstate.cpp).
std::vector<unsigned long> SortedIds(const WYNoteArray& array);

// Whether a failure lies in the message itself (an item of a type the conversion does not take,
// a value that cannot be read or converted, a text longer than an item takes), not in the
// database, the engine or the disk: that message is passed over, the others go on.
bool IsMessageFault(unsigned long status);
// Whether the status is the engine's "not found" (a folder or form the database does not have).
bool IsNotFoundStatus(unsigned long status);
// 0 when the mail database has the folder, else the status that opening it failed with.
unsigned long MailFolderStatus(WYDatabase* database, const char* name);
// The failure of a pass that could not open a folder of the mail database (`database` describes
// it, `text6` says what the pass was doing); a folder the database does not have is named, with
// the advice to add it.
CPendrelOBJKITException MailFolderFailure(std::int32_t fatal, const char* method, int position, unsigned long status,
                                          const std::string& folder, const std::string& database,
                                          const std::string& text6);
// A failure the mail server refused the user (`status`): its "mail.box" missing, which only the
// server makes, or closed to the user (to deposits, when `depositing`) is named with the server,
// whose administrator can mend it, where another HotSync alone cannot; any other failure is left
// as it is.
void NameMailBoxRefusal(WYPendrelSession* session, unsigned long status, bool depositing,
                        CPendrelOBJKITException* failure);
// Adds the document to the mail database's folder; a database without that folder is left as
// it is.
void PutInMailFolder(WYDatabase* database, const char* name, WYDocument* document);
// Whether the named folder of the mail database holds the document (false without the folder).
bool InMailFolder(WYDatabase* database, const char* name, WYDocument* document);
// Takes the document out of the named folder of the mail database when it is there.
void RemoveFromMailFolder(WYDatabase* database, const char* name, WYDocument* document);
// The document's recipients of one kind as the handheld is given them (joined with ",",
// abbreviated, the sender's domain added where a name has none), whole.
std::string DocumentRecipients(WYDocument* document, WYRECIPIENTTYPE type);
// Whether the handheld message names a recipient in To, Cc or Bcc.
bool HasRecipients(const CBriscaMailRecord* mail);
// Whether the desktop document names a recipient in "SendTo", "CopyTo" or "BlindCopyTo".
bool DocumentHasRecipients(WYDocument* document);
// Whether the read mark kept on the pairing differs from `read` (false when none is kept), and
// keeping one (the pairing is saved by its caller).
bool ReadMarkDiffers(WYDocument* mapDocument, bool read);
void KeepReadMark(WYDocument* mapDocument, bool read);
// Whether the category kept on the pairing differs from `category` (false when none is kept),
// whether it is `category` (false when none is kept), and keeping one.
bool CategoryDiffers(WYDocument* mapDocument, std::int32_t category);
bool KeptCategory(WYDocument* mapDocument, std::int32_t category);
void KeepCategory(WYDocument* mapDocument, std::int32_t category);

// A library string as a standard string (empty for a null string).
std::string TextOf(const WYString& text);
// The first value of a document's text item; false when the item is missing or its list empty.
bool GetFirstTextValue(WYDocument* document, const char* name, std::string* text);
// Element 0 of a document's text item; empty without the item.
std::string FirstTextElement(WYDocument* document, const char* name);

// 1 and the item read into *item when the document has it; else 0 with *item untouched. For
// text lists (WYText) and date/time lists (WYDatetimes).
template <typename List>
int GetItemIfPresent(WYDocument* document, const char* name, List* item);
// 1 when the note's item is missing, not rich text, or rich text of nothing but plain
// paragraphs in the default font; -1 when a record's stored length reaches past the item's
// value (damaged: it must not be read); 0 otherwise, or when the note cannot be opened (logged).
// *plainWithFiles (when given) tells a body that is plain apart from the files it shows.
int IsPlainTextBody(WYDatabase* database, const UNIVERSALNOTEID* unid, const char* itemName,
                    bool* plainWithFiles = nullptr);

// The conduit's own notices in a record's body are no text of the user's: they never reach the
// document, and they are no change of the message. The notice that a message's files stay on
// the desktop is written into the Inbox's records only: a record moved out of the Inbox on the
// handheld still carries it, and its desktop image made for the record's new category does
// not, so the handheld image loses it. The notice that a body was cut stands in both images
// (a record moved, or edited, on the handheld): both lose it, and they compare by the text the
// user reads and writes; a record whose text the user shortened keeps it where the desktop's
// image, no longer cut, would have it, and loses it there (handheldwalk.cpp).
void ForgetConduitNotices(CBriscaRecord* desktopImage, CBriscaRecord* handheldImage);

// Creates the mail conduit of a HotSync; it becomes the current conduit.
CPendrelConduit* CreateMailConduit(std::uint8_t* syncProperties);
