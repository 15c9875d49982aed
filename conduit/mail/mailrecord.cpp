// The handheld mail record's image: unpacking, packing, comparison and the list helpers.
#include "mailrecord.h"

#include "handheldtext.h"
#include "sync/almlink.h"

#include "syncmgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

CBriscaMailRecord::CBriscaMailRecord() { m_LossyMask = FIELD_BODY; }

// The text at `offset`, read no further than `size`: null for an empty text, else a C-heap copy
// in the platform's text. Answers the offset after the text's terminator (or `size` for a text
// without one, when *whole becomes false).
static std::uint32_t ReadBoundedText(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t offset, char** text,
                                     bool* whole)
{
    *text = nullptr;
    if (offset >= size) {
        *whole = false;
        return size;
    }
    const void* end = std::memchr(bytes + offset, 0, size - offset);
    if (!end)
        *whole = false;
    const std::uint32_t length =
        end ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - (bytes + offset)) : size - offset;
    if (length == 0)
        return offset + 1;
    const std::string platform = HandheldToPlatform(reinterpret_cast<const char*>(bytes + offset), length);
    *text = static_cast<char*>(std::calloc(platform.size() + 1, 1));
    if (*text)
        std::memcpy(*text, platform.data(), platform.size());
    return end ? offset + length + 1 : size;
}

static bool IsAscii(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

// What reading a record does to an address field: newlines become commas, and a list (To, CC,
// BCC) loses the spaces around its names.
static void TidyReadList(char* text, bool list)
{
    if (!text)
        return;
    ReplaceNewlines(text);
    if (list)
        TidyList(text, ",");
}

// The desktop text as the handheld's record gives it back when read: in the handheld's
// character set (a character it lacks comes back as its replacement; without `convert`, the text
// as it stands) and tidied as reading tidies it. A list cut for the handheld just after a comma or
// a space reads back without it, which is no change made on the handheld.
static std::string AsReadBack(const char* text, int tidy, bool convert = true)
{
    std::string back = convert ? HandheldRoundTrip(text) : std::string(text);
    if (tidy) {
        std::vector<char> buffer(back.begin(), back.end());
        buffer.push_back('\0');
        TidyReadList(buffer.data(), tidy == 2);
        back = buffer.data();
    }
    return back;
}

// Whether the handheld's text (of a record, as read) is the desktop's: as the conduit writes it
// there and reads it back, or as it stands (a text the handheld wrote with a byte its set leaves
// undefined reads as U+FFFD, which the conduit would write as "?"). `tidy`: 0 for none, 1 for
// newlines, 2 for a list of names.
static bool HoldsDesktopText(const char* desktop, const char* handheld, int tidy)
{
    if (!desktop)
        return TextsEqual(nullptr, handheld, 1);
    if (TextsEqual(AsReadBack(desktop, tidy).c_str(), handheld, 1))
        return true;
    // Only a text that changes on the way can be the desktop's as it stands.
    return !IsAscii(desktop) && TextsEqual(AsReadBack(desktop, tidy, false).c_str(), handheld, 1);
}

CBriscaMailRecord::CBriscaMailRecord(const RawRecord& raw, const CategoryTable* categories)
    : CBriscaRecord(raw, categories)
{
    m_LossyMask = FIELD_BODY;
    if (IsDeleted())
        return;
    m_MailCategory = (raw.m_CatId >= 0 && raw.m_CatId <= 4) ? std::int32_t{raw.m_CatId} : std::int32_t{MAILCAT_INBOX};
    std::uint32_t size = raw.m_pBytes ? raw.m_RecSize : 0;
    if (size > raw.m_TotalBytes)
        size = raw.m_TotalBytes;
    if (size < kMailRecordHeaderSize) {
        m_Damaged = true;
        return;
    }
    std::uint16_t date = 0;
    std::uint16_t clock = 0;
    ReadWordBE(&date, raw.m_pBytes);
    ReadWordBE(&clock, raw.m_pBytes + 2);
    m_Time = MailTimeFromWords(date, clock);
    m_Flags = raw.m_pBytes[4];
    std::uint32_t offset = kMailRecordHeaderSize;
    bool whole = true;
    for (int i = 0; i < 8; ++i)
        offset = ReadBoundedText(raw.m_pBytes, size, offset, Text(i), &whole);
    m_Damaged = !whole;
    for (char* list : {m_To, m_Cc, m_Bcc})
        TidyReadList(list, true);
    TidyReadList(m_ReplyTo, false);
    TidyReadList(m_SentTo, false);
}

bool MailRecordDamaged(const RawRecord& raw)
{
    if (raw.m_Attribs & RECATTR_DELETED)
        return false;
    const std::uint32_t size = raw.m_pBytes ? std::min<std::uint32_t>(raw.m_RecSize, raw.m_TotalBytes) : 0;
    std::uint32_t offset = kMailRecordHeaderSize;
    for (int i = 0; i < 8; ++i) {
        const void* end = offset < size ? std::memchr(raw.m_pBytes + offset, 0, size - offset) : nullptr;
        if (!end)
            return true;
        offset = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - raw.m_pBytes) + 1;
    }
    return false;
}

