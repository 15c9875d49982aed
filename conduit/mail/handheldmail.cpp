// Handheld mail reaching the desktop: new Outbox mail composed and sent through the mail
// router, drafts saved and mapped, read marks, the Trash folder and deletions applied to the
// paired documents, and the options these passes read.
#include "mailconduit.h"

#include "groups.h"
#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"
#include "sync/syncint.h"

#include "npendrel.h"
#include "win32ui.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void ReplaceTextItem(WYDocument* document, const char* name, const std::string& value)
{
    WYText item;
    document->CreateItem(WYString(name), &item, 4, WYITEMOPTION_REPLACE_EXISTING);
    item.SetValue(WYString(value.c_str()));
}

// The document's files that its rich-text body shows.
std::vector<WYAttachment> FilesShownInBody(WYDocument* document)
{
    std::vector<WYAttachment> files;
    if (!document->HasItem(WYString("Body")))
        return files;
    WYItem item;
    document->GetItem(WYString("Body"), &item);
    if (item.GetType() != WYITEMTYPE_COMPOSITE)
        return files;
    const WYRichText body(item);
    if (!body.HasAttachments())
        return files;
    WYAttachmentArray attachments;
    document->GetAttachments(&attachments);
    for (unsigned long i = 0; i < attachments.GetCount(); ++i) {
        const WYAttachment file = attachments[i];
        WYRTAttachment shown;
        if (body.GetAttachment(file.GetAttachmentName(), &shown) == 0)
            files.push_back(file);
    }
    return files;
}

// Appends a handheld text to rich text. Its bytes may be more than one library string, or one
// run of text, holds once it is the platform's text (the handheld's curly quotes take three bytes
// in UTF-8), so it goes in pieces, each cut between characters: the first joins the text as it
// stands, each further one is a run of its own after it, in the same paragraph.
void AppendText(WYRichText* text, const char* value)
{
    constexpr std::size_t kPiece = 30000;  // within a string also where each byte doubles in it
    const std::size_t length = std::strlen(value);
    for (std::size_t at = 0; at < length;) {
        std::size_t piece = CharacterBoundary(value + at, length - at, kPiece);
        if (piece == 0)
            piece = std::min(kPiece, length - at);
        const WYString part(std::string(value + at, piece).c_str());
        if (at == 0) {
            text->Append(part, 0);
        } else {
            WYRTObject appended;
            text->Append(WYStylizedText(part), &appended);
        }
        at += piece;
    }
}

// The handheld's text in place of the document's body. The files the body showed (which the
// handheld never holds) are shown again after the new text: a message edited on the handheld
// keeps its files.
void ReplaceBody(WYDocument* document, const char* body, const std::string& signature)
{
    const std::vector<WYAttachment> files = FilesShownInBody(document);
    WYRichText text;
    document->CreateItem(WYString("Body"), &text, 4, WYITEMOPTION_REPLACE_EXISTING);
    text.SetValue(WYString(""));
    AppendText(&text, body ? body : "");
    if (!signature.empty())
        text.Append(WYString(signature.c_str()), 0);
    for (const WYAttachment& file : files) {
        WYRTCursor end;
        text.GetEndCursor(&end);
        WYRTAttachment shown;
        text.CreateAttachment(file, &end, &shown);
    }
}

CBriscaMailRecord* Mail(CBriscaRecord* image) { return static_cast<CBriscaMailRecord*>(image); }

// Removes the handheld record a sent or failed message came from.
void DeleteHandheldRecord(CPendrelConduit* conduit, CBriscaRecord* image, const std::string& context1,
                          const char* method, int position)
{
    RawRecord raw{};
    raw.m_FileHandle = conduit->m_PalmDbHandle;
    raw.m_RecId = image->m_RecordId;
    const SYNC_STATUS status = CallLocked(&conduit->m_SyncManagerLock, [&] { return SyncDeleteRec(&raw); });
    if (status)
        throw CSyncManagerAPIException(1, context1, image->GetDescription(), std::string(), method, position, status,
                                       "SyncDeleteRec");
}

// A failure that lies in the handheld message itself (a text longer than the desktop's items
// take, say) holds back that record alone: it stays on the handheld as it is, the log names it,
// and the HotSync goes on with the rest. Every HotSync takes it again until it is changed.
[[noreturn]] void PassOverRecord(CPendrelMailConduit* conduit, CBriscaRecord* handheld, const char* method,
                                 int position, unsigned long status, UINT text6)
{
    conduit->HoldBack(handheld->m_RecordId);
    CPendrelOBJKITException failure(0, std::string(), handheld->GetDescription(), method, position, status,
                                    ResourceText(text6));
    failure.m_Advice = ResourceText(res::kHandheldMessageLeftOut);
    throw failure;
}

}  // namespace

std::string CPendrelMailConduit::ExpandOutboxRecipients(const char* text, CBriscaRecord* handheld)
{
    if (!text)
        return std::string();
    if (Mail(handheld)->m_MailCategory != MAILCAT_OUTBOX)
        return text;
    WYString result;
    ResolveGroupNames(WYString(text), WYString(","), "", 6, &result, handheld);
    return TextOf(result);
}

