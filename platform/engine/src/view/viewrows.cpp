// Rows of the view index (table view_rows of the entry database: per document its sort key,
// its parent for a response, and its summary of column values; table view_notes: per document
// its key and parent, found by note ID): evaluating notes into rows, reading and writing rows,
// and reading summaries back for entry reads.
#include "formula_note.h"
#include "notes.h"
#include "summary.h"
#include "viewindex.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace view {
namespace {

constexpr size_t kNoteIdBytes = 4;

// The note ID that ends a row key (big-endian, so that keys of one value sort by it); the key
// holds at least kNoteIdBytes.
NOTEID noteOfKey(std::string_view key) {
    NOTEID id = 0;
    for (size_t i = key.size() - kNoteIdBytes; i < key.size(); ++i) id = (id << 8) | static_cast<uint8_t>(key[i]);
    return id;
}

}  // namespace

struct RowMaker::State {
    State(DbFile& entryFile, const Design& design) : file_(entryFile), design_(design) {}

    STATUS make(NOTEID id, const uint8_t* items, size_t size, const UNIVERSALNOTEID& unid, int64_t modified,
                bool folderMember, bool* belongs, Row* row) {
        *belongs = false;
        STATUS st = parseItems(items, size, &refs_);
        if (st) return NOERROR;  // a damaged note is left out of the view
        context_.reset(&refs_, unid, modified);
        if (design_.folder) {
            if (!folderMember) return NOERROR;
        } else if (design_.hasCode && design_.program.selects()) {
            formula::EvalResult r;
            st = formula::evaluate(design_.program, context_, &r);
            if (st == ERR_MEMORY) return st;
            if (st != NOERROR || !r.matches) return NOERROR;
        }
        values_.clear();
        if (design_.hasCode && !design_.code.summaryNames.empty()) {
            context_.reset(&refs_, unid, modified);
            st = formula::evaluateSummary(design_.code, context_, &values_);
            if (st == ERR_MEMORY) return st;
            if (st != NOERROR) values_.clear();  // a column that fails leaves the values out
        } else {
            for (const std::string& name : design_.columns) {
                for (const ItemRef& i : refs_) {
                    if (!sameItemName(i.name, name) || i.length < 2) continue;
                    formula::Value v;
                    if (formula::valueFromItem(readWord(i.value), i.value + 2, i.length - 2, &v) == NOERROR)
                        values_.emplace_back(name, std::move(v));
                    break;
                }
            }
        }
        *belongs = true;
        row->note = id;
        row->parent = 0;
        row->key.clear();
        UNIVERSALNOTEID parentUnid;
        bool response = false;
        if (design_.hierarchy && findParent(&parentUnid)) {
            NOTEID parent = 0;
            if ((st = noteByUnid(parentUnid, &parent))) return st;
            if (parent != 0 && parent != id) {
                row->parent = parent;
                response = true;
            }
        }
        if (response) row->key.push_back(static_cast<char>(0xFF));
        for (size_t k = response ? design_.categories : 0; k < design_.keys.size(); ++k)
            appendKeyComponent(design_.keys[k], valueOf(design_.keys[k].name), &row->key);
        for (int i = 3; i >= 0; --i) row->key.push_back(static_cast<char>((id >> (8 * i)) & 0xFF));
        summary_.clear();
        encoded_.resize(values_.size());
        for (size_t i = 0; i < values_.size(); ++i) {
            if (formula::encodeValue(values_[i].second, &encoded_[i]) != NOERROR) encoded_[i].clear();
            if (!encoded_[i].empty()) summary_.add(values_[i].first, encoded_[i].data(), encoded_[i].size());
        }
        summary_.build(&row->summary);
        return NOERROR;
    }

