// The handheld side of the mail passes: which handheld mail records a fast and a slow HotSync
// look at, and the decision for each record (new, changed, deleted, archived, changed on both
// sides).
#include "mailconduit.h"

#include "deliverydates.h"
#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"
#include "sync/syncint.h"

#include "win32ui.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Frees a walk's raw-record buffer; the walk's exceptions pass through.
struct WalkBuffer {
    RawRecord raw{};
    ~WalkBuffer()
    {
        if (raw.m_pBytes)
            FreeRawRecordMemory(&raw);
    }
    void Clear()
    {
        if (raw.m_pBytes)
            std::memset(raw.m_pBytes, 0, raw.m_TotalBytes);
    }
};

// The walk's buffer and a progress window for the handheld database's records.
void StartWalk(CPendrelMailConduit* conduit, WalkBuffer* buffer, UINT caption)
{
    buffer->raw.m_FileHandle = conduit->m_PalmDbHandle;
    // Room for any record the handheld can hold, not only for those the conduit writes.
    AllocateRawRecordMemory(&buffer->raw, SYNC_MAX_RECORD_SIZE);
    std::uint16_t count = 0;
    if (CallLocked(&conduit->m_SyncManagerLock,
                   [&] { return SyncGetDBRecordCount(conduit->m_PalmDbHandle, &count); }))
        count = 0;
    conduit->CreateProgressDialog(count, ResourceText(caption));
}

// Takes each record of the category to SyncPilotRec as one the handheld changed; with
// `unchangedOnly`, only those not marked changed (a walk of the changed records took the others).
void ReadCategory(CPendrelMailConduit* conduit, WalkBuffer* buffer, std::int16_t category, const char* method,
                  int position, bool unchangedOnly)
{
    conduit->ResetRecordIndex();
    conduit->SetLinkFolderFromCategory(category);
    for (;;) {
        conduit->StepProgressDialog();
        buffer->raw.m_CatId = category;
        const SYNC_STATUS status =
            CallLocked(&conduit->m_SyncManagerLock, [&] { return SyncReadNextRecInCategory(&buffer->raw); });
        if (status == SYNCERR_FILE_NOT_FOUND) {
            buffer->Clear();
            return;
        }
        if (status)
            throw CSyncManagerAPIException(1, ResourceText(res::kReadRecordFailed), method, position, status,
                                           "SyncReadNextRecInCategory");
        if (!(unchangedOnly && (buffer->raw.m_Attribs & RECATTR_DIRTY))) {
            buffer->raw.m_Attribs |= RECATTR_DIRTY;
            std::int32_t reread = 0;
            conduit->SyncPilotRec(&buffer->raw, 1, &reread);
        }
        buffer->Clear();
    }
}

// Whether the conduit's notice (resource text `id`) stands in the image's body at `at`.
bool NoticeAt(CBriscaMailRecord* image, UINT id, std::int32_t at)
{
    const std::string notice = ResourceText(id);
    if (at < 0 || !image->m_Body || image->IsDeleted() || notice.empty())
        return false;
    const std::size_t length = std::strlen(image->m_Body);
    const auto from = static_cast<std::size_t>(at);
    return from + notice.size() <= length && std::memcmp(image->m_Body + from, notice.data(), notice.size()) == 0;
}

// Takes that notice out of the image's body: true when it stood there.
bool ForgetNotice(CBriscaMailRecord* image, UINT id, std::int32_t at)
{
    if (!NoticeAt(image, id, at))
        return false;
    const std::string body = image->m_Body;
    const auto from = static_cast<std::size_t>(at);
    image->SetText(&image->m_Body, (body.substr(0, from) + body.substr(from + ResourceText(id).size())).c_str());
    return true;
}

}  // namespace

void ForgetConduitNotices(CBriscaRecord* desktopImage, CBriscaRecord* handheldImage)
{
    auto* desktop = static_cast<CBriscaMailRecord*>(desktopImage);
    auto* handheld = static_cast<CBriscaMailRecord*>(handheldImage);
    // (An Inbox record's desktop image carries the files notice as well: both keep it.)
    if (!NoticeAt(desktop, 4065, desktop->m_FilesNoticeAt))
        ForgetNotice(handheld, 4065, desktop->m_FilesNoticeAt);
    if (ForgetNotice(handheld, 4066, desktop->m_CutNoticeAt))
        ForgetNotice(desktop, 4066, desktop->m_CutNoticeAt);
}

