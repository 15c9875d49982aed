// Shared set-up of the document and mail tests: the note fixture with a simulated mail server
// ("CN=Mail1/O=Acme", the user's mail server) holding a "mail.box", a local "mail.box", document
// handles over stored documents, and readers of what "mail.box" holds.
#pragma once

#include "notefixture.h"

#include <map>
#include <sys/stat.h>

// Reaches the mail-message type of a document body: composed messages come from elsewhere.
struct WYDocumentTestAccess {
    static void SetMailType(const WYDocument& doc, WYMAILMSGTYPE type) {
        static_cast<WYDocumentBody*>(doc.GetBody())->MailType = type;
    }
};

// A document handle that reaches the protected set-up.
class TestDocument : public WYDocument {
public:
    using WYNote::Assign;
    using WYNote::GetNoteBody;
};

// The texts of a text (0x500) or text list (0x501) value, type word first.
inline std::vector<std::string> textsOf(const std::string& value) {
    if (value.size() < 2) return {};
    const unsigned type = uint8_t(value[0]) | (uint8_t(value[1]) << 8);
    if (type == TYPE_TEXT) return {value.substr(2)};
    if (type != TYPE_TEXT_LIST || value.size() < 4) return {};
    const unsigned count = uint8_t(value[2]) | (uint8_t(value[3]) << 8);
    std::vector<std::string> out;
    std::size_t at = 4 + 2 * count;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned length = uint8_t(value[4 + 2 * i]) | (uint8_t(value[5 + 2 * i]) << 8);
        out.push_back(value.substr(at, length));
        at += length;
    }
    return out;
}

// A stored note's items: name to whole value (first item of each name) and item flags.
struct StoredNote {
    std::map<std::string, std::string> values;
    std::map<std::string, WORD> flags;
    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::vector<std::string> texts(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::vector<std::string>() : textsOf(it->second);
    }
};

class DocumentTest : public NoteTest {
public:
    static constexpr const char* kServer = "CN=Mail1/O=Acme";
    static constexpr const char* kServerBox = "CN=Mail1/O=Acme!!mail.box";

protected:
    void SetUp() override {
        ::mkdir(servers_.file("Mail1").c_str(), 0755);
        env_.writeIni({{"UserName", "Ann Lee/Sales/Acme"},
                       {"KeyFileName", "user.id"},
                       {"CreateKeyFile", "1"},
                       {"ServersDirectory", servers_.path()},
                       {"MailServer", kServer}});
        NoteTest::SetUp();
        // The server's "mail.box" is the server's to make (its folder names it).
        EngTestSetUser("Mail1");
        const STATUS made = EngDbCreate(kServerBox, 0, FALSE, 0, 0, 0);
        EngTestSetUser(nullptr);
        ASSERT_EQ(made, 0);
        ASSERT_EQ(EngDbCreate("mail.box", 0, FALSE, 0, 0, 0), 0);
    }

    // A document handle of the stored document, opened.
    TestDocument openDocument(NOTEID id, WYDatabaseBody* db = nullptr) {
        TestDocument doc;
        doc.Assign(db ? db : dbBody(), static_cast<unsigned long>(id));
        EXPECT_EQ(doc.Open(0), 0UL);
        return doc;
    }

    // Runs a step as the server "Mail1", whose "mail.box" only it reads and deletes.
    template <typename F>
    static auto asServer(F step) {
        EngTestSetUser("Mail1");
        const auto result = step();
        EngTestSetUser(nullptr);
        return result;
    }

    // The stored documents of a database (a network path), in note ID order; a server's read as
    // the server.
    static std::vector<StoredNote> storedDocuments(const std::string& netPath) {
        const bool server = netPath.find("!!") != std::string::npos;
        if (server) EngTestSetUser("Mail1");
        std::vector<StoredNote> notes;
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(netPath.c_str(), &db), 0) << netPath;
        TIMEDATE since{{0xFFFFFFFFu, 0xFFFFFFFFu}};
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, since, &until, &table) == NOERROR) {
            DWORD id = 0;
            for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id))
                notes.push_back(readStored(db, id));
            EngIdTableDestroy(table);
        }
        EngDbClose(db);
        if (server) EngTestSetUser(nullptr);
        return notes;
    }

    static StoredNote readStored(DBHANDLE db, NOTEID id) {
        StoredNote stored;
        wytest::forEachStoredItem(db, id, [&](const std::string& name, WORD flags, std::string value) {
            if (stored.values.count(name)) return;
            stored.values[name] = std::move(value);
            stored.flags[name] = flags;
        });
        return stored;
    }

    // A text list value with its type word.
    static std::string textList(const std::vector<std::string>& texts) { return word(TYPE_TEXT_LIST) + listBytes(texts); }

    wytest::TempDir servers_;
};
