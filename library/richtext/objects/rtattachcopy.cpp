// Attachment objects and the files they show when rich text changes note record: records from
// another note record get copies of their files in this one, under free names, and an object
// removed from its rich text takes its file with it. A copy that fails half-way deletes the
// files it made and puts every object's binding back, so the note record is left as it was.
#include "rtobjects.h"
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
        std::string otherName;
        if (other != self && other->GetNames(&otherName, nullptr) == 0 && otherName == name) {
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
        std::string stored;
        status = GetNames(&stored, nullptr);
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
    return CopyAttachmentsOf({top}, source, nullptr);
}

unsigned long wy::CopyAttachmentsOf(const std::vector<WYRTObjectBody*>& roots, WYNoteBody* source,
                                    std::vector<HeldAttachment>* made) {
    struct Before {
        WYRTObject object;
        std::string data;
        WYAttachment attachment;
    };
    std::vector<Before> before;
    auto keep = [&](const WYRTObject& object, bool*) {
        auto* body = static_cast<WYRTAttachmentBody*>(RTAccess::Body(object));
        std::string data;
        const unsigned long read = body->ReadData(&data);
        if (!read) before.push_back({object, data, body->BoundAttachment()});
        return read;
    };
    unsigned long status = 0;
    for (WYRTObjectBody* root : roots) {
        bool stop = false;
        if (root->IsType(WYRTTYPE_ATTACHMENT))
            status = keep(RTAccess::Handle(root), &stop);
        else if (root->IsType(WYRTTYPE_BASE_CONTAINER))
            status = VisitObjectsOfType(static_cast<WYRTBaseContainerBody*>(root), WYRTTYPE_ATTACHMENT, keep);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    status = 0;
    for (WYRTObjectBody* root : roots) {
        status = root->CopyAttachments(source, 0);
        if (status) break;
    }
    if (before.empty()) return status;
    WYNoteBody* target = nullptr;
    WYRichText richText;
    if (ownNote(roots.front(), &target, &richText) || !target) return status;
    if (!status) {
        if (made)
            for (const Before& object : before) {
                const WYAttachment& bound = static_cast<WYRTAttachmentBody*>(RTAccess::Body(object.object))->BoundAttachment();
                if (bound.GetBody() != object.attachment.GetBody() && !bound.IsNull() && noteOf(bound) == target)
                    made->push_back({bound});
            }
        return status;
    }
    // Only files this copy made in the tree's own note record go; an object that merely looked
    // up its source file gets its old binding back.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        auto* body = static_cast<WYRTAttachmentBody*>(RTAccess::Body(it->object));
        WYAttachment copied = body->BoundAttachment();
        if (copied.GetBody() == it->attachment.GetBody()) continue;
        if (!copied.IsNull() && noteOf(copied) == target) Unreported(target->DeleteAttachment(&copied, 0));
        Unreported(body->RestoreBinding(it->data, it->attachment));
    }
    return status;
}