void CPendrelMailConduit::SetLinkFolderFromCategory(std::int16_t category)
{
    auto* link = static_cast<CPendrelMailLink*>(m_Link);
    switch (category) {
    case MAILCAT_INBOX: link->m_FolderCode = 0; break;
    case MAILCAT_OUTBOX: link->m_FolderCode = 1; break;
    case MAILCAT_DELETED: link->m_FolderCode = 4; break;
    case MAILCAT_DRAFT: link->m_FolderCode = 3; break;
    default: break;
    }
}

void CPendrelMailConduit::FastPalmToPendrel()
{
    WalkBuffer buffer;
    try {
        m_MailDatabase->GetUnreadList(m_UnreadDocuments, 0);
        DropDamagedPairings();
        if (EnableSlowSyncOption) {
            SlowPalmToPendrel();
            // The pairings the slow pass removed must not be found again by the walk below.
            RefreshPdamapViews();
        }
        StartWalk(this, &buffer, 3510);
        while (ReadNextModifiedRec(&buffer.raw)) {
            StepProgressDialog();
            const std::int16_t category = buffer.raw.m_CatId;
            const bool deleted = (buffer.raw.m_Attribs & RECATTR_DELETED) != 0;
            // (A damaged record of any category is named, and its paired document written again.)
            const bool handle = category == MAILCAT_INBOX || category == MAILCAT_DRAFT ||
                                (category == MAILCAT_OUTBOX && EnableOutboxOption) ||
                                (category == MAILCAT_DELETED && (EnablePilotDeleteOption || deleted)) ||
                                MailRecordDamaged(buffer.raw);
            if (handle) {
                SetLinkFolderFromCategory(category);
                std::int32_t reread = 0;
                SyncPilotRec(&buffer.raw, 1, &reread);
            } else if (!deleted) {
                m_PassedOverRecords.push_back(buffer.raw.m_RecId);
            }
            buffer.Clear();
        }
        // A message in the Outbox waits to be sent whether or not the handheld changed it since
        // the last HotSync (it may have been written while the Outbox was not synchronised); the
        // slow walk above took each one already.
        if (EnableOutboxOption && !EnableSlowSyncOption)
            ReadCategory(this, &buffer, MAILCAT_OUTBOX, "CPendrelMailConduit::FastPalmToPendrel", 2, true);
        CloseProgressDialog();
    } catch (CBriscaException& failure) {
        CloseProgressDialog();
        failure.AddTrace("CPendrelMailConduit::FastPalmToPendrel", 10);
        throw;
    }
}

void CPendrelMailConduit::SlowPalmToPendrel()
{
    WalkBuffer buffer;
    try {
        m_MailDatabase->GetUnreadList(m_UnreadDocuments, 0);
        DropDamagedPairings();
        RecoverPairings();
        StartWalk(this, &buffer, 3511);
        const char* const method = "CPendrelMailConduit::SlowPalmToPendrel";
        const bool inbox = EnableInboxOption || (EnableCustomOption && CustomOption == 0);
        if (inbox)
            ReadCategory(this, &buffer, MAILCAT_INBOX, method, 1, false);
        if (EnableOutboxOption)
            ReadCategory(this, &buffer, MAILCAT_OUTBOX, method, 2, false);
        ResetRecordIndex();
        SetLinkFolderFromCategory(MAILCAT_DELETED);
        while (ReadNextModifiedRec(&buffer.raw)) {
            StepProgressDialog();
            // A record deleted on the handheld has lost its category (it reads as 0): it is
            // taken whatever its category says, as in a fast HotSync; so is a damaged record of a
            // category that no walk of the categories takes.
            const std::int16_t category = buffer.raw.m_CatId;
            const bool deleted = (buffer.raw.m_Attribs & RECATTR_DELETED) != 0;
            const bool readByCategory = (category == MAILCAT_INBOX && inbox) ||
                                        (category == MAILCAT_OUTBOX && EnableOutboxOption) ||
                                        (category == MAILCAT_DRAFT && EnablePilotDraftsOption);
            if (deleted || (category == MAILCAT_DELETED && EnablePilotDeleteOption) ||
                (!readByCategory && MailRecordDamaged(buffer.raw))) {
                buffer.raw.m_Attribs |= RECATTR_DIRTY;
                std::int32_t reread = 0;
                SyncPilotRec(&buffer.raw, 1, &reread);
            }
            buffer.Clear();
        }
        if (EnablePilotDraftsOption)
            ReadCategory(this, &buffer, MAILCAT_DRAFT, method, 4, false);
        CloseProgressDialog();
    } catch (CBriscaException& failure) {
        CloseProgressDialog();
        failure.AddTrace("CPendrelMailConduit::SlowPalmToPendrel", 10);
        throw;
    }
}

