// Set-up of the collection tests: view and folder design notes written as the library writes
// them ("$ViewFormat", "$Collation", "$Formula" with the columns as result names), documents,
// responses, and readers of QIFReadEntries buffers.
#pragma once

#include "storage_fixture.h"

struct ColumnSpec {
    std::string name;     // item shown (and internal name)
    bool sorted = false;
    bool categorized = false;
    bool descending = false;
};

struct EntryRead {
    NOTEID id = 0;
    WORD indent = 0;
    WORD unread = 0;
    std::string position;  // "2.1.3"
    std::vector<std::pair<std::string, std::string>> values;  // text summary items
};

class EngineViews : public EngineStorage {
protected:
    static void put16(std::string* b, unsigned v) {
        b->push_back(static_cast<char>(v & 0xFF));
        b->push_back(static_cast<char>((v >> 8) & 0xFF));
    }

    // A view design note; returns its note ID.
    NOTEID saveView(DBHANDLE db, const std::string& title, const std::vector<ColumnSpec>& columns,
                    const std::string& selection = "SELECT @All", bool hierarchy = true, bool folder = false) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        WORD cls = NOTE_CLASS_VIEW;
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &cls), 0);
        EXPECT_EQ(EngItemSetText(n, "$TITLE", title.c_str(), TEXT_NUL_TERMINATED), 0);
        if (folder) {
            EXPECT_EQ(EngItemSetText(n, "$Flags", "F3", TEXT_NUL_TERMINATED), 0);
        }
        std::string format;
        format.push_back(1);
        format.push_back(0);
        put16(&format, columns.size());
        put16(&format, 0);
        put16(&format, hierarchy ? 0x0008 : 0x000A);
        put16(&format, 0);
        for (const ColumnSpec& c : columns) {
            put16(&format, 0x4356);
            put16(&format, (c.sorted ? 1 : 0) | (c.categorized ? 2 : 0) | (c.descending ? 4 : 0) | 0xC000);
            put16(&format, c.name.size());
            put16(&format, 0);
            put16(&format, 0);
            put16(&format, 0);
            format.append(16, '\0');
            put16(&format, 2);
            put16(&format, 0);
        }
        for (const ColumnSpec& c : columns) format += c.name;
        EXPECT_EQ(EngItemAppend(n, 5, "$ViewFormat", 11, 5, format.data(), static_cast<DWORD>(format.size())), 0);
        std::string collation, descriptors, names;
        size_t keys = 0;
        for (const ColumnSpec& c : columns) {
            if (!c.sorted && !c.categorized) continue;
            ++keys;
            descriptors.push_back(static_cast<char>((c.descending ? 1 : 0) | 2 | 4));
            descriptors.push_back(0x66);
            descriptors.push_back(c.categorized ? 7 : 0);
            put16(&descriptors, names.size());
            put16(&descriptors, c.name.size());
            names += c.name;
        }
        if (keys) {
            put16(&collation, 6 + descriptors.size() + names.size());
            put16(&collation, keys);
            collation.push_back(0);
            collation.push_back(0x44);
            collation += descriptors + names;
            EXPECT_EQ(EngItemAppend(n, 4, "$Collation", 10, 2, collation.data(), static_cast<DWORD>(collation.size())), 0);
        }
        MEMHANDLE code = NULLHANDLE;
        DWORD length = 0;
        EXPECT_EQ(EngFormulaCompile(nullptr, 0, selection.c_str(), static_cast<WORD>(selection.size()), &code, &length,
                                    nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
        for (const ColumnSpec& c : columns)
            EXPECT_EQ(EngFormulaAddSummaryName(code, c.name.c_str(), static_cast<WORD>(c.name.size())), 0);
        if (hierarchy) {
            EXPECT_EQ(EngFormulaAddSummaryName(code, "$REF", 4), 0);
        }
        EngFormulaGetSize(code, &length);
        EXPECT_EQ(EngItemAppend(n, 5, "$Formula", 8, 0x600, EngMemLock(code), length), 0);
        EngMemUnlock(code);
        EngMemFree(code);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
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

    // Every entry of a collection from the start, as one read (none for an empty collection).
    std::vector<EntryRead> readAll(HCOLLECTION c) {
        COLLECTIONPOSITION pos = at({0});
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        DWORD returned = 0;
        STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, 0xC485, &buffer, &length,
                                   nullptr, &returned, nullptr);
        if (st == ERR_NOT_FOUND) return {};  // an empty collection has no first entry
        EXPECT_EQ(st, 0);
        std::vector<EntryRead> out = decode(buffer, length, returned);
        EngMemFree(buffer);
        return out;
    }
};
