// A mail document of the user's mail database as the image of a handheld mail record: date,
// flags, category, names and address lists shortened and joined, the body's plain text, and
// the readable texts made for delivery and failure reports, receipts, replies and phone
// messages, each text held to the length the handheld takes.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include "npendrel.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>

namespace {

constexpr const char* kMethod = "CPendrelMailLink::ConvertFromPendrel";
constexpr std::size_t kNameLimit = 1000;
constexpr std::size_t kListLimit = 5000;
constexpr std::size_t kBodyLimit = 20000;
// The most platform text a handheld record's text reads as: each of its bytes three in UTF-8.
constexpr std::size_t kWholeBodyLimit = 3 * std::size_t{SYNC_MAX_RECORD_SIZE};
constexpr unsigned long kNoSuchItem = 0x222;

// The kinds of mail form, by the form's name.
enum FormKind { kMemo = 1, kDeliveryReport, kFailureReport, kReturnReceipt, kReply, kPhoneMessage };

bool IsNoSuchItem(unsigned long status) { return (status & 0x3FFF) == kNoSuchItem; }

std::string LibraryMessage(unsigned long status)
{
    char text[512] = {};
    WYGetErrorMessageText(status, text, sizeof text);
    text[sizeof text - 1] = '\0';
    return text;
}

std::string Describe(WYDocument* document)
{
    try {
        return g_CurrentConduit ? g_CurrentConduit->GetDocumentDescription(document) : std::string();
    } catch (unsigned long) {
        return std::string();  // reported without its description
    }
}

FormKind KindOf(WYDocument* document)
{
    std::string form;
    if (!GetFirstTextValue(document, "Form", &form))
        return kMemo;
    for (int kind = kMemo; kind <= kPhoneMessage; ++kind)
        if (WYStringCompare(WYString(form.c_str()), WYString(ResourceText(4025 + kind).c_str()), 0) == 0)
            return static_cast<FormKind>(kind);
    return kMemo;
}

// Element 0 of a text item; the item must exist (a missing one throws 0x222 like the library).
std::string RequiredFirstText(WYDocument* document, const char* name)
{
    WYText list;
    document->GetItem(WYString(name), &list);
    return list.GetCount() > 0 ? TextOf(list[0]) : std::string();
}

// Stores a C-heap copy of the text, cut to `limit` bytes (at a character boundary) and marked
// truncated when it does not fit with its terminator.
void StoreLimited(CBriscaMailRecord* image, char** field, const std::string& text, std::size_t limit,
                  std::uint32_t bits)
{
    std::string kept = text;
    if (text.size() + 1 >= limit) {
        kept.resize(CharacterBoundary(text.c_str(), text.size(), limit));
        image->m_TruncatedMask |= bits;
    }
    image->SetText(field, kept.c_str());
}

}  // namespace

bool IsMessageFault(unsigned long status)
{
    switch (status) {
    case WYERR_ITEM_TYPE:
    case WYERR_WRONG_TYPE:
    case WYERR_CONVERSION:
    case WYERR_CORRUPT:
    case WYERR_NULL_STRING:
    case WYERR_STRING_TOO_LONG:
    case WYERR_STRING_SIZE:
    case WYERR_OUT_OF_RANGE:
    case WYERR_SUBSCRIPT:
    case WYERR_INVALID_PARAMETER:  // a value the library cannot take, as a date it cannot convert
    case WYERR_DATETIME_CONVERSION:
    case WYERR_DATETIME_ADJUST:
    case WYERR_SPECIAL_DATETIME:
    case WYERR_RT_INVALID:
    case 0xC00000A6UL:  // the rich-text parser's stack overflow
        return true;
    default: break;
    }
    if (status >= 0x10000)
        return false;
    switch (status & ERR_MASK) {
    case ERR_ODS_TYPE:
    case ERR_TOO_BIG:
    case ERR_SUMMARY_TOO_BIG:
    case ERR_LIST_INDEX:
    case ERR_NUMBER_TEXT:
    case ERR_NAME_INVALID:
    case ERR_NAME_AMBIGUOUS:
    case ERR_TIME_INVALID:
    case ERR_TIME_RANGE:
    case ERR_TIME_TEXT:
    case ERR_TIME_FORMAT:
    case ERR_TIME_ZONE:
    case ERR_TIME_NO_PART:
    case ERR_NUMBER_FORMAT:
    case ERR_NUMBER_RANGE:
    case ERR_RESULT_TOO_LONG:
    case ERR_SEC_NO_KEY:
    case ERR_SEC_TAMPERED: return true;
    default: return false;
    }
}

