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
    const auto* end = reinterpret_cast<const uint8_t*>(key.data() + key.size());
    return NOTEID(end[-4]) << 24 | NOTEID(end[-3]) << 16 | NOTEID(end[-2]) << 8 | NOTEID(end[-1]);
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

// The note IDs of an index's main documents, from its pages (many documents to a row: reading
// the rows one by one would cost several times as much), appended ascending; *whole false (some
// appended) when there are none or one does not hold together.
STATUS pageNoteIds(DbFile& from, int64_t ix, std::vector<NOTEID>* ids, bool* whole, size_t expected = 0) {
    Stmt q(from, "SELECT body FROM view_pages WHERE ix = ?1 ORDER BY first");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    const size_t before = ids->size();
    ids->reserve(before + expected);
    int rc = SQLITE_DONE, pages = 0;
    bool holds = true;
    while (holds && (rc = q.step()) == SQLITE_ROW) {
        ++pages;
        size_t size = 0;
        const uint8_t* page = q.blob(0, &size);
        PageEntry e;
        for (size_t at = 0; holds && page && at < size;) {
            holds = nextPageEntry(page, size, &at, &e) && e.key.size() >= kNoteIdBytes;
            if (holds) ids->push_back(noteOfKey(e.key));
        }
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return sqlStatus(rc);
    *whole = holds && pages > 0;
    // In key order: ascending already where the key is the note ID (a folder without sorting).
    if (*whole && !std::is_sorted(ids->begin() + static_cast<ptrdiff_t>(before), ids->end()))
        std::sort(ids->begin() + static_cast<ptrdiff_t>(before), ids->end());
    return NOERROR;
}

// The main documents of an index in key order, read batch by batch as the snapshot asks for them:
// from its pages (many to a stored row), or from the rows once a page does not hold together
// (or there are none). The batches are read on a connection of their own that holds one read
// transaction, begun before the snapshot's first read, so that the walk reads one state of
// the rows throughout; the connection closes at the end of the walk, at a failure, or when
// the file asks its holders to let go (the rest of the rows are then read at once). Without
// one (a file that writes through no log), each batch is one query on the file's connection,
// which reads the index's generation with its rows: a batch read after another process changed
// the rows tells so.
class IndexFeed : public Feed, private ReadHolder {
public:
    // after: the key after which the documents start (empty: from the first).
    IndexFeed(DbFile& file, std::unique_ptr<DbFile> reader, std::shared_ptr<const Design> design, int64_t ix,
              int64_t gen, std::string after = std::string())
        : file_(file), reader_(std::move(reader)), design_(std::move(design)), ix_(ix), gen_(gen),
          lastKey_(std::move(after)), resume_(!lastKey_.empty()) {
        if (reader_) file_.addHolder(this);
    }
    ~IndexFeed() override { release(); }
    IndexFeed(const IndexFeed&) = delete;
    IndexFeed& operator=(const IndexFeed&) = delete;

    STATUS next(DocRow* row, bool* got) override {
        while (at_ == rows_.size()) {
            if (failed_) return failed_;
            if (done_) {
                *got = false;
                return NOERROR;
            }
            rows_.clear();
            keys_.clear();
            at_ = 0;
            if (STATUS st = readBatch()) return st;
        }
        // Into the caller's row, whose key keeps its room from one row to the next.
        const std::string_view key = keyAt(at_);
        row->note = rows_[at_++].note;
        row->parent = 0;
        row->key.assign(key.data(), key.size());
        *got = true;
        return NOERROR;
    }
    bool changed() const override { return changed_; }
    bool ownState() const override { return reader_ || done_ || failed_; }
    // From the stored index, in the state the walk reads: the held read's, or the file's while
    // the index's generation is still the one the walk began with (before the read and after it:
    // every change of the rows draws a new one).
    STATUS mainNoteIds(std::vector<NOTEID>* ids, bool* read) override {
        *read = false;
        if (failed_ || changed_) return NOERROR;
        bool same = false;
        if (STATUS st = sameGeneration(&same); st || !same) return st;
        const size_t before = ids->size();
        bool whole = false;
        STATUS st = pageNoteIds(from(), ix_, ids, &whole);
        if (!st && whole) st = sameGeneration(&same);
        if (st || !whole || !same) {
            ids->resize(before);
            return st;
        }
        *read = true;
        return NOERROR;
    }

private:
    STATUS sameGeneration(bool* same) {
        int64_t gen = 0;
        Stmt q(from(), "SELECT gen FROM view_index WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix_);
        const int rc = q.step();
        if (rc == SQLITE_ROW) gen = q.integer(0);
        else if (rc != SQLITE_DONE) return sqlStatus(rc);
        *same = rc == SQLITE_ROW && gen == gen_;
        return NOERROR;
    }

    static constexpr int kRows = 512;  // rows a batch, when the rows serve (pages: 16 of about 3 KB)

    // The file on which batches are read: the held read's connection, or the file's own.
    DbFile& from() { return reader_ ? *reader_ : file_; }
    // One batch, appended to the rows; its failure is kept, and the held read ends with the
    // walk or at a failure.
    STATUS readBatch() {
        const STATUS st = fromRows_ ? readRows() : readPages();
        keepLastKey();
        if (st) failed_ = st;
        if (st || done_) release();
        return st;
    }
    // The file wants the log folded to its end: the rest of the rows are read now, from the
    // state the walk reads, and the read ends.
    void letGo() noexcept override {
        try {
            const size_t given = at_ == 0 ? 0 : rows_[at_ - 1].end;
            keys_.erase(0, given);
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<ptrdiff_t>(at_));
            for (Taken& t : rows_) t.end -= given;
            at_ = 0;
            while (reader_ && !done_ && !failed_) readBatch();
        } catch (const std::bad_alloc&) {
            failed_ = ERR_MEMORY;
        }
        release();
    }
    void release() {
        if (!reader_) return;
        file_.removeHolder(this);
        reader_.reset();
    }

    // A main document whose key ascends from the last one and holds the view's keys.
    bool take(std::string_view key, NOTEID note) {
        const std::string_view last = rows_.empty() ? std::string_view(lastKey_) : keyAt(rows_.size() - 1);
        if (key.size() < kNoteIdBytes || (!last.empty() && key <= last)) return false;
        if (noteOfKey(key) != note || !keyHoldsTogether(*design_, key, note, false)) return false;
        keys_.append(key.data(), key.size());
        rows_.push_back(Taken{note, keys_.size()});
        return true;
    }
    // The key of the last document taken on kept for the next batch, which starts after it.
    void keepLastKey() {
        if (rows_.empty()) return;
        const std::string_view last = keyAt(rows_.size() - 1);
        lastKey_.assign(last.data(), last.size());
    }
    std::string_view keyAt(size_t i) const {
        const size_t start = i == 0 ? 0 : rows_[i - 1].end;
        return std::string_view(keys_).substr(start, rows_[i].end - start);
    }
    // The first batch of a feed that starts after a key: the page that holds the key (the last
    // one that begins at or before it), from past the key on; with none, the pages from the first.
    STATUS resumePage(bool* read) {
        *read = false;
        Stmt q(from(), "SELECT first, body, (SELECT gen FROM view_index WHERE id = ?1) FROM view_pages"
                       " WHERE ix = ?1 AND first <= ?2 ORDER BY first DESC LIMIT 1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix_).bind(2, lastKey_.data(), lastKey_.size());
        const int rc = q.step();
        if (rc == SQLITE_DONE) return NOERROR;
        if (rc != SQLITE_ROW) return sqlStatus(rc);
        *read = true;
        started_ = true;
        // A page that does not hold together: the rows serve from the last key taken on.
        if (!takePage(q, lastKey_)) fromRows_ = true;
        return NOERROR;
    }
    // The page the statement stands on (first, body, the index's generation): its documents
    // taken on, those at or before `after` (when given) passed over; false when it does not
    // hold together.
    bool takePage(const Stmt& q, const std::string& after) {
        if (q.integer(2) != gen_) changed_ = true;
        size_t firstSize = 0, size = 0;
        const uint8_t* first = q.blob(0, &firstSize);
        const uint8_t* page = q.blob(1, &size);
        lastFirst_.assign(reinterpret_cast<const char*>(first), first ? firstSize : 0);
        PageEntry e;
        size_t at = 0;
        while (page && at < size) {
            if (!nextPageEntry(page, size, &at, &e)) return false;
            if (!after.empty() && rows_.empty() && e.key <= std::string_view(after)) continue;
            if (!take(e.key, noteOfKey(e.key))) return false;
        }
        return true;
    }
    STATUS readPages() {
        if (resume_) {
            resume_ = false;
            bool read = false;
            if (STATUS st = resumePage(&read); st || read) return st;
        }
        Stmt q(from(), started_ ? "SELECT first, body, (SELECT gen FROM view_index WHERE id = ?1) FROM view_pages"
                                 " WHERE ix = ?1 AND first > ?2 ORDER BY first LIMIT 16"
                               : "SELECT first, body, (SELECT gen FROM view_index WHERE id = ?1) FROM view_pages"
                                 " WHERE ix = ?1 ORDER BY first LIMIT 16");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix_);
        if (started_) q.bind(2, lastFirst_.data(), lastFirst_.size());
        int rc = SQLITE_DONE, pages = 0;
        bool broken = false;
        while (!broken && (rc = q.step()) == SQLITE_ROW) {
            ++pages;
            broken = !takePage(q, std::string());
        }
        if (!broken && rc != SQLITE_DONE) return sqlStatus(rc);
        // A page that does not hold together is not trusted: the rows serve from the last key
        // taken on; so do they when there are no pages.
        if (broken || (!started_ && pages == 0))
            fromRows_ = true;
        else if (pages == 0)
            done_ = true;
        started_ = true;
        return NOERROR;
    }
    STATUS readRows() {
        Stmt q(from(), "SELECT key, note, (SELECT gen FROM view_index WHERE id = ?1) FROM view_rows"
                      " WHERE ix = ?1 AND parent = 0 AND key > ?2 ORDER BY key LIMIT 512");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix_).bind(2, lastKey_.data(), lastKey_.size());
        int rc, rows = 0;
        while ((rc = q.step()) == SQLITE_ROW) {
            ++rows;
            if (q.integer(2) != gen_) changed_ = true;
            size_t size = 0;
            const uint8_t* key = q.blob(0, &size);
            const std::string_view k(reinterpret_cast<const char*>(key), key ? size : 0);
            if (!take(k, static_cast<NOTEID>(q.integer(1)))) return ERR_CORRUPT;
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
        if (rows < kRows) done_ = true;
        return NOERROR;
    }

    DbFile& file_;
    std::unique_ptr<DbFile> reader_;  // the held read, while the walk goes on
    std::shared_ptr<const Design> design_;
    int64_t ix_;
    int64_t gen_;
    STATUS failed_ = NOERROR;
    std::string lastKey_;    // of the last main document taken on
    std::string lastFirst_;  // the first key of the last page read
    bool started_ = false;
    bool fromRows_ = false;
    bool done_ = false;
    bool changed_ = false;
    bool resume_ = false;  // starts after lastKey_, not read yet
    // The batch: the documents and their keys side by side (the i-th ends at rows_[i].end).
    struct Taken {
        NOTEID note;
        size_t end;
    };
    std::vector<Taken> rows_;
    std::string keys_;
    size_t at_ = 0;
};

// The pages of a view without categories or responses, each read when its snapshot (a paged
// one) first reaches it, on the connection of the held read in which the pages were counted. A
// page whose body does not hold together gives the documents the rows hold in its range. The
// read ends once every page is read, at a failure, or when the file asks its holders to let go
// (the rest are read into the snapshot first).
class IndexPages : public PageSource, private ReadHolder {
public:
    IndexPages(DbFile& file, std::unique_ptr<DbFile> reader, std::shared_ptr<const Design> design, int64_t ix,
               std::vector<PageCount> pages, std::vector<int64_t> ids)
        : file_(file), reader_(std::move(reader)), design_(std::move(design)), ix_(ix), pages_(std::move(pages)),
          ids_(std::move(ids)) {
        file_.addHolder(this);
    }
    ~IndexPages() override { release(); }
    IndexPages(const IndexPages&) = delete;
    IndexPages& operator=(const IndexPages&) = delete;

    const std::vector<PageCount>& pages() const override { return pages_; }
    void track(const std::vector<std::shared_ptr<Chunk>>& chunks) override {
        tracked_.assign(chunks.begin(), chunks.end());
    }
    STATUS fill(Chunk* k) override {
        if (failure_) return failure_;
        if (!k->unread) return NOERROR;
        // Every tracked chunk was filled when the read ended: one not read now is none of them.
        if (!reader_ || k->page >= pages_.size()) return failure_ = ERR_CORRUPT;
        const size_t p = k->page;
        Chunk read;
        read.entries.reserve(k->entries.size());
        const std::string_view upper = p + 1 < pages_.size() ? std::string_view(pages_[p + 1].first) : std::string_view();
        STATUS st = readPage(p, pages_[p].first, p + 1 < pages_.size() ? &upper : nullptr, k->entries.size(), &read);
        if (st) {
            // The counts do not match the pages: this process no longer trusts them.
            if (st == ERR_CORRUPT) distrustPageCounts(file_, ix_);
            failure_ = st;
            release();
            return st;
        }
        k->entries = std::move(read.entries);
        k->keys = std::move(read.keys);
        k->recount();
        k->unread = false;
        if (++filled_ == pages_.size()) release();
        return NOERROR;
    }
    STATUS fillAll() override {
        for (const std::weak_ptr<Chunk>& tracked : tracked_) {
            if (failure_ || !reader_) break;
            if (const std::shared_ptr<Chunk> k = tracked.lock())
                if (STATUS st = fill(k.get())) return st;
        }
        release();
        return failure_;
    }
    bool open() const override { return reader_ != nullptr; }
    STATUS failure() const override { return failure_; }
    STATUS noteIds(std::vector<NOTEID>* ids, bool* read) override {
        *read = false;
        if (!reader_) return NOERROR;
        const size_t before = ids->size();
        size_t counted = 0;
        for (const PageCount& page : pages_) counted += page.count;
        STATUS st = pageNoteIds(*reader_, ix_, ids, read, counted);
        if (st || !*read) ids->resize(before);
        return st;
    }

private:
    void release() {
        if (!reader_) return;
        file_.removeHolder(this);
        reader_.reset();
    }
    STATUS readPage(size_t p, std::string_view lower, const std::string_view* upper, size_t count, Chunk* chunk) {
        if (!reader_ || p >= ids_.size()) return ERR_CORRUPT;
        {
            Stmt q(*reader_, "SELECT body FROM view_pages WHERE id = ?1");
            if (STATUS st = q.status()) return st;
            q.bind(1, ids_[p]);
            const int rc = q.step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
            if (rc == SQLITE_ROW) {
                size_t size = 0;
                const uint8_t* page = q.blob(0, &size);
                PageEntry e;
                bool whole = true;
                for (size_t at = 0; whole && page && at < size;)
                    whole = nextPageEntry(page, size, &at, &e) && take(e.key, lower, upper, chunk);
                if (whole && chunk->entries.size() == count) return NOERROR;
            }
        }
        // The page is missing, damaged or holds other documents than counted: the rows of its
        // range, which must be as many.
        *chunk = Chunk();
        Stmt q(*reader_, upper ? "SELECT key FROM view_rows WHERE ix = ?1 AND parent = 0 AND key >= ?2 AND key < ?3 ORDER BY key"
                               : "SELECT key FROM view_rows WHERE ix = ?1 AND parent = 0 AND key >= ?2 ORDER BY key");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix_).bindStatic(2, lower.data(), lower.size());
        if (upper) q.bindStatic(3, upper->data(), upper->size());
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            size_t size = 0;
            const uint8_t* key = q.blob(0, &size);
            if (chunk->entries.size() == count ||
                !take(std::string_view(reinterpret_cast<const char*>(key), key ? size : 0), lower, upper, chunk))
                return ERR_CORRUPT;
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
        return chunk->entries.size() == count ? NOERROR : ERR_CORRUPT;
    }
    // A main document whose key holds the view's keys and ascends within the page's range.
    bool take(std::string_view key, std::string_view lower, const std::string_view* upper, Chunk* chunk) const {
        if (key.size() < kNoteIdBytes || key < lower || (upper && key >= *upper)) return false;
        if (!chunk->entries.empty() && key <= chunk->key(chunk->entries.size() - 1)) return false;
        const NOTEID note = noteOfKey(key);
        if (!keyHoldsTogether(*design_, key, note, false)) return false;
        chunk->append(note, 0, 0, key);
        return true;
    }
    // The file wants the log folded to its end: every page not read yet is read now, into
    // the chunks that still stand for it, and the read ends.
    void letGo() noexcept override {
        try {
            fillAll();
        } catch (const std::bad_alloc&) {
            failure_ = ERR_MEMORY;
        }
        release();
    }

    DbFile& file_;
    std::unique_ptr<DbFile> reader_;
    std::shared_ptr<const Design> design_;
    int64_t ix_;
    std::vector<PageCount> pages_;
    std::vector<int64_t> ids_;  // the pages' rows, in key order
    std::vector<std::weak_ptr<Chunk>> tracked_;
    size_t filled_ = 0;
    STATUS failure_ = NOERROR;
};

