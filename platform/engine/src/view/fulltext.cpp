// Full text: one FTS5 index per database (table ft_text, the words of each document under
// its note ID; ft_meta holds the stamp from which changed notes are still to be taken in), and
// the search, whose query the engine parses itself into an FTS5 expression of quoted terms, so
// that nothing in a query reaches the index as anything but words.
#include "acl.h"
#include "cdrecords.h"
#include "collection.h"
#include "dbadmin.h"
#include "notes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {
namespace view {

struct Search : Object {};

// What the index holds, kept in ft_meta's row 2: 2 since it holds the text of rich-text items
// and puts each list entry apart. An index of an earlier format is built anew at its update.
constexpr int64_t kIndexFormat = 2;

bool hasIndex(DbFile& file) {
    Stmt q(file, "SELECT 1 FROM sqlite_master WHERE name = 'ft_meta'");
    return q.status() == NOERROR && q.step() == SQLITE_ROW;
}

// Put between the texts of two items: a word of its own (a private-use character, which the
// tokenizer takes as a letter), so that no phrase runs from one item into the next. It is
// taken out of item texts and queries, so that nothing else ever is that word.
constexpr char kItemBreak[] = "\xEE\x80\x80";  // U+E000

// The text with every item break made a blank.
std::string withoutBreaks(std::string text) {
    for (size_t at = text.find(kItemBreak); at != std::string::npos; at = text.find(kItemBreak, at))
        text.replace(at, sizeof kItemBreak - 1, " ");
    return text;
}

// The text of a rich-text item: the text runs of all its segments (the items of its name, in
// order), each paragraph and each line break a blank between words.
std::string richText(const std::vector<ItemRef>& refs, size_t first) {
    std::string value(2, '\0');
    value[0] = static_cast<char>(TYPE_COMPOSITE);
    for (size_t k = first; k < refs.size(); ++k) {
        const ItemRef& i = refs[k];
        if (!sameItemName(i.name, refs[first].name) || i.length < 2 || readWord(i.value) != TYPE_COMPOSITE) continue;
        value.append(reinterpret_cast<const char*>(i.value) + 2, i.length - 2);
        // A segment's last record may come without its pad byte.
        if (value.size() % 2) value += '\0';
    }
    std::string text;
    // A damaged record ends the walk: the text before it is still indexed.
    static_cast<void>(compositePlainText(reinterpret_cast<const uint8_t*>(value.data()), static_cast<DWORD>(value.size()),
                                         " ", 0, false, &text));
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// The words of a note: every text, text-list and rich-text item whose name does not begin with
// "$". Each item, and each entry of a list, stands apart behind an item break, so that no
// phrase runs from one into the next.
std::string noteText(const uint8_t* items, size_t size) {
    std::vector<ItemRef> refs;
    std::string text;
    if (parseItems(items, size, &refs) != NOERROR) return text;
    const auto add = [&](const std::string& words) {
        if (!text.empty()) text += std::string(" ") + kItemBreak + " ";
        text += withoutBreaks(words);
    };
    for (size_t k = 0; k < refs.size(); ++k) {
        const ItemRef& i = refs[k];
        if (i.name.empty() || i.name[0] == '$' || i.length < 2) continue;
        WORD type = readWord(i.value);
        if (type == TYPE_COMPOSITE) {
            // The segments of one item are taken together, at the first of them.
            bool earlier = false;
            for (size_t j = 0; j < k && !earlier; ++j)
                earlier = sameItemName(refs[j].name, i.name) && refs[j].length >= 2 && readWord(refs[j].value) == TYPE_COMPOSITE;
            if (!earlier) add(richText(refs, k));
            continue;
        }
        if (type != TYPE_TEXT && type != TYPE_TEXT_LIST) continue;
        formula::Value v;
        if (formula::valueFromItem(type, i.value + 2, i.length - 2, &v) != NOERROR) continue;
        for (const std::string& t : v.texts) add(t);
    }
    return text;
}

STATUS indexNotes(DbFile& file, bool all, int64_t since, FT_INDEX_STATS* stats) {
    sqlite3_stmt* st = nullptr;
    const char* text = all ? "SELECT id, deleted, items, class FROM notes WHERE deleted = 0 AND (class & 1) != 0"
                           : "SELECT id, deleted, items, class FROM notes WHERE modified >= ?1";
    int rc = sqlite3_prepare_v2(file.sql, text, -1, &st, nullptr);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    if (!all) sqlite3_bind_int64(st, 1, since);
    STATUS result = NOERROR;
    while (result == NOERROR && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        int64_t id = sqlite3_column_int64(st, 0);
        if ((sqlite3_column_int64(st, 3) & NOTE_CLASS_DOCUMENT) == 0) continue;
        bool existed = false;
        if (!all) {
            Stmt del(file, "DELETE FROM ft_text WHERE rowid = ?1");
            if ((result = del.status())) break;
            del.bind(1, id);
            if ((result = del.run())) break;
            existed = sqlite3_changes(file.sql) > 0;
        }
        if (sqlite3_column_int64(st, 1) != 0) {
            if (existed) ++stats->DocsDeleted;
            continue;
        }
        std::string words = noteText(static_cast<const uint8_t*>(sqlite3_column_blob(st, 2)),
                                     static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        Stmt ins(file, "INSERT INTO ft_text(rowid, body) VALUES(?1, ?2)");
        if ((result = ins.status())) break;
        ins.bind(1, id).bindText(2, words);
        if ((result = ins.run())) break;
        ++(existed ? stats->DocsUpdated : stats->DocsAdded);
        stats->BytesIndexed += static_cast<DWORD>(words.size());
    }
    if (result == NOERROR && rc != SQLITE_DONE) result = sqlStatus(rc);
    sqlite3_finalize(st);
    return result;
}

// An update reads, for each changed document, its note and its rows in the index's tables,
// through the upper levels of each of those B-trees. With SQLite's default page cache (2 MB) the
// notes saved between two updates push those pages out, and every update reads the upper levels
// again: a cost that grows with the database, not with the changes. A database whose index is
// kept therefore keeps a larger cache (it holds only the pages read, 16 MB at most; a view's
// build sets the default back, and the next update grows it again). A cache left as it was costs
// time only, so a failure to grow it is not reported.
constexpr char kIndexCache[] = "PRAGMA cache_size=-16384";

STATUS index(DBHANDLE db, WORD options, FT_INDEX_STATS* out) {
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    DbFile& file = *d->file;
    if ((st = checkFullTextChange(*d, (options & FT_INDEX_UPDATE) && hasIndex(file)))) return st;
    static_cast<void>(Stmt(file, kIndexCache).run());
    FT_INDEX_STATS stats{};
    Transaction tx(file);
    if ((st = tx.status()) || (st = indexFullText(file, options, &stats)) || (st = tx.commit())) return st;
    if (out) *out = stats;
    return NOERROR;
}

// ---- Queries ------------------------------------------------------------------------------

// Words are runs of anything but blanks, quotes, parentheses; the expression quotes each one.
std::string quoted(const std::string& term) {
    std::string q = "\"";
    for (char c : term) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string stemOf(const std::string& word) {
    static const char* const kSuffixes[] = {"ing", "ed", "es", "s"};
    for (const char* s : kSuffixes) {
        size_t n = std::strlen(s);
        if (word.size() > n + 3 && word.compare(word.size() - n, n, s) == 0) return word.substr(0, word.size() - n);
    }
    return std::string();
}

STATUS parseQuery(const std::string& given, bool stems, std::string* out) {
    const std::string query = withoutBreaks(given);
    enum { kStart, kTerm, kOperator } last = kStart;
    int depth = 0;
    size_t i = 0;
    out->clear();
    auto term = [&](const std::string& t, bool prefix, bool phrase) {
        if (last == kTerm) *out += " AND ";
        std::string e = quoted(t) + (prefix ? "*" : "");
        std::string stem = phrase || prefix || !stems ? std::string() : stemOf(t);
        *out += stem.empty() ? e : "(" + e + " OR " + quoted(stem) + "*)";
        last = kTerm;
    };
    while (i < query.size()) {
        unsigned char c = static_cast<unsigned char>(query[i]);
        if (c <= ' ') {
            ++i;
        } else if (c == '(') {
            if (last == kTerm) *out += " AND ";
            *out += "(";
            ++depth;
            last = kOperator;
            ++i;
        } else if (c == ')') {
            if (depth == 0 || last != kTerm) return ERR_FT_QUERY;
            *out += ")";
            --depth;
            ++i;
        } else if (c == '"') {
            size_t end = query.find('"', i + 1);
            if (end == std::string::npos) return ERR_FT_QUERY;
            std::string phrase = query.substr(i + 1, end - i - 1);
            i = end + 1;
            if (phrase.find_first_not_of(" \t") == std::string::npos) continue;
            term(phrase, false, true);
        } else {
            size_t end = i;
            while (end < query.size() && static_cast<unsigned char>(query[end]) > ' ' && query[end] != '"' &&
                   query[end] != '(' && query[end] != ')')
                ++end;
            std::string word = query.substr(i, end - i);
            i = end;
            // Operators in capitals only: in any other case they are the words themselves.
            if (word == "AND" || word == "OR" || word == "NOT") {
                if (last != kTerm) return ERR_FT_QUERY;
                *out += " " + word + " ";
                last = kOperator;
                continue;
            }
            bool prefix = word.size() > 1 && word.back() == '*';
            if (prefix) word.pop_back();
            if (word.find('*') != std::string::npos) return ERR_FT_QUERY;
            term(word, prefix, false);
        }
    }
    if (depth != 0 || last != kTerm) return ERR_FT_QUERY;
    return NOERROR;
}

struct Hit {
    NOTEID id;
    double rank;
    int64_t modified = 0;
    uint16_t score = 0;
};

STATUS search(DBHANDLE db, HCOLLECTION collection, const char* query, DWORD options, WORD limit, DHANDLE refine,
              DWORD* hitsOut, MEMHANDLE* results) {
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    Collection* c = nullptr;
    if (collection) {
        c = findCollection(collection);
        if (!c) return ERR_BAD_HANDLE;
    }
    if (!query) return ERR_BAD_PARAM;
    DbFile& file = *d->file;
    if (!hasIndex(file)) return ERR_FT_NOT_INDEXED;
    // The index holds every document: one who may not read documents finds none, as with the
    // other searches.
    WORD readable = NOTE_CLASS_DOCUMENT;
    if ((st = readableClasses(*d, &readable))) return st;
    if (!readable) return ERR_FT_NO_MATCH;
    std::string expression;
    if ((st = parseQuery(query, (options & FT_SEARCH_STEM_WORDS) != 0, &expression))) return st;
    std::vector<DWORD> allowed;
    bool restrict = (options & FT_SEARCH_REFINE) && refine != NULLHANDLE;
    if (restrict && (st = idTableIds(refine, &allowed))) return st;
    std::vector<Hit> hits;
    {
        // Nor those whose readers leave the user out: no hit, no score that tells of them. They
        // are read at the first hit, in the state of the file the query reads.
        bool hiddenRead = false;
        std::vector<NOTEID> hidden;
        // Relevance as an integer: bm25 is smaller for better matches. The index lags behind the
        // documents until it is brought up to date: what was deleted since (here or by
        // replication) is left out, each hit looked up among the notes. An index that nothing
        // changed after (no note stamped at or after its stamp, which the update reads from, and
        // no stubs purged past it) holds the live documents alone: its hits are taken as they
        // are, without a lookup per hit, which costs about half as much again as the search. The test is
        // part of the query, so that it reads the same state of the file as the search.
        Stmt q(file, "SELECT f.rowid, CAST(-bm25(ft_text) * 1000000 AS INTEGER) FROM ft_text f"
                     " WHERE ft_text MATCH ?1"
                     " AND ((SELECT NOT EXISTS (SELECT 1 FROM notes WHERE modified >= m.stamp)"
                     " AND coalesce((SELECT value FROM meta WHERE key = 'stubs_cutoff'), m.stamp) <= m.stamp"
                     " FROM ft_meta m WHERE m.id = 1)"
                     " OR EXISTS (SELECT 1 FROM notes n WHERE n.id = f.rowid AND n.deleted = 0 AND (n.class & 1) != 0))"
                     " ORDER BY rank");
        if ((st = q.status())) return st;
        q.bindText(1, expression);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            NOTEID id = static_cast<NOTEID>(q.integer(0));
            if (restrict && !std::binary_search(allowed.begin(), allowed.end(), id)) continue;
            if (!hiddenRead) {
                if ((st = hiddenDocuments(*d, &hidden))) return st;
                hiddenRead = true;
            }
            if (isHidden(hidden, id)) continue;
            hits.push_back({id, static_cast<double>(q.integer(1))});
        }
        if (rc != SQLITE_DONE) return rc == SQLITE_ERROR ? ERR_FT_QUERY : sqlStatus(rc);
    }
    // Only the documents of the collection; without an order asked for, in collection order.
    std::vector<uint32_t> entryOf;
    if (c) {
        const Snapshot& snap = *c->index.snapshot;
        std::vector<std::pair<NOTEID, uint32_t>> docs;
        size_t hint = 0;
        for (uint32_t i = 0; i < snap.size(); ++i)
            if (const Entry& e = snap.at(i, &hint); !isCategoryEntry(e)) docs.emplace_back(e.id, i);
        std::sort(docs.begin(), docs.end());
        std::vector<Hit> kept;
        for (const Hit& h : hits) {
            auto it = std::lower_bound(docs.begin(), docs.end(), std::make_pair(h.id, 0u));
            if (it == docs.end() || it->first != h.id) continue;
            kept.push_back(h);
            kept.back().modified = it->second;  // the entry index, for collection order
        }
        hits.swap(kept);
    }
    double best = 0;
    for (const Hit& h : hits) best = std::max(best, h.rank);
    for (Hit& h : hits) h.score = static_cast<uint16_t>(best > 0 ? std::max(1.0, std::round(100 * h.rank / best)) : 100);
    if (options & FT_SEARCH_SORT_DATE) {
        for (Hit& h : hits) {
            TIMEDATE m{};
            if (EngNoteGetInfoById(db, h.id, nullptr, &m, nullptr) == NOERROR) h.modified = timedateToHundredths(m);
        }
        bool ascending = (options & FT_SEARCH_SORT_ASCEND) != 0;
        std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
            return ascending ? a.modified < b.modified : a.modified > b.modified;
        });
    } else if (!(options & FT_SEARCH_SCORES)) {
        std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
            return c ? a.modified < b.modified : a.id < b.id;
        });
    }
    if (limit != 0 && hits.size() > limit) hits.resize(limit);
    if (c) {
        c->ftResult = (options & FT_SEARCH_SET_COLL) != 0 || c->ftResult;
        if (options & FT_SEARCH_SET_COLL) {
            c->ftResult = true;
            c->hits.clear();
            c->scores.clear();
            for (const Hit& h : hits) {
                c->hits.push_back(static_cast<uint32_t>(h.modified));
                c->scores.push_back(h.score);
            }
        }
    }
    if (hitsOut) *hitsOut = static_cast<DWORD>(hits.size());
    if (hits.empty()) return ERR_FT_NO_MATCH;
    if (results) {
        if (options & FT_SEARCH_RET_IDTABLE) {
            std::vector<DWORD> ids;
            for (const Hit& h : hits) ids.push_back(h.id);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if ((st = newIdTable(ids, results))) return st;
        } else {
            bool scores = (options & FT_SEARCH_SCORES) != 0;
            std::vector<uint8_t> buf(8 + hits.size() * (scores ? 5 : 4), 0);
            DWORD n = static_cast<DWORD>(hits.size());
            std::memcpy(buf.data(), &n, 4);
            buf[4] = scores ? FT_RESULTS_SCORES : 0;
            for (size_t i = 0; i < hits.size(); ++i) {
                std::memcpy(buf.data() + 8 + 4 * i, &hits[i].id, 4);
                if (scores) buf[8 + 4 * hits.size() + i] = static_cast<uint8_t>(hits[i].score);
            }
            if ((st = newMem(0, buf.data(), static_cast<DWORD>(buf.size()), results))) return st;
        }
    }
    return NOERROR;
}

}  // namespace view