namespace {

// The failure of a conversion: one that lies in the message passes the message over (logged by
// its subject, the HotSync going on, no advice to HotSync again while it stays as it is); any
// other ends the HotSync.
CPendrelOBJKITException ConversionFailure(WYDocument* document, int trace, unsigned long status,
                                          const std::string& message)
{
    const bool fault = IsMessageFault(status);
    std::string description = Describe(document);
    if (description.empty() && document) {
        // Named by its subject alone when it cannot be described whole.
        std::string subject;
        try {
            if (!GetFirstTextValue(document, "Subject", &subject))
                subject = ResourceText(4070);
        } catch (unsigned long) {
            subject = ResourceText(4070);
        }
        description = ResourceText(4119) + subject;
    }
    CPendrelOBJKITException failure(fault ? 0 : 1, kMethod, trace, status, description, message, 1);
    if (fault)
        failure.m_Advice = ResourceText(res::kMessageLeftOut);
    return failure;
}

// One field of the image: an optional item that is missing, or a name that is empty, leaves
// the field null; any other library failure ends the conversion.
template <typename Body>
void FieldBlock(WYDocument* document, int trace, const char* message, Body body, char** field,
                char** second = nullptr)
{
    try {
        body();
    } catch (unsigned long status) {
        if (IsNoSuchItem(status) || status == WYERR_NULL_STRING) {
            if (*field) std::free(*field);
            *field = nullptr;
            if (second) {
                if (*second) std::free(*second);
                *second = nullptr;
            }
            return;
        }
        throw ConversionFailure(document, trace, status, message);
    }
}

// Whether an abbreviated recipient is the session's user (by the abbreviated name, or the common
// name alone): mail to the user is the user's own, whatever domain its sender wrote from.
bool IsOwnName(const std::string& address)
{
    if (!CurrentSession || address.empty())
        return false;
    WYString own = CurrentSession->GetUserName();
    CPendrelMailLink::AbbreviateInPlace(&own);
    const std::string abbreviated = TextOf(own);
    const std::string common = abbreviated.substr(0, abbreviated.find('/'));
    return strcasecmp(address.c_str(), abbreviated.c_str()) == 0 || strcasecmp(address.c_str(), common.c_str()) == 0;
}

// The recipients of one kind joined with ",", each abbreviated and given the sender's domain
// when it has none (the user's own name aside); the "Enter..." item replaces the stored list. An
// empty list is empty.
std::string JoinRecipients(WYDocument* document, WYRECIPIENTTYPE type, const char* override,
                           const std::string& domain, bool* empty)
{
    static const char* const stored[] = {"SendTo", "CopyTo", "BlindCopyTo"};
    WYText list;
    if (document->HasItem(WYString(override)))
        document->GetItem(WYString(override), &list);
    else if (document->HasItem(WYString(stored[type]))) {
        WYMailMessage message(*document);
        if (type == WYRECIPIENTTYPE_PRIMARY)
            message.GetRecipients(&list);
        else if (type == WYRECIPIENTTYPE_CC)
            message.GetCC(&list);
        else
            message.GetBCC(&list);
    }
    std::string joined;
    const unsigned long count = list.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        WYString address = list[i];
        CPendrelMailLink::AbbreviateInPlace(&address);
        if (!domain.empty() && !IsOwnName(TextOf(address)))
            CPendrelMailLink::AppendDomainIfMissing(&address, WYString(domain.c_str()));
        joined += TextOf(address);
        if (i + 1 < count)
            joined += ",";
    }
    *empty = count == 0;
    return joined;
}

