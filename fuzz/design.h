// Design notes for the design-record targets: the notes of an input (each its class and its
// items, as a database made elsewhere holds them), stored into a database of their own through
// the engine and opened through the library; the seeds write notes made by the library in the
// same form.
//
// Input: notes one after another, each {WORD class, BYTE item count, items}; an item is {WORD
// flags, BYTE name length, name, WORD type, WORD value length, value}. What an input holds past
// its notes is the target's own (see each target).
#pragma once

#include "support.h"
#include "wyapi20.h"

#include <functional>
#include <string>
#include <vector>

namespace fuzz {
namespace design {

struct Item {
    WORD flags = 0;
    std::string name;
    WORD type = 0;
    std::string value;  // without the type word
};

struct Note {
    WORD noteClass = 0;
    std::vector<Item> items;
};

// Reads up to maxNotes notes; the input stands after them.
std::vector<Note> decode(Input& in, size_t maxNotes);
std::string encode(const std::vector<Note>& notes);

// The stored items of a note of an open database, as the engine reads them.
Note readNote(DBHANDLE db, NOTEID id);

// The database "design.qsf" the targets store their notes in is made once and kept open
// through the engine across inputs: each input's notes are deleted after it (undoInput), so
// that whatever else an input leaves in the database meets the next ones. storeNotes stores
// the notes into it: the IDs of the notes the engine stored (a note it refuses is left out).
std::vector<NOTEID> storeNotes(const std::vector<Note>& notes);
// Deletes every note that was not in the database when it was made (the input's own, and any
// its library calls or agents made), checks that each is left a deletion stub, and removes the
// "mail.box" its agents may have sent to; the database is made anew (and warmed, as warmUp
// does at the start) when it refuses the deletion or holds many stubs.
void undoInput();

// Runs an operation of the library: a thrown status is an answer like a returned one.
unsigned long call(const std::function<unsigned long()>& op);
void read(const std::function<void()>& op);

// Reads every action of a simple-action list through the handle of its kind.
void readSimpleActions(const WYSimpleActions& actions);

// Writes a seed of a target: its name and bytes.
using Seed = std::function<void(const std::string& target, const std::string& name, const std::string& bytes)>;
// The seeds of the design-record targets, made through the library (design_seeds.cpp).
void designSeeds(const Seed& seed);

// The library session the targets share (started once, with an ID file so that design notes
// save as a user's would), the engine's handle of the design database (made first), and the
// design database opened through the library for one input (which closes it, so that what the
// library holds for an open database goes with it).
WYPendrelSession& session();
DBHANDLE databaseHandle();
WYDatabase openDatabase();

// Starts the session and makes the design database, then fills what the library and the engine
// keep for the process's life (the freed nodes of the library's object lists, ...), so that the
// first inputs do not leave it allocated: libFuzzer takes memory an input leaves for a leak and
// runs the input again with a leak scan. Called from each target's LLVMFuzzerInitialize, and
// for each database made anew, in the input that makes it.
void warmUp();

}  // namespace design
}  // namespace fuzz
