// The conduit's notices about single records in the HotSync log: a record changed on both
// sides, archived on the handheld, cut to fit, or deleted on one side and changed on the other.
// Each starts with the conduit's log heading when the log has no lines yet.
#include "syncint.h"

#include "resources.h"

#include <cstring>

namespace {

constexpr std::size_t kLineSize = 500;

// A resource string as one line of at most 499 bytes.
std::string Line(UINT id)
{
    std::string text = ResourceText(id);
    if (text.size() >= kLineSize)
        text.resize(kLineSize - 1);
    return text;
}

}  // namespace

void CPendrelConduit::GetRecordLogCaption(CBriscaRecord*, char* buffer) { std::strcpy(buffer, "       "); }

namespace {

struct NoticeLine {
    enum Kind { kText, kCaption } kind;
    UINT id;
    std::int32_t activity;
};

void WriteNotice(CPendrelConduit* conduit, CBriscaRecord* image, std::initializer_list<NoticeLine> lines)
{
    conduit->WriteLogHeading();
    for (const NoticeLine& line : lines) {
        if (line.kind == NoticeLine::kCaption) {
            char caption[kLineSize] = {};
            conduit->GetRecordLogCaption(image, caption);
            caption[kLineSize - 1] = '\0';
            LogLine(caption, -1);
        } else {
            LogLine(Line(line.id), line.activity);
        }
    }
}

constexpr NoticeLine Text(UINT id, std::int32_t activity) { return {NoticeLine::kText, id, activity}; }
constexpr NoticeLine kCaption{NoticeLine::kCaption, 0, -1};

}  // namespace

void CPendrelConduit::LogChangedOnBothNotice(CBriscaRecord* image)
{
    WriteNotice(this, image, {Text(3328, 0), kCaption, Text(3329, -1), Text(3330, -1)});
}

void CPendrelConduit::LogArchivedOnHandheldNotice(CBriscaRecord* image)
{
    WriteNotice(this, image, {Text(3331, 1), kCaption, Text(3332, -1), Text(3333, -1)});
}

void CPendrelConduit::LogDuplicateTruncationNotice(CBriscaRecord* image)
{
    WriteNotice(this, image, {Text(3481, 0), kCaption, Text(3483, -1), Text(3330, -1)});
}

void CPendrelConduit::LogDuplicateLossNotice(CBriscaRecord* image)
{
    WriteNotice(this, image, {Text(3482, 0), kCaption, Text(3483, -1), Text(3330, -1)});
}

void CPendrelConduit::LogDeleteConflictNotice(CBriscaRecord* image)
{
    WriteNotice(this, image, {Text(3334, 2), Text(3335, -1), kCaption});
}

std::int32_t CPendrelConduit::LogAddTruncationNotice(CBriscaRecord* image)
{
    if (image->m_TruncatedMask == 0 || m_DuplicateDocIds->Contains(image->m_NoteId))
        return 0;
    WriteNotice(this, image, {Text(3479, 0), kCaption});
    return 1;
}

std::int32_t CPendrelConduit::LogUpdateTruncationNotice(CBriscaRecord* image)
{
    if (image->m_TruncatedMask == 0)
        return 0;
    WriteNotice(this, image, {Text(3480, 0), kCaption});
    return 1;
}