std::time_t DeliveryTime(WYDocument* document)
{
    WYDatetime when;
    bool chosen = false;
    if (document->HasItem(WYString("DeliveredDate"))) {
        WYDatetimes dates;
        document->GetItem(WYString("DeliveredDate"), &dates);
        if (dates.GetCount() > 0) {
            when = static_cast<WYDatetime>(dates[0]);
            chosen = when.IsDateDefined() || when.IsSpecialCase();
        }
    }
    if (!chosen)
        when = document->GetCreated();
    std::tm local{};
    if (when.IsDateDefined() && !when.IsSpecialCase()) {
        local.tm_year = static_cast<int>(when.GetYear());
        local.tm_mon = static_cast<int>(when.GetMonth());
        local.tm_mday = static_cast<int>(when.GetDay());
        if (when.IsTimeDefined()) {
            local.tm_hour = static_cast<int>(when.GetHour());
            local.tm_min = static_cast<int>(when.GetMinute());
        }
    }
    // The handheld's date word holds the years 1904 to 2031 (later ones are stored as the end of
    // 2031 when packed): those are carried as they are, any other becomes 1970.
    if (local.tm_year < 1904 || local.tm_year > 2036)
        local.tm_year = 1970;
    if (local.tm_mon < 1 || local.tm_mon > 12)
        local.tm_mon = 1;
    if (local.tm_mday < 1 || local.tm_mday > 31)
        local.tm_mday = 1;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The first value of a text item, abbreviated as a name; empty when the item is missing.
std::string FirstName(WYDocument* document, const char* name)
{
    std::string text;
    if (!GetFirstTextValue(document, name, &text) || text.empty())
        return text;
    WYString value(text.c_str());
    CPendrelMailLink::AbbreviateInPlace(&value);
    return TextOf(value);
}

std::string FirstDateText(WYDocument* document, const char* name)
{
    WYDatetimes dates;
    if (!GetItemIfPresent(document, name, &dates) || dates.GetCount() == 0)
        return std::string();
    WYString text;
    static_cast<WYDatetime>(dates[0]).GetText(&text);
    return TextOf(text);
}

// The readable body of a delivery report, failure report or return receipt.
std::string ReportBody(WYDocument* document, FormKind kind)
{
    const std::string recipient = FirstName(document, "IntendedRecipient");
    const std::string subject = FirstTextElement(document, "Subject");
    if (kind == kFailureReport)
        return ResourceText(4044) + subject + ResourceText(4045) + recipient + ResourceText(4046) +
               FirstTextElement(document, "FailureReason");
    const UINT first = kind == kDeliveryReport ? 4036 : 4040;
    return ResourceText(first) + ResourceText(first + 1) + subject + ResourceText(first + 2) + recipient +
           ResourceText(first + 3) + FirstDateText(document, "DeliveryDate");
}

// The text put in front of a phone message's body: caller, company, numbers and reasons.
std::string PhoneMessageText(WYDocument* document)
{
    static const char* const letters[] = {"T", "P", "W", "R", "I", "L", "K", "M", "N"};
    std::string reasons;
    WYText values;
    if (GetItemIfPresent(document, "PhoneReason", &values)) {
        const unsigned long count = values.GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            const WYString value = values[i];
            for (UINT k = 0; k < 9; ++k)
                if (WYStringCompare(value, WYString(letters[k]), 0) == 0)
                    reasons += ResourceText(4049 + k);
            if (i + 1 < count)
                reasons += " ,";
        }
    }
    return ResourceText(4058) + ResourceText(4059) + FirstTextElement(document, "PhoneCaller") + ResourceText(4060) +
           FirstTextElement(document, "CompanyName") + ResourceText(4061) +
           FirstTextElement(document, "PhoneNumber") + ResourceText(4062) + FirstTextElement(document, "FAXNumber") +
           ResourceText(4063) + reasons + ResourceText(4064);
}

// A body stored as a text item (as programs and other mail tools write it) is its text: the
// values of a list one to a line. False when the item is missing or of another type.
bool PlainTextItem(WYDocument* document, const char* name, std::string* text)
{
    if (!document->HasItem(WYString(name)))
        return false;
    WYItem item;
    document->GetItem(WYString(name), &item);
    if (item.GetType() != WYITEMTYPE_TEXT)
        return false;
    const WYText values(item);
    text->clear();
    for (unsigned long i = 0; i < values.GetCount(); ++i)
        *text += (i ? "\n" : "") + TextOf(values[i]);
    return true;
}

// A second, private instance of an encrypted document, decrypted in memory: what the caller
// holds (and may save later) stays sealed. False when it cannot be decrypted.
bool OpenDecrypted(WYDocument* document, WYDocument* plain)
{
    try {
        WYDatabase database = document->GetDatabase();
        database.GetDocument(document->GetNoteID(), plain);
        plain->Open(0);
        return plain->Decrypt() == 0;
    } catch (unsigned long) {
        return false;
    }
}

}  // namespace

