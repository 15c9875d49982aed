// The journal of an edit: the runs it touches (their records and where their character
// positions stood), the objects it links into the tree or takes out of it, other changes with
// their undoing, and the changes outside the tree that wait until the rest is done (among them
// deleting the note data of the objects it removed), so that an edit that fails half-way leaves
// the tree and the note record as they were.
#include "rtediting.h"
#include "rtkinds.h"

#include <algorithm>

namespace {

WYNoteBody* noteOf(const WYItem& data) {
    auto* item = static_cast<WYItemBody*>(data.GetBody());
    return item ? item->GetNoteBody() : nullptr;
}

// The attachments and OLE objects of the note record of the object's rich text that the object
// and the objects below it show. An object still bound to another note record's file (a copy
// not rebound yet) names nothing of this one; a damaged record names nothing at all.
void collectNoteData(WYRTObjectBody* body, std::vector<WYItem>* data) {
    std::vector<WYRTObjectBody*> found;
    std::vector<WYRTObjectBody*> pending{body};
    while (!pending.empty()) {
        WYRTObjectBody* b = pending.back();
        pending.pop_back();
        if (b->IsType(WYRTTYPE_ATTACHMENT) || b->IsType(WYRTTYPE_OLE_OBJECT)) {
            found.push_back(b);
        } else if (b->IsType(WYRTTYPE_BASE_CONTAINER)) {
            for (WYRTObjectBody* c = static_cast<WYRTBaseContainerBody*>(b)->FirstChild(); c; c = c->Next())
                pending.push_back(c);
        }
    }
    if (found.empty()) return;
    try {
        WYRichText richText;
        if (body->GetRichText(&richText) != 0 || richText.IsNull()) return;
        WYNoteBody* note = richText.GetRichTextBody()->GetNoteBody();
        if (!note) return;
        for (WYRTObjectBody* object : found) {
            WYItem item;
            unsigned long status = 0;
            if (object->IsType(WYRTTYPE_OLE_OBJECT)) {
                WYOLEObject entry;
                status = static_cast<WYRTOLEObjectBody*>(object)->GetOLEObject(&entry);
                item = entry;
            } else {
                WYAttachment file;
                status = static_cast<WYRTAttachmentBody*>(object)->GetAttachment(note, &file);
                item = file;
            }
            if (!status && noteOf(item) == note) data->push_back(item);
        }
    } catch (unsigned long) {
        // What cannot be named stays in the note record.
    }
}

}  // namespace

namespace wy {

void EditJournal::keepRun(WYStylizedTextBody* run) {
    if (!run) return;
    for (const auto& state : runs_)
        if (state->run.get() == run) return;
    auto state = std::make_unique<RunState>();
    state->run.reset(run);
    state->record = run->RecordBytes();
    for (WYRTObject* handle : run->RegisteredChars()) state->handles.emplace_back(handle, handle->GetOffset());
    runs_.push_back(std::move(state));
}

void EditJournal::added(WYRTObjectBody* body) { added_.push_back(std::make_unique<BodyRef<WYRTObjectBody>>(body)); }

EditJournal::~EditJournal() {
    for (Step& step : steps_) {
        if (!step.finish) continue;
        try {
            step.finish();
        } catch (...) {
            // A destructor cannot report it; the object is out of the tree either way.
        }
    }
}

unsigned long EditJournal::take(WYRTObjectBody* body, bool close) {
    // Counted handles keep the object and its old neighbours while the edit runs.
    const WYRTObject object = RTAccess::Handle(body);
    const WYRTObject parent = RTAccess::Handle(body->Parent());
    const WYRTObject previous = RTAccess::Handle(body->Previous());
    const WYRTObject next = RTAccess::Handle(body->Next());
    if (close) collectNoteData(body, &noteData_);
    const unsigned long status = body->Unlink(TRUE);
    if (status) return status;
    auto undo = [object, parent, previous, next] {
        WYRTObjectBody* b = RTAccess::Body(object);
        auto* p = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(parent));
        if (b->IsClosed() || !p || p->IsClosed()) return;
        if (b->Parent()) b->Unlink(TRUE);
        WYRTObjectBody* before = RTAccess::Body(previous);
        WYRTObjectBody* after = RTAccess::Body(next);
        if (before && before->Parent() == p)
            before->InsertNextSibling(b);
        else if (after && after->Parent() == p)
            after->InsertPreviousSibling(b);
        else
            p->AppendChild(object);
    };
    std::function<void()> finish;
    if (close) {
        finish = [object] {
            WYRTObjectBody* b = RTAccess::Body(object);
            if (!b->IsClosed() && !b->Parent()) b->Close();
        };
    }
    steps_.push_back(Step{undo, finish});
    return 0;
}

unsigned long EditJournal::Commit() {
    for (auto& change : commits_) {
        const unsigned long status = change();
        if (status) return status;
    }
    commits_.clear();
    // The edit is done: the note data its removed objects showed leave the open note record.
    // Data that cannot be deleted now goes with the next save, so the edit stands whole.
    for (const WYItem& data : noteData_) {
        WYNoteBody* note = noteOf(data);
        if (note && note->DeleteDataNoLongerShown(data) != 0) note->RemoveDataAtSave(data);
    }
    noteData_.clear();
    return 0;
}

void EditJournal::rollBack() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        try {
            it->undo();
        } catch (unsigned long) {
            // Putting back what can be put back is all a failed edit can do.
        }
    }
    steps_.clear();
    commits_.clear();
    noteData_.clear();
    // The handles that still exist are those registered in a run the edit knows of.
    std::vector<WYRTObject*> alive;
    auto collect = [&](WYRTObjectBody* body) {
        if (!body || body->IsClosed() || body->GetType() != WYRTTYPE_STYLIZED_TEXT) return;
        for (WYRTObject* h : static_cast<WYStylizedTextBody*>(body)->RegisteredChars()) alive.push_back(h);
    };
    for (const auto& state : runs_) collect(state->run.get());
    for (const auto& body : added_) collect(body->get());
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
        RunState& state = **it;
        state.run->RestoreRecord(state.record);
        for (const auto& h : state.handles)
            if (std::find(alive.begin(), alive.end(), h.first) != alive.end()) h.first->SetRTChar(state.run.get(), h.second);
    }
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
        WYRTObjectBody* body = (*it)->get();
        if (!body || body->IsClosed() || !body->Parent()) continue;
        // An attachment object taken back leaves the note's file alone: the edit did not make it.
        if (body->IsType(WYRTTYPE_ATTACHMENT)) {
            if (body->Unlink(TRUE) == 0) body->Close();
        } else {
            body->RemoveAndClose();
        }
    }
    runs_.clear();
    added_.clear();
}

}  // namespace wy