STATUS indexFullText(DbFile& file, WORD options, FT_INDEX_STATS* stats) {
    STATUS st;
    int64_t stamp;
    if ((st = nextStamp(file, &stamp))) return st;
    const bool update = (options & FT_INDEX_UPDATE) && view::hasIndex(file);
    int64_t since = 0;
    if (update) {
        Stmt q(file, "SELECT stamp FROM ft_meta WHERE id = 1");
        if ((st = q.status())) return st;
        if (q.step() != SQLITE_ROW) return ERR_CORRUPT;
        since = q.integer(0);
    }
    int64_t cutoff = 0;
    if ((st = stubsCutoff(file, &cutoff))) return st;
    int64_t format = 0;
    if (update) {
        Stmt q(file, "SELECT stamp FROM ft_meta WHERE id = 2");
        if ((st = q.status())) return st;
        if (q.step() == SQLITE_ROW) format = q.integer(0);
    }
    // Deletion stubs removed since the index last took changes in, or an index that holds less
    // than this engine indexes: it is built anew.
    const bool anew = !update || since < cutoff || format < view::kIndexFormat;
    if (anew) {
        if ((st = dropFullText(file)) ||
            (st = file.exec("CREATE VIRTUAL TABLE ft_text USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');"
                            "CREATE TABLE ft_meta(id INTEGER PRIMARY KEY, stamp INTEGER NOT NULL,"
                            " indexed INTEGER NOT NULL, options INTEGER NOT NULL);")))
            return st;
    }
    if ((st = view::indexNotes(file, anew, since, stats))) return st;
    Stmt m(file, "INSERT OR REPLACE INTO ft_meta(id, stamp, indexed, options) VALUES(1, ?1, ?2, ?3)");
    if ((st = m.status())) return st;
    m.bind(1, stamp).bind(2, nowHundredths()).bind(3, options);
    if ((st = m.run())) return st;
    Stmt f(file, "INSERT OR REPLACE INTO ft_meta(id, stamp, indexed, options) VALUES(2, ?1, 0, 0)");
    if ((st = f.status())) return st;
    f.bind(1, view::kIndexFormat);
    return f.run();
}

