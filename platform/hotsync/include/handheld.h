// What a handheld user does to the handheld's databases between HotSyncs: new records, changed
// attribute bits, moves between categories, deletions, renamed categories, application
// preferences. Each change marks the record changed (dirty) as the handheld does, and is written
// through a new file renamed over the old one. Records are bytes: their layout is the
// application's.
#pragma once

#include "pdbfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wy {
namespace handheld {

// The path of a database's file in a handheld folder ("" for a name that cannot be a database:
// empty, 32 bytes or longer, holding "/", or "." or "..").
std::string DatabasePath(const std::string& folder, const std::string& name);

struct DatabaseSummary {
    std::string name;
    std::string type, creator;
    std::size_t records = 0;
    std::size_t appInfoSize = 0;
    std::string problem;  // why the file could not be read ("" when it could)
};
// Every database file of the folder, by name.
pdb::Result ListDatabases(const std::string& folder, std::vector<DatabaseSummary>* databases);

// A new record, marked changed; *id receives its unique ID.
pdb::Result AddRecord(const std::string& folder, const std::string& db, std::uint8_t category,
                      const std::vector<std::uint8_t>& data, bool secret, std::uint32_t* id);
// Replaces a record's bytes (marked changed).
pdb::Result ChangeRecord(const std::string& folder, const std::string& db, std::uint32_t id,
                         const std::vector<std::uint8_t>& data);
// Sets and clears attribute bits (pdb::kRec*; archived only on deleted records). Marks the
// record changed unless the change is to the dirty bit itself.
pdb::Result SetAttributes(const std::string& folder, const std::string& db, std::uint32_t id,
                          std::uint8_t set, std::uint8_t clear);
pdb::Result MoveRecord(const std::string& folder, const std::string& db, std::uint32_t id,
                       std::uint8_t category);
// Marks a record deleted; with `archive` its bytes are kept for the desktop (archived), else
// dropped. It stays in the database until a HotSync purges it.
pdb::Result DeleteRecord(const std::string& folder, const std::string& db, std::uint32_t id, bool archive);
// Renames a category slot (at most 15 bytes) and sets its renamed bit; an empty slot gets the
// next free category ID.
pdb::Result RenameCategory(const std::string& folder, const std::string& db, unsigned index,
                           const std::string& name);
// Sets an application preference (creator, number, version) in the handheld's preferences.
pdb::Result SetPreference(const std::string& folder, std::uint32_t creator, std::uint16_t id,
                          std::uint16_t version, const std::vector<std::uint8_t>& data);
// Folds into a database's file the journal that a HotSync killed part-way left beside it, so
// that the file alone holds the database in the public format (for tools that read the file
// alone); nothing when there is none.
pdb::Result FoldDatabase(const std::string& folder, const std::string& db);
// Creates an empty database (BadHeader when one of that name exists).
pdb::Result CreateDatabase(const std::string& folder, const std::string& db, std::uint32_t type,
                           std::uint32_t creator);

// The name of the handheld's preferences database.
extern const char kPreferencesDatabase[];

}  // namespace handheld
}  // namespace wy
