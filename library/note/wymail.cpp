// Mail messages: the items of a mail document read and written through typed getters and
// setters, several of them a single letter from a fixed alphabet.
#include "wynoteint.h"
#include "wydatetimes.h"
#include "wydtime.h"
#include "wymail.h"
#include "wytext.h"

#include <string>

namespace {

constexpr const char* kModule = "wymail";
constexpr const char kReportLetters[] = "BCDTRN";
constexpr const char kMoodLetters[] = "NPCRTFGJYQM";

const char* recipientItem(WYRECIPIENTTYPE type) {
    switch (type) {
    case WYRECIPIENTTYPE_CC:
        return "CopyTo";
    case WYRECIPIENTTYPE_BCC:
        return "BlindCopyTo";
    default:
        return "SendTo";
    }
}

void checkRecipientType(WYRECIPIENTTYPE type) {
    WY_ASSERT_TEXT(type == WYRECIPIENTTYPE_PRIMARY || type == WYRECIPIENTTYPE_CC || type == WYRECIPIENTTYPE_BCC,
                   "type == WYRECIPIENTTYPE_PRIMARY || type == WYRECIPIENTTYPE_CC || type == WYRECIPIENTTYPE_BCC",
                   kModule);
}

// Position of the letter in the alphabet, or -1 (the letter 0 is in none).
int positionOf(const char* alphabet, char letter) {
    if (letter == 0) return -1;
    const char* found = std::strchr(alphabet, letter);
    return found ? static_cast<int>(found - alphabet) : -1;
}

}  // namespace

// ---- Construction and assignment ----------------------------------------------------------------

WYMailMessage::WYMailMessage() = default;

WYMailMessage::WYMailMessage(const WYMailMessage& other) : WYDocument(other) {}

WYMailMessage::WYMailMessage(const WYDocument& other) : WYDocument(other) {}

WYMailMessage::~WYMailMessage() = default;

WYMailMessage& WYMailMessage::operator=(const WYMailMessage& other) {
    WYDocument::operator=(other);
    return *this;
}

WYMailMessage& WYMailMessage::operator=(const WYDocument& other) {
    WYDocument::operator=(other);
    return *this;
}

WYMailMessage& WYMailMessage::operator=(const WYNote& note) {
    WYDocument::operator=(note);
    return *this;
}

WYMailMessage& WYMailMessage::operator=(WYDocumentBody* body) {
    WYDocument::operator=(body);
    return *this;
}

WYCLASSID WYMailMessage::GetClassID() const { return WYCLASSID_WYMAILMESSAGE; }

// ---- Handle check and one-letter fields -----------------------------------------------------------

unsigned long WYMailMessage::CheckMessage() const {
    if (!GetBody()) return IsNull() ? WYERR_OBJECT_NOT_INITIALIZED : WYERR_NOTE_NOT_OPEN;
    return GetNoteBody()->IsOpen() ? 0 : WYERR_NOTE_NOT_OPEN;
}

WYNoteBody* WYMailMessage::RequireMessage() const {
    const unsigned long checked = CheckMessage();
    if (checked) wy::Throw(checked);
    return GetNoteBody();
}

char WYMailMessage::GetCharValue(const WYString& name) {
    WYNoteBody* body = GetNoteBody();
    if (!body->HasItem(name)) return 0;
    WYText value;
    {
        wy::ThrowAllScope throwing;
        body->GetItem(name, &value);
    }
    if (value.GetCount() == 0) return 0;
    const WYString first = value[0];
    return first.GetBufLength() == 1 ? first.GetBuf()[0] : 0;
}