STATUS dropFullText(DbFile& file) { return file.exec("DROP TABLE IF EXISTS ft_text; DROP TABLE IF EXISTS ft_meta;"); }

}  // namespace eng

extern "C" {

STATUS EngFullTextIndex(DBHANDLE db, WORD options, const char*, FT_INDEX_STATS* stats) try {
    ENG_ENTRY("EngFullTextIndex");
    return eng::view::index(db, options, stats);
} ENG_CATCH

STATUS EngFullTextDeleteIndex(DBHANDLE db) try {
    ENG_ENTRY("EngFullTextDeleteIndex");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if ((st = eng::checkFullTextChange(*d, false))) return st;
    return eng::dropFullText(*d->file);
} ENG_CATCH

STATUS EngFullTextGetLastIndexed(DBHANDLE db, TIMEDATE* last) try {
    ENG_ENTRY("EngFullTextGetLastIndexed");
    if (!last) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!eng::view::hasIndex(*d->file)) return ERR_FT_NOT_INDEXED;
    eng::Stmt q(*d->file, "SELECT indexed FROM ft_meta WHERE id = 1");
    if ((st = q.row(ERR_FT_NOT_INDEXED))) return st;
    *last = eng::timedateFromHundredths(q.integer(0));
    return NOERROR;
} ENG_CATCH

