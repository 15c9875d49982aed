// A handheld user's changes to the databases of a handheld folder.
#include "handheld.h"
#include "files.h"
#include "pdbstore.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

namespace wy {
namespace handheld {

// Carries out changes to the database files of a handheld folder: each call reads a whole
// database, alters it in memory and writes it back, and no state is kept between calls. Changes to
// existing databases go through edit, and those to a single record reach it through onRecord,
// which finds the record by its unique ID. SetPreference and CreateDatabase read and write for
// themselves, because for them a database that does not exist yet is a normal case. Failures come
// back as a pdb::Result with a message.
const char kPreferencesDatabase[] = "Saved Preferences";

namespace {

// Reads a database, lets `edit` change it, and writes it back with a new modification number.
pdb::Result edit(const std::string& folder, const std::string& name, const std::function<pdb::Result(pdb::Database&)>& change) {
    std::string path = DatabasePath(folder, name);
    if (path.empty())
        return pdb::Fail(pdb::Error::BadHeader, "not a database name: \"" + name + "\"");
    pdb::Database db;
    pdb::Result r = pdb::Read(path, &db);
    if (!r)
        return r;
    // A change that fails returns before the write, so the file stays as it was even if db was
    // already partly altered.
    r = change(db);
    if (!r)
        return r;
    db.modificationNumber += 1;
    db.modificationDate = pdb::NowSince1904();
    return pdb::Write(path, db);
}

// Applies the change to the first record with this ID. An unknown ID gives NotFound, which makes
// edit stop without writing.
pdb::Result onRecord(const std::string& folder, const std::string& name, std::uint32_t id,
                     const std::function<void(pdb::Record&)>& change) {
    return edit(folder, name, [&](pdb::Database& db) {
        for (pdb::Record& r : db.records) {
            if (r.uniqueId == id) {
                change(r);
                return pdb::Result();
            }
        }
        return pdb::Fail(pdb::Error::NotFound, "no record " + std::to_string(id) + " in " + name);
    });
}

}  // namespace

// Returns an empty string for a name that cannot be used, which callers must test before touching
// a file. The longest name is kNameSize - 1 bytes, and a slash is refused because it would lead to
// another folder.
std::string DatabasePath(const std::string& folder, const std::string& name) {
    if (name.empty() || name.size() >= pdb::kNameSize || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name == "." || name == "..")
        return std::string();
    return folder + "/" + name + ".pdb";
}

// A database that cannot be read still gets an entry, with its problem filled in, so one bad file
// does not hide the rest. Only a folder that cannot be listed fails the call, and the caller's
// vector is then left untouched.
pdb::Result ListDatabases(const std::string& folder, std::vector<DatabaseSummary>* databases) {
    std::vector<std::string> names;
    if (int error = eng::fs::list(folder, &names))
        return pdb::Fail(pdb::Error::Io, "cannot list " + folder + ": " + std::strerror(error));
    databases->clear();
    for (const std::string& file : names) {
        // The name must be longer than the suffix: "Memo.pdb" is listed as "Memo", while a file
        // called just ".pdb" is skipped.
        if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".pdb") != 0)
            continue;
        DatabaseSummary summary;
        summary.name = file.substr(0, file.size() - 4);
        pdb::Database db;
        pdb::Result r = pdb::Read(folder + "/" + file, &db);
        if (r) {
            summary.type = pdb::FourCCText(db.type);
            summary.creator = pdb::FourCCText(db.creator);
            summary.records = db.records.size();
            summary.appInfoSize = db.appInfo.size();
        } else {
            summary.problem = r.message;
        }
        databases->push_back(summary);
    }
    return pdb::Result();
}