    const formula::Value* valueOf(const std::string& name) const {
        for (const auto& v : values_)
            if (sameItemName(v.first, name)) return &v.second;
        return nullptr;
    }
    bool findParent(UNIVERSALNOTEID* parent) const {
        for (const ItemRef& i : refs_) {
            if (!sameItemName(i.name, "$REF")) continue;
            if (i.length < 4 + sizeof *parent || readWord(i.value) != TYPE_NOTE_REFS || readWord(i.value + 2) == 0)
                return false;
            std::memcpy(parent, i.value + 4, sizeof *parent);
            return true;
        }
        return false;
    }
    STATUS noteByUnid(const UNIVERSALNOTEID& unid, NOTEID* id) {
        // A deleted parent still makes the note a response (one not shown, as its parent is not).
        Stmt q(file_, "SELECT id FROM notes WHERE unid = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, &unid, sizeof unid);
        int rc = q.step();
        if (rc == SQLITE_ROW) *id = static_cast<NOTEID>(q.integer(0));
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
    }

    DbFile& file_;
    const Design& design_;
    std::vector<ItemRef> refs_;
    formula::ItemsContext context_;
    std::vector<std::pair<std::string, formula::Value>> values_;
    std::vector<std::vector<uint8_t>> encoded_;
    Summary summary_;
};


RowMaker::RowMaker(DbFile& entryFile, const Design& design) : state_(std::make_unique<State>(entryFile, design)) {}
RowMaker::~RowMaker() = default;

STATUS RowMaker::make(NOTEID id, const uint8_t* items, size_t size, const UNIVERSALNOTEID& unid, int64_t modified,
                      bool folderMember, bool* belongs, Row* row) {
    return state_->make(id, items, size, unid, modified, folderMember, belongs, row);
}

STATUS insertKeyRow(DbFile& file, int64_t ix, NOTEID note, NOTEID parent, std::string_view key, std::string_view summary) {
    Stmt q(file, "INSERT OR REPLACE INTO view_rows(ix, key, note, parent, summary) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bindStatic(2, key.data(), key.size()).bind(3, static_cast<int64_t>(note));
    q.bind(4, static_cast<int64_t>(parent)).bindStatic(5, summary.data(), summary.size());
    return q.run();
}

STATUS insertNoteRow(DbFile& file, int64_t ix, NOTEID note, NOTEID parent, std::string_view key) {
    Stmt q(file, "INSERT OR REPLACE INTO view_notes(ix, note, parent, key) VALUES(?1, ?2, ?3, ?4)");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bind(2, static_cast<int64_t>(note)).bind(3, static_cast<int64_t>(parent));
    q.bindStatic(4, key.data(), key.size());
    return q.run();
}

IndexRowsTable::IndexRowsTable(const char* table)
    : others(std::string("SELECT EXISTS (SELECT 1 FROM ") + table + " WHERE ix < ?1) OR EXISTS (SELECT 1 FROM " +
             table + " WHERE ix > ?1)"),
      all(std::string("DELETE FROM ") + table),
      some(std::string("DELETE FROM ") + table + " WHERE ix = ?1") {}

STATUS deleteRowsOfIndex(DbFile& file, int64_t ix, const IndexRowsTable& table) {
    int64_t others = 1;
    {
        Stmt q(file, table.others.c_str());
        if (STATUS st = q.status()) return st;
        q.bind(1, ix);
        if (STATUS st = q.integerRow(1, &others)) return st;
    }
    if (others == 0) {
        Stmt q(file, table.all.c_str());
        if (STATUS st = q.status()) return st;
        return q.run();
    }
    Stmt q(file, table.some.c_str());
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    return q.run();
}

STATUS insertRow(DbFile& file, int64_t ix, const Row& row) {
    const std::string_view summary(reinterpret_cast<const char*>(row.summary.data()), row.summary.size());
    if (STATUS st = insertKeyRow(file, ix, row.note, row.parent, row.key, summary)) return st;
    return insertNoteRow(file, ix, row.note, row.parent, row.key);
}

STATUS deleteRows(DbFile& file, int64_t ix, NOTEID note) {
    {
        Stmt q(file, "DELETE FROM view_rows WHERE ix = ?1 AND key IN (SELECT key FROM view_notes WHERE ix = ?1 AND note = ?2)");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix).bind(2, static_cast<int64_t>(note));
        if (STATUS st = q.run()) return st;
    }
    Stmt q(file, "DELETE FROM view_notes WHERE ix = ?1 AND note = ?2");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bind(2, static_cast<int64_t>(note));
    return q.run();
}

STATUS readRow(DbFile& file, int64_t ix, NOTEID note, DocRow* row, bool* found) {
    Stmt q(file, "SELECT key, parent FROM view_notes WHERE ix = ?1 AND note = ?2");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bind(2, static_cast<int64_t>(note));
    int rc = q.step();
    *found = rc == SQLITE_ROW;
    if (*found) {
        size_t size = 0;
        const uint8_t* key = q.blob(0, &size);
        row->note = note;
        row->key.assign(reinterpret_cast<const char*>(key), key ? size : 0);
        row->parent = static_cast<NOTEID>(q.integer(1));
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS readResponses(DbFile& file, int64_t ix, NOTEID parent, std::vector<DocRow>* rows) {
    // The planner would rather walk every row of the view in key order: the index is named.
    Stmt q(file, "SELECT key, note FROM view_rows INDEXED BY view_rows_by_parent"
                 " WHERE ix = ?1 AND parent = ?2 AND parent != 0 ORDER BY key");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bind(2, static_cast<int64_t>(parent));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        DocRow r;
        size_t size = 0;
        const uint8_t* key = q.blob(0, &size);
        r.key.assign(reinterpret_cast<const char*>(key), key ? size : 0);
        r.note = static_cast<NOTEID>(q.integer(1));
        r.parent = parent;
        rows->push_back(std::move(r));
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

namespace {

// The main documents of an index in key order from its pages, many to a stored row: false (and
// nothing built) when the pages cannot serve, because there are none or one does not hold
// together, and the rows must.
STATUS snapshotFromPages(DbFile& file, const Design& design, int64_t ix, Snapshot::Responses* responses,
                         std::shared_ptr<Snapshot>* out, bool* served) {
    *served = false;
    Stmt q(file, "SELECT body FROM view_pages WHERE ix = ?1 ORDER BY first");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    STATUS failed = NOERROR;
    bool broken = false;
    const uint8_t* page = nullptr;
    size_t size = 0, at = 0;
    bool any = false;
    auto next = [&](DocRow* row) {
        PageEntry e;
        for (;;) {
            if (page && at < size) {
                if (!nextPageEntry(page, size, &at, &e)) break;
                // Keys ascend throughout (the row still holds the one before: the build reuses
                // it), each ends with its note ID and holds the view's keys.
                if (e.key.size() < kNoteIdBytes || (any && e.key <= std::string_view(row->key))) break;
                const NOTEID note = noteOfKey(e.key);
                if (!keyHoldsTogether(design, e.key, note, false)) break;
                row->note = note;
                row->parent = 0;
                row->key.assign(e.key.data(), e.key.size());
                any = true;
                return true;
            }
            const int rc = q.step();
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE) failed = sqlStatus(rc);
                return false;
            }
            page = q.blob(0, &size);
            at = 0;
            if (!page) size = 0;
        }
        broken = true;
        return false;
    };
    auto snapshot = Snapshot::build(design.keys, design.categories, next, *responses);
    if (failed) return failed;
    if (broken || !any) return NOERROR;
    *out = std::move(snapshot);
    *served = true;
    return NOERROR;
}

}  // namespace

STATUS loadSnapshot(DbFile& file, const Design& design, int64_t ix, std::shared_ptr<Snapshot>* out) {
    // The responses first (few, through their index), then the main documents streamed in key
    // order straight into the snapshot's chunks: from the pages, or from the rows when the pages
    // cannot serve.
    Snapshot::Responses responses;
    {
        Stmt q(file, "SELECT key, note, parent FROM view_rows INDEXED BY view_rows_by_parent"
                     " WHERE ix = ?1 AND parent != 0 ORDER BY parent, key");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            DocRow r;
            size_t size = 0;
            const uint8_t* key = q.blob(0, &size);
            r.note = static_cast<NOTEID>(q.integer(1));
            r.parent = static_cast<NOTEID>(q.integer(2));
            r.key.assign(reinterpret_cast<const char*>(key), key ? size : 0);
            if (!keyHoldsTogether(design, r.key, r.note, true)) return ERR_CORRUPT;
            responses[r.parent].push_back(std::move(r));
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    bool served = false;
    if (STATUS st = snapshotFromPages(file, design, ix, &responses, out, &served); st || served) return st;
    Stmt q(file, "SELECT key, note FROM view_rows WHERE ix = ?1 AND parent = 0 ORDER BY key");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    STATUS failed = NOERROR;
    auto next = [&](DocRow* row) {
        int rc = q.step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) failed = sqlStatus(rc);
            return false;
        }
        size_t size = 0;
        const uint8_t* key = q.blob(0, &size);
        row->note = static_cast<NOTEID>(q.integer(1));
        row->parent = 0;
        row->key.assign(reinterpret_cast<const char*>(key), key ? size : 0);
        if (!keyHoldsTogether(design, row->key, row->note, false)) {
            failed = ERR_CORRUPT;
            return false;
        }
        return true;
    };
    auto snapshot = Snapshot::build(design.keys, design.categories, next, std::move(responses));
    if (failed) return failed;
    *out = std::move(snapshot);
    return NOERROR;
}

namespace {

// The snapshot of n rows in key order: take(i, row) gives row i, main document or response.
template <class Take>
std::shared_ptr<Snapshot> snapshotInOrder(const Design& design, size_t n, Take take) {
    Snapshot::Responses responses;
    std::vector<size_t> mains;
    DocRow row;
    for (size_t i = 0; i < n; ++i) {
        if (take.parent(i) == 0) {
            mains.push_back(i);
        } else {
            take(i, &row);
            responses[row.parent].push_back(std::move(row));
        }
    }
    size_t at = 0;
    auto next = [&](DocRow* main) {
        if (at == mains.size()) return false;
        take(mains[at++], main);
        return true;
    };
    return Snapshot::build(design.keys, design.categories, next, std::move(responses));
}

}  // namespace

std::shared_ptr<Snapshot> snapshotOfRows(const Design& design, std::vector<DocRow>* rows) {
    auto byKey = [](const DocRow& a, const DocRow& b) { return a.key < b.key; };
    if (!std::is_sorted(rows->begin(), rows->end(), byKey)) std::sort(rows->begin(), rows->end(), byKey);
    struct Take {
        std::vector<DocRow>* rows;
        NOTEID parent(size_t i) const { return (*rows)[i].parent; }
        void operator()(size_t i, DocRow* row) const { *row = std::move((*rows)[i]); }
    };
    return snapshotInOrder(design, rows->size(), Take{rows});
}

std::shared_ptr<Snapshot> snapshotOfHeld(const Design& design, const HeldRows& held) {
    struct Take {
        const HeldRows& held;
        NOTEID parent(size_t k) const { return held.walkByKey(k).parent; }
        void operator()(size_t k, DocRow* row) const {
            const HeldRows::Held& h = held.walkByKey(k);
            row->note = h.note;
            row->parent = h.parent;
            row->key.assign(h.key());  // into the row's own bytes, kept from the last
        }
    };
    return snapshotInOrder(design, held.size(), Take{held});
}

bool keyHoldsTogether(const Design& design, std::string_view key, NOTEID note, bool response) {
    size_t at = 0;
    if (response) {
        if (key.empty() || static_cast<uint8_t>(key[0]) != 0xFF) return false;
        at = 1;
    }
    for (size_t k = response ? design.categories : 0; k < design.keys.size(); ++k) {
        const size_t n = componentLength(design.keys[k], key.substr(at));
        if (n == 0) return false;
        at += n;
    }
    return key.size() == at + kNoteIdBytes && noteOfKey(key) == note;
}

// ---- Summaries --------------------------------------------------------------------------------

namespace {

const uint8_t kNoValues[4] = {4, 0, 0, 0};

// A summary that holds together (its length word says its size), else none.
bool wholeSummary(const uint8_t* bytes, size_t size) { return bytes && size >= 4 && readWord(bytes) == size; }

}  // namespace

SummaryReader::~SummaryReader() {
    // The scans are the file's kept statements: reset for the next reader (only one reads at a
    // time, under the engine's lock).
    for (sqlite3_stmt* s : {scan_, pages_}) {
        if (!s) continue;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
}

STATUS SummaryReader::byKey(std::string_view key, const uint8_t** bytes, size_t* size) {
    if (!useRows_) {
        bool fallBack = false;
        if (STATUS st = pageByKey(key, bytes, size, &fallBack)) return st;
        if (!fallBack) return NOERROR;
        useRows_ = true;
    }
    return rowByKey(key, bytes, size);
}

STATUS SummaryReader::startPages(std::string_view key, bool* fallBack) {
    pagesStarted_ = true;
    file_.mapForScans();
    // The scan starts at the page whose range holds the key (or at the first page).
    std::string first;
    {
        Stmt q(file_, "SELECT first FROM view_pages WHERE ix = ?1 AND first <= ?2 ORDER BY first DESC LIMIT 1");
        if (STATUS st = q.status()) return st;
        q.bind(1, index_).bindStatic(2, key.data(), key.size());
        const int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
        if (rc == SQLITE_ROW) {
            size_t n = 0;
            const uint8_t* b = q.blob(0, &n);
            first.assign(reinterpret_cast<const char*>(b), b ? n : 0);
        }
    }
    int rc = SQLITE_OK;
    pages_ = file_.statement("SELECT body FROM view_pages WHERE ix = ?1 AND first >= ?2 ORDER BY first", &rc);
    if (!pages_) return sqlStatus(rc);
    if ((rc = sqlite3_bind_int64(pages_, 1, index_)) != SQLITE_OK ||
        (rc = first.empty() ? sqlite3_bind_zeroblob(pages_, 2, 0)
                            : sqlite3_bind_blob(pages_, 2, first.data(), static_cast<int>(first.size()), SQLITE_TRANSIENT)) !=
            SQLITE_OK)
        return sqlStatus(rc);
    if (STATUS st = nextPage()) return st;
    // No pages at all: the rows serve (they hold nothing either, or the pages are not made yet).
    *fallBack = pagesDone_;
    return NOERROR;
}

STATUS SummaryReader::nextPage() {
    const int rc = sqlite3_step(pages_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
    pagesDone_ = rc == SQLITE_DONE;
    page_ = pagesDone_ ? nullptr : static_cast<const uint8_t*>(sqlite3_column_blob(pages_, 0));
    pageSize_ = page_ ? static_cast<size_t>(sqlite3_column_bytes(pages_, 0)) : 0;
    pageAt_ = 0;
    return NOERROR;
}

STATUS SummaryReader::pageByKey(std::string_view key, const uint8_t** bytes, size_t* size, bool* fallBack) {
    *bytes = kNoValues;
    *size = sizeof kNoValues;
    if (!pagesStarted_) {
        if (STATUS st = startPages(key, fallBack); st || *fallBack) return st;
    }
    // Entries the snapshot does not hold (documents that changed since) are passed over.
    PageEntry e;
    while (!pagesDone_) {
        if (pageAt_ >= pageSize_) {
            if (STATUS st = nextPage()) return st;
            continue;
        }
        size_t at = pageAt_;
        if (!nextPageEntry(page_, pageSize_, &at, &e)) {
            *fallBack = true;  // a damaged page: not trusted
            return NOERROR;
        }
        const int order = e.key.compare(key);
        if (order < 0) {
            pageAt_ = at;
            continue;
        }
        if (order > 0) return NOERROR;
        pageAt_ = at;  // taken: the bytes stay until the next call
        const auto* s = reinterpret_cast<const uint8_t*>(e.summary.data());
        if (wholeSummary(s, e.summary.size())) {
            *bytes = s;
            *size = e.summary.size();
        }
        return NOERROR;
    }
    return NOERROR;
}

STATUS SummaryReader::rowByKey(std::string_view key, const uint8_t** bytes, size_t* size) {
    *bytes = kNoValues;
    *size = sizeof kNoValues;
    int rc = SQLITE_OK;
    if (!scan_) {
        file_.mapForScans();
        scan_ = file_.statement("SELECT key, summary FROM view_rows WHERE ix = ?1 AND key >= ?2 ORDER BY key", &rc);
        if (!scan_) return sqlStatus(rc);
        if ((rc = sqlite3_bind_int64(scan_, 1, index_)) != SQLITE_OK ||
            (rc = sqlite3_bind_blob(scan_, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT)) != SQLITE_OK)
            return sqlStatus(rc);
        row_ = false;
        done_ = false;
    }
    // Rows the snapshot does not hold (documents that changed since) are passed over.
    for (;;) {
        if (!row_ && !done_) {
            rc = sqlite3_step(scan_);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
            row_ = rc == SQLITE_ROW;
            done_ = rc == SQLITE_DONE;
        }
        if (!row_) return NOERROR;
        const auto* k = static_cast<const char*>(sqlite3_column_blob(scan_, 0));
        const std::string_view rowKey(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(scan_, 0)));
        if (rowKey < key) {
            row_ = false;
            continue;
        }
        if (rowKey > key) return NOERROR;
        const auto* s = static_cast<const uint8_t*>(sqlite3_column_blob(scan_, 1));
        const auto n = static_cast<size_t>(sqlite3_column_bytes(scan_, 1));
        if (wholeSummary(s, n)) {
            *bytes = s;
            *size = n;
        }
        row_ = false;  // taken: the next call steps on (the bytes stay until then)
        return NOERROR;
    }
}

STATUS SummaryReader::byNote(NOTEID note, const uint8_t** bytes, size_t* size) {
    *bytes = kNoValues;
    *size = sizeof kNoValues;
    Stmt q(file_, "SELECT summary FROM view_rows WHERE ix = ?1 AND key = (SELECT key FROM view_notes WHERE ix = ?1 AND note = ?2)");
    if (STATUS st = q.status()) return st;
    q.bind(1, index_).bind(2, static_cast<int64_t>(note));
    int rc = q.step();
    if (rc == SQLITE_ROW) {
        size_t n = 0;
        const uint8_t* s = q.blob(0, &n);
        if (wholeSummary(s, n)) {
            kept_.assign(s, s + n);
            *bytes = kept_.data();
            *size = n;
        }
        return NOERROR;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

uint32_t firstDocumentUnder(const Snapshot& snapshot, uint32_t category) {
    const uint8_t level = snapshot.at(category).level;
    uint32_t doc = category + 1;
    while (doc < snapshot.size() && isCategoryEntry(snapshot.at(doc)) && snapshot.at(doc).level > level) ++doc;
    if (doc < snapshot.size() && !isCategoryEntry(snapshot.at(doc)) && snapshot.at(doc).level > level) return doc;
    return static_cast<uint32_t>(snapshot.size());
}

STATUS categorySummary(SummaryReader& reader, const Design& design, const Snapshot& snapshot, uint32_t category,
                       std::vector<uint8_t>* summary, const uint8_t* docSummary, size_t docSize) {
    const uint8_t level = snapshot.at(category).level;
    const uint32_t doc = firstDocumentUnder(snapshot, category);
    Summary s;
    std::vector<uint8_t> encoded;
    if (doc < snapshot.size() && level < design.keys.size()) {
        const SortKey& key = design.keys[level];
        const uint8_t* bytes = docSummary;
        size_t size = docSize;
        if (!bytes)
            if (STATUS st = reader.byNote(snapshot.at(doc).id, &bytes, &size)) return st;
        const void* value = nullptr;
        WORD length = 0, type = 0;
        if (EngItemGetSummaryValue(bytes, key.name.c_str(), &value, &length, &type)) {
            formula::Value v;
            if (formula::valueFromItem(type, value, length, &v) == NOERROR && v.size() > 0) {
                // A category shows one value: the first of a list.
                formula::Value first =
                    v.type == formula::ValueType::Text     ? formula::Value::text(v.texts[0])
                    : v.type == formula::ValueType::Number ? formula::Value::number(v.numbers.empty() ? v.numberRanges[0].first
                                                                                                      : v.numbers[0])
                                                           : formula::Value::time(v.times.empty() ? v.timeRanges[0].Lower
                                                                                                  : v.times[0]);
                if (formula::encodeValue(first, &encoded) == NOERROR) s.add(key.name, encoded.data(), encoded.size());
            }
        }
    }
    s.build(summary);
    return NOERROR;
}

}  // namespace view
}  // namespace eng