void CPendrelMailConduit::SyncPilotRec(RawRecord* raw, std::int32_t, std::int32_t* reread)
{
    if (reread)
        *reread = 0;
    CBriscaRecord* handheld = nullptr;
    CBriscaRecord* desktop = nullptr;
    WYDocument* mapDocument = nullptr;
    WYDocument* document = nullptr;
    RawRecord ownRaw{};
    std::int32_t* rereadFlag = reread;
    auto cleanUp = [&] {
        delete handheld;
        handheld = nullptr;
        delete desktop;
        desktop = nullptr;
        AlmAPIRecordClose(&document);
        AlmAPIRecordClose(&mapDocument);
        if (ownRaw.m_TotalBytes > 0)
            FreeRawRecordMemory(&ownRaw);
    };
    // A record a broken HotSync held back is taken again here like any other.
    ReleaseHeldBack(raw->m_RecId);
    try {
        try {
            handheld = new CBriscaMailRecord(*raw, m_CategoryNames);
            char recordId[16];
            std::snprintf(recordId, sizeof recordId, "%ld", static_cast<long>(static_cast<std::int32_t>(raw->m_RecId)));
            char* recordIdText = recordId;
            mapDocument = GetSyncRecFromPalmRecordID(recordId);
            // A record whose texts do not end inside it holds no message the user wrote: the
            // desktop stays as it is, and a paired record gets its document's version again.
            if (static_cast<CBriscaMailRecord*>(handheld)->m_Damaged) {
                WYDocument* paired = mapDocument ? GetPendrelDocumentFromSyncRec(mapDocument) : nullptr;
                if (paired == kMissingDocument)
                    paired = nullptr;
                MapDocumentCloser closePaired(&paired);
                LogDamagedRecord(handheld, paired);
                if (paired)
                    m_HandheldChangedMapDocs.Add(mapDocument->GetNoteID());
                cleanUp();
                return;
            }
            if (SentBeforePairingsLost(handheld, mapDocument)) {
                cleanUp();
                return;
            }
            if (!mapDocument) {
                // Its pairing could not be read: the desktop may hold the message already. The
                // record waits for the next HotSync, which pairs it again.
                if (RecordWaitsForPairing(raw->m_RecId)) {
                    HoldBack(raw->m_RecId);
                    cleanUp();
                    return;
                }
                if (!(handheld->m_CategoryIndex == MAILCAT_DRAFT && !EnablePilotDraftsOption) && !handheld->IsDeleted())
                    HHToDesktop_HHNew(&handheld, &mapDocument, &ownRaw, &rereadFlag);
                cleanUp();
                return;
            }
            // An Outbox record whose message a broken HotSync saved already: only its removal
            // is left to do.
            const std::string pending = AlmPendingRemoval(mapDocument);
            if (!pending.empty() && handheld->m_CategoryIndex == MAILCAT_OUTBOX) {
                // A pairing made for a message saved unsent whose save never happened: the
                // record is new mail again.
                if (pending == kPendingDropPairing && AlmDeposit(mapDocument).empty()) {
                    WYDocument* saved = GetPendrelDocumentFromSyncRec(mapDocument);
                    if (saved == kMissingDocument) {
                        DeletePairing(mapDocument);
                        AlmAPIRecordClose(&mapDocument);
                        HHToDesktop_HHNew(&handheld, &mapDocument, &ownRaw, &rereadFlag);
                    }
                    AlmAPIRecordClose(&saved);
                }
                FinishPendingRemoval(handheld, mapDocument, pending);
                cleanUp();
                return;
            }
            // An Outbox record whose message a broken HotSync may have sent: sent, only its
            // removal is left; not sent, it is sent now, as a new record or from its document,
            // unless the user deleted the record since (then it goes as any deleted message).
            bool resumeSend = false;
            const std::string deposit = AlmDeposit(mapDocument);
            if (!deposit.empty() && (handheld->m_CategoryIndex == MAILCAT_OUTBOX || handheld->IsDeleted())) {
                bool asSaved = false;
                if (ResumeDeposit(handheld, mapDocument, deposit, &asSaved)) {
                    cleanUp();
                    return;
                }
                if (deposit[0] == kDepositOfNewRecord) {
                    AlmAPIRecordClose(&mapDocument);
                    if (handheld->IsDeleted()) {
                        cleanUp();
                        return;
                    }
                    HHToDesktop_HHNew(&handheld, &mapDocument, &ownRaw, &rereadFlag);
                }
                resumeSend = asSaved && !handheld->IsDeleted();
            }
            std::uint32_t flags = 0;
            AlmGetSyncFlags(mapDocument, &flags);
            if (flags & SYNCFLAG_REPEAT_PARENT) {
                m_HandheldChangedMapDocs.Add(mapDocument->GetNoteID());
                cleanUp();
                return;
            }
            document = GetPendrelDocumentFromSyncRec(mapDocument);
            if (document == kMissingDocument) {
                document = nullptr;
                // Deleted on both sides (the desktop's part by a broken HotSync): the pairing
                // goes too.
                if (handheld->IsDeleted()) {
                    DeletePairing(mapDocument);
                } else if ((handheld->m_Attributes & RECATTR_DIRTY) &&
                           (handheld->m_CategoryIndex == MAILCAT_DRAFT ||
                            handheld->m_CategoryIndex == MAILCAT_OUTBOX)) {
                    // A pairing saved ahead of its document by a broken HotSync, or a document
                    // gone for good: the handheld's changed message is new again.
                    DeletePairing(mapDocument);
                    AlmAPIRecordClose(&mapDocument);
                    if (!(handheld->m_CategoryIndex == MAILCAT_DRAFT && !EnablePilotDraftsOption))
                        HHToDesktop_HHNew(&handheld, &mapDocument, &ownRaw, &rereadFlag);
                }
                cleanUp();
                return;
            }
            // A new document whose filing a broken HotSync did not finish.
            const std::string pendingFolder = AlmPendingFolder(mapDocument);
            if (!pendingFolder.empty() && document) {
                PutInMailFolder(m_MailDatabase, pendingFolder.c_str(), document);
                AlmSetCurrent(mapDocument, document);
            }
            m_Link->ConvertFromPendrel(mapDocument, document, m_CategoryNames, &desktop, 0);
            ForgetConduitNotices(desktop, handheld);
            const std::uint8_t hh = handheld->m_Attributes;
            const std::uint8_t dt = desktop->m_Attributes;
            // The desktop changed the message itself, not only its read mark: a change that a
            // deletion on the handheld does not outweigh.
            const bool edited = (dt & RECATTR_DIRTY) && document && MappedDocumentChanged(mapDocument, document);
            const std::int16_t index = handheld->m_CategoryIndex;
            auto update = [&] {
                handheld->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_DIRTY);
                PendrelUpdate(handheld, desktop, mapDocument, document, 0);
                if ((handheld->m_Attributes & RECATTR_DIRTY) && rereadFlag)
                    *rereadFlag = 1;
            };
            auto duplicate = [&] {
                HHToDesktop_CreateDuplicates(&handheld, &desktop, raw, &recordIdText, &document, &mapDocument, &ownRaw,
                                             &rereadFlag);
            };
            // The handheld's version by the comparison's answer: taken (0, 1); or, where the
            // handheld changed a text it holds cut or with "?" for characters its set lacks (2),
            // taken beside a copy of the desktop's whole message (Outbox mail is not sent then).
            auto take = [&](int answer) {
                if (answer == 2)
                    duplicate();
                else
                    update();
            };
            if (resumeSend) {
                // Only what the handheld changed goes into the document: a body the handheld
                // holds cut, or an item the document never had, stays as the document has it.
                take(desktop->CompareToHandheldRecord(handheld));
            } else if (hh & RECATTR_DIRTY) {
                if (!(hh & RECATTR_DELETED) && (dt & RECATTR_DELETED)) {
                    // Gone on the desktop, changed on the handheld: the document is made again.
                    if (hh & RECATTR_ARCHIVED)
                        handheld->m_SyncFlags |= SYNCFLAG_BACKUP;
                    else if (index == MAILCAT_DRAFT)
                        LogDeleteConflictNotice(handheld);
                    HHToDesktop_HHNew(&handheld, &mapDocument, &ownRaw, &rereadFlag);
                }
                bool settled = false;
                if (!(dt & RECATTR_DELETED) && (dt & RECATTR_DIRTY) && index != MAILCAT_INBOX) {
                    if (index == MAILCAT_DELETED && document) {
                        if (WYStringCompare(WYString(FirstTextElement(document, "Form").c_str()),
                                            WYString("Appointment"), 0) == 0) {
                            cleanUp();
                            return;
                        }
                        if (!(hh & RECATTR_DELETED)) {
                            auto* mail = static_cast<CBriscaMailRecord*>(handheld);
                            LogLine(ResourceFormat(4019, mail->m_Subject ? LogQuote(mail->m_Subject) : "") + ResourceText(4020),
                                    22);
                        }
                    } else if (hh & RECATTR_DELETED) {
                        // Deleted on the handheld while the document changed: a deleted image
                        // carries no mail to convert, so the desktop copy is kept and the
                        // handheld record is written again from it (below).
                        settled = true;
                    } else if (desktop->CompareToHandheldRecord(handheld) != 0) {
                        duplicate();
                    } else if (index != MAILCAT_OUTBOX) {
                        m_HandledHandheldIds->Add(handheld->m_RecordId);
                        AlmSetCurrent(mapDocument, document);
                        throw 0L;
                    } else if (DraftSentSinceWritten(mapDocument, document)) {
                        // Sent from the desktop, or from another handheld, since its record was
                        // written: the message went and does not go again. The record waits in
                        // the Draft category, from where the user sends it once more if wanted.
                        HoldOutboxAsDraft(static_cast<CBriscaMailRecord*>(handheld), &ownRaw, mapDocument);
                        LogOutboxSentMeanwhile(handheld);
                        AlmSetCurrent(mapDocument, document);
                        throw 0L;
                    }
                    // An Outbox message that both sides agree on (a broken HotSync saved it
                    // before it could go) is still to be sent: below.
                }
                if (!settled) {
                    if (index == MAILCAT_DRAFT && !EnablePilotDraftsOption) {
                        cleanUp();
                        return;
                    }
                    if (!(hh & RECATTR_DELETED)) {
                        const int answer = index == MAILCAT_INBOX ? 0 : desktop->CompareToHandheldRecord(handheld);
                        // The record holds the document's message as the handheld keeps it (an
                        // edit taken before keeps its own date and no sender): written again, it
                        // would change nothing the user sees but that.
                        if (answer == 0 && index != MAILCAT_INBOX)
                            m_HandledHandheldIds->Add(handheld->m_RecordId);
                        take(answer);
                    }
                }
            }
            if (handheld->m_Attributes & RECATTR_ARCHIVED) {
                AlmArchive(desktop, mapDocument, document);
            } else if (handheld->IsDeleted()) {
                if (!edited) {
                    PendrelDelete(desktop, mapDocument, document, 0);
                } else {
                    LogRecordWarning(desktop);
                    m_HandheldChangedMapDocs.Add(mapDocument->GetNoteID());
                    if (rereadFlag)
                        *rereadFlag = 1;
                }
            }
        } catch (long) {
        }
        cleanUp();
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailConduit::SyncPilotRec", 30);
        if (failure.m_Fatal) {
            cleanUp();
            throw;
        }
        failure.ReportToLog();
        // The record's change was not taken: the next HotSync takes it again.
        if (!(raw->m_Attribs & RECATTR_DELETED))
            HoldBack(raw->m_RecId);
        cleanUp();
    } catch (...) {
        cleanUp();
        throw;
    }
}