pdb::Result AddRecord(const std::string& folder, const std::string& name, std::uint8_t category,
                      const std::vector<std::uint8_t>& data, bool secret, std::uint32_t* id) {
    if (category > 15)
        return pdb::Fail(pdb::Error::BadHeader, "a category is 0 to 15");
    std::uint32_t made = 0;
    pdb::Result r = edit(folder, name, [&](pdb::Database& db) {
        if (db.records.size() >= pdb::kMaxRecords)
            return pdb::Fail(pdb::Error::TooLarge, name + " holds as many records as it can");
        pdb::Record record;
        record.flags = static_cast<std::uint8_t>(pdb::kRecDirty | (secret ? pdb::kRecSecret : 0));
        record.category = category;
        record.data = data;
        record.uniqueId = made = pdb::NewUniqueId(&db);
        db.records.push_back(std::move(record));
        return pdb::Result();
    });
    // The ID is handed out only once the file is written, so a failed call leaves the caller's
    // variable alone.
    if (r && id)
        *id = made;
    return r;
}

pdb::Result ChangeRecord(const std::string& folder, const std::string& name, std::uint32_t id,
                         const std::vector<std::uint8_t>& data) {
    return onRecord(folder, name, id, [&](pdb::Record& r) {
        r.data = data;
        r.flags |= pdb::kRecDirty;
    });
}

pdb::Result SetAttributes(const std::string& folder, const std::string& name, std::uint32_t id,
                          std::uint8_t set, std::uint8_t clear) {
    return onRecord(folder, name, id, [&](pdb::Record& r) {
        // Clearing comes last, so a bit given in both set and clear ends up cleared.
        r.flags = static_cast<std::uint8_t>((r.flags | set) & ~clear);
        // The archived bit has meaning only on a deleted record, so it goes when the record is not
        // deleted.
        if (!(r.flags & pdb::kRecDeleted))
            r.flags &= static_cast<std::uint8_t>(~pdb::kRecArchived);
        // Touching any bit other than dirty marks the record as changed. A call that names only
        // the dirty bit is left out, otherwise clearing it would set it again at once.
        if (((set | clear) & ~pdb::kRecDirty) != 0)
            r.flags |= pdb::kRecDirty;
    });
}

pdb::Result MoveRecord(const std::string& folder, const std::string& name, std::uint32_t id, std::uint8_t category) {
    if (category > 15)
        return pdb::Fail(pdb::Error::BadHeader, "a category is 0 to 15");
    return onRecord(folder, name, id, [&](pdb::Record& r) {
        r.category = category;
        r.flags |= pdb::kRecDirty;
    });
}

// The record stays in the list with its ID, flagged deleted and dirty, so that a sync can still
// see the deletion. Of its earlier flags only the secret bit survives, and its data is kept only
// when it is to be archived.
pdb::Result DeleteRecord(const std::string& folder, const std::string& name, std::uint32_t id, bool archive) {
    return onRecord(folder, name, id, [&](pdb::Record& r) {
        r.flags = static_cast<std::uint8_t>((r.flags & pdb::kRecSecret) | pdb::kRecDeleted | pdb::kRecDirty |
                                            (archive ? pdb::kRecArchived : 0));
        r.category = 0;
        if (!archive)
            r.data.clear();
    });
}

pdb::Result RenameCategory(const std::string& folder, const std::string& name, unsigned index, const std::string& text) {
    if (index > 15 || text.size() > 15 || text.find('\0') != std::string::npos)
        return pdb::Fail(pdb::Error::BadHeader, "a category slot is 0 to 15 and a name at most 15 bytes");
    return edit(folder, name, [&](pdb::Database& db) {
        pdb::Categories categories;
        // An application-info block that does not hold readable categories is replaced by a
        // default set instead of failing the call.
        if (!pdb::ReadCategories(db.appInfo, &categories))
            categories = pdb::Categories();
        // An empty slot is taken as a new category and gets a new ID; a slot that has a name keeps
        // its ID, so it remains the same category under another name.
        if (categories.names[index].empty()) {
            std::uint8_t next = categories.lastUniqueId;
            // Searches upwards from the last ID given out, wrapping from 255 to 0, so 256 tries
            // cover every byte value. With a last ID of 17 and 18 already in some slot, the new ID
            // is 19.
            for (int tries = 0; tries < 256; ++tries) {
                next = static_cast<std::uint8_t>(next + 1);
                if (std::find(std::begin(categories.ids), std::end(categories.ids), next) == std::end(categories.ids))
                    break;
            }
            categories.ids[index] = next;
            categories.lastUniqueId = next;
        }
        categories.names[index] = text;
        // One bit per slot records the rename: index 3 sets 0x0008, and bits from earlier renames
        // stay.
        categories.renamed = static_cast<std::uint16_t>(categories.renamed | (1u << index));
        pdb::WriteCategories(categories, &db.appInfo);
        return pdb::Result();
    });
}