void CPendrelMailConduit::ApplyDeliveryOptions(CBriscaRecord* handheld, CBriscaRecord* changeSource,
                                               WYDocument* document)
{
    WYMailMessage mail(*document);
    const std::uint8_t flags = Mail(handheld)->m_Flags;
    if (HasDifference(changeSource, FIELD_RETURN_RECEIPT))
        mail.SetReturnReceipt((flags & MAILFLAG_RETURN_RECEIPT) ? 1 : 0);
    if (HasDifference(changeSource, FIELD_DELIVERY_REPORT))
        mail.SetDeliveryReport((flags & MAILFLAG_DELIVERY_REPORT) ? WYDELIVERYREPORT_C : WYDELIVERYREPORT_B);
    if (HasDifference(changeSource, FIELD_PRIORITY)) {
        const int priority = (flags & MAILFLAG_PRIORITY) >> 2;
        const int level = priority == 0 ? 0 : priority == 2 ? 2 : 1;
        mail.SetDeliveryPriority(static_cast<WYDELIVERYPRIORITY>(level));
        mail.SetMailImportance(static_cast<WYMAILIMPORTANCE>(level));
    }
}

namespace {

void SetRecipientsFromRecord(CPendrelMailConduit* conduit, CBriscaRecord* handheld, WYDocument* document,
                             const char* text, const char* itemName, const char* editingItem)
{
    const std::string expanded = conduit->ExpandOutboxRecipients(text, handheld);
    WYString remaining(expanded.c_str());
    // The mail message cuts the text at every comma into the list's elements.
    WYMailMessage mail(*document);
    if (std::strcmp(itemName, "SendTo") == 0)
        mail.SetRecipients(remaining);
    else if (std::strcmp(itemName, "CopyTo") == 0)
        mail.SetCC(remaining);
    else
        mail.SetBCC(remaining);
    if (document->HasItem(WYString(editingItem)))
        ReplaceTextItem(document, editingItem, expanded);
}

}  // namespace

void CPendrelMailConduit::SetSendToFromRecord(CBriscaRecord* handheld, WYDocument* document)
{
    SetRecipientsFromRecord(this, handheld, document, Mail(handheld)->m_To, "SendTo", "EnterSendTo");
}

void CPendrelMailConduit::SetCopyToFromRecord(CBriscaRecord* handheld, WYDocument* document)
{
    SetRecipientsFromRecord(this, handheld, document, Mail(handheld)->m_Cc, "CopyTo", "EnterCopyTo");
}

void CPendrelMailConduit::SetBlindCopyToFromRecord(CBriscaRecord* handheld, WYDocument* document)
{
    SetRecipientsFromRecord(this, handheld, document, Mail(handheld)->m_Bcc, "BlindCopyTo", "EnterBlindCopyTo");
}

void CPendrelMailConduit::KeepFirstPrincipal(WYDocument* document)
{
    // A form that leaves no "Principal" item leaves nothing to shorten.
    if (!document->HasItem(WYString("Principal")))
        return;
    WYItem item;
    document->GetItem(WYString("Principal"), &item);
    WYText principal(item);
    if (principal.GetCount() <= 1)
        return;
    const WYString first = principal[0];
    principal.SetValue(first);
}

namespace {

// The message stays saved and unsent in the Drafts folder, the handheld record goes, and the
// failure travels on as a non-fatal library exception carrying the log text. The pairing says
// that the record is still to be removed before the record goes, so that a HotSync broken in
// between (a failed call, a killed process) leaves the next one to remove it, not to take it for
// new or changed mail again. A mail database without a Drafts folder has nowhere the user would
// find the message: it is not saved, and its record stays in the handheld's Outbox, where the
// next HotSync takes it again; the HotSync goes on with the rest. `form` names the form that the
// database lacks, when that is why the message could not be prepared.
[[noreturn]] void SaveUnsent(CPendrelMailConduit* conduit, WYDocument* document, CBriscaRecord* handheld,
                             std::int32_t countDraft, unsigned long status, bool signing, const std::string& form,
                             const char* method)
{
    const unsigned long drafts = MailFolderStatus(conduit->m_MailDatabase, "($Drafts)");
    if (drafts && !IsNotFoundStatus(drafts))
        throw drafts;
    const bool kept = drafts == 0;
    const char* subject = Mail(handheld)->m_Subject;
    const UINT textId = kept ? (signing ? 4072u : 4071u)
                             : static_cast<UINT>(signing ? res::kNotSignedNoDrafts : res::kNotPreparedNoDrafts);
    const std::string text = ResourceFormat(textId, subject ? LogQuote(subject) : ResourceText(4070));
    if (kept) {
        WYDocument* pairing = conduit->m_OutboxPairing;
        WYDocument* made = nullptr;
        MapDocumentCloser closeMade(&made);
        // A new message's pairing comes before its save: a HotSync broken in between finds the
        // pairing without its document and takes the record for new mail again (SyncPilotRec).
        if (!pairing)
            conduit->AlmAddSync(handheld, document, nullptr, kPendingDropPairing, &made);
        document->Save(0);
        PutInMailFolder(conduit->m_MailDatabase, "($Drafts)", document);
        if (pairing)
            conduit->AlmSetPendingRemoval(pairing, kPendingKeepPairing);
        DeleteHandheldRecord(conduit, handheld, std::string(), method, 1);
        if (pairing)
            conduit->AlmSetPendingRemoval(pairing, nullptr);
        else
            conduit->DeletePairing(made);
        LogLine(text, 22);
        if (countDraft)
            conduit->m_DraftSavedCount++;
    }
    if (!kept)
        conduit->HoldBack(handheld->m_RecordId);
    CPendrelOBJKITException failure(0, method, 2, status, std::string(),
                                    conduit->GetDocumentDescription(document), std::string(), std::string(),
                                    std::string(), text);
    // Another HotSync does nothing for a message no longer on the handheld; one still there is
    // taken again once the mail database is mended.
    if (!form.empty()) {
        failure.m_Message = ResourceFormat(res::kNoMailForm, form);
        failure.m_Advice = ResourceFormat(kept ? res::kAdviceMailFormDrafts : res::kAdviceMailForm, form);
    } else {
        failure.m_Advice = kept ? ResourceText(res::kAdviceSendFromDrafts)
                                : ResourceFormat(res::kAdviceMailFolder, "($Drafts)");
    }
    throw failure;
}

}  // namespace

