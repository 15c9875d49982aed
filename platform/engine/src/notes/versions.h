// What each version of a note descends from, recorded where the version is made (a save, a
// deletion, a version replication takes in or makes) and stored beside it (the notes table's
// `versions` column), so that replication tells a version made after seeing another from one
// made without seeing it (versions.cpp).
#pragma once

#include "storage.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A change of a note made on one replica: the replica known by its database ID, the change by
// its stamp there (the stamps of a file only grow, so a later change of a replica always has a
// higher one, whatever the replica's records). Replica 0 stands for the version's base (below):
// what an item held there.
struct VersionDot {
    uint64_t replica = 0;
    int64_t change = 0;
};

// The last change of the items of one name (their name folded, as item names compare), or the
// change that took the last of them away.
struct ItemChange {
    std::string name;
    VersionDot dot;
    bool removed = false;
};

struct NoteVersions {
    // False for a version made where none was recorded (by an engine before records were kept,
    // or a record that does not read): it is known by its sequence and sequence time alone.
    bool recorded = false;
    // The version the record describes: a record whose version is not its row's is stale.
    DWORD seq = 0;
    int64_t seqTime = 0;
    VersionDot made;               // the change that made what the version holds
    std::vector<VersionDot> seen;  // per replica (by ID), the last of its changes the version descends from
    // The version without a record that the first recorded change was made over.
    bool hasBase = false;
    DWORD baseSeq = 0;
    int64_t baseSeqTime = 0;
    std::vector<ItemChange> items;  // by name
};

// The key that the changes a replica makes are recorded under: its database ID.
STATUS versionReplica(DbFile& file, uint64_t* replica);

// The record of a row read from the stored bytes (null: none). A missing, damaged or stale
// record reads as a version without one.
NoteVersions readVersions(const uint8_t* bytes, size_t size, const NoteRow& row);
// The stored record of a note's row.
STATUS storedVersions(DbFile& file, const NoteRow& row, NoteVersions* versions);
void writeVersions(const NoteVersions& versions, std::string* bytes);

// One item of a version being saved: its name, and whether the save changed it.
struct SavedItem {
    std::string_view name;
    bool changed = false;
};
// The record of a version made by a change on `replica` over the stored version `before`
// (none: a note new to the file), the new version's sequence and time (the change's stamp)
// given. A deletion (items empty) keeps no item changes.
NoteVersions changedVersions(const NoteVersions* before, uint64_t replica, DWORD seq, int64_t seqTime,
                             const std::vector<SavedItem>& items, bool deletion);

// Whether what version b holds is part of version a's history (b itself, or a version a was
// made after seeing it).
bool holdsContentOf(const NoteVersions& a, const NoteVersions& b);
// Adds to what a kept version descends from what another one does (the other one's changes are
// seen now); false when it adds nothing.
bool widenSeen(NoteVersions* kept, const NoteVersions& other);
// The last change of a replica's that a version descends from (INT64_MIN: none).
int64_t seenChange(const NoteVersions& versions, uint64_t replica);
void setSeenChange(NoteVersions* versions, uint64_t replica, int64_t change);
// The change a replica makes now, of the stamp given: that stamp, or one past the replica's last
// change the version descends from when that is not before it (a file put back from a copy).
int64_t laterChange(const NoteVersions& versions, uint64_t replica, int64_t stamp);
// The recorded change of an item name (folded) in a version; null when none is recorded.
const ItemChange* itemChange(const NoteVersions& versions, std::string_view foldedName);
// Whether `side` changed the items of a name (folded) since `other` saw them: its last change
// of them (or their removal) is not in other's history. A name side holds no record of was not
// changed by side unless it holds items of it.
bool changedSince(const NoteVersions& side, const NoteVersions& other, std::string_view foldedName, bool holds);

// ---- Merging two versions that changed different items (conflictmerge.cpp) -------------------
// Whether the shared form a document's serialised items name asks for conflicting versions to
// be merged ("$ConflictAction" present).
STATUS formMergesConflicts(DbFile& file, const std::string& items, bool* merges);
// Compares the items of one name in two versions (as many in each): *same when they hold the
// same.
using SameItems = std::function<STATUS(const std::vector<ItemRef>&, const std::vector<ItemRef>&, bool*)>;
// Whether two versions with records merge: every item name whose items differ was changed by
// one of them alone since the other saw it, and holds no file; neither is sealed or signed.
// *fromLoser: the names (folded, sorted) whose items the merge takes from the loser.
STATUS planMerge(const std::vector<ItemRef>& winner, const NoteVersions& winnerVersions,
                 const std::vector<ItemRef>& loser, const NoteVersions& loserVersions, const SameItems& same,
                 std::vector<std::string>* fromLoser, bool* merges);
// The merged version's serialised items: the winner's, those of the names taken from the loser
// replaced by the loser's (after them); items stored without stamps take the side's stamp.
STATUS mergedItems(const std::string& winner, int64_t winnerStamp, const std::string& loser, int64_t loserStamp,
                   const std::vector<std::string>& fromLoser, std::string* merged);
// The merged version's record: a change of `replica` (of the stamp seqTime) made after seeing
// both versions, each item name's last change as the side it was taken from holds it.
NoteVersions mergedVersions(const NoteVersions& winner, const NoteVersions& loser,
                            const std::vector<std::string>& fromLoser, uint64_t replica, DWORD seq, int64_t seqTime);

}  // namespace eng
