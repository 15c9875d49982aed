// The mail conduit's notices about single records: the caption that names a message in the
// HotSync log, a deletion that met a change, Outbox mail that became a duplicate, Outbox mail
// that names no recipient, a record another tool damaged and texts whose "?" cannot be told.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/resources.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::size_t kCaptionSubject = 255;

// The record's subject, or the text for a message without one.
std::string SubjectOf(CBriscaRecord* image)
{
    const char* subject = static_cast<CBriscaMailRecord*>(image)->m_Subject;
    return subject ? LogQuote(subject) : ResourceText(4070);
}

}  // namespace

void CPendrelMailConduit::GetRecordLogCaption(CBriscaRecord* image, char* buffer)
{
    const char* subject = static_cast<CBriscaMailRecord*>(image)->m_Subject;
    std::strcpy(buffer, "       ");
    if (!subject)
        return;
    const std::size_t kept = CharacterBoundary(subject, std::strlen(subject), kCaptionSubject);
    std::memcpy(buffer + 7, subject, kept);
    buffer[7 + kept] = '\0';
}

void CPendrelMailConduit::LogRecordWarning(CBriscaRecord* image)
{
    WriteLogHeading();
    std::string text = ResourceText(3334);
    if (text.size() >= 500)
        text.resize(499);
    LogLine(text, 2);
    char caption[500] = {};
    GetRecordLogCaption(image, caption);
    LogLine(caption, -1);
}

void CPendrelMailConduit::LogOutboxDuplicateA(CBriscaRecord* image) { LogLine(ResourceFormat(4021, SubjectOf(image)), 22); }

void CPendrelMailConduit::LogOutboxDuplicateB(CBriscaRecord* image) { LogLine(ResourceFormat(4068, SubjectOf(image)), 22); }

void CPendrelMailConduit::LogOutboxDuplicateC(CBriscaRecord* image) { LogLine(ResourceFormat(4069, SubjectOf(image)), 22); }

void CPendrelMailConduit::LogOutboxSentMeanwhile(CBriscaRecord* image)
{
    LogLine(ResourceFormat(res::kOutboxSentMeanwhile, SubjectOf(image)), 22);
}

void CPendrelMailConduit::LogOutboxWithoutRecipients(CBriscaRecord* image)
{
    LogLine(ResourceFormat(4143, SubjectOf(image)), 22);
}

void CPendrelMailConduit::LogDamagedRecord(CBriscaRecord* image, WYDocument* document)
{
    if (document) {
        // A document damaged as well (a subject the library cannot read as text) is named by what
        // the record's subject reads; the desktop pass names what keeps it from the handheld.
        std::string subject;
        try {
            subject = LogQuote(FirstTextElement(document, "Subject"));
        } catch (unsigned long) {
            subject = SubjectOf(image);
        }
        LogLine(ResourceFormat(res::kDamagedRecordPaired, subject), 22);
        return;
    }
    const std::int16_t index = image->m_CategoryIndex;
    const std::string category = index >= 0 && index < 16 && m_CategoryNames ? m_CategoryNames->names[index] : "";
    LogLine(ResourceFormat(res::kDamagedRecordNew, std::vector<std::string>{category, SubjectOf(image)}), 22);
}

void CPendrelMailConduit::LogUntoldFields(CBriscaRecord* image, std::uint32_t untold)
{
    if (untold & FIELD_SUBJECT)
        LogLine(ResourceFormat(res::kSubjectCannotBeTold, SubjectOf(image)), 22);
    if (untold & FIELD_BODY)
        LogLine(ResourceFormat(res::kBodyCannotBeTold, SubjectOf(image)), 22);
    if (untold & (FIELD_TO | FIELD_CC | FIELD_BCC))
        LogLine(ResourceFormat(res::kNamesCannotBeTold, SubjectOf(image)), 22);
}

bool HasRecipients(const CBriscaMailRecord* mail)
{
    for (const char* list : {mail->m_To, mail->m_Cc, mail->m_Bcc})
        for (const char* c = list; c && *c; ++c)
            if (!std::isspace(static_cast<unsigned char>(*c)) && *c != ',')
                return true;
    return false;
}

bool DocumentHasRecipients(WYDocument* document)
{
    for (const char* name : {"SendTo", "CopyTo", "BlindCopyTo"})
        if (document->HasItem(WYString(name)) && !FirstTextElement(document, name).empty())
            return true;
    return false;
}
