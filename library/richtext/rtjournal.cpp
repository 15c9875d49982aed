// The journal of an edit: the runs it touches (their records and where their character
// positions stood) and the objects it links into the tree, so that an edit that fails half-way
// leaves the tree as it was.
#include "wyrtint.h"

#include <algorithm>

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

void EditJournal::rollBack() {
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
        if (body && !body->IsClosed() && body->Parent()) body->RemoveAndClose();
    }
    runs_.clear();
    added_.clear();
}

}  // namespace wy