STATUS EngFullTextOpenSearch(DHANDLE* search) try {
    ENG_ENTRY("EngFullTextOpenSearch");
    if (!search) return ERR_BAD_PARAM;
    *search = eng::addHandle(eng::Kind::FullTextSearch, std::make_unique<eng::view::Search>());
    return *search ? NOERROR : ERR_MEMORY;
} ENG_CATCH

STATUS EngFullTextSearch(DBHANDLE db, DHANDLE* search, HCOLLECTION collection, const char* query, DWORD options,
                         WORD limit, DHANDLE refineTable, DWORD* hits, DWORD, MEMHANDLE* results) try {
    ENG_ENTRY("EngFullTextSearch");
    if (results) *results = NULLHANDLE;
    if (hits) *hits = 0;
    if (!search || !eng::findHandle(*search, eng::Kind::FullTextSearch)) return ERR_BAD_HANDLE;
    return eng::view::search(db, collection, query, options, limit, refineTable, hits, results);
} ENG_CATCH

STATUS EngFullTextCloseSearch(DHANDLE search) try {
    ENG_ENTRY("EngFullTextCloseSearch");
    if (!eng::findHandle(search, eng::Kind::FullTextSearch)) return ERR_BAD_HANDLE;
    eng::removeHandle(search);
    return NOERROR;
} ENG_CATCH

}  // extern "C"
