// Pages of a view index (table view_pages of the entry database): the keys and summaries of the
// main documents, in key order, packed many to a stored row, so that reading entries in key
// order steps over one row per page instead of one per entry. A page holds the keys from its
// `first` (a lower bound: no key of the page sorts before it) up to the next page's. The pages
// change with view_rows, in the same transactions; a page that does not parse is not trusted:
// the pages are made anew from view_rows, and a reader reads the rows instead.
//
// Page body: per entry DWORD key length, the key, DWORD summary length, the summary. Each page
// keeps its number of entries (n) too, so that a view's size and positions are known from the
// pages' (first, n) alone; view_index.counted names the generation of the rows they hold for.
#include "viewindex.h"

#include <algorithm>

namespace eng {
namespace view {
namespace {

// A page grows to about this many bytes before it is split in two.
constexpr size_t kPageBytes = 3072;

void putLength(std::string* body, size_t n) {
    for (int i = 0; i < 4; ++i) body->push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

void appendEntry(std::string* body, std::string_view key, std::string_view summary) {
    putLength(body, key.size());
    body->append(key.data(), key.size());
    putLength(body, summary.size());
    body->append(summary.data(), summary.size());
}

std::string_view asView(const std::vector<uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A stored page, its entries pointing into body.
struct Page {
    int64_t id = 0;
    std::string first;
    std::string body;
    std::vector<PageEntry> entries;
};

// Steps a query of (id, first, body) to its row, if any, and takes the page.
STATUS takePage(Stmt& q, Page* page, bool* found) {
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
    *found = rc == SQLITE_ROW;
    if (!*found) return NOERROR;
    size_t n = 0;
    const uint8_t* b = q.blob(1, &n);
    page->first.assign(reinterpret_cast<const char*>(b), b ? n : 0);
    b = q.blob(2, &n);
    page->body.assign(reinterpret_cast<const char*>(b), b ? n : 0);
    page->id = q.integer(0);
    return NOERROR;
}

// The page whose range holds key (the last one whose first is no later), or with orFirst the
// first page when none is; *found false when there is none. ERR_CORRUPT when it does not parse.
STATUS findPage(DbFile& file, int64_t ix, std::string_view key, bool orFirst, Page* page, bool* found) {
    {
        Stmt q(file, "SELECT id, first, body FROM view_pages WHERE ix = ?1 AND first <= ?2 ORDER BY first DESC LIMIT 1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix).bindStatic(2, key.data(), key.size());
        if (STATUS st = takePage(q, page, found)) return st;
    }
    if (!*found && orFirst) {
        Stmt q(file, "SELECT id, first, body FROM view_pages WHERE ix = ?1 ORDER BY first LIMIT 1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix);
        if (STATUS st = takePage(q, page, found)) return st;
    }
    if (*found && !parsePage(reinterpret_cast<const uint8_t*>(page->body.data()), page->body.size(), &page->entries))
        return ERR_CORRUPT;
    return NOERROR;
}

STATUS insertPage(DbFile& file, int64_t ix, std::string_view first, const std::string& body, size_t count) {
    Stmt q(file, "INSERT INTO view_pages(ix, first, body, n) VALUES(?1, ?2, ?3, ?4)");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bindStatic(2, first.data(), first.size()).bindStatic(3, body.data(), body.size());
    q.bind(4, static_cast<int64_t>(count));
    return q.run();
}

// A page's body and count, and its first when that changed (left alone, its key in the index
// by first is not rewritten).
STATUS writePage(DbFile& file, const Page& page, std::string_view first, const std::string& body, size_t count) {
    if (first == page.first) {
        Stmt q(file, "UPDATE view_pages SET body = ?2, n = ?3 WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, page.id).bindStatic(2, body.data(), body.size()).bind(3, static_cast<int64_t>(count));
        return q.run();
    }
    Stmt q(file, "UPDATE view_pages SET first = ?2, body = ?3, n = ?4 WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, page.id).bindStatic(2, first.data(), first.size()).bindStatic(3, body.data(), body.size());
    q.bind(4, static_cast<int64_t>(count));
    return q.run();
}

STATUS deletePage(DbFile& file, int64_t id) {
    Stmt q(file, "DELETE FROM view_pages WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    return q.run();
}

std::string bodyOf(const std::vector<PageEntry>& entries, size_t from, size_t to) {
    std::string body;
    for (size_t i = from; i < to; ++i) appendEntry(&body, entries[i].key, entries[i].summary);
    return body;
}

}  // namespace

bool parsePage(const uint8_t* bytes, size_t size, std::vector<PageEntry>* entries) {
    entries->clear();
    PageEntry e;
    for (size_t at = 0; at < size;) {
        if (!nextPageEntry(bytes, size, &at, &e)) return false;
        entries->push_back(e);
    }
    return true;
}

STATUS dropPages(DbFile& file, int64_t ix) {
    static const IndexRowsTable kPages("view_pages");
    return deleteRowsOfIndex(file, ix, kPages);
}

STATUS PageWriter::add(std::string_view key, std::string_view summary) {
    if (body_.empty()) first_.assign(key.data(), key.size());
    appendEntry(&body_, key, summary);
    ++count_;
    if (body_.size() < kPageBytes) return NOERROR;
    STATUS st = insertPage(file_, ix_, first_, body_, static_cast<size_t>(count_));
    body_.clear();
    count_ = 0;
    return st;
}

STATUS PageWriter::finish() {
    return body_.empty() ? NOERROR : insertPage(file_, ix_, first_, body_, static_cast<size_t>(count_));
}

STATUS buildPages(DbFile& file, int64_t ix) {
    if (STATUS st = dropPages(file, ix)) return st;
    Stmt q(file, "SELECT key, summary FROM view_rows WHERE ix = ?1 AND parent = 0 ORDER BY key");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    PageWriter pages(file, ix);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t keySize = 0, summarySize = 0;
        const uint8_t* key = q.blob(0, &keySize);
        const uint8_t* summary = q.blob(1, &summarySize);
        if (STATUS st = pages.add(std::string_view(reinterpret_cast<const char*>(key), key ? keySize : 0),
                                  std::string_view(reinterpret_cast<const char*>(summary), summary ? summarySize : 0)))
            return st;
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    return pages.finish();
}

STATUS countPages(DbFile& file, int64_t ix) {
    std::vector<std::pair<int64_t, int64_t>> counts;  // page, entries (-1: stored right)
    {
        Stmt q(file, "SELECT id, body, n FROM view_pages WHERE ix = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix);
        std::vector<PageEntry> entries;
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            size_t size = 0;
            const uint8_t* body = q.blob(1, &size);
            if (!parsePage(body, body ? size : 0, &entries) || entries.empty()) return buildPages(file, ix);
            if (q.integer(2) != static_cast<int64_t>(entries.size()) || q.isNull(2))
                counts.emplace_back(q.integer(0), static_cast<int64_t>(entries.size()));
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    for (const auto& [id, n] : counts) {
        Stmt q(file, "UPDATE view_pages SET n = ?2 WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, id).bind(2, n);
        if (STATUS st = q.run()) return st;
    }
    return NOERROR;
}

STATUS markPagesCounted(DbFile& file, int64_t ix) {
    Stmt q(file, "UPDATE view_index SET counted = gen WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    return q.run();
}

STATUS addPageCounts(DbFile& file) {
    // A table the file does not have yet is made with the column when first needed.
    bool pages = false, index = false, counts = false, counted = false;
    if (STATUS st = tableExists(file, "view_pages", &pages)) return st;
    if (STATUS st = tableExists(file, "view_index", &index)) return st;
    if (STATUS st = columnExists(file, "view_pages", "n", &counts)) return st;
    if (STATUS st = columnExists(file, "view_index", "counted", &counted)) return st;
    if (pages && !counts)
        if (STATUS st = file.exec("ALTER TABLE view_pages ADD COLUMN n INTEGER;" VIEW_PAGES_COUNTS_INDEX)) return st;
    if (index && !counted)
        if (STATUS st = file.exec("ALTER TABLE view_index ADD COLUMN counted INTEGER NOT NULL DEFAULT 0")) return st;
    return NOERROR;
}

STATUS pagesNeeded(DbFile& file, int64_t ix, bool* needed) {
    int64_t value = 0;
    Stmt q(file,
           "SELECT NOT EXISTS (SELECT 1 FROM view_pages WHERE ix = ?1)"
           " AND EXISTS (SELECT 1 FROM view_rows WHERE ix = ?1 AND parent = 0)");
    q.bind(1, ix);
    STATUS st = q.integerRow(0, &value);
    *needed = !st && value != 0;
    return st;
}

STATUS pagePut(DbFile& file, int64_t ix, std::string_view key, const std::vector<uint8_t>& summary) {
    Page page;
    bool found = false;
    STATUS st = findPage(file, ix, key, true, &page, &found);
    if (st == ERR_CORRUPT) return buildPages(file, ix);  // view_rows holds the row already
    if (st) return st;
    if (!found) {
        std::string body;
        appendEntry(&body, key, asView(summary));
        return insertPage(file, ix, key, body, 1);
    }
    auto& entries = page.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const PageEntry& e, std::string_view k) { return e.key < k; });
    if (it != entries.end() && it->key == key)
        it->summary = asView(summary);
    else
        entries.insert(it, PageEntry{key, asView(summary)});
    const std::string_view first = std::min<std::string_view>(page.first, key);
    std::string body = bodyOf(entries, 0, entries.size());
    if (body.size() <= kPageBytes || entries.size() < 2) return writePage(file, page, first, body, entries.size());
    // Split in two: the second half starts a page of its own.
    const size_t half = entries.size() / 2;
    const std::string next = bodyOf(entries, half, entries.size());
    const std::string nextFirst(entries[half].key);
    if ((st = writePage(file, page, first, bodyOf(entries, 0, half), half))) return st;
    return insertPage(file, ix, nextFirst, next, entries.size() - half);
}

STATUS pageErase(DbFile& file, int64_t ix, std::string_view key) {
    Page page;
    bool found = false;
    STATUS st = findPage(file, ix, key, false, &page, &found);
    if (st == ERR_CORRUPT) return buildPages(file, ix);  // view_rows no longer holds the row
    if (st || !found) return st;
    auto& entries = page.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const PageEntry& e, std::string_view k) { return e.key < k; });
    if (it == entries.end() || it->key != key) return NOERROR;
    entries.erase(it);
    // The first stays: it is still a lower bound of the page's keys.
    return entries.empty() ? deletePage(file, page.id)
                           : writePage(file, page, page.first, bodyOf(entries, 0, entries.size()), entries.size());
}

}  // namespace view
}  // namespace eng