CBriscaMailRecord::~CBriscaMailRecord()
{
    for (int i = 0; i < 8; ++i)
        std::free(*Text(i));
}

char** CBriscaMailRecord::Text(int index)
{
    char** const texts[8] = {&m_Subject, &m_From, &m_To, &m_Cc, &m_Bcc, &m_ReplyTo, &m_SentTo, &m_Body};
    return texts[index];
}

void CBriscaMailRecord::SetText(char** field, const char* text)
{
    std::free(*field);
    *field = nullptr;
    if (text) {
        const std::size_t length = std::strlen(text);
        *field = static_cast<char*>(std::calloc(length + 1, 1));
        if (*field)
            std::memcpy(*field, text, length);
    }
}

std::string CBriscaMailRecord::GetDescription()
{
    std::string text;
    if (m_Subject)
        text += "Subject: " + LogQuote(m_Subject);
    if (m_From)
        text += "\nFrom: " + LogQuote(m_From);
    return text;
}

int CBriscaMailRecord::CompareToHandheldRecord(CBriscaRecord* other)
{
    auto* handheld = dynamic_cast<CBriscaMailRecord*>(other);
    if (!handheld || IsDeleted() || other->IsDeleted())
        return 2;
    CompareCommonFields(other, 0, 1);
    std::uint8_t mine = 0;
    std::uint8_t theirs = 0;
    GetPriorityField(m_Flags, &mine);
    GetPriorityField(handheld->m_Flags, &theirs);
    if (mine != theirs)
        m_DifferenceMask |= FIELD_PRIORITY;
    GetDeliveryReportField(m_Flags, &mine);
    GetDeliveryReportField(handheld->m_Flags, &theirs);
    if (mine != theirs)
        m_DifferenceMask |= FIELD_DELIVERY_REPORT;
    GetReturnReceiptField(m_Flags, &mine);
    GetReturnReceiptField(handheld->m_Flags, &theirs);
    if (mine != theirs)
        m_DifferenceMask |= FIELD_RETURN_RECEIPT;
    if (m_MailCategory != handheld->m_MailCategory)
        m_DifferenceMask |= FIELD_MAIL_CATEGORY;
    // The sender and the sent-to list are not compared: the handheld does not change them.
    // tidy: 0 for none, 1 for newlines, 2 for a list of names.
    const struct {
        const char* mine;
        const char* theirs;
        std::uint32_t bit;
        int tidy;
    } texts[] = {{m_Subject, handheld->m_Subject, FIELD_SUBJECT, 0}, {m_To, handheld->m_To, FIELD_TO, 2},
                 {m_Cc, handheld->m_Cc, FIELD_CC, 2},                {m_Bcc, handheld->m_Bcc, FIELD_BCC, 2},
                 {m_ReplyTo, handheld->m_ReplyTo, FIELD_REPLY_TO, 1}, {m_Body, handheld->m_Body, FIELD_BODY, 0}};
    for (const auto& pair : texts) {
        const bool same = HoldsDesktopText(pair.mine, pair.theirs, pair.tidy) ||
                          (pair.bit == FIELD_BODY && !m_WholeBody.empty() &&
                           HoldsDesktopText(m_WholeBody.c_str(), pair.theirs, pair.tidy));
        if (!same)
            m_DifferenceMask |= pair.bit;
    }
    return GetCompareResult();
}