pdb::Result SetPreference(const std::string& folder, std::uint32_t creator, std::uint16_t id, std::uint16_t version,
                          const std::vector<std::uint8_t>& data) {
    // The 8 bytes are the head put before the data: creator (4), preference number (2) and version
    // (2), each big-endian.
    if (data.size() + 8 > pdb::kMaxRecordSize)
        return pdb::Fail(pdb::Error::TooLarge, "a preference is larger than a record holds");
    std::string path = DatabasePath(folder, kPreferencesDatabase);
    pdb::Database db;
    pdb::Result r = pdb::Read(path, &db);
    // Only a missing database is started afresh; any other read error is returned, so a file that
    // cannot be read is not overwritten.
    if (r.error == pdb::Error::NotFound) {
        db = pdb::Database();
        db.name = kPreferencesDatabase;
        db.type = pdb::FourCC("sprf");
        db.creator = pdb::FourCC("psys");
    } else if (!r) {
        return r;
    }
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(creator >> 24), static_cast<std::uint8_t>(creator >> 16),
                                       static_cast<std::uint8_t>(creator >> 8),  static_cast<std::uint8_t>(creator),
                                       static_cast<std::uint8_t>(id >> 8),       static_cast<std::uint8_t>(id),
                                       static_cast<std::uint8_t>(version >> 8),  static_cast<std::uint8_t>(version)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Compares the first 6 bytes, creator and number, and leaves out the version: storing number 3
    // in version 2 replaces number 3 in version 1. The size test keeps shorter records from being
    // read past their end.
    auto same = [&](const pdb::Record& rec) { return rec.data.size() >= 8 && std::equal(bytes.begin(), bytes.begin() + 6, rec.data.begin()); };
    auto it = std::find_if(db.records.begin(), db.records.end(), same);
    if (it != db.records.end()) {
        // Only the data is replaced; the record keeps its unique ID and its place.
        it->data = bytes;
    } else {
        pdb::Record rec;
        rec.uniqueId = pdb::NewUniqueId(&db);
        rec.data = bytes;
        db.records.push_back(std::move(rec));
    }
    db.modificationNumber += 1;
    return pdb::Write(path, db);
}

pdb::Result FoldDatabase(const std::string& folder, const std::string& name) {
    std::string path = DatabasePath(folder, name);
    if (path.empty())
        return pdb::Fail(pdb::Error::BadHeader, "not a database name: \"" + name + "\"");
    return pdb::Fold(path);
}

pdb::Result CreateDatabase(const std::string& folder, const std::string& name, std::uint32_t type, std::uint32_t creator) {
    std::string path = DatabasePath(folder, name);
    if (path.empty())
        return pdb::Fail(pdb::Error::BadHeader, "not a database name: \"" + name + "\"");
    pdb::Database existing;
    pdb::Result there = pdb::Read(path, &existing);
    // Reading serves as the test for existence, and only NotFound lets the creation go on. A
    // readable database gives "exists already" and a damaged one its own read error, so neither is
    // replaced by an empty one.
    if (there.error != pdb::Error::NotFound)
        return there ? pdb::Fail(pdb::Error::BadHeader, name + " exists already") : there;
    pdb::Database db;
    db.name = name;
    db.type = type;
    db.creator = creator;
    db.creationDate = db.modificationDate = pdb::NowSince1904();
    return pdb::Write(path, db);
}

}  // namespace handheld
}  // namespace wy