std::string DocumentRecipients(WYDocument* document, WYRECIPIENTTYPE type)
{
    static const char* const overrides[] = {"EnterSendTo", "EnterCopyTo", "EnterBlindCopyTo"};
    std::string domain;
    GetFirstTextValue(document, "FromDomain", &domain);
    bool empty = false;
    return JoinRecipients(document, type, overrides[type], domain, &empty);
}

template <typename List>
int GetItemIfPresent(WYDocument* document, const char* name, List* item)
{
    if (!document->HasItem(WYString(name)))
        return 0;
    document->GetItem(WYString(name), item);
    return 1;
}
template int GetItemIfPresent<WYText>(WYDocument*, const char*, WYText*);
template int GetItemIfPresent<WYDatetimes>(WYDocument*, const char*, WYDatetimes*);

void CPendrelMailLink::AbbreviateInPlace(WYString* name)
{
    if (!CurrentSession) {
        if (name->GetBufLength() == 0)
            throw static_cast<unsigned long>(WYERR_NULL_STRING);
        return;
    }
    WYString shortName;
    try {
        CurrentSession->AbbreviateName(*name, &shortName);
    } catch (unsigned long status) {
        // A text that is no hierarchical name (an internet address, a report's placeholder)
        // is kept as written rather than failing the message.
        if ((status & 0x3FFF) != ERR_NAME_INVALID || name->GetBufLength() == 0)
            throw;
        return;
    }
    *name = shortName;
}

void CPendrelMailLink::AppendDomain(WYString* name, const WYString& domain)
{
    if (WYStringCompare(domain, WYString(""), 0) != 0)
        *name << WYString("@") << domain;
}

void CPendrelMailLink::AppendDomainIfMissing(WYString* address, const WYString& domain)
{
    const std::string text = TextOf(*address);
    char local[32];
    char host[32];
    WORD localLength = 0;
    WORD hostLength = 0;
    const WORD length = static_cast<WORD>(text.size() > 0xFFFF ? 0xFFFF : text.size());
    // Only whether a domain part is there counts; a part cut to fit changes nothing.
    (void)EngMailParseAddress(text.c_str(), length, local, sizeof local, &localLength, host, sizeof host, &hostLength);
    if (hostLength == 0)
        AppendDomain(address, domain);
}