void MailDateWords(std::time_t time, std::uint16_t* date, std::uint16_t* clock)
{
    std::tm parts{};
    if (!localtime_r(&time, &parts) || parts.tm_year + 1900 < 1904) {
        parts = std::tm{};
        parts.tm_year = 1904 - 1900;
        parts.tm_mon = 0;
        parts.tm_mday = 1;
    } else if (parts.tm_year + 1900 > 2031) {
        parts.tm_year = 2031 - 1900;
        parts.tm_mon = 11;
        parts.tm_mday = 31;
        parts.tm_hour = 23;
        parts.tm_min = 59;
    }
    *date = static_cast<std::uint16_t>(((parts.tm_year + 1900 - 1904) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    *clock = static_cast<std::uint16_t>((parts.tm_hour << 8) | parts.tm_min);
}

std::time_t MailTimeFromWords(std::uint16_t date, std::uint16_t clock)
{
    std::tm parts{};
    parts.tm_year = (date >> 9) + 1904 - 1900;
    parts.tm_mon = ((date >> 5) & 0x0F) - 1;
    parts.tm_mday = date & 0x1F;
    parts.tm_hour = clock >> 8;
    parts.tm_min = clock & 0xFF;
    parts.tm_isdst = 0;
    return std::mktime(&parts);
}

void MarkTextsTheHandheldCannotHold(CBriscaMailRecord* image)
{
    for (int i = 0; i < 8; ++i) {
        const char* text = *image->Text(i);
        // Text of ASCII alone converts whole: only text with other bytes is converted to know.
        if (!text || IsAscii(text))
            continue;
        bool replaced = false;
        PlatformToHandheld(text, std::strlen(text), &replaced);
        if (replaced)
            image->m_LossyMask |= FIELD_SUBJECT << i;
    }
}

std::uint32_t PackMailRecord(CBriscaMailRecord* image, RawRecord* raw)
{
    const std::uint32_t capacity = raw->m_pBytes ? raw->m_TotalBytes : 0;
    if (capacity < kMailRecordMinimumSize)
        return 0;
    std::uint16_t date = 0;
    std::uint16_t clock = 0;
    MailDateWords(image->m_Time, &date, &clock);
    std::uint32_t offset = 0;
    PutWordBE(raw->m_pBytes, date, &offset);
    PutWordBE(raw->m_pBytes, clock, &offset);
    PutByte(raw->m_pBytes, image->m_Flags, &offset);
    PutByte(raw->m_pBytes, 0, &offset);
    for (int i = 0; i < 8; ++i) {
        const char* platform = *image->Text(i);
        const std::string text = platform ? PlatformToHandheld(platform, std::strlen(platform)) : std::string();
        // Room for this text, keeping one terminator for it and each text after it. The
        // handheld's characters are one byte each: a cut falls between any two.
        const std::uint32_t room = capacity - offset - static_cast<std::uint32_t>(8 - i);
        std::size_t length = text.size();
        if (length > room) {
            length = room;
            image->m_TruncatedMask |= FIELD_SUBJECT << i;
        }
        if (length > 0)
            std::memcpy(raw->m_pBytes + offset, text.data(), length);
        offset += static_cast<std::uint32_t>(length);
        PutByte(raw->m_pBytes, 0, &offset);
    }
    return offset;
}

void GetPriorityField(std::uint8_t flags, std::uint8_t* value) { *value = static_cast<std::uint8_t>((flags & 0x0C) >> 2); }
void GetDeliveryReportField(std::uint8_t flags, std::uint8_t* value) { *value = static_cast<std::uint8_t>((flags & 0x10) >> 4); }
void GetReturnReceiptField(std::uint8_t flags, std::uint8_t* value) { *value = static_cast<std::uint8_t>((flags & 0x20) >> 5); }

void ReplaceNewlines(char* text)
{
    for (char* p = text; p && *p; ++p) {
        if (*p == '\n')
            *p = ',';
    }
}

void TidyList(char* text, const char* separator)
{
    if (!text || !separator || !*separator || !std::strstr(text, separator))
        return;
    const std::string source(text);
    const std::size_t step = std::strlen(separator);
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = source.find(separator, start);
        const std::size_t end = found == std::string::npos ? source.size() : found;
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && std::isspace(static_cast<unsigned char>(source[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(source[last - 1])))
            --last;
        result.append(source, first, last - first);
        if (found == std::string::npos)
            break;
        result += separator;
        start = found + step;
    }
    std::memcpy(text, result.c_str(), result.size() + 1);
}
