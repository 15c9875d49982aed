// Set-up of the collection tests: view and folder design notes written as the library writes
// them ("$ViewFormat", "$Collation", "$Formula" with the columns as result names), documents,
// responses, and readers of QIFReadEntries buffers.
#pragma once

#include "storage_fixture.h"
#include "view_design.h"

using ColumnSpec = viewdesign::Column;

struct EntryRead {
    NOTEID id = 0;
    WORD indent = 0;
    WORD unread = 0;
    std::string position;  // "2.1.3"
    std::vector<std::pair<std::string, std::string>> values;  // text summary items
};

class EngineViews : public EngineStorage {
protected:
    static void put16(std::string* b, unsigned v) { viewdesign::put16(b, v); }

    // A view design note; returns its note ID.
    NOTEID saveView(DBHANDLE db, const std::string& title, const std::vector<ColumnSpec>& columns,
                    const std::string& selection = "SELECT @All", bool hierarchy = true, bool folder = false) {
        NOTEID id = 0;
        EXPECT_EQ(viewdesign::saveView(db, title, columns, selection, hierarchy, folder, &id), 0) << title;
        return id;
    }

    // A response to parent with text items.
    NOTEID saveResponse(DBHANDLE db, NOTEID parent, const std::vector<std::pair<std::string, std::string>>& texts) {
        NOTEHANDLE p = open(db, parent);
        ORIGINATORID oid{};
        EngNoteReadHeader(p, NOTE_MEMBER_OID, &oid);
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        for (const auto& t : texts) EXPECT_EQ(EngItemSetText(n, t.first.c_str(), t.second.c_str(), TEXT_NUL_TERMINATED), 0);
        std::string ref;
        put16(&ref, 1);
        ref.append(reinterpret_cast<const char*>(&oid), 16);
        EXPECT_EQ(EngItemAppend(n, 4, "$REF", 4, TYPE_NOTE_REFS, ref.data(), static_cast<DWORD>(ref.size())), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }

    static std::string docNumber(const COLLECTIONPOSITION& p) {
        std::string s;
        for (unsigned i = 0; i <= p.Level; ++i) s += (i ? "." : "") + std::to_string(p.SiblingNumbers[i]);
        return s;
    }
    static COLLECTIONPOSITION at(const std::vector<DWORD>& numbers, BYTE minLevel = 0, BYTE maxLevel = 31) {
        COLLECTIONPOSITION p{};
        p.Level = static_cast<WORD>(numbers.empty() ? 0 : numbers.size() - 1);
        p.MinLevel = minLevel;
        p.MaxLevel = maxLevel;
        for (size_t i = 0; i < numbers.size(); ++i) p.SiblingNumbers[i] = numbers[i];
        return p;
    }

    // Decodes a buffer read with mask 0x8485 | 0x4000.
    static std::vector<EntryRead> decode(MEMHANDLE buffer, WORD length, DWORD count) {
        std::vector<EntryRead> out;
        const auto* p = static_cast<const uint8_t*>(EngMemLock(buffer));
        size_t at = 0;
        auto w = [&](size_t o) { return static_cast<unsigned>(p[o] | (p[o + 1] << 8)); };
        for (DWORD i = 0; i < count && at + 10 <= length; ++i) {
            EntryRead e;
            e.id = w(at) | (w(at + 2) << 16);
            e.indent = static_cast<WORD>(w(at + 6));
            e.unread = static_cast<WORD>(w(at + 8));
            at += 10;
            COLLECTIONPOSITION pos{};
            std::memcpy(&pos, p + at, 4);
            std::memcpy(&pos, p + at, 4u * pos.Level + 8);
            e.position = docNumber(pos);
            at += 4u * pos.Level + 8;
            size_t total = w(at), n = w(at + 2);
            size_t data = at + 4 + 4 * n;
            for (size_t k = 0; k < n; ++k) {
                size_t nl = w(at + 4 + 4 * k), vl = w(at + 6 + 4 * k);
                std::string name(reinterpret_cast<const char*>(p + data), nl);
                std::string value;
                if (vl >= 2 && w(data + nl) == TYPE_TEXT) value.assign(reinterpret_cast<const char*>(p + data + nl + 2), vl - 2);
                e.values.emplace_back(name, value);
                data += nl + vl;
            }
            at += total;
            out.push_back(e);
        }
        EngMemUnlock(buffer);
        return out;
    }

    // Runs SQL on a database file itself, every connection of the engine closed meanwhile (the
    // caller opens it again); with `value`, the statement is a query and its first value comes back.
    void sqlOnClosedFile(const std::string& path, const std::string& sql, int64_t* value = nullptr) {
        for (DBHANDLE d : dbs_) EngDbClose(d);
        dbs_.clear();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(env_.file(path).c_str(), &raw), SQLITE_OK);
        if (value) {
            sqlite3_stmt* q = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
            *value = sqlite3_column_int64(q, 0);
            sqlite3_finalize(q);
        } else {
            ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        }
        sqlite3_close(raw);
    }

    // A key table of text keys.
    static std::string textKeys(const std::vector<std::string>& texts) {
        std::string t;
        size_t total = 4;
        for (const auto& s : texts) total += 4 + 2 + s.size();
        put16(&t, static_cast<unsigned>(total));
        put16(&t, static_cast<unsigned>(texts.size()));
        for (const auto& s : texts) {
            put16(&t, 0);
            put16(&t, static_cast<unsigned>(s.size() + 2));
        }
        for (const auto& s : texts) {
            put16(&t, TYPE_TEXT);
            t += s;
        }
        return t;
    }

    // Every entry of a collection from the start, 64 KB at a time, or `perRead` entries a read
    // until none is left (none for an empty collection).
    std::vector<EntryRead> readAll(HCOLLECTION c, DWORD perRead = 0xFFFFFFFF) {
        std::vector<EntryRead> out;
        COLLECTIONPOSITION pos = at({0});
        for (;;) {
            MEMHANDLE buffer = NULLHANDLE;
            WORD length = 0, signal = 0;
            DWORD returned = 0;
            STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, perRead, 0xC485, &buffer, &length,
                                       nullptr, &returned, &signal);
            // An empty collection has no first entry; reads of a few entries go on to the end.
            if (st == ERR_NOT_FOUND && (out.empty() || perRead != 0xFFFFFFFF)) return out;
            EXPECT_EQ(st, 0);
            if (st) return out;
            std::vector<EntryRead> part = decode(buffer, length, returned);
            out.insert(out.end(), part.begin(), part.end());
            EngMemFree(buffer);
            if (!(signal & SIGNAL_MORE_TO_DO) && perRead == 0xFFFFFFFF) return out;
        }
    }
};