unsigned long WYMailMessage::SetCharValue(const WYString& name, char letter) {
    WYText value;
    const unsigned long status = value.SetValue(wy::EngineString(&letter, 1));
    if (status) return status;
    return GetNoteBody()->CreateItem(name, value, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

WYDELIVERYPRIORITY WYMailMessage::GetDeliveryPriority() {
    RequireMessage();
    switch (GetCharValue(WYString("DeliveryPriority"))) {
    case 'H':
        return WYDELIVERYPRIORITY_HIGH;
    case 'L':
        return WYDELIVERYPRIORITY_LOW;
    default:
        return WYDELIVERYPRIORITY_NORMAL;
    }
}

unsigned long WYMailMessage::SetDeliveryPriority(WYDELIVERYPRIORITY priority) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    static const char letters[] = {'H', 'N', 'L'};
    const auto value = static_cast<std::uint32_t>(priority);
    if (value > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return SetCharValue(WYString("DeliveryPriority"), letters[value]);
}

WYMAILIMPORTANCE WYMailMessage::GetMailImportance() {
    RequireMessage();
    switch (GetCharValue(WYString("Importance"))) {
    case '1':
        return WYMAILIMPORTANCE_HIGH;
    case '3':
        return WYMAILIMPORTANCE_LOW;
    default:
        return WYMAILIMPORTANCE_NORMAL;
    }
}

unsigned long WYMailMessage::SetMailImportance(WYMAILIMPORTANCE importance) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    const auto value = static_cast<std::uint32_t>(importance);
    if (value > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return SetCharValue(WYString("Importance"), static_cast<char>('1' + value));
}

WYDELIVERYREPORT WYMailMessage::GetDeliveryReport() {
    RequireMessage();
    const int position = positionOf(kReportLetters, GetCharValue(WYString("DeliveryReport")));
    return static_cast<WYDELIVERYREPORT>(position < 0 ? 0 : position);
}

unsigned long WYMailMessage::SetDeliveryReport(WYDELIVERYREPORT report) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    const auto value = static_cast<std::uint32_t>(report);
    if (value >= sizeof kReportLetters - 1) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return SetCharValue(WYString("DeliveryReport"), kReportLetters[value]);
}

WYMOODSTAMP WYMailMessage::GetMoodStamp() {
    RequireMessage();
    const int position = positionOf(kMoodLetters, GetCharValue(WYString("SenderTag")));
    return static_cast<WYMOODSTAMP>(position < 0 ? 0 : position);
}

unsigned long WYMailMessage::SetMoodStamp(WYMOODSTAMP stamp) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    const auto value = static_cast<std::uint32_t>(stamp);
    if (value >= sizeof kMoodLetters - 1) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return SetCharValue(WYString("SenderTag"), kMoodLetters[value]);
}

int WYMailMessage::GetReturnReceipt() {
    RequireMessage();
    return GetCharValue(WYString("ReturnReceipt")) == '1' ? 1 : 0;
}

unsigned long WYMailMessage::SetReturnReceipt(int on) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (on) return SetCharValue(WYString("ReturnReceipt"), '1');
    WYNoteBody* body = GetNoteBody();
    if (!body->HasItem(WYString("ReturnReceipt"))) return 0;
    return body->DeleteItem(WYString("ReturnReceipt"));
}

int WYMailMessage::GetPreventCopying() {
    WYNoteBody* body = RequireMessage();
    if (!body->HasItem(WYString("$KeepPrivate"))) return 0;
    WYText value;
    {
        wy::ThrowAllScope throwing;
        body->GetItem(WYString("$KeepPrivate"), &value);
    }
    if (value.GetCount() == 0) return 0;
    unsigned long position = 0;
    const unsigned long found = WYString(value[0]).FindChar(WYString("12"), 0, &position);
    if (found == WYWARN_NOT_FOUND) return 0;
    if (found) wy::Throw(found);
    return 1;
}

unsigned long WYMailMessage::SetPreventCopying(int on) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (on) return SetCharValue(WYString("$KeepPrivate"), '1');
    WYNoteBody* body = GetNoteBody();
    if (!body->HasItem(WYString("$KeepPrivate"))) return 0;
    return body->DeleteItem(WYString("$KeepPrivate"));
}

int WYMailMessage::IsSentByAgent() { return RequireMessage()->HasItem(WYString("$AssistMail")); }

// ---- Subject, sender, date ------------------------------------------------------------------------