void CPendrelMailLink::ConvertFromPendrel(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                          CBriscaRecord** out, std::int32_t skipChangeDetection)
{
    auto* image = new CBriscaMailRecord;
    *out = image;
    // An encrypted document is read through a decrypted private instance; the caller's stays
    // sealed, so nothing saved later is stored decrypted.
    WYDocument plain;
    WYDocument* source = document;
    bool sealed = false;
    if (document && document->IsEncrypted()) {
        if (OpenDecrypted(document, &plain))
            source = &plain;
        else
            sealed = true;
    }
    ConvertFromPendrelCommon(mapDocument, document, categories, image, skipChangeDetection);
    if (!document)
        return;
    try {
        {
            const FormKind kind = KindOf(source);
            image->m_Time = DeliveryTime(source);

            switch (m_FolderCode) {
            case 0: image->m_MailCategory = MAILCAT_INBOX; break;
            case 1: image->m_MailCategory = MAILCAT_OUTBOX; break;
            case 2:
                if (m_CustomFolderCategory == MAILCAT_INBOX || m_CustomFolderCategory == MAILCAT_FILED)
                    image->m_MailCategory = m_CustomFolderCategory;
                break;
            case 3: image->m_MailCategory = MAILCAT_DRAFT; break;
            case 4: image->m_MailCategory = MAILCAT_DELETED; break;
            default: break;
            }

            WYMailMessage message(*source);
            std::uint8_t flags = 0;
            const WYMAILIMPORTANCE importance = message.GetMailImportance();
            if (importance == WYMAILIMPORTANCE_NORMAL)
                flags |= 0x04;
            else if (importance == WYMAILIMPORTANCE_LOW)
                flags |= 0x08;
            if (message.GetReturnReceipt())
                flags |= MAILFLAG_RETURN_RECEIPT;
            if (message.GetDeliveryReport() == WYDELIVERYREPORT_C)
                flags |= MAILFLAG_DELIVERY_REPORT;
            if (!m_UnreadList || !m_UnreadList->Contains(*document))
                flags |= MAILFLAG_READ;
            image->m_Flags = flags;
            // Read or marked unread on the desktop since the record was written: a change (of a
            // message of the Inbox or the custom folder; the Trash pass moves its records as they
            // stand, with the desktop's read mark).
            if (mapDocument && !skipChangeDetection && (m_FolderCode == 0 || m_FolderCode == 2) &&
                ReadMarkDiffers(mapDocument, (flags & MAILFLAG_READ) != 0))
                image->m_Attributes |= RECATTR_DIRTY;
            // Moved into the custom folder on the desktop since the record was written: a change.
            if (mapDocument && !skipChangeDetection && m_FolderCode == 2 &&
                CategoryDiffers(mapDocument, image->m_MailCategory))
                image->m_Attributes |= RECATTR_DIRTY;

            FieldBlock(source, 2, "No subject", [&] {
                std::string subject;
                if (kind == kDeliveryReport)
                    subject = ResourceText(4032) + FirstTextElement(source, "Subject");
                else if (kind == kFailureReport)
                    subject = ResourceText(4034) + RequiredFirstText(source, "FailureReason");
                else if (kind == kReturnReceipt)
                    subject = ResourceText(4033) + FirstTextElement(source, "Subject");
                else
                    subject = FirstTextElement(source, "Subject");
                StoreLimited(image, &image->m_Subject, subject, kNameLimit, FIELD_SUBJECT);
            }, &image->m_Subject);

            std::string domain;
            FieldBlock(source, 3, "No From field", [&] {
                WYString from;
                if (kind == kFailureReport || kind == kReturnReceipt)
                    from = WYString(ResourceText(4035).c_str());
                else if (kind == kReply)
                    from = WYString(FirstTextElement(source, "Originator").c_str());
                else
                    from = WYString(FirstTextElement(source, "From").c_str());
                AbbreviateInPlace(&from);
                if (GetFirstTextValue(source, "FromDomain", &domain))
                    AppendDomain(&from, WYString(domain.c_str()));
                StoreLimited(image, &image->m_From, TextOf(from), kNameLimit, FIELD_FROM);
            }, &image->m_From);

            bool empty = false;
            FieldBlock(source, 4, "No To field", [&] {
                const std::string to = JoinRecipients(source, WYRECIPIENTTYPE_PRIMARY, "EnterSendTo", domain, &empty);
                StoreLimited(image, &image->m_To, to, kListLimit, FIELD_TO);
                StoreLimited(image, &image->m_SentTo, to, kListLimit, FIELD_SENT_TO);
            }, &image->m_To, &image->m_SentTo);
            FieldBlock(source, 5, "No CC field", [&] {
                const std::string cc = JoinRecipients(source, WYRECIPIENTTYPE_CC, "EnterCopyTo", domain, &empty);
                if (!empty)
                    StoreLimited(image, &image->m_Cc, cc, kListLimit, FIELD_CC);
            }, &image->m_Cc);
            FieldBlock(source, 6, "", [&] {
                const std::string bcc =
                    JoinRecipients(source, WYRECIPIENTTYPE_BCC, "EnterBlindCopyTo", domain, &empty);
                if (!empty)
                    StoreLimited(image, &image->m_Bcc, bcc, kListLimit, FIELD_BCC);
            }, &image->m_Bcc);

            if (kind == kDeliveryReport || kind == kFailureReport || kind == kReturnReceipt) {
                image->SetText(&image->m_Body, ReportBody(source, kind).c_str());
                MarkTextsTheHandheldCannotHold(image);
                return;
            }

            std::string inserted;
            const UNIVERSALNOTEID* unid = document->GetUniversalID();
            bool plainWithFiles = false;
            const int plain = g_CurrentConduit && g_CurrentConduit->m_MailDatabase && unid
                                  ? IsPlainTextBody(g_CurrentConduit->m_MailDatabase, unid, "Body", &plainWithFiles)
                                  : 0;
            // A body plain apart from its files loses nothing on the handheld that a change
            // made there would not keep: the files stay with the document (see ReplaceBody).
            if (plain == 1 || plainWithFiles)
                image->ClearLossyFields();
            std::string bodyText;
            bool hasAttachments = false;
            bool noBody = false;
            try {
                if (plain < 0) {
                    // A damaged body is never handed to the parser: its placeholder goes.
                    const std::string subject = image->m_Subject ? image->m_Subject : ResourceText(4070);
                    LogLine(ResourceFormat(4142, subject), 22);
                    throw static_cast<unsigned long>(ERR_ITEM_NOT_FOUND);
                }
                if (!PlainTextItem(source, "Body", &bodyText)) {
                    WYRichText body;
                    if (message.GetBody(&body) == WYWARN_NOT_FOUND) {
                        noBody = true;
                        throw static_cast<unsigned long>(ERR_ITEM_NOT_FOUND);
                    }
                    WYString text;
                    WYRTCursor stop;
                    unsigned long read = body.GetText(&text, &stop);
                    bodyText = TextOf(text);
                    // A body of more text than a string holds goes on in further strings, read as
                    // far as a handheld record can hold it whole (see m_WholeBody): beyond, the
                    // handheld holds it cut in any case.
                    WYRTCursor end;
                    if (read == WYWARN_RT_TEXT_64K)
                        body.GetEndCursor(&end);
                    while (read == WYWARN_RT_TEXT_64K && bodyText.size() <= kWholeBodyLimit) {
                        const WYRTCursor from = stop;
                        WYString part;
                        read = body.GetText(from, end, &part, &stop);
                        const std::string more = TextOf(part);
                        if (more.empty())
                            break;
                        bodyText += more;
                    }
                    hasAttachments = body.HasAttachments() != 0;
                }
            } catch (unsigned long status) {
                // A body the parser cannot walk, or one still sealed, cannot be shown on the
                // handheld: a placeholder goes instead and the log says which message it was.
                const bool unreadable = status == 0xC00000A6UL || status == WYERR_STRING_TOO_LONG ||
                                        status == WYERR_ITEM_TYPE ||
                                        ((sealed || source != document) && !IsNoSuchItem(status));
                if (!unreadable && !IsNoSuchItem(status))
                    throw;
                // A message of files alone (attached to the document, no body) says so (below)
                // instead of the placeholder.
                bodyText = noBody && source->HasAttachments() != 0 ? std::string() : ResourceText(4067);
                if (unreadable) {
                    // The placeholder stands for a body the handheld does not hold: what the
                    // handheld sends back in its place never replaces the document's body.
                    image->m_LossyMask |= FIELD_BODY;
                    const std::string subject = image->m_Subject ? image->m_Subject : ResourceText(4070);
                    LogLine(ResourceFormat(4073, std::vector<std::string>{LibraryMessage(status), subject}), 22);
                }
            }
            // The notice follows the files: those the body shows, and those attached to the
            // document itself, with a body or without.
            if (!hasAttachments)
                hasAttachments = source->HasAttachments() != 0;
            if (kind == kReply)
                inserted += ResourceText(4047) + ResourceText(4048);
            else if (kind == kPhoneMessage)
                inserted += PhoneMessageText(source);
            if (hasAttachments) {
                image->m_FilesNoticeAt = static_cast<std::int32_t>(inserted.size());
                if (m_FolderCode == 0)
                    inserted += ResourceText(4065);
            }
            // Where the notice of a cut stands, or would stand: a record written cut keeps it after
            // the handheld's user shortened the text.
            image->m_CutNoticeAt = static_cast<std::int32_t>(inserted.size());
            if (bodyText.size() > kBodyLimit) {
                // A record the handheld wrote may hold the whole body: it holds the document's
                // message (a draft written there), no change of it.
                if (bodyText.size() <= kWholeBodyLimit)
                    image->m_WholeBody = inserted + bodyText;
                inserted += ResourceText(4066);
                bodyText.resize(CharacterBoundary(bodyText.c_str(), bodyText.size(), kBodyLimit));
                image->m_TruncatedMask |= FIELD_BODY;
            }
            image->SetText(&image->m_Body, (inserted + bodyText).c_str());
            MarkTextsTheHandheldCannotHold(image);
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace(kMethod, 20);
        throw;
    } catch (unsigned long status) {
        if (IsNoSuchItem(status))
            throw CPendrelOBJKITException(0, kMethod, 10, status, Describe(document), std::string(), 1);
        throw ConversionFailure(document, 10, status, std::string());
    }
}
