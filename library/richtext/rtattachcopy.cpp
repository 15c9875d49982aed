// Attachment objects and the files they show when rich text changes note record: records from
// another note record get copies of their files in this one, under free names, and an object
// removed from its rich text takes its file with it. A copy that fails half-way deletes the
// files it made and puts every object's binding back, so the note record is left as it was.
#include "rtkinds.h"

#include <vector>

namespace {

// The note record of the rich text the object is in; null when it is in none.
unsigned long ownNote(WYRTObjectBody* body, WYNoteBody** note, WYRichText* richText) {
    *note = nullptr;
    const unsigned long status = body->GetRichText(richText);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    *note = richText->GetRichTextBody()->GetNoteBody();
    return 0;
}

WYNoteBody* noteOf(const WYAttachment& attachment) {
    auto* item = static_cast<WYItemBody*>(attachment.GetBody());
    return item ? item->GetNoteBody() : nullptr;
}

// Whether another attachment object of the rich text shows the name.
bool otherObjectNamed(const WYRichText& richText, WYRTObjectBody* self, const std::string& name) {
    WYRTContainerBody* top = richText.GetRichTextBody()->GetTopContainerBody();
    if (!top) return false;
    bool found = false;
    wy::Unreported(wy::VisitObjectsOfType(top, WYRTTYPE_ATTACHMENT, [&](const WYRTObject& candidate, bool* stop) {
        auto* other = static_cast<WYRTAttachmentBody*>(wy::RTAccess::Body(candidate));
        std::string otherName, fileName;
        if (other != self && other->GetNames(&otherName, &fileName) == 0 && otherName == name) {
            found = true;
            *stop = true;
        }
        return 0UL;
    }));
    return found;
}

}  // namespace

unsigned long WYRTAttachmentBody::CopyAttachments(WYNoteBody* source, int) {
    try {
        WYAttachment attachment;
        unsigned long status = GetAttachment(source, &attachment);
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) return wy::Report(status);
        WYNoteBody* note = nullptr;
        WYRichText richText;
        status = ownNote(this, &note, &richText);
        if (status) return wy::Report(status);
        if (!note) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
        // Already this note record's file: nothing to copy.
        if (noteOf(attachment) == note) return 0;
        std::string stored, fileName;
        status = GetNames(&stored, &fileName);
        if (status) return status;
        WYString name = wy::TextOfBytes(stored);
        if (note->FindAttachmentBody(name) || otherObjectNamed(richText, this, stored)) {
            status = MakeUniqueAttachmentName(note, &name);
            if (status) return WYIsError(status) ? wy::Report(status) : status;
        }
        WYItem copied;
        status = note->CreateAttachment(attachment, &name, &copied);
        if (status) return wy::Report(status);
        const WYAttachment made(copied);
        status = SetAttachment(made);
        if (status) {
            WYAttachment drop(made);
            wy::Unreported(note->DeleteAttachment(&drop, 0));
            return status;
        }
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTAttachmentBody::RemoveAndClose() {
    WYAttachment attachment;
    unsigned long status = GetAttachment(nullptr, &attachment);
    if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
    if (!status) {
        // Only a file of the object's own note record goes: an object still bound to another
        // note record's file (a copy not yet rebound) leaves that file alone.
        WYNoteBody* note = nullptr;
        WYRichText richText;
        status = ownNote(this, &note, &richText);
        if (status) return wy::Report(status);
        if (note && noteOf(attachment) == note) {
            status = note->DeleteAttachment(&attachment, 0);
            if (status) return wy::Report(status);
        }
    }
    status = Unlink(TRUE);
    if (status) return wy::Report(status);
    return Close();
}

unsigned long WYRTAttachmentBody::RestoreBinding(const std::string& hotspotData, const WYAttachment& attachment) {
    const unsigned long status = wy::WriteHotspotData(this, hotspotData, 0);
    if (status) return status;
    Attachment = attachment;
    return 0;
}

unsigned long wy::CopyTreeAttachments(WYRTContainerBody* top, WYNoteBody* source) {
    struct Before {
        WYRTObject object;
        std::string data;
        WYAttachment attachment;
    };
    std::vector<Before> before;
    unsigned long status = VisitObjectsOfType(top, WYRTTYPE_ATTACHMENT, [&](const WYRTObject& object, bool*) {
        auto* body = static_cast<WYRTAttachmentBody*>(RTAccess::Body(object));
        HotspotBegin begin{};
        std::string data;
        const unsigned long read = ReadHotspotData(body, &begin, &data);
        if (!read) before.push_back({object, data, body->BoundAttachment()});
        return read;
    });
    if (status && status != WYWARN_NOT_FOUND) return status;
    status = top->CopyAttachments(source, 0);
    if (!status || before.empty()) return status;
    // Only files this copy made in the tree's own note record go; an object that merely looked
    // up its source file gets its old binding back.
    WYNoteBody* target = nullptr;
    WYRichText richText;
    if (ownNote(top, &target, &richText) || !target) return status;
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        auto* body = static_cast<WYRTAttachmentBody*>(RTAccess::Body(it->object));
        WYAttachment made = body->BoundAttachment();
        if (made.GetBody() == it->attachment.GetBody()) continue;
        if (!made.IsNull() && noteOf(made) == target) Unreported(target->DeleteAttachment(&made, 0));
        Unreported(body->RestoreBinding(it->data, it->attachment));
    }
    return status;
}