unsigned long WYMailMessage::GetSubject(WYText* subject) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (!subject) return WYCheckStatus(WYERR_NULL_POINTER);
    WYNoteBody* body = GetNoteBody();
    if (!body->HasItem(WYString("Subject"))) {
        *subject = WYText();
        return WYWARN_NOT_FOUND;
    }
    return body->GetItem(WYString("Subject"), subject);
}

unsigned long WYMailMessage::SetSubject(const WYString& subject) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    WYText value;
    const unsigned long status = value.SetValue(subject);
    if (status) return status;
    return GetNoteBody()->CreateItem(WYString("Subject"), value, 0x0005, WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

// The list is written from a copy of its own, so that the item's own list can be given too.
unsigned long WYMailMessage::SetSubject(const WYText& subject) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    WYText value;
    const unsigned long status = subject.GetBody() ? value.SetValue(subject) : value.SetValue(WYString(""));
    if (status) return status;
    return GetNoteBody()->CreateItem(WYString("Subject"), value, 0x0005, WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

unsigned long WYMailMessage::GetSender(WYString* sender) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (!sender) return WYCheckStatus(WYERR_NULL_POINTER);
    WYNoteBody* body = GetNoteBody();
    try {
        if (!body->HasItem(WYString("From"))) {
            *sender = WYString("");
            return WYWARN_NOT_FOUND;
        }
        WYText from;
        const unsigned long status = body->GetItem(WYString("From"), &from);
        if (status) return status;
        *sender = from.GetCount() ? WYString(from[0]) : WYString("");
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYMailMessage::GetDateSent(WYDatetime* date) {
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (!date) return WYCheckStatus(WYERR_NULL_POINTER);
    WYNoteBody* body = GetNoteBody();
    try {
        if (!body->HasItem(WYString("PostedDate"))) {
            *date = WYDatetime();
            return WYWARN_NOT_FOUND;
        }
        WYDatetimes posted;
        const unsigned long status = body->GetItem(WYString("PostedDate"), &posted);
        if (status) return status;
        *date = posted[0];
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- Addressees -------------------------------------------------------------------------------------

unsigned long WYMailMessage::GetRecipients(WYRECIPIENTTYPE type, WYText* recipients) {
    checkRecipientType(type);
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    if (!recipients) return WYCheckStatus(WYERR_NULL_POINTER);
    WYNoteBody* body = GetNoteBody();
    const WYString name(recipientItem(type));
    if (!body->HasItem(name)) {
        *recipients = WYText();
        return WYWARN_NOT_FOUND;
    }
    return body->GetItem(name, recipients);
}

unsigned long WYMailMessage::SplitAddresses(const WYString& text, WYText* list) {
    const char* bytes = text.GetBuf();
    const std::size_t length = text.GetBufLength();
    std::size_t start = 0;
    for (;;) {
        // A comma byte is never part of a longer character of the engine's character set.
        const void* comma = std::memchr(bytes + start, ',', length - start);
        const std::size_t end = comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - bytes) : length;
        const unsigned long status = list->Append(wy::EngineString(bytes + start, end - start));
        if (status) return status;
        if (!comma) return 0;
        start = end + 1;
    }
}

unsigned long WYMailMessage::SetRecipients(WYRECIPIENTTYPE type, const WYString& recipients) {
    WYText list;
    const unsigned long status = SplitAddresses(recipients, &list);
    if (status) return status;
    return SetRecipients(type, list);
}

// The list is written from a copy of its own, so that the item's own list can be given too;
// a list bound to nothing is written as one empty string.
unsigned long WYMailMessage::SetRecipients(WYRECIPIENTTYPE type, const WYText& recipients) {
    checkRecipientType(type);
    const unsigned long checked = CheckMessage();
    if (checked) return WYCheckStatus(checked);
    WYText list;
    unsigned long status = recipients.GetBody() ? list.SetValue(recipients) : list.SetValue(WYString(""));
    if (status) return status;
    const unsigned short flags = type == WYRECIPIENTTYPE_BCC ? 0x0044 : 0x0045;
    return GetNoteBody()->CreateItem(WYString(recipientItem(type)), list, flags, WYITEMOPTION_REPLACE_EXISTING, nullptr);
}