void CPendrelMailConduit::HHToDesktop_HHNew(CBriscaRecord** handheld, WYDocument** mapDocument, RawRecord*,
                                            std::int32_t** reread)
{
    CBriscaRecord* image = *handheld;
    image->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_DIRTY);
    if (image->m_Attributes & RECATTR_ARCHIVED)
        image->m_SyncFlags |= SYNCFLAG_BACKUP;
    PendrelAdd(image, *mapDocument);
    if ((image->m_Attributes & RECATTR_DIRTY) && reread && *reread)
        **reread = 1;
    throw 0L;
}

bool CPendrelMailConduit::DraftSentSinceWritten(WYDocument* mapDocument, WYDocument* document)
{
    return KeptCategory(mapDocument, MAILCAT_DRAFT) && document->HasItem(WYString("PostedDate")) &&
           MailFolderStatus(m_MailDatabase, "($Drafts)") == 0 && !InMailFolder(m_MailDatabase, "($Drafts)", document);
}

void CPendrelMailConduit::HoldOutboxAsDraft(CBriscaMailRecord* image, RawRecord* ownRaw, WYDocument* mapDocument)
{
    image->m_MailCategory = MAILCAT_DRAFT;
    image->m_CategoryIndex = MAILCAT_DRAFT;
    ownRaw->m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(ownRaw, m_RawRecordSize);
    PilotUpdate(image, ownRaw, mapDocument, true);
}

