// What the last Inbox pass saw, kept in the mapping database so that a fast HotSync visits only
// the Inbox documents that can have changed since: those the mail database changed since the
// pass (the engine's modified-since search), those whose pairing changed, those that joined the
// Inbox or whose read mark changed on the desktop, and those the handheld changed. Every other
// Inbox document is paired, unchanged on both sides and read as its pairing says, so the pass
// would find nothing to do for it. The kept state is marked invalid while a pass runs and
// written again only when the HotSync reported no failure: after a broken HotSync, a failure,
// a slow HotSync, a deleted pairing or any doubt, the pass visits the whole Inbox. The Trash and
// custom-folder passes narrow their visits by the same changes and what they saw of their folders.
#include "mailconduit.h"

#include "sync/exceptions.h"
#include "sync/syncint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>

namespace {

// The kept state is a document of the mapping database, found through the record-ID view by
// its key, kInboxStateKey.
const char* const kValidItem = "PdaStateValid";
const char* const kIdentityItem = "PdaStateIdentity";
const char* const kSinceItem = "PdaStateSince";
const char* const kMapSinceItem = "PdaStateMapSince";
const char* const kLastSyncItem = "PdaStateLastSync";
const char* const kInboxItem = "PdaStateInbox";
const char* const kUnreadItem = "PdaStateUnread";
const char* const kLeftOutItem = "PdaStateLeftOut";
// What the Trash and custom-folder passes saw: the folders' documents, and for the custom folder
// its name and category (CustomFolderIdentity).
const char* const kTrashItem = "PdaStateTrash";
const char* const kCustomItem = "PdaStateCustom";
const char* const kCustomIdentityItem = "PdaStateCustomFolder";

// A text value holds at most this many characters: longer lists take several values.
constexpr std::size_t kChunk = 60000;

// A list of note IDs as text: each ID's step from the one before in lower-case hex digits
// (StepDigits of them), and a comma.
const char kHex[] = "0123456789abcdef";

int StepDigits(unsigned long step)
{
    int digits = 1;
    while (digits < 16 && (step >> (4 * digits)) != 0)
        ++digits;
    return digits;
}

// Ascending note IDs as text values.
std::vector<std::string> EncodeIds(const std::vector<unsigned long>& ids)
{
    std::vector<std::string> chunks(1);
    // Each chunk is written into a buffer of its full size and cut to what it holds at its end.
    std::string* chunk = &chunks.back();
    chunk->resize(kChunk);
    std::size_t used = 0;
    unsigned long previous = 0;
    for (unsigned long id : ids) {
        const unsigned long step = id - previous;
        previous = id;
        const int digits = StepDigits(step);
        if (used + static_cast<std::size_t>(digits) + 1 > kChunk) {
            chunk->resize(used);
            chunk = &chunks.emplace_back();
            chunk->resize(kChunk);
            used = 0;
        }
        char* at = chunk->data() + used;
        for (int d = digits - 1; d >= 0; --d)
            *at++ = kHex[(step >> (4 * d)) & 0xF];
        *at = ',';
        used += static_cast<std::size_t>(digits) + 1;
    }
    chunk->resize(used);
    return chunks;
}

// The values of a text item; false when the document lacks it.
bool GetTexts(WYDocument* document, const char* name, std::vector<std::string>* texts)
{
    texts->clear();
    if (!document->HasItem(WYString(name)))
        return false;
    WYText values;
    document->GetItem(WYString(name), &values);
    for (unsigned long i = 0; i < values.GetCount(); ++i) {
        const WYString value = values[i];
        const char* text = static_cast<const char*>(value);
        texts->emplace_back(text ? text : "");
    }
    return true;
}

// A place in the values of EncodeIds: the value, the character in it, and the ID before it.
struct KeptPlace {
    std::size_t value = 0;
    std::size_t at = 0;
    unsigned long previous = 0;
    bool first = true;  // no ID before it
};

// Calls take(id) for each ID of the values of EncodeIds from `from` on, in order, without building
// the list; false when they are not such a list: anything but hex digits each ended by a comma,
// an ID past 32 bits, or one that does not ascend.
template <class Take>
bool ForEachKeptId(const std::vector<std::string>& values, KeptPlace from, Take take)
{
    unsigned long previous = from.previous;
    bool first = from.first;
    for (std::size_t v = from.value; v < values.size(); ++v) {
        // The text ends in a zero byte, which ends a step as no digit.
        for (const char* p = values[v].c_str() + (v == from.value ? from.at : 0); *p;) {
            const char* const start = p;
            unsigned long step = 0;
            for (int digit; (digit = HexDigit(*p)) >= 0; ++p)
                step = (step << 4) | static_cast<unsigned long>(digit);
            if (*p != ',' || p == start || p - start > 8 || (step == 0 && !first) || step > 0xFFFFFFFFul - previous)
                return false;
            ++p;
            previous += step;
            first = false;
            take(previous);
        }
    }
    return true;
}

// The IDs back from the values of EncodeIds; false when they are not such a list.
bool DecodeIds(const std::vector<std::string>& values, std::vector<unsigned long>* ids)
{
    ids->clear();
    return ForEachKeptId(values, KeptPlace(), [ids](unsigned long id) { ids->push_back(id); });
}

// How a kept list differs from the list of now (`now`, ascending): the IDs only now holds
// (*joined) and those only the kept list holds (*left, when asked for), ascending; *same when
// they hold the same IDs, so that the kept list need not be written again. False when the kept
// values are not such a list. As far as the kept text reads as `now` would be written, it is
// compared as text; from the first step that differs on, it is read and merged with `now`.
bool CompareKeptIds(const std::vector<std::string>& kept, const std::vector<unsigned long>& now, bool* same,
                    std::vector<unsigned long>* joined, std::vector<unsigned long>* left = nullptr)
{
    *same = false;
    joined->clear();
    if (left)
        left->clear();
    auto at = now.begin();
    const auto end = now.end();
    KeptPlace from;
    for (; at != end && from.value < kept.size(); ++from.value, from.at = 0) {
        // The text ends in a zero byte, which matches no digit and no comma.
        const char* const text = kept[from.value].c_str();
        const char* const stop = text + kept[from.value].size();
        const char* p = text;
        unsigned long previous = from.previous;
        for (; at != end && p != stop; ++at) {
            const unsigned long step = *at - previous;
            const char* q = p;
            if (step < 16) {
                // One digit, as most steps between note IDs take.
                if (*q != kHex[step])
                    break;
                ++q;
            } else {
                int d = StepDigits(step) - 1;
                for (; d >= 0 && *q == kHex[(step >> (4 * d)) & 0xF]; --d)
                    ++q;
                if (d >= 0)
                    break;
            }
            if (*q != ',')
                break;
            p = q + 1;
            previous = *at;
            from.first = false;
        }
        from.at = static_cast<std::size_t>(p - text);
        from.previous = previous;
        if (p != stop)
            break;
    }
    bool differs = false;
    const bool read = ForEachKeptId(kept, from, [&](unsigned long id) {
        for (; at != end && *at < id; ++at)
            joined->push_back(*at);
        if (at != end && *at == id) {
            ++at;
            return;
        }
        differs = true;
        if (left)
            left->push_back(id);
    });
    if (!read)
        return false;
    joined->insert(joined->end(), at, end);
    *same = !differs && joined->empty();
    return true;
}

bool GetDate(WYDocument* document, const char* name, WYDatetime* when)
{
    if (!document->HasItem(WYString(name)))
        return false;
    WYDatetimes dates;
    document->GetItem(WYString(name), &dates);
    if (dates.GetCount() == 0)
        return false;
    *when = static_cast<WYDatetime>(dates[0]);
    return true;
}

void SetDate(WYDocument* document, const char* name, const WYDatetime& when)
{
    WYDatetimes item;
    document->CreateItem(WYString(name), &item, 4, WYITEMOPTION_REPLACE_EXISTING);
    item.SetValue(when);
}

// A text item of the state; `summary` for those the record-ID view reads. The lists of note IDs
// are no summary items: a summary value holds at most 32 KiB, the Inbox list of some 16,000
// messages more.
void SetText(WYDocument* document, const char* name, const std::vector<std::string>& values, bool summary = true)
{
    WYText item;
    document->CreateItem(WYString(name), &item, summary ? 4 : 0, WYITEMOPTION_REPLACE_EXISTING);
    item.SetValue(WYString(values.empty() ? "" : values[0].c_str()));
    for (std::size_t i = 1; i < values.size(); ++i)
        item.Append(WYString(values[i].c_str()));
}

std::string Hex(const TIMEDATE& t)
{
    char text[24];
    std::snprintf(text, sizeof text, "%08lX%08lX", static_cast<unsigned long>(t.Innards[1]),
                  static_cast<unsigned long>(t.Innards[0]));
    return text;
}

// The time to search from next time for changes made after now in the database.
WYDatetime ModifiedPoint(WYDatabase* database)
{
    WYNoteArray changed;
    WYDatetime until;
    database->GetModifiedPendrel(database->GetLastModified(), &changed, 0x8001, &until);
    return until;
}

}  // namespace

