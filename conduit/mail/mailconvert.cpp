// A mail document of the user's mail database as the image of a handheld mail record: date,
// flags, category, names and address lists shortened and joined, and the body's plain text,
// each text held to the length the handheld takes.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t kNameLimit = 1000;
constexpr std::size_t kListLimit = 5000;
constexpr std::size_t kBodyLimit = 20000;

std::string Abbreviate(const std::string& name)
{
    if (name.empty() || !CurrentSession)
        return name;
    WYString shortName;
    CurrentSession->AbbreviateName(WYString(name.c_str()), &shortName);
    return TextOf(shortName);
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

// The recipients of one kind joined with ",", each abbreviated and given the sender's domain
// when it has none; the "Enter..." item overrides the stored list.
std::string JoinRecipients(WYDocument* document, WYMailMessage& message, WYRECIPIENTTYPE type, const char* override,
                           const std::string& domain, bool* empty)
{
    WYText list;
    if (document->HasItem(WYString(override)))
        document->GetItem(WYString(override), &list);
    else {
        static const char* const stored[] = {"SendTo", "CopyTo", "BlindCopyTo"};
        if (document->HasItem(WYString(stored[type]))) {
            if (type == WYRECIPIENTTYPE_PRIMARY)
                message.GetRecipients(&list);
            else if (type == WYRECIPIENTTYPE_CC)
                message.GetCC(&list);
            else
                message.GetBCC(&list);
        }
    }
    std::string joined;
    const unsigned long count = list.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        std::string address = Abbreviate(TextOf(list[i]));
        if (!domain.empty() && address.find('@') == std::string::npos)
            address += "@" + domain;
        joined += address;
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
    if (local.tm_year < 1970 || local.tm_year > 2036)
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

}  // namespace

void CPendrelMailLink::ConvertFromPendrel(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                          CBriscaRecord** out, std::int32_t skipChangeDetection)
{
    auto* image = new CBriscaMailRecord;
    *out = image;
    try {
        if (document && document->IsEncrypted())
            document->Decrypt();
        ConvertFromPendrelCommon(mapDocument, document, categories, image, skipChangeDetection);
        if (!document)
            return;
        WYMailMessage message(*document);
        image->m_Time = DeliveryTime(document);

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

        StoreLimited(image, &image->m_Subject, FirstTextElement(document, "Subject"), kNameLimit, FIELD_SUBJECT);

        std::string from = Abbreviate(FirstTextElement(document, "From"));
        const std::string domain = FirstTextElement(document, "FromDomain");
        if (!domain.empty())
            from += "@" + domain;
        StoreLimited(image, &image->m_From, from, kNameLimit, FIELD_FROM);

        bool empty = false;
        const std::string to =
            JoinRecipients(document, message, WYRECIPIENTTYPE_PRIMARY, "EnterSendTo", domain, &empty);
        StoreLimited(image, &image->m_To, to, kListLimit, FIELD_TO);
        StoreLimited(image, &image->m_SentTo, to, kListLimit, FIELD_SENT_TO);
        const std::string cc = JoinRecipients(document, message, WYRECIPIENTTYPE_CC, "EnterCopyTo", domain, &empty);
        if (!empty)
            StoreLimited(image, &image->m_Cc, cc, kListLimit, FIELD_CC);
        const std::string bcc =
            JoinRecipients(document, message, WYRECIPIENTTYPE_BCC, "EnterBlindCopyTo", domain, &empty);
        if (!empty)
            StoreLimited(image, &image->m_Bcc, bcc, kListLimit, FIELD_BCC);

        std::string inserted;
        std::string bodyText;
        if (!document->HasItem(WYString("Body")))
            image->ClearLossyFields();
        else {
            try {
                WYRichText body;
                message.GetBody(&body);
                WYString text;
                body.GetText(&text);
                bodyText = TextOf(text);
                if (body.HasAttachments() && m_FolderCode == 0)
                    inserted += ResourceText(4065);
            } catch (unsigned long) {
                // A body that cannot be read goes as an empty text; the document itself is intact.
                bodyText.clear();
            }
        }
        if (bodyText.size() > kBodyLimit) {
            inserted += ResourceText(4066);
            bodyText.resize(CharacterBoundary(bodyText.c_str(), bodyText.size(), kBodyLimit));
            image->m_TruncatedMask |= FIELD_BODY;
        }
        image->SetText(&image->m_Body, (inserted + bodyText).c_str());
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelMailLink::ConvertFromPendrel", 1, status, std::string(),
                                      image->GetDescription(), 1);
    }
}