void CPendrelMailConduit::SendDuplicateNow(WYDocument* copy)
{
    // The copy of the desktop's version goes to the handheld's Draft category before the paired
    // document takes the handheld's version: a HotSync that breaks later leaves no copy that no
    // later HotSync would send, and one that breaks here takes the copy back, so that the next
    // HotSync finds the same conflict again.
    const std::int32_t folderCode = MailLink()->m_FolderCode;
    MailLink()->m_FolderCode = 3;
    try {
        SyncNewPendrelDocument(copy);
        // A slow walk reads the handheld's records after this one too: the copy is the desktop's,
        // found by its pairing, and not taken for a message the handheld wrote.
        RefreshPdamapViews();
    } catch (...) {
        MailLink()->m_FolderCode = folderCode;
        try {
            m_MailDatabase->DeleteDocument(copy);
        } catch (unsigned long) {
        }
        throw;
    }
    MailLink()->m_FolderCode = folderCode;
}

bool CPendrelMailConduit::FindConflictCopy(WYDocument* mapDocument, WYDocument* copy, bool* onHandheld)
{
    *onHandheld = false;
    UNIVERSALNOTEID unid;
    if (!AlmConflictCopy(mapDocument, &unid))
        return false;
    try {
        const unsigned long status = m_MailDatabase->GetDocument(&unid, copy);
        if (WYIsError(status))
            throw status;
    } catch (unsigned long status) {
        const std::uint32_t code = static_cast<std::uint32_t>(status) & 0x3FFFu;
        if (code == 0x227 || code == 0x404)
            return false;  // taken back when it could not be sent: a new copy is made
        throw;
    }
    if (copy->IsDeleted())
        return false;
    copy->Open(0);
    RefreshPdamapViews();
    WYDocument* pairing = GetSyncRecFromPendrelDocumentID(copy);
    MapDocumentCloser closePairing(&pairing);
    *onHandheld = pairing != nullptr;
    return true;
}