std::vector<unsigned long> SortedIds(const WYNoteArray& array)
{
    const unsigned long count = array.GetCount();
    std::vector<unsigned long> ids(count);
    for (unsigned long i = 0; i < count; ++i)
        ids[i] = array.GetNoteID(i);
    // Tables of note IDs come in ascending order, each ID once: sorted only when they do not.
    if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) != ids.end()) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    return ids;
}

std::string CPendrelMailConduit::InboxStateIdentity()
{
    // The mail database (a replaced one is another), and the options that decide the selection.
    return Hex(*m_MailDatabase->GetReplicaID()) + Hex(*m_MailDatabase->GetDatabaseID()) + "|" +
           std::to_string(InboxOption) + "|" + std::to_string(InboxDateRangeOption);
}

WYDocument* CPendrelMailConduit::FindInboxState()
{
    if (m_RememberedStateNoteId) {
        auto* state = new WYDocument;
        try {
            // Another document of that note ID (a mapping database made anew) is not taken.
            const unsigned long status = m_MapDatabase->GetDocument(m_RememberedStateNoteId, state);
            if (!WYIsError(status) && !state->IsDeleted()) {
                state->Open(0);
                if (FirstTextElement(state, "PdaRecordId") == kInboxStateKey)
                    return state;
                state->Close();
            }
        } catch (unsigned long) {
        }
        DeleteHandle(state);
    }
    return GetSyncRecFromPalmRecordID(kInboxStateKey);
}

