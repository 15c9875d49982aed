// The image of a handheld mail message and the byte layout of a record of the handheld's Mail
// database: date and time words, flags, a reserved byte and eight zero-terminated texts.
#pragma once

#include "sync/record.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Flags byte of a handheld mail record.
enum : std::uint8_t {
    MAILFLAG_READ = 0x80,
    MAILFLAG_SIGNATURE = 0x40,
    MAILFLAG_RETURN_RECEIPT = 0x20,
    MAILFLAG_DELIVERY_REPORT = 0x10,
    MAILFLAG_PRIORITY = 0x0C,
};

// Categories of the handheld Mail database.
enum : std::int32_t {
    MAILCAT_INBOX = 0,
    MAILCAT_OUTBOX = 1,
    MAILCAT_DELETED = 2,
    MAILCAT_FILED = 3,
    MAILCAT_DRAFT = 4,
};

// Bytes of a mail record without its texts, and of one with eight empty texts.
constexpr std::uint32_t kMailRecordHeaderSize = 6;
constexpr std::uint32_t kMailRecordMinimumSize = kMailRecordHeaderSize + 8;

class CBriscaMailRecord : public CBriscaRecord {
public:
    CBriscaMailRecord();
    // Unpacks a handheld mail record, its texts into the platform's. Every text is read within
    // the record's size: a text without its terminator ends at the record's end, the texts after
    // it stay null, and the image is marked damaged (as is one of a record shorter than its
    // header). A category outside 0-4 reads as the Inbox.
    CBriscaMailRecord(const RawRecord& raw, const CategoryTable* categories);
    ~CBriscaMailRecord() override;

    std::string GetDescription() override;
    int CompareToHandheldRecord(CBriscaRecord* other) override;

    // The eight texts in record order.
    char** Text(int index);
    // Replaces one of the texts with a C-heap copy of `text` (null clears it).
    void SetText(char** field, const char* text);

    std::time_t m_Time = 0;
    std::uint8_t m_Flags = 0;
    std::int32_t m_MailCategory = MAILCAT_INBOX;
    char* m_Subject = nullptr;
    char* m_From = nullptr;
    char* m_To = nullptr;
    char* m_Cc = nullptr;
    char* m_Bcc = nullptr;
    char* m_ReplyTo = nullptr;
    char* m_SentTo = nullptr;
    char* m_Body = nullptr;
    // Of an image made from a document whose body shows files: the offset in the body where the
    // notice that the files stay on the desktop stands (in the Inbox's records) or would stand
    // (in the others'); -1 for any other image.
    std::int32_t m_FilesNoticeAt = -1;
    // Of an image made from a document's body: the offset in the body where the notice that it
    // was cut for the handheld stands (a body cut) or would stand (any other); -1 for any other
    // image.
    std::int32_t m_CutNoticeAt = -1;
    // Of an image made from a document whose body was cut for the handheld: the whole body, as
    // the handheld holds it when it holds the message uncut (one written there); empty for any
    // other image.
    std::string m_WholeBody;
    // Of an image unpacked from a record whose eight texts do not all end inside it (another
    // tool cut it, or wrote over its terminators): what it holds is no message of the user's.
    bool m_Damaged = false;
    // Of an image a folder pass writes in the category the handheld moved its record to (a move
    // the desktop did not make): the category of the desktop's folder, which the pairing keeps.
    // -1 for any other image.
    std::int32_t m_DesktopCategory = -1;
    // Of an image of the handheld's version: the fields whose "?" for the desktop's characters
    // RestoreLostCharacters has looked at, and of them those where which "?" stands for which
    // character (or name) cannot be told.
    std::uint32_t m_RestoredMask = 0;
    std::uint32_t m_UntoldMask = 0;
};

// Whether a live record's texts do not all end inside it (or it is shorter than its header):
// what CBriscaMailRecord marks damaged, told without unpacking the record.
bool MailRecordDamaged(const RawRecord& raw);

// The rule for desktop text the handheld cannot hold: each text of the image with a character the
// handheld's set lacks (written there as "?") gets its field's bit in the lossy mask. What the
// handheld sends back for such a field is then never taken for the desktop's text: sent back as
// the handheld holds it, the field counts as unchanged and the desktop keeps its own; changed on
// the handheld, the comparison answers 2 and the desktop's whole message is kept beside the
// handheld's version, as for a text the handheld holds cut.
void MarkTextsTheHandheldCannotHold(CBriscaMailRecord* image);

// Before the desktop takes the handheld's version of the fields given (subject, To, Cc, Bcc,
// body), gives back the desktop's characters that the handheld holds as "?" (lostcharacters.cpp):
// a subject or body aligned with the desktop image's text takes each character whose "?" the
// alignment tells (textalignment.h), and a name of a list that reads as one of the desktop
// image's names becomes that name. Answers the fields where that cannot be told: a "?" the user
// moved, or one of several alike removed; a name with "?" that is none of the desktop's, or one of
// several the handheld shows alike. The caller keeps the desktop's text there. Each field is
// looked at once for an image: a later call answers what the first found.
std::uint32_t RestoreLostCharacters(CBriscaMailRecord* handheld, const CBriscaMailRecord* desktop, std::uint32_t fields);

// Packs the image into the raw record's buffer (of m_TotalBytes bytes) and answers the number
// of bytes written. Texts are written in the handheld's set (see handheldtext.h). Texts that do not fit are cut at a character boundary, the later texts
// giving way first (body, then sent-to, ... back to the subject); each cut sets the field's bit
// in the image's truncated mask. A buffer too small for even the empty record packs nothing
// and answers 0.
std::uint32_t PackMailRecord(CBriscaMailRecord* image, RawRecord* raw);

// The date and time words of a calendar time, read as local time. Years before 1904 store
// 1904-01-01 00:00 and years after 2031 store 2031-12-31 23:59: the year has seven bits.
void MailDateWords(std::time_t time, std::uint16_t* date, std::uint16_t* clock);
std::time_t MailTimeFromWords(std::uint16_t date, std::uint16_t clock);

void GetPriorityField(std::uint8_t flags, std::uint8_t* value);
void GetDeliveryReportField(std::uint8_t flags, std::uint8_t* value);
void GetReturnReceiptField(std::uint8_t flags, std::uint8_t* value);

// Every line feed becomes ",".
void ReplaceNewlines(char* text);
// With the separator in the text, trims white space around every element; else leaves it.
void TidyList(char* text, const char* separator);