// The pages' first keys, counts and rows, in key order, for a paged snapshot: *usable false
// when their counts cannot be trusted (kept for other rows, or missing) or there are none.
STATUS countedPages(DbFile& from, const StoredIndex& stored, std::vector<PageCount>* pages, std::vector<int64_t>* ids,
                    bool* usable) {
    *usable = false;
    if (stored.counted != stored.gen) return NOERROR;
    Stmt q(from, "SELECT id, first, n FROM view_pages INDEXED BY view_pages_counts WHERE ix = ?1 ORDER BY first");
    if (STATUS st = q.status()) return st;
    q.bind(1, stored.id);
    pages->reserve(256);
    ids->reserve(256);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        const int64_t n = q.isNull(2) ? 0 : q.integer(2);
        // A chunk holds at most 256 entries; a page far fewer.
        if (n <= 0 || n > 256) return NOERROR;
        size_t size = 0;
        const uint8_t* first = q.blob(1, &size);
        ids->push_back(q.integer(0));
        pages->push_back(PageCount{std::string(reinterpret_cast<const char*>(first), first ? size : 0), static_cast<uint32_t>(n)});
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    *usable = !pages->empty();
    return NOERROR;
}

}  // namespace

STATUS loadSnapshot(DbFile& file, const std::shared_ptr<const Design>& design, StoredIndex* stored, bool* there,
                    std::shared_ptr<Snapshot>* out, TakenEntries* taken) {
    // Everything below is read in the held read's state.
    std::unique_ptr<DbFile> reader;
    if (STATUS st = openHeldRead(file, &reader)) return st;
    DbFile& from = reader ? *reader : file;
    *there = true;
    if (reader) {
        StoredIndex now;
        if (STATUS st = readStoredIndex(from, design->unid, &now, there)) return st;
        *there = *there && now.id == stored->id;
        if (!*there) return NOERROR;
        *stored = now;
    }
    const int64_t ix = stored->id;
    // The responses now (few, through their index); the main documents as they are asked for,
    // in key order from the pages (or the rows), streamed into the snapshot's chunks.
    Snapshot::Responses responses;
    {
        Stmt q(from, "SELECT key, note, parent FROM view_rows INDEXED BY view_rows_by_parent"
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
            if (!keyHoldsTogether(*design, r.key, r.note, true)) return ERR_CORRUPT;
            responses[r.parent].push_back(std::move(r));
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    if (reader && responses.empty() && design->categories == 0 && pageCountsTrusted(file, ix)) {
        // Without categories or responses, the pages' counts place every document: the pages
        // are read as the snapshot reaches them.
        std::vector<PageCount> pages;
        std::vector<int64_t> ids;
        bool usable = false;
        if (STATUS st = countedPages(from, *stored, &pages, &ids, &usable)) return st;
        if (usable) {
            *out = Snapshot::paged(design->keys, std::make_shared<IndexPages>(file, std::move(reader), design, ix,
                                                                              std::move(pages), std::move(ids)));
            return NOERROR;
        }
    }
    if (taken && taken->snapshot && responses.empty() && design->categories == 0 && stored->gen == taken->gen) {
        *out = Snapshot::resume(std::move(taken->snapshot),
                                std::make_unique<IndexFeed>(file, std::move(reader), design, ix, stored->gen,
                                                            std::move(taken->last)));
        return NOERROR;
    }
    *out = Snapshot::stream(design->keys, design->categories,
                            std::make_unique<IndexFeed>(file, std::move(reader), design, ix, stored->gen),
                            std::move(responses));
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
    while (snapshot.has(doc) && isCategoryEntry(snapshot.at(doc)) && snapshot.at(doc).level > level) ++doc;
    if (snapshot.has(doc) && !isCategoryEntry(snapshot.at(doc)) && snapshot.at(doc).level > level) return doc;
    return kNone;
}

STATUS categorySummary(SummaryReader& reader, const Design& design, const Snapshot& snapshot, uint32_t category,
                       std::vector<uint8_t>* summary, const uint8_t* docSummary, size_t docSize) {
    const uint8_t level = snapshot.at(category).level;
    const uint32_t doc = firstDocumentUnder(snapshot, category);
    Summary s;
    std::vector<uint8_t> encoded;
    if (doc != kNone && level < design.keys.size()) {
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