bool CPendrelMailConduit::NarrowInboxToChanges(const std::vector<unsigned long>& inbox,
                                               std::vector<unsigned long>* visit)
{
    m_InboxStateNoteId = 0;
    m_InboxStateSeen = false;
    WYDocument* state = FindInboxState();
    MapDocumentCloser closeState(&state);
    if (state)
        m_InboxStateNoteId = state->GetNoteID();
    // What a full handheld left out last time is tried again, whether the rest of the state can
    // be used or not, as long as it was kept for this mail database and these options.
    m_KeptLeftOut.clear();
    std::vector<std::string> leftOut;
    if (state && FirstTextElement(state, kIdentityItem) == InboxStateIdentity() &&
        GetTexts(state, kLeftOutItem, &leftOut) && !DecodeIds(leftOut, &m_KeptLeftOut))
        m_KeptLeftOut.clear();

    // The points the next pass searches from: taken now, before this pass changes anything.
    WYDatetime since;
    WYDatetime mapSince;
    const bool usable = state && FirstTextElement(state, kValidItem) == "1" && GetSyncType() == kSyncFast &&
                        ReadProperty32(m_SyncProperties, kPropFirstSync) != 2 && !m_PreviousHotSyncBroken &&
                        FirstTextElement(state, kIdentityItem) == InboxStateIdentity() &&
                        GetDate(state, kSinceItem, &since) && GetDate(state, kMapSinceItem, &mapSince);
    bool narrowed = false;
    bool inboxKept = false;
    bool unreadKept = false;
    std::set<unsigned long> changed;
    m_InboxStateUnread = SortedIds(*m_UnreadDocuments);
    try {
        if (usable) {
            // InboxOption 0 and 1 select by the last HotSync's time: that time must not have gone
            // back, or documents left out before could be selected now.
            bool optionAllows = InboxOption == 2 || InboxOption == 3;
            WYDatetime lastSync;
            if ((InboxOption == 0 || InboxOption == 1) && m_LastSyncTime.IsDateDefined() &&
                GetDate(state, kLastSyncItem, &lastSync) && lastSync.IsDateDefined())
                optionAllows = !(m_LastSyncTime < lastSync);
            // Those that joined the Inbox, and those read or made unread on the desktop.
            std::vector<unsigned long> joined;
            std::vector<unsigned long> unreadNow;
            std::vector<unsigned long> unreadBefore;
            std::vector<std::string> keptInbox;
            std::vector<std::string> keptUnread;
            if (optionAllows && GetTexts(state, kInboxItem, &keptInbox) && GetTexts(state, kUnreadItem, &keptUnread) &&
                CompareKeptIds(keptInbox, inbox, &inboxKept, &joined) &&
                CompareKeptIds(keptUnread, m_InboxStateUnread, &unreadKept, &unreadNow, &unreadBefore)) {
                narrowed = CollectInboxChanges(since, mapSince, &changed);
                if (narrowed) {
                    for (const auto* ids : {&joined, &unreadNow, &unreadBefore})
                        changed.insert(ids->begin(), ids->end());
                    // Read marks travel from the custom folder and the Trash too.
                    for (const auto* ids : {&unreadNow, &unreadBefore})
                        m_StateChanges.insert(ids->begin(), ids->end());
                }
            }
            // The folder passes that follow narrow their visits by the same changes, each by what it
            // saw of its folder (kept for the same folder and category).
            if (narrowed) {
                m_TrashState.keptRead = GetTexts(state, kTrashItem, &m_TrashState.keptText);
                m_CustomState.keptRead = FirstTextElement(state, kCustomIdentityItem) == CustomFolderIdentity() &&
                                         GetTexts(state, kCustomItem, &m_CustomState.keptText);
            }
        }
        m_InboxStateSince = narrowed ? m_InboxStateSince : ModifiedPoint(m_MailDatabase);
        m_InboxStateMapSince = narrowed ? m_InboxStateMapSince : ModifiedPoint(m_MapDatabase);
    } catch (unsigned long) {
        // The state cannot be used: the pass visits the whole Inbox and keeps no new state.
        return false;
    }
    m_InboxStateInbox = inbox;
    m_InboxStateInboxKept = narrowed && inboxKept;
    m_InboxStateUnreadKept = narrowed && unreadKept;
    m_InboxStateReported = CBriscaException::ReportedCount();
    m_InboxStateSeen = true;

    // The kept state no longer holds once this pass changes things: marked invalid until the
    // HotSync ends well.
    if (state && FirstTextElement(state, kValidItem) != "0") {
        SetText(state, kValidItem, {"0"});
        state->Save(0);
    }
    visit->clear();
    m_MapChangesSearched = narrowed;
    if (narrowed)
        std::set_intersection(inbox.begin(), inbox.end(), changed.begin(), changed.end(), std::back_inserter(*visit));
    return narrowed;
}