void CPendrelMailConduit::HHToDesktop_CreateDuplicates(CBriscaRecord** handheld, CBriscaRecord** desktop, RawRecord* raw,
                                                       char**, WYDocument** document, WYDocument** mapDocument,
                                                       RawRecord* ownRaw, std::int32_t** reread)
{
    try {
        auto* hh = static_cast<CBriscaMailRecord*>(*handheld);
        CBriscaRecord* dt = *desktop;
        const bool archived = (hh->m_Attributes & RECATTR_ARCHIVED) != 0;
        // Texts the handheld holds with "?" for desktop characters take them back; those where
        // which "?" stands for which cannot be told stay as the document has them (PendrelUpdate):
        // where the handheld's version differs in nothing else, the document keeps its whole
        // message, and there is nothing to keep a copy of.
        std::uint32_t untold = 0;
        if (*document && !archived)
            untold = RestoreLostCharacters(hh, static_cast<CBriscaMailRecord*>(dt),
                                           dt->m_DifferenceMask &
                                               (FIELD_SUBJECT | FIELD_TO | FIELD_CC | FIELD_BCC | FIELD_BODY));
        // The fields the document kept when it could not take them, written again on the handheld
        // so that it can, the desktop unchanged since: the document is the desktop's whole message
        // still, no copy of it is made, and an Outbox record goes, as the log promised then.
        const std::uint32_t kept = dt->m_DifferenceMask & (dt->m_TruncatedMask | dt->m_LossyMask);
        if (*document && !archived && !untold && !(dt->m_Attributes & RECATTR_DIRTY) && kept != 0 &&
            (kept & ~AlmUntoldFields(*mapDocument)) == 0) {
            hh->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_DIRTY);
            PendrelUpdate(hh, dt, *mapDocument, *document, 0);
            if ((hh->m_Attributes & RECATTR_DIRTY) && reread && *reread)
                **reread = 1;
            throw 0L;
        }
        const bool outbox = hh->m_CategoryIndex == MAILCAT_OUTBOX;
        // Outgoing mail that met a change is not sent: it waits in the Draft category until the
        // paired document took the handheld's version.
        if (outbox)
            HoldOutboxAsDraft(hh, ownRaw, *mapDocument);
        const bool copyNeeded = !untold || (dt->m_DifferenceMask & ~(untold | FIELD_MAIL_CATEGORY)) != 0;
        bool truncated = false;
        // The notice that both versions are kept, given when the copy is made, before the paired
        // document takes the handheld's version: also where the desktop cannot take that version
        // (the record is held back, and named in the log), the copy is there, and stays for the
        // HotSync that takes it, which says nothing more of it.
        std::function<void()> notice = [] {};
        if (archived) {
            LogArchivedOnHandheldNotice(hh);
            hh->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_ARCHIVED);
            PilotUpdate(hh, raw, *mapDocument);
        } else if ((dt->m_Attributes & RECATTR_DIRTY) && dt->HasOrdinaryDifference()) {
            notice = [&] {
                if (outbox)
                    LogOutboxDuplicateA(hh);
                else
                    LogChangedOnBothNotice(hh);
            };
        } else {
            truncated = dt->m_TruncatedMask != 0;
            notice = [&] {
                if (dt->m_TruncatedMask & dt->m_DifferenceMask) {
                    LogDuplicateTruncationNotice(dt);
                    if (outbox)
                        LogOutboxDuplicateB(hh);
                } else if (dt->m_LossyMask & dt->m_DifferenceMask) {
                    if (outbox)
                        LogOutboxDuplicateC(hh);
                    else
                        LogDuplicateLossNotice(dt);
                }
            };
        }
        if (!copyNeeded)
            notice = [&] {
                if (outbox)
                    LogOutboxDuplicateC(hh);
            };
        WYDocument copy;
        bool madeNow = false;
        if (*document && copyNeeded) {
            // The pairing names the copy until the paired document takes the handheld's version
            // (AlmSetCurrent), so that a HotSync broken in between goes on with the same copy.
            bool onHandheld = false;
            if (!FindConflictCopy(*mapDocument, &copy, &onHandheld)) {
                // Named on the pairing before it is saved: a HotSync broken in between leaves
                // no copy that nothing names.
                m_MailDatabase->CreateDocument(**document, &copy);
                AlmSetConflictCopy(*mapDocument, &copy);
                copy.Save(0);
                madeNow = true;
            }
            // A copy is a draft, where the user looks for one.
            PutInMailFolder(m_MailDatabase, "($Drafts)", &copy);
            MarkDocumentRead(&copy);
            // The pass's own list too, which the copy's conversion reads: a copy that a broken
            // HotSync left unread was on it.
            if (m_UnreadDocuments->Contains(copy.GetNoteID()))
                m_UnreadDocuments->Remove(copy.GetNoteID());
            // A cut copy was noticed with its pair: going to the handheld, it is not noticed again.
            if (truncated)
                m_DuplicateDocIds->Add(copy.GetNoteID());
            if (!onHandheld)
                SendDuplicateNow(&copy);
        }
        if (!*document || madeNow || !copyNeeded)
            notice();
        hh->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_DIRTY);
        if (*document) {
            RemoveDeliveryDates(*document, 1);
            PendrelUpdate(hh, dt, *mapDocument, *document, 0);
        }
        if ((hh->m_Attributes & RECATTR_DIRTY) && reread && *reread)
            **reread = 1;
        if (*document && copyNeeded) {
            m_DuplicateNoteIds->Add(copy.GetNoteID());
            copy.Close();
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailConduit::HHToDesktop_CreateDuplicates", 10);
        throw;
    }
    throw 0L;
}