void CPendrelMailConduit::CallComputeWithForm_1(WYDocument* document, CBriscaRecord* handheld,
                                                std::int32_t countDraft)
{
    ReplaceTextItem(document, "SendingFromDevice", "1");
    // A document that names no form (one a program or another mail tool wrote) is prepared as a
    // new message is, with the form "Memo", not with whatever form the database marks default.
    if (!document->HasItem(WYString("Form")))
        ReplaceTextItem(document, "Form", ResourceText(4026));
    try {
        document->ComputeWithForm(0);
    } catch (unsigned long status) {
        KeepFirstPrincipal(document);
        // The form the message names (a new message's is "Memo") is not in the mail database.
        std::string form;
        if (IsNotFoundStatus(status)) {
            form = FirstTextElement(document, "Form");
            if (form.empty())
                form = ResourceText(4026);
        }
        SaveUnsent(this, document, handheld, countDraft, status, false, form,
                   "CPendrelMailConduit::CallComputeWithForm_1");
    }
    KeepFirstPrincipal(document);
}

void CPendrelMailConduit::DigitallySignMessageIfNecessary(WYDocument* document, CBriscaRecord* handheld,
                                                          std::int32_t countDraft)
{
    try {
        if (document->HasItem(WYString("Sign")) &&
            WYStringCompare(WYString(FirstTextElement(document, "Sign").c_str()), WYString("1"), 0) == 0) {
            const unsigned long status = document->Sign();
            if (status)
                throw status;
        }
    } catch (unsigned long status) {
        SaveUnsent(this, document, handheld, countDraft, status, true, std::string(),
                   "CPendrelMailConduit::DigitallySignMessageIfNecessary");
    }
}