bool CPendrelMailConduit::AddPairedDocument(WYDocument* pairing, std::set<unsigned long>* changed)
{
    WYDocument* document = nullptr;
    try {
        document = GetPendrelDocumentFromSyncRec(pairing);
    } catch (CBriscaException&) {
        return false;
    }
    if (document && document != kMissingDocument)
        changed->insert(document->GetNoteID());
    if (document != kMissingDocument)
        AlmAPIRecordClose(&document);
    return true;
}

bool CPendrelMailConduit::CollectInboxChanges(const WYDatetime& since, const WYDatetime& mapSince,
                                              std::set<unsigned long>* changed)
{
    // Documents the mail database changed since the last pass.
    WYNoteArray modified;
    m_MailDatabase->GetModifiedPendrel(since, &modified, 0x0001, &m_InboxStateSince);
    for (unsigned long i = 0; i < modified.GetCount(); ++i)
        changed->insert(modified.GetNoteID(i));

    // Documents whose pairing changed since (the handheld's changes in this HotSync among them);
    // a pairing deleted since leaves its document unpaired: the pass visits that document when
    // this HotSync deleted the pairing (and so knows the document), else the whole Inbox.
    WYNoteArray pairings;
    m_MapDatabase->GetModifiedPendrel(mapSince, &pairings, 0x8001, &m_InboxStateMapSince);
    std::vector<unsigned long> pairingIds = SortedIds(pairings);
    for (unsigned long i = 0; i < m_HandheldChangedMapDocs.GetCount(); ++i)
        pairingIds.push_back(m_HandheldChangedMapDocs.GetNoteID(i));
    for (unsigned long id : pairingIds) {
        if (id == m_InboxStateNoteId)
            continue;
        WYDocument pairing;
        m_MapDatabase->GetDocument(id, &pairing);
        if (pairing.IsDeleted()) {
            unsigned long unpaired = 0;
            if (!DocumentOfDeletedPairing(id, &unpaired))
                return false;
            if (unpaired)
                changed->insert(unpaired);
            continue;
        }
        pairing.Open(0);
        // A pairing another tool damaged may be in neither view: dropped here, its document and
        // record wait for the next HotSync, which pairs them again, instead of its document
        // going to the handheld a second time.
        if (DropIfUnreadable(&pairing)) {
            pairing.Close();
            continue;
        }
        if (pairing.HasItem(WYString("PdaNoteRepeatElement")) || !AddPairedDocument(&pairing, changed))
            return false;
        pairing.Close();
    }

    // Documents whose record the handheld changed in a category no pass takes from it.
    for (std::uint32_t id : m_PassedOverRecords) {
        char recordId[16];
        std::snprintf(recordId, sizeof recordId, "%ld", static_cast<long>(static_cast<std::int32_t>(id)));
        WYDocument* pairing = GetSyncRecFromPalmRecordID(recordId);
        MapDocumentCloser closePairing(&pairing);
        if (pairing && !AddPairedDocument(pairing, changed))
            return false;
    }
    // What the folder passes after this one visit of their folders (NarrowFolderPass).
    m_StateChanges = *changed;
    return true;
}

bool CPendrelMailConduit::PairingsDeletedSinceLeaveInboxPaired()
{
    WYNoteArray changed, live;
    m_MapDatabase->GetModifiedPendrel(m_InboxStateMapSince, &changed, 0x8001);
    m_MapDatabase->GetModifiedPendrel(m_InboxStateMapSince, &live, 0x0001);
    if (changed.GetCount() == live.GetCount())
        return true;
    const std::vector<unsigned long> changedIds = SortedIds(changed);
    const std::vector<unsigned long> liveIds = SortedIds(live);
    std::vector<unsigned long> deleted;
    std::set_difference(changedIds.begin(), changedIds.end(), liveIds.begin(), liveIds.end(),
                        std::back_inserter(deleted));
    for (unsigned long id : deleted) {
        unsigned long unpaired = 0;
        const std::vector<unsigned long>& custom = m_CustomState.ids;
        if (!DocumentOfDeletedPairing(id, &unpaired) ||
            (unpaired && (std::binary_search(m_InboxStateInbox.begin(), m_InboxStateInbox.end(), unpaired) ||
                          std::binary_search(custom.begin(), custom.end(), unpaired))))
            return false;
    }
    return true;
}

void CPendrelMailConduit::KeepInboxState(bool failed)
{
    if (!m_InboxStateSeen)
        return;
    const std::uint32_t type = GetSyncType();
    if (type != kSyncFast && type != kSyncSlow)
        return;
    failed = failed || CBriscaException::ReportedCount() != m_InboxStateReported;
    // What a full handheld left out is kept whatever else went wrong, so that the next HotSync
    // tries it again; after a failure that cut the pass short, with what was left out before,
    // which the pass may not have reached.
    std::sort(m_InboxLeftOut.begin(), m_InboxLeftOut.end());
    if (failed && !m_InboxPassEnded) {
        std::vector<unsigned long> both;
        std::set_union(m_InboxLeftOut.begin(), m_InboxLeftOut.end(), m_KeptLeftOut.begin(), m_KeptLeftOut.end(),
                       std::back_inserter(both));
        m_InboxLeftOut = both;
    }
    if (failed && m_InboxLeftOut == m_KeptLeftOut)
        return;
    try {
        WYDocument state;
        if (m_InboxStateNoteId) {
            m_MapDatabase->GetDocument(m_InboxStateNoteId, &state);
            state.Open(0);
        } else {
            m_MapDatabase->CreateDocument(&state);
            SetText(&state, "PdaRecordId", {kInboxStateKey});
        }
        SetText(&state, kIdentityItem, {InboxStateIdentity()});
        if (m_InboxLeftOut != m_KeptLeftOut || !state.HasItem(WYString(kLeftOutItem)))
            SetText(&state, kLeftOutItem, EncodeIds(m_InboxLeftOut), false);
        // After a failure the rest of the state stays invalid: the next pass visits the whole Inbox.
        if (!failed) {
            // The mapping database is the conduit's own (the HotSync holds its folder): what it
            // changed since the pass began is this HotSync's doing, which the next pass need not
            // visit again (it would visit every message after a first HotSync); unless a pairing
            // was deleted that leaves an Inbox document unpaired, or whose document is not known,
            // as only the whole Inbox shows.
            if (PairingsDeletedSinceLeaveInboxPaired())
                m_InboxStateMapSince = ModifiedPoint(m_MapDatabase);
            SetDate(&state, kSinceItem, m_InboxStateSince);
            SetDate(&state, kMapSinceItem, m_InboxStateMapSince);
            SetDate(&state, kLastSyncItem, m_LastSyncTime);
            if (!(m_InboxStateNoteId && m_InboxStateInboxKept))
                SetText(&state, kInboxItem, EncodeIds(m_InboxStateInbox), false);
            if (!(m_InboxStateNoteId && m_InboxStateUnreadKept))
                SetText(&state, kUnreadItem, EncodeIds(m_InboxStateUnread), false);
            // A folder pass that did not see its whole folder leaves the next one to visit all of it.
            for (const auto& [folder, item] : {std::make_pair(&m_TrashState, kTrashItem),
                                               std::make_pair(&m_CustomState, kCustomItem)}) {
                if (!folder->seen) {
                    if (state.HasItem(WYString(item)))
                        state.DeleteItem(WYString(item));
                } else if (!(m_InboxStateNoteId && folder->kept)) {
                    SetText(&state, item, EncodeIds(folder->ids), false);
                }
            }
            SetText(&state, kCustomIdentityItem, {CustomFolderIdentity()});
        }
        SetText(&state, kValidItem, {failed ? "0" : "1"});
        state.Save(0);
        if (state.GetNoteID() != m_RememberedStateNoteId && SetUserValue(kInboxStateNoteValue, state.GetNoteID()))
            m_RememberedStateNoteId = state.GetNoteID();
        state.Close();
    } catch (unsigned long) {
        // Not kept: the next HotSync visits the whole Inbox.
        return;
    }
    // The mapping views take the state in now, as they took the pairings, so that the next
    // HotSync opens them without bringing them up to date first.
    if (!failed)
        RefreshPdamapViews();
}

std::string CPendrelMailConduit::CustomFolderIdentity()
{
    return m_ViewFolderName + "|" + std::to_string(CustomOption);
}

std::vector<unsigned long> CPendrelMailConduit::NarrowFolderPass(const std::vector<unsigned long>& members,
                                                                 FolderState* state)
{
    state->ids = members;
    state->seen = true;
    std::vector<unsigned long> joined;
    if (!m_InboxStateSeen || !state->keptRead || !CompareKeptIds(state->keptText, members, &state->kept, &joined)) {
        state->kept = false;
        return members;
    }
    // Those that joined the folder, those that can have changed since the last pass, and those
    // this HotSync paired.
    std::set<unsigned long> visit(m_StateChanges.begin(), m_StateChanges.end());
    visit.insert(joined.begin(), joined.end());
    visit.insert(m_SentAsNew.begin(), m_SentAsNew.end());
    std::vector<unsigned long> narrowed;
    std::set_intersection(members.begin(), members.end(), visit.begin(), visit.end(), std::back_inserter(narrowed));
    return narrowed;
}