namespace {

// Whether a copy of a sent message is kept: 2 never, 1 when the user says so, else always.
bool KeepSentCopy(std::int32_t option, CBriscaMailRecord* mail)
{
    if (option == 2)
        return false;
    if (option != 1)
        return true;
    std::string caption = ResourceText(4003);
    if (caption.empty())
        MessageBox(nullptr, "", "Error reading resource DLL", MB_OK);
    const std::string text = ResourceText(4010) + (mail->m_To ? mail->m_To : "") + ResourceText(4011) +
                             (mail->m_Subject ? mail->m_Subject : "") + ResourceText(4012);
    return MessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The item that carries a message's deposit key into "mail.box" (see AlmSetDeposit).
const char* const kDepositKeyItem = "PdaDeposit";

// A sent message is no longer a draft: it leaves the Drafts folder, so that it does not come
// back to the handheld as one. A mail database without that folder, or a message never saved
// (no copy kept), has nothing to change.
void LeaveDrafts(WYDatabase* database, WYDocument* document)
{
    if (document->GetNoteID() == 0)
        return;
    RemoveFromMailFolder(database, "($Drafts)", document);
}


// A paired document saved for a send that did not happen leaves "($Sent)", and its pairing takes
// what was saved (the handheld's version) as no change of the desktop's: a record the user
// deletes afterwards removes the message on both sides, as before any send.
void TakeBackUnsentCopy(WYDatabase* mail, WYDocument* mapDocument, WYDocument* document)
{
    RemoveFromMailFolder(mail, "($Sent)", document);
    SetSequenceItems(mapDocument, document);
    mapDocument->Save(0);
}

}  // namespace

bool CPendrelMailConduit::PairUnpairedDraft(CBriscaRecord* handheld)
{
    // In a slow HotSync the drafts no pairing names; in any, the drafts whose pairing names a
    // record the handheld no longer holds (another tool gave it a new unique ID).
    const bool slow = GetSyncType() == kSyncSlow || m_PreviousHotSyncBroken;
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(&raw, m_RawRecordSize);
    struct Free {
        RawRecord* raw;
        ~Free() { FreeRawRecordMemory(raw); }
    } freeRaw{&raw};
    auto key = [&](CBriscaRecord* image) {
        raw.m_TotalBytes = m_RawRecordSize;
        m_Link->ConvertToPalm(image, &raw, m_CategoryNames);
        return RecordContentKey(raw);
    };
    if (!m_UnpairedDraftsRead) {
        m_UnpairedDraftsRead = true;
        std::vector<unsigned long> ids;
        try {
            ids = FolderNoteIds(m_MailDatabase, "($Drafts)");
        } catch (unsigned long) {
            return false;  // no Drafts folder: nothing to pair with
        }
        const std::int32_t folderCode = MailLink()->m_FolderCode;
        MailLink()->m_FolderCode = 3;
        for (unsigned long id : ids) {
            WYDocument document;
            m_MailDatabase->GetDocument(id, &document);
            document.Open(0);
            WYDocument* pairing = GetSyncRecFromPendrelDocumentID(&document);
            const bool missing =
                pairing &&
                HandheldLacksRecord(static_cast<std::uint32_t>(std::atol(FirstTextElement(pairing, "PdaRecordId").c_str())));
            AlmAPIRecordClose(&pairing);
            if (!(missing || (slow && !pairing)))
                continue;
            CBriscaRecord* image = nullptr;
            try {
                m_Link->ConvertFromPendrel(nullptr, &document, m_CategoryNames, &image, 0);
                if (missing)
                    m_DraftsOfMissingRecords.emplace_back(key(image), id);
                else
                    m_UnpairedDrafts.emplace(key(image), id);
            } catch (CBriscaException& failure) {
                delete image;
                if (failure.m_Fatal) {
                    MailLink()->m_FolderCode = folderCode;
                    throw;
                }
                continue;  // a draft that cannot be converted pairs with nothing
            } catch (...) {
                delete image;
                MailLink()->m_FolderCode = folderCode;
                throw;
            }
            delete image;
        }
        MailLink()->m_FolderCode = folderCode;
    }
    if (m_UnpairedDrafts.empty() && m_DraftsOfMissingRecords.empty())
        return false;
    const std::string content = key(handheld);
    const auto found = m_UnpairedDrafts.find(content);
    if (found != m_UnpairedDrafts.end()) {
        WYDocument document;
        m_MailDatabase->GetDocument(found->second, &document);
        document.Open(0);
        AlmAddSync(handheld, &document, nullptr);
        m_UnpairedDrafts.erase(found);
        ++m_MatchedCount;
        return true;
    }
    // The draft's record under its new ID: the pairing follows it.
    const unsigned long moved = ChooseDraftOfMovedRecord(content);
    if (!moved)
        return false;
    WYDocument document;
    m_MailDatabase->GetDocument(moved, &document);
    document.Open(0);
    WYDocument* pairing = GetSyncRecFromPendrelDocumentID(&document);
    MapDocumentCloser closePairing(&pairing);
    if (!pairing)
        return false;
    AlmSetPdaId(pairing, handheld);
    AlmSetCurrent(pairing, &document);
    m_DraftsOfMissingRecords.erase(std::find_if(m_DraftsOfMissingRecords.begin(), m_DraftsOfMissingRecords.end(),
                                                [&](const auto& draft) { return draft.second == moved; }));
    return true;
}

void CPendrelMailConduit::PendrelAdd(CBriscaRecord* handheld, WYDocument* mapDocument)
{
    auto* mail = Mail(handheld);
    try {
        try {
            if (mail->m_MailCategory == MAILCAT_DRAFT && PairUnpairedDraft(handheld))
                return;
            if (mail->m_MailCategory == MAILCAT_OUTBOX && !HasRecipients(mail)) {
                LogOutboxWithoutRecipients(handheld);
                return;
            }
            WYMailMessage message;
            m_Session->SetDatabaseOpenFlags(0x80);
            try {
                m_Session->CreateMailMessage(&message);
            } catch (...) {
                m_Session->SetDatabaseOpenFlags(0);
                throw;
            }
            m_Session->SetDatabaseOpenFlags(0);
            const bool signature = (mail->m_Flags & MAILFLAG_SIGNATURE) != 0;
            ApplyDeliveryOptions(handheld, nullptr, &message);
            if (mail->m_Subject)
                message.SetSubject(WYString(mail->m_Subject));
            if (mail->m_To)
                SetSendToFromRecord(handheld, &message);
            if (mail->m_Cc)
                SetCopyToFromRecord(handheld, &message);
            if (mail->m_Bcc)
                SetBlindCopyToFromRecord(handheld, &message);
            WYRichText body;
            const bool hasBody = message.GetBody(&body) == 0;
            if (hasBody && mail->m_Body)
                AppendText(&body, mail->m_Body);
            if (mail->m_MailCategory == MAILCAT_OUTBOX) {
                if (hasBody && signature && !m_SignatureText.empty())
                    body.Append(WYString(m_SignatureText.c_str()), 0);
                CallComputeWithForm_1(&message, handheld, 1);
                DigitallySignMessageIfNecessary(&message, handheld, 1);
                const bool keep = KeepSentCopy(SentSaveOption, mail);
                const std::string key = NoteMapKey(*message.GetUniversalID());
                ReplaceTextItem(&message, kDepositKeyItem, key);
                ReplaceTextItem(&message, kSentRecordItem, SentRecordKey(handheld));
                // The pairing comes first: a copy kept before the send is then known to a
                // HotSync broken before it (see ResumeDeposit).
                WYDocument* made = nullptr;
                MapDocumentCloser closeMade(&made);
                AlmAddSync(handheld, &message, nullptr, nullptr, &made, (kDepositOfNewRecord + key).c_str());
                if (keep) {
                    message.Save(0);
                    PutInMailFolder(m_MailDatabase, "($Sent)", &message);
                    // Read at once, so that a HotSync that breaks later leaves no unread copy;
                    // the end of the pass marks the copies read again.
                    MarkDocumentRead(&message);
                    m_SentSavedNoteIds.Add(message.GetNoteID());
                }
                // Not sent, the copy kept and the pairing made for the send go again, and the
                // record stays new mail.
                SendFromRecord(&message, handheld, made, std::string(), "CPendrelMailConduit::PendrelAdd", 4009, [&] {
                    if (keep)
                        m_MailDatabase->DeleteDocument(&message);
                    DeletePairing(made);
                }, keep);
                DeletePairing(made);
            } else if (mail->m_MailCategory == MAILCAT_DRAFT) {
                // A draft is kept in the Drafts folder: without one the mail database has nowhere
                // the user would find it, so the record stays new (held back for the next
                // HotSync) and the log names the folder.
                if (const unsigned long drafts = MailFolderStatus(m_MailDatabase, "($Drafts)")) {
                    HoldBack(handheld->m_RecordId);
                    CPendrelOBJKITException failure =
                        MailFolderFailure(IsNotFoundStatus(drafts) ? 0 : 1, "CPendrelMailConduit::PendrelAdd", 20,
                                          drafts, "($Drafts)", DescribeDatabase(m_MailDatabase), ResourceText(4009));
                    failure.m_Context2 = handheld->GetDescription();  // the message held back
                    throw failure;
                }
                // The pairing comes first, marked until the draft is in its folder: a HotSync
                // broken before the save finds the pairing without its document and takes the
                // record as new again; one broken after it finishes the filing.
                WYDocument* made = nullptr;
                MapDocumentCloser closeMade(&made);
                AlmAddSync(handheld, &message, mapDocument, nullptr, &made, nullptr, "($Drafts)");
                message.Save(0);
                m_DraftSavedCount++;
                PutInMailFolder(m_MailDatabase, "($Drafts)", &message);
                AlmSetCurrent(made ? made : mapDocument, &message);
                // The record is the draft's own version: the desktop passes do not write it back.
                m_HandledHandheldIds->Add(handheld->m_RecordId);
            }
            message.Close();
        } catch (unsigned long status) {
            if (IsMessageFault(status))
                PassOverRecord(this, handheld, "CPendrelMailConduit::PendrelAdd", 21, status, 4009);
            throw CPendrelOBJKITException(1, std::string(), handheld->GetDescription(),
                                          "CPendrelMailConduit::PendrelAdd", 20, status, ResourceText(4009));
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailConduit::PendrelAdd", 10);
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
    }
}

void CPendrelMailConduit::SendFromRecord(WYDocument* message, CBriscaRecord* handheld, WYDocument* pairing,
                                         const std::string& context1, const char* method, std::uint32_t failureText,
                                         const std::function<void()>& takeBack, bool kept)
{
    try {
        message->Send(0);
    } catch (unsigned long status) {
        // Not in "mail.box": the handheld record stays, so that a later HotSync sends the
        // message once the deposit can be made. The failure is described at once, while the
        // engine still names the file it concerns; the log names "mail.box" when it does not.
        CPendrelOBJKITException failure(1, context1, handheld->GetDescription(), method, 30, status,
                                        ResourceText(failureText));
        failure.m_File = "mail.box";
        NameMailBoxRefusal(m_Session, status, true, &failure);
        // What the caller did for the send is taken back where it can be; what stays, the
        // pairing's deposit mark has the next HotSync finish.
        try {
            takeBack();
        } catch (unsigned long) {
        }
        throw failure;
    }
    m_SentCount++;
    // The copy kept shows who sent it and when, as the message that went does ("From",
    // "PostedDate"): the send stamped them into it after it was saved. The message went: a copy
    // that cannot be saved again stays as it was saved.
    if (kept) {
        try {
            message->Save(0);
        } catch (unsigned long) {
        }
    }
    LeaveDrafts(m_MailDatabase, message);
    AlmSetPendingRemoval(pairing, kPendingDropPairing);
    DeleteHandheldRecord(this, handheld, context1, method, 3);
}

bool CPendrelMailConduit::FoundInMailBox(const std::string& key, const char* item)
{
    WYDatabase box;
    m_Session->GetDatabase("mail.box", &box, m_Session->GetMailServer());
    try {
        box.Open(0);
    } catch (unsigned long status) {
        if (status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST)  // no "mail.box" yet: nothing deposited
            return false;
        throw;
    }
    // A user may deposit mail into a server's "mail.box" and read none of it: the engine answers
    // whether the user's own deposit with the key is there, and tells nothing of anyone else's.
    BOOL found = FALSE;
    const STATUS status = EngDbFindOwnDeposit(box.GetDatabaseHandle(), item, key.c_str(), &found);
    box.Close();
    if (status)
        throw static_cast<unsigned long>(status);
    return found != FALSE;
}

void NameMailBoxRefusal(WYPendrelSession* session, unsigned long status, bool depositing,
                        CPendrelOBJKITException* failure)
{
    if (status >= 0x10000 || ((status & 0x3FFF) != ERR_NO_ACCESS && (status & 0x3FFF) != ERR_NO_CREATE_ACCESS))
        return;
    try {
        const std::string server = TextOf(session->GetMailServer());
        if (server.empty())
            return;  // a local "mail.box" is made where there is none, and is the user's
        unsigned long opened = 0;
        WYDatabase box;
        try {
            session->GetDatabase("mail.box", &box, WYString(server.c_str()));
            opened = box.Open(0);
            box.Close();
        } catch (unsigned long thrown) {
            opened = thrown;
        }
        const unsigned long code = opened < 0x10000 ? opened & 0x3FFF : 0;
        if (code == ERR_NOEXIST) {
            failure->m_Message = ResourceFormat(res::kNoMailBox, server);
            failure->m_Advice = ResourceFormat(res::kAdviceNoMailBox, server);
        } else if (code == ERR_NO_ACCESS || (opened == 0 && depositing)) {
            failure->m_Advice = ResourceFormat(res::kAdviceMailBoxRefused, server);
        }
    } catch (unsigned long) {
        // The failure is reported as its status tells it.
    }
}

bool CPendrelMailConduit::ResumeDeposit(CBriscaRecord* handheld, WYDocument* mapDocument, const std::string& deposit,
                                        bool* asSaved)
{
    *asSaved = false;
    try {
        const std::string key = deposit.substr(1);
        WYDocument* document = GetPendrelDocumentFromSyncRec(mapDocument);
        MapDocumentCloser closeDocument(&document);
        if (FoundInMailBox(key)) {
            // Sent already: what followed the send is finished. A paired draft of which no copy
            // was kept (it is still a draft, not in "($Sent)") goes, as after an unbroken send.
            m_SentCount++;
            if (document && document != kMissingDocument) {
                if (deposit[0] == kDepositOfPairedDocument && MailFolderStatus(m_MailDatabase, "($Sent)") == 0 &&
                    !InMailFolder(m_MailDatabase, "($Sent)", document) &&
                    InMailFolder(m_MailDatabase, "($Drafts)", document))
                    m_MailDatabase->DeleteDocument(document);
                else
                    LeaveDrafts(m_MailDatabase, document);
            }
            AlmSetPendingRemoval(mapDocument, kPendingDropPairing);
            FinishPendingRemoval(handheld, mapDocument, kPendingDropPairing);
            return true;
        }
        if (deposit[0] != kDepositOfNewRecord) {
            // The document holds what the broken send saved into it (its key), unchanged since:
            // the send goes on from it. One the send did not save meets the record as any other
            // paired document; so does one the desktop changed after that save, which leaves
            // "($Sent)", where the send put it.
            if (document && document != kMissingDocument && FirstTextElement(document, kDepositKeyItem) == key) {
                const std::uint32_t saved = AlmDepositSequence(mapDocument);
                *asSaved = saved == 0 || document->GetOriginatorID()->Sequence <= saved;
                if (!*asSaved)
                    RemoveFromMailFolder(m_MailDatabase, "($Sent)", document);
            }
            AlmSetDeposit(mapDocument, nullptr);
            // Deleted on the handheld before the message went, as after a failed deposit.
            if (handheld->IsDeleted() && document && document != kMissingDocument)
                TakeBackUnsentCopy(m_MailDatabase, mapDocument, document);
            return false;
        }
        // Not sent: the copy kept before the send and the pairing made for it go, and the
        // record is new mail again.
        if (document && document != kMissingDocument)
            m_MailDatabase->DeleteDocument(document);
        DeletePairing(mapDocument);
        return false;
    } catch (unsigned long status) {
        CPendrelOBJKITException failure(0, std::string(), handheld->GetDescription(),
                                        "CPendrelMailConduit::ResumeDeposit", 1, status, ResourceText(4009));
        NameMailBoxRefusal(m_Session, status, false, &failure);
        throw failure;
    }
}

void CPendrelMailConduit::PendrelUpdate(CBriscaRecord* handheld, CBriscaRecord* desktop, WYDocument* mapDocument,
                                        WYDocument* document, std::int32_t)
{
    auto* mail = Mail(handheld);
    // Whether the document changed: only a change is counted as an update.
    bool changed = false;
    // The fields of the handheld's version the document could not take (see RestoreLostCharacters).
    std::uint32_t untold = 0;
    try {
        try {
            WYMailMessage message(*document);
            switch (mail->m_MailCategory) {
            case MAILCAT_INBOX: {
                changed = TakeHandheldReadMark(handheld, mapDocument, document);
                // A document changed on the desktop as well keeps its pairing behind, so that the
                // folder pass takes the desktop's text to the handheld with the read mark.
                if (desktop->m_Attributes & RECATTR_DIRTY) {
                    if (changed)
                        m_DesktopUpdatedCount++;
                    return;
                }
                break;
            }
            case MAILCAT_OUTBOX: {
                // A list the record leaves empty keeps the document's (below): the message goes
                // to whoever either names.
                if (!HasRecipients(mail) && !DocumentHasRecipients(document)) {
                    LogOutboxWithoutRecipients(handheld);
                    return;
                }
                const bool signature = (mail->m_Flags & MAILFLAG_SIGNATURE) != 0;
                ApplyDeliveryOptions(handheld, desktop, document);
                if (HasDifference(desktop, FIELD_SUBJECT) && mail->m_Subject)
                    message.SetSubject(WYString(mail->m_Subject));
                // A list the handheld sent back as it holds the document's goes as the document
                // has it: the handheld may hold it cut, or with "?" for characters its set lacks.
                const struct {
                    std::uint32_t bit;
                    const char* text;
                    WYRECIPIENTTYPE type;
                    const char* item;
                    const char* editing;
                } lists[] = {{FIELD_TO, mail->m_To, WYRECIPIENTTYPE_PRIMARY, "SendTo", "EnterSendTo"},
                             {FIELD_CC, mail->m_Cc, WYRECIPIENTTYPE_CC, "CopyTo", "EnterCopyTo"},
                             {FIELD_BCC, mail->m_Bcc, WYRECIPIENTTYPE_BCC, "BlindCopyTo", "EnterBlindCopyTo"}};
                for (const auto& list : lists) {
                    if (HasDifference(desktop, list.bit)) {
                        if (list.text)
                            SetRecipientsFromRecord(this, handheld, document, list.text, list.item, list.editing);
                        continue;
                    }
                    const std::string own = DocumentRecipients(document, list.type);
                    if (!own.empty())
                        SetRecipientsFromRecord(this, handheld, document, own.c_str(), list.item, list.editing);
                }
                if (HasDifference(desktop, FIELD_BODY))
                    ReplaceBody(document, mail->m_Body, signature ? m_SignatureText : std::string());
                m_OutboxPairing = mapDocument;
                try {
                    CallComputeWithForm_1(document, handheld, 0);
                    DigitallySignMessageIfNecessary(document, handheld, 0);
                } catch (...) {
                    m_OutboxPairing = nullptr;
                    throw;
                }
                m_OutboxPairing = nullptr;
                // The key names this send, the document and the pairing that sends it: a document
                // sent before (a received message sent on again, a draft another handheld sent)
                // holds an earlier send's key, which "mail.box" may hold, but never this one.
                const std::string key =
                    NoteMapKey(*document->GetUniversalID()) + NoteMapKey(*mapDocument->GetUniversalID());
                ReplaceTextItem(document, kDepositKeyItem, key);
                ReplaceTextItem(document, kSentRecordItem, SentRecordKey(handheld));
                // A copy kept is saved before the send: a HotSync broken before it sends the
                // message again from the pairing's deposit (see ResumeDeposit), unless the desktop
                // changed the document after that save, which the pairing's sequence tells.
                const bool keep = KeepSentCopy(SentSaveOption, mail);
                AlmSetDeposit(mapDocument, (kDepositOfPairedDocument + key).c_str(),
                              keep ? document->GetOriginatorID()->Sequence + 1 : 0);
                if (keep) {
                    document->Save(0);
                    PutInMailFolder(m_MailDatabase, "($Sent)", document);
                }
                // A draft of which no copy is to be kept goes once it is sent (it would stay in
                // no folder); any other document (a received message sent on) stays.
                const bool dropDraft = !keep && InMailFolder(m_MailDatabase, "($Drafts)", document);
                // Not sent, the pairing keeps its deposit mark, so that the next HotSync sends
                // the message from the document again; meanwhile it is not shown as sent.
                SendFromRecord(document, handheld, mapDocument, desktop->GetDescription(),
                               "CPendrelMailConduit::PendrelUpdate", 4013, [&] {
                                   // The pairing keeps its deposit mark.
                                   if (keep)
                                       TakeBackUnsentCopy(m_MailDatabase, mapDocument, document);
                               }, keep);
                if (dropDraft)
                    m_MailDatabase->DeleteDocument(document);
                DeletePairing(mapDocument);
                return;
            }
            case MAILCAT_DELETED:
                // Read on the handheld before it was thrown away: read on the desktop too.
                changed = TakeHandheldReadMark(handheld, mapDocument, document);
                if (EnablePilotDeleteOption) {
                    if (const unsigned long status = MailFolderStatus(m_MailDatabase, "($Trash)")) {
                        // Without a Trash the message stays where it is on the desktop, and its
                        // record is held back for the next HotSync: only this move waits for the
                        // folder.
                        HoldBack(handheld->m_RecordId);
                        CPendrelOBJKITException failure = MailFolderFailure(
                            IsNotFoundStatus(status) ? 0 : 1, "CPendrelMailConduit::PendrelUpdate", 10, status,
                            "($Trash)", DescribeDatabase(m_MailDatabase), ResourceText(4013));
                        failure.m_Context2 = handheld->GetDescription();  // the message held back
                        throw failure;
                    }
                    if (!InMailFolder(m_MailDatabase, "($Trash)", document)) {
                        PutInMailFolder(m_MailDatabase, "($Trash)", document);
                        m_TrashFiledCount++;
                    }
                    // Thrown away on the handheld, the message leaves the folders it reached the
                    // handheld from: the desktop's Inbox, and the custom folder.
                    RemoveFromMailFolder(m_MailDatabase, "($Inbox)", document);
                    if (EnableCustomOption && !m_ViewFolderName.empty() && m_ViewFolderName != "($Trash)")
                        RemoveFromMailFolder(m_MailDatabase, m_ViewFolderName.c_str(), document);
                }
                break;
            case MAILCAT_DRAFT: {
                // No "?" the handheld holds for a desktop character becomes the document's: a
                // field where which "?" stands for which character cannot be told stays as the
                // document has it, and the pairing keeps it named until the user writes it again.
                const std::uint32_t differing =
                    (HasDifference(desktop, FIELD_SUBJECT) ? std::uint32_t{FIELD_SUBJECT} : 0u) |
                    (HasDifference(desktop, FIELD_TO) ? std::uint32_t{FIELD_TO} : 0u) |
                    (HasDifference(desktop, FIELD_CC) ? std::uint32_t{FIELD_CC} : 0u) |
                    (HasDifference(desktop, FIELD_BCC) ? std::uint32_t{FIELD_BCC} : 0u) |
                    (HasDifference(desktop, FIELD_BODY) ? std::uint32_t{FIELD_BODY} : 0u);
                untold = RestoreLostCharacters(mail, Mail(desktop), differing);
                LogUntoldFields(mail, untold);
                ApplyDeliveryOptions(handheld, desktop, document);
                if ((differing & ~untold) & FIELD_SUBJECT)
                    message.SetSubject(WYString(mail->m_Subject ? mail->m_Subject : ""));
                const struct {
                    std::uint32_t bit;
                    char** text;
                    void (CPendrelMailConduit::*set)(CBriscaRecord*, WYDocument*);
                } recipients[] = {{FIELD_TO, &mail->m_To, &CPendrelMailConduit::SetSendToFromRecord},
                                  {FIELD_CC, &mail->m_Cc, &CPendrelMailConduit::SetCopyToFromRecord},
                                  {FIELD_BCC, &mail->m_Bcc, &CPendrelMailConduit::SetBlindCopyToFromRecord}};
                for (const auto& r : recipients) {
                    if (!((differing & ~untold) & r.bit))
                        continue;
                    char empty[1] = {0};
                    const bool wasNull = *r.text == nullptr;
                    if (wasNull)
                        *r.text = empty;
                    try {
                        (this->*r.set)(handheld, document);
                    } catch (...) {
                        if (wasNull)
                            *r.text = nullptr;
                        throw;
                    }
                    if (wasNull)
                        *r.text = nullptr;
                }
                if ((differing & ~untold) & FIELD_BODY)
                    ReplaceBody(document, mail->m_Body, std::string());
                // A draft the handheld left as it was is not saved again.
                changed = HasDifference(desktop, FIELD_PRIORITY | FIELD_DELIVERY_REPORT | FIELD_RETURN_RECEIPT) ||
                          (differing & ~untold) != 0;
                if (changed)
                    document->Save(0);
                // The record is the draft's own version now: no desktop pass writes it back (a
                // first HotSync would, with the desktop's date and sender).
                m_HandledHandheldIds->Add(handheld->m_RecordId);
                break;
            }
            default:
                break;
            }
            AlmSetCurrent(mapDocument, document, untold);
            if (changed)
                m_DesktopUpdatedCount++;
        } catch (unsigned long status) {
            if (IsMessageFault(status))
                PassOverRecord(this, handheld, "CPendrelMailConduit::PendrelUpdate", 11, status, 4013);
            throw CPendrelOBJKITException(1, desktop->GetDescription(), handheld->GetDescription(),
                                          "CPendrelMailConduit::PendrelUpdate", 10, status, ResourceText(4013));
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailConduit::PendrelUpdate", 20);
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
    }
}

void CPendrelMailConduit::FinishPendingRemoval(CBriscaRecord* handheld, WYDocument* mapDocument,
                                               const std::string& kind)
{
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    raw.m_RecId = handheld->m_RecordId;
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncDeleteRec(&raw); });
    if (status && status != SYNCERR_FILE_NOT_FOUND)
        throw CSyncManagerAPIException(1, std::string(), handheld->GetDescription(), std::string(),
                                       "CPendrelMailConduit::FinishPendingRemoval", 1, status, "SyncDeleteRec");
    try {
        if (kind == kPendingDropPairing)
            DeletePairing(mapDocument);
        else
            AlmSetPendingRemoval(mapDocument, nullptr);
    } catch (unsigned long failure) {
        throw CPendrelOBJKITException(1, std::string(), handheld->GetDescription(),
                                      "CPendrelMailConduit::FinishPendingRemoval", 2, failure, ResourceText(4013));
    }
}

void CPendrelMailConduit::PendrelDelete(CBriscaRecord*, WYDocument* mapDocument, WYDocument* document, std::int32_t)
{
    // The document goes before its pairing: a HotSync broken in between finds the pairing of a
    // deleted record again, never a document that nothing pairs (which would go back to the
    // handheld as new mail).
    if (document && EnablePilotDeleteOption)
        m_MailDatabase->DeleteDocument(document);
    DeletePairing(mapDocument);
    m_DesktopDeletedCount++;
}
