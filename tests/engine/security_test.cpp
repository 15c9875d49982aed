// The user's ID file, the password prompt, signing and encryption of notes.
#include "crypto.h"
#include "idfile_support.h"
#include "security.h"
#include "storage.h"
#include "storage_fixture.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

constexpr char kUser[] = "CN=Ann Lee/OU=Sales/O=Acme";

// The password handler of the tests: tries its passwords in turn through the set-password
// function looked up by name, as a prompting program does.
struct Prompt {
    std::vector<std::string> passwords;
    std::vector<STATUS> answers;  // of KFMSetPasswordFromPrompt
    int calls = 0;
    STATUS giveUp = ERR_SEC_NO_PASSWORD;  // the answer when no password was accepted
    const char* function = "KFMSetPasswordFromPrompt";  // the name it is looked up by
};
Prompt g_prompt;

STATUS promptHandler(void* context) {
    ++g_prompt.calls;
    using SetPassword = STATUS (*)(void*, const char*, WORD);
    auto set = reinterpret_cast<SetPassword>(dlsym(RTLD_DEFAULT, g_prompt.function));
    if (!set) return 0xFFFF;
    for (const std::string& p : g_prompt.passwords) {
        STATUS st = set(context, p.data(), static_cast<WORD>(p.size()));
        g_prompt.answers.push_back(st);
        if (st == NOERROR) return NOERROR;
        if (ERR(st) != ERR_SEC_WRONG_PASSWORD) break;
    }
    return g_prompt.giveUp;
}

void installPrompt(std::vector<std::string> passwords, STATUS giveUp = ERR_SEC_NO_PASSWORD) {
    g_prompt = Prompt{};
    g_prompt.passwords = std::move(passwords);
    g_prompt.giveUp = giveUp;
    EngMiscSetSignalHandler(SIGNAL_PASSWORD, reinterpret_cast<ENG_SIGNAL_PROC>(promptHandler));
}

std::string plainTextValue(const std::string& text) {
    std::string v = {static_cast<char>(TYPE_TEXT & 0xFF), static_cast<char>(TYPE_TEXT >> 8)};
    return v + text;
}

std::string textListValue(const std::vector<std::string>& texts) {
    std::string v = {static_cast<char>(TYPE_TEXT_LIST & 0xFF), static_cast<char>(TYPE_TEXT_LIST >> 8)};
    v += static_cast<char>(texts.size());
    v += '\0';
    for (const std::string& t : texts) {
        v += static_cast<char>(t.size());
        v += '\0';
    }
    for (const std::string& t : texts) v += t;
    return v;
}

// Items of an open note through the engine's item model.
eng::Item* findItem(NOTEHANDLE n, const std::string& name) {
    for (eng::Item& item : eng::findNote(n)->items)
        if (item.name == name) return &item;
    return nullptr;
}

void putItem(NOTEHANDLE n, const std::string& name, WORD flags, const std::string& value) {
    ASSERT_EQ(eng::appendItem(*eng::findNote(n), name, flags, value.data(), static_cast<DWORD>(value.size())), 0);
}

std::string itemValueOf(NOTEHANDLE n, const std::string& name) {
    eng::Item* item = findItem(n, name);
    if (!item) return {};
    return std::string(reinterpret_cast<const char*>(eng::itemValue(*item)), item->length);
}

WORD typeOf(NOTEHANDLE n, const std::string& name) {
    WORD type = 0;
    EngItemFind(n, name.c_str(), static_cast<WORD>(name.size()), nullptr, &type, nullptr, nullptr);
    return type;
}

void flipByte(NOTEHANDLE n, const std::string& name, size_t offset) {
    eng::Item* item = findItem(n, name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_LT(offset, item->length);
    eng::findMem(item->value)->data[item->offset + offset] ^= 0x01;
}

bool hasText(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

template <typename T>
void putLittleEndian(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Gives the note a signature as the engine made it before signatures covered the bytes of
// attached files (version 1): over the signed items' stored clear values alone, with the user's key.
void signAsBefore(NOTEHANDLE h) {
    const eng::sec::IdPublic* pub = nullptr;
    const eng::sec::IdKeys* keys = nullptr;
    ASSERT_EQ(eng::sec::userKeys(&pub, &keys), 0);
    ASSERT_TRUE(pub->certificates.empty());
    std::vector<const eng::Item*> items;
    for (const eng::Item& item : eng::findNote(h)->items)
        if (item.flags & ITEM_SIGN) items.push_back(&item);
    auto folded = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    std::stable_sort(items.begin(), items.end(),
                     [&](const eng::Item* a, const eng::Item* b) { return folded(a->name) < folded(b->name); });
    const std::string key(reinterpret_cast<const char*>(pub->signPublic), sizeof pub->signPublic);
    std::string fields = key;  // public key, time, name and certifier lengths, name, certifier
    putLittleEndian<DWORD>(fields, 1234);
    putLittleEndian<DWORD>(fields, 5678);
    const std::string names = std::string(1, char(pub->name.size())) + char(pub->certifier.size());
    std::string message = "PNSIG\x01" + fields + names + pub->name + pub->certifier;
    putLittleEndian<DWORD>(message, static_cast<DWORD>(items.size()));
    for (const eng::Item* item : items) {
        putLittleEndian<WORD>(message, static_cast<WORD>(item->name.size()));
        message += item->name;
        putLittleEndian<DWORD>(message, item->length);
        message.append(reinterpret_cast<const char*>(eng::itemValue(*item)), item->length);
    }
    uint8_t signature[eng::crypto::kSignatureSize];
    ASSERT_TRUE(eng::crypto::sign(keys->signSeed.data(), reinterpret_cast<const uint8_t*>(message.data()),
                                  message.size(), signature));
    std::string value;
    putLittleEndian<WORD>(value, TYPE_SIGNATURE);
    value += std::string("\x01\x01", 2) + fields.substr(0, 40);  // version 1, Ed25519, key, time
    value.append(reinterpret_cast<const char*>(signature), sizeof signature);
    putItem(h, "$Signature", 0, value + names + pub->name + pub->certifier);
}

}  // namespace

class Security : public EngineStorage {
protected:
    Security() : EngineStorage({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}}) {}

    void TearDown() override {
        EngMiscSetSignalHandler(SIGNAL_PASSWORD, nullptr);
        EngineStorage::TearDown();
    }

    // Closes everything and starts the engine again (a new session of the same user).
    void restart() {
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        notes_.clear();
        dbs_.clear();
        ASSERT_EQ(EngInitStop(), 0);
        ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
        EngTestSetClock(kClock, 0);
    }

    // Starts the engine again as another user (another ID file in the same data directory).
    void switchUser(const std::string& userName, const std::string& keyFile) {
        env_.writeIni({{"UserName", userName}, {"KeyFileName", keyFile}, {"CreateKeyFile", "1"}});
        restart();
    }

    NOTEHANDLE newNote(DBHANDLE db) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        notes_.push_back(n);
        return n;
    }

    NOTEID save(NOTEHANDLE n) {
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        return id;
    }

    // A memo with a signed subject, a signed and sealed body and a plain item.
    NOTEHANDLE memo(DBHANDLE db, const std::string& body = "the body") {
        NOTEHANDLE n = newNote(db);
        putItem(n, "Subject", ITEM_SIGN | ITEM_SUMMARY, plainTextValue("Quarterly figures"));
        putItem(n, "Body", ITEM_SIGN | ITEM_SEAL, plainTextValue(body));
        putItem(n, "Extra", ITEM_SUMMARY, plainTextValue("not signed"));
        return n;
    }

    // An encrypted copy of the note (closed at the end of the test).
    NOTEHANDLE encrypted(NOTEHANDLE n, WORD flags = 0) {
        NOTEHANDLE copy = NULLHANDLE;
        EXPECT_EQ(EngNoteCopyEncrypted(n, flags, &copy), 0);
        if (copy) notes_.push_back(copy);
        return copy;
    }

    std::string idPath() const { return env_.file("user.id"); }
};

// ---- ID files --------------------------------------------------------------------------

TEST_F(Security, StartMakesAPrivateIdFileThatLaterStartsKeep) {
    struct stat sb;
    ASSERT_EQ(::stat(idPath().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_EQ(idInfoName("user.id"), kUser);  // relative to the data directory
    EXPECT_EQ(idInfoName(idPath()), kUser);   // or absolute
    struct Case {
        WORD selector;
        DWORD value;
    } cases[] = {{IDFILE_NORTH_AMERICAN, 1}, {IDFILE_HIERARCHICAL, 1}, {IDFILE_SAFE_COPY, 0},
                 {IDFILE_CERTIFIER, 0},      {IDFILE_CLIENT_TYPE_2, 0}, {IDFILE_CLIENT_TYPE_0, 0}};
    for (const Case& c : cases) EXPECT_EQ(idInfoFlag("user.id", c.selector), c.value) << c.selector;

    std::string before = wytest::readFile(idPath());
    restart();
    EXPECT_EQ(wytest::readFile(idPath()), before);
}

// A configured ID file must be there and be the configured user's; only an explicit request
// makes a new one.
TEST(SecurityIdFile, TheStartChecksTheConfiguredIdFile) {
    wytest::TestEnv env;
    auto start = [&](const wytest::TestEnv::Entries& entries) {
        env.writeIni(entries);
        STATUS st = EngInitStartFromConfig(env.iniPath().c_str());
        if (st == NOERROR) EngInitStop();
        return st;
    };
    auto lastError = [] {
        char text[512];
        EngMiscGetLastError(text, sizeof text);
        return std::string(text);
    };
    struct stat sb;
    // Missing: refused, and no file is made in its place.
    EXPECT_EQ(start({{"KeyFileName", "bob.id"}, {"UserName", "Bob"}}), ERR_SEC_ID_FILE_MISSING);
    EXPECT_EQ(lastError(), "The configured ID file does not exist: " + env.file("bob.id"));
    EXPECT_NE(::stat(env.file("bob.id").c_str(), &sb), 0);
    EXPECT_EQ(EngInitStop(), ERR_NOT_STARTED);
    // Asked for, but for no one, or where no file can be made (the missing folder is named).
    EXPECT_EQ(start({{"KeyFileName", "bob.id"}, {"CreateKeyFile", "1"}}), ERR_SEC_ID_FILE_MISSING);
    EXPECT_EQ(start({{"KeyFileName", "no/folder/bob.id"}, {"UserName", "Bob"}, {"CreateKeyFile", "1"}}),
              ERR_NO_FOLDER);
    EXPECT_EQ(lastError(), "The folder for the file does not exist: " + env.file("no/folder/bob.id"));
    // Asked for: made once, for the configured user (a flat name stays flat).
    ASSERT_EQ(start({{"KeyFileName", "bob.id"}, {"UserName", "Bob"}, {"CreateKeyFile", "1"}}), 0);
    EXPECT_EQ(idInfoName(env.file("bob.id")), "Bob");
    EXPECT_EQ(idInfoFlag(env.file("bob.id"), IDFILE_HIERARCHICAL), 0u);
    const std::string made = wytest::readFile(env.file("bob.id"));

    struct Case {
        const char* userName;  // null: no UserName entry
        STATUS status;
    } cases[] = {
        {"Bob", NOERROR},
        {"  bob ", NOERROR},     // the same name in canonical form, without regard to case
        {"CN=Bob", NOERROR},     // a lone common name is the flat name
        {"Carol/Acme", ERR_SEC_WRONG_USER},
        {nullptr, NOERROR},  // nothing to disagree with
    };
    for (const Case& c : cases) {
        wytest::TestEnv::Entries entries{{"KeyFileName", "bob.id"}, {"CreateKeyFile", "1"}};
        if (c.userName) entries.push_back({"UserName", c.userName});
        EXPECT_EQ(start(entries), c.status) << (c.userName ? c.userName : "(none)");
        if (c.status) {
            EXPECT_EQ(lastError(), "The ID file belongs to another user than the configuration names: " +
                                       env.file("bob.id"));
        }
    }
    EXPECT_EQ(wytest::readFile(env.file("bob.id")), made);  // never made again
    wytest::writeFile(env.file("bob.id"), "not an ID file");
    EXPECT_EQ(start({{"KeyFileName", "bob.id"}, {"UserName", "Bob"}}), ERR_SEC_BAD_ID_FILE);
    // Without KeyFileName there is no ID file: nothing to check, nothing to sign with.
    ASSERT_EQ(start({{"UserName", "Bob"}}), 0);
    // A short name that could name two users makes no ID file; with labels it does.
    EXPECT_EQ(start({{"KeyFileName", "dee.id"}, {"UserName", "Dee/Acme/US"}, {"CreateKeyFile", "1"}}),
              ERR_NAME_AMBIGUOUS);
    ASSERT_EQ(start({{"KeyFileName", "dee.id"}, {"UserName", "CN=Dee/OU=Acme/O=US"}, {"CreateKeyFile", "1"}}), 0);
    EXPECT_EQ(idInfoName(env.file("dee.id")), "CN=Dee/OU=Acme/O=US");
}

TEST(SecurityIdFile, AFirstIdFileIsMadeOnRequest) {
    wytest::TempDir dir;
    const std::string path = dir.file("alice.id");
    EXPECT_EQ(EngSecCreateIdFile("alice.id", "Alice", nullptr), ERR_NOT_STARTED);  // relative: needs the data directory
    EXPECT_EQ(EngSecCreateIdFile(path.c_str(), "Alice//Acme", nullptr), ERR_NAME_INVALID);
    EXPECT_EQ(EngSecCreateIdFile(path.c_str(), " ", nullptr), ERR_BAD_PARAM);
    ASSERT_EQ(EngSecCreateIdFile(path.c_str(), "Alice Demo/Sales/Acme", "secret"), 0);
    struct stat sb;
    ASSERT_EQ(::stat(path.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_EQ(idInfoName(path), "CN=Alice Demo/OU=Sales/O=Acme");
    EXPECT_EQ(idInfoFlag(path, IDFILE_HIERARCHICAL), 1u);
    // An existing file stands.
    const std::string before = wytest::readFile(path);
    EXPECT_EQ(EngSecCreateIdFile(path.c_str(), "Alice Demo/Sales/Acme", nullptr), ERR_SEC_ID_FILE_EXISTS);
    EXPECT_EQ(wytest::readFile(path), before);
    // The password protects it: the old one is needed to take it off.
    EXPECT_EQ(EngSecSetIdPassword(path.c_str(), "wrong", nullptr), ERR_SEC_WRONG_PASSWORD);
    EXPECT_EQ(EngSecSetIdPassword(path.c_str(), "secret", nullptr), 0);
}

TEST_F(Security, IdFileInfoRefusesWhatIsNotASoundIdFile) {
    std::string good = wytest::readFile(idPath());
    std::string flipped = good;
    flipped[40] ^= 0x01;
    wytest::writeFile(env_.file("flipped.id"), flipped);
    wytest::writeFile(env_.file("short.id"), good.substr(0, good.size() - 1));
    wytest::writeFile(env_.file("text.id"), "not an ID file at all, just some text of sufficient length here");
    // A zero byte in the name, with a checksum that fits: the name would be cut where handed out.
    std::string zero = good;
    zero[82 + 1] = 0;
    eng::crypto::sha256(zero.data(), zero.size() - 32, reinterpret_cast<uint8_t*>(&zero[zero.size() - 32]));
    wytest::writeFile(env_.file("zero.id"), zero);
    char buf[256];
    for (const char* bad : {"flipped.id", "short.id", "text.id", "zero.id"})
        EXPECT_EQ(EngSecGetIdFileInfo(bad, IDFILE_USER_NAME, buf, sizeof buf, nullptr), ERR_SEC_BAD_ID_FILE) << bad;
    EXPECT_EQ(EngSecGetIdFileInfo("missing.id", IDFILE_NORTH_AMERICAN, buf, 4, nullptr), ERR_NOEXIST);
    EXPECT_EQ(EngSecGetIdFileInfo("user.id", 0, buf, 4, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngSecGetIdFileInfo("user.id", 8, buf, 4, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngSecGetIdFileInfo("user.id", IDFILE_USER_NAME, buf, 8, nullptr), ERR_RESULT_TOO_LONG);
}

// ---- Passwords and the prompt ----------------------------------------------------------

TEST_F(Security, APasswordEncryptsThePrivateKeys) {
    // The unprotected file holds the signing key's seed at the start of its store.
    std::string clear = wytest::readFile(idPath());
    size_t storeAt = 82 + std::strlen(kUser) + std::strlen("OU=Sales/O=Acme") + 20 + 12 + 4;
    std::string seed = clear.substr(storeAt, 32);
    ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, "s3cret pass"), 0);
    std::string sealed = wytest::readFile(idPath());
    EXPECT_FALSE(hasText(sealed, seed));
    EXPECT_FALSE(hasText(sealed, "s3cret pass"));
    struct stat sb;
    ASSERT_EQ(::stat(idPath().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_EQ(idInfoName("user.id"), kUser);  // the public part needs no password

    EXPECT_EQ(EngSecSetIdPassword("user.id", "wrong", "other"), ERR_SEC_WRONG_PASSWORD);
    EXPECT_EQ(wytest::readFile(idPath()), sealed);
    ASSERT_EQ(EngSecSetIdPassword("user.id", "s3cret pass", nullptr), 0);  // removed again
    restart();
    DBHANDLE db = makeDb();
    EXPECT_EQ(EngNoteAddSignature(newNote(db)), 0);  // no prompt needed
}

// A password longer than the HotSync's prompt can give (1,023 bytes) would make an ID file that
// the prompt could not open: refused wherever a password is made, the file unchanged; the
// longest one the prompt can give is taken, and the prompt opens the file with it.
TEST_F(Security, APasswordLongerThanAPromptCanGiveIsRefused) {
    const std::string tooLong(SEC_MAX_PASSWORD + 1, 'p'), longest(SEC_MAX_PASSWORD, 'q');
    const std::string other = env_.file("carl.id");
    for (size_t length : {size_t(1024), size_t(65535), size_t(70000)})
        EXPECT_EQ(EngSecCreateIdFile(other.c_str(), "Carl/Acme", std::string(length, 'p').c_str()),
                  ERR_SEC_PASSWORD_TOO_LONG) << length;
    EXPECT_EQ(EngSecCreateIdFile(other.c_str(), "Carl/Acme", tooLong.c_str()), ERR_SEC_PASSWORD_TOO_LONG);
    struct stat sb;
    EXPECT_NE(::stat(other.c_str(), &sb), 0);
    const std::string before = wytest::readFile(idPath());
    EXPECT_EQ(EngSecSetIdPassword(nullptr, nullptr, tooLong.c_str()), ERR_SEC_PASSWORD_TOO_LONG);
    EXPECT_EQ(wytest::readFile(idPath()), before);

    ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, longest.c_str()), 0);
    restart();
    installPrompt({longest});
    makeDb();
    EXPECT_EQ(g_prompt.calls, 1);
    EXPECT_EQ(g_prompt.answers, std::vector<STATUS>{NOERROR});
}

TEST_F(Security, AKeyAddedAfterAPasswordChangeIsKeptUnderTheNewPassword) {
    makeDb();  // the ID file is open, without a password
    ASSERT_EQ(EngSecSetIdPassword(idPath().c_str(), nullptr, "new pass"), 0);
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    restart();
    EXPECT_EQ(EngSecAddSecretKey("Sales"), ERR_SEC_NO_PASSWORD);  // still protected
    installPrompt({"new pass"});
    EXPECT_EQ(EngSecAddSecretKey("Sales"), ERR_SEC_KEY_EXISTS);
}

TEST_F(Security, ALockedIdAsksThePromptOnceWhenADatabaseOpens) {
    ASSERT_EQ(EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, "right"), 0);
    restart();
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("mail.qsf", &db), ERR_SEC_NO_PASSWORD);  // no prompt installed
    EXPECT_EQ(db, NULLHANDLE);

    installPrompt({"wrong", "right"});
    db = openDb("mail.qsf");
    ASSERT_NE(db, NULLHANDLE);
    EXPECT_EQ(g_prompt.calls, 1);
    EXPECT_EQ(g_prompt.answers, (std::vector<STATUS>{ERR_SEC_WRONG_PASSWORD, NOERROR}));
    openDb("mail.qsf");
    EXPECT_EQ(EngNoteAddSignature(newNote(db)), 0);
    EXPECT_EQ(g_prompt.calls, 1);  // the ID stays open until the engine stops

    restart();
    g_prompt.passwords.clear();  // asked again in the next session; cancelled this time
    EXPECT_EQ(EngDbOpen("mail.qsf", &db), ERR_SEC_NO_PASSWORD);
    EXPECT_EQ(g_prompt.calls, 2);

    // The name older runtimes export takes the password the same way.
    restart();
    installPrompt({"wrong", "right"});
    g_prompt.function = "SECKFMSetPasswordFromPrompt";
    ASSERT_NE(openDb("mail.qsf"), NULLHANDLE);
    EXPECT_EQ(g_prompt.answers, (std::vector<STATUS>{ERR_SEC_WRONG_PASSWORD, NOERROR}));
}

TEST_F(Security, ThePromptsAnswersDecideWhatTheOpenReports) {
    ASSERT_EQ(EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, "right"), 0);
    struct Case {
        std::vector<std::string> passwords;
        STATUS giveUp;
        STATUS open;
    } cases[] = {
        {{}, ERR_SEC_NO_PASSWORD, ERR_SEC_NO_PASSWORD},            // cancelled
        {{}, NOERROR, ERR_SEC_NO_PASSWORD},                        // "accepted" without a password
        {{}, 0xFFFF, ERR_SEC_NO_PASSWORD},                         // any other refusal
        {{"wrong"}, ERR_SEC_WRONG_PASSWORD, ERR_SEC_WRONG_PASSWORD},  // gave up on a wrong password
        {{"right"}, 0x1234, NOERROR},                              // an accepted password wins
    };
    for (const Case& c : cases) {
        restart();
        installPrompt(c.passwords, c.giveUp);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen("mail.qsf", &db), c.open) << c.giveUp;
        if (db) EngDbClose(db);
    }
}

TEST_F(Security, SignalHandlersAndTheSetPasswordFunction) {
    auto busy = reinterpret_cast<ENG_SIGNAL_PROC>(+[](WORD) -> STATUS { return 0; });
    auto password = reinterpret_cast<ENG_SIGNAL_PROC>(promptHandler);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_BUSY, busy), nullptr);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_PASSWORD, password), nullptr);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_BUSY, nullptr), busy);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_PASSWORD, nullptr), password);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_COUNT, busy), nullptr);
    EXPECT_EQ(EngMiscSetSignalHandler(SIGNAL_COUNT, nullptr), nullptr);  // nothing was stored
    // Outside a password request there is nothing to give a password to.
    int notAContext = 0;
    EXPECT_EQ(KFMSetPasswordFromPrompt(&notAContext, "x", 1), ERR_BAD_PARAM);
    EXPECT_EQ(KFMSetPasswordFromPrompt(nullptr, "x", 1), ERR_BAD_PARAM);
}

// ---- Signing ---------------------------------------------------------------------------

TEST_F(Security, ASignatureVerifiesAfterSavingAndIgnoresUnsignedItems) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    BOOL isSigned = TRUE, isEncrypted = TRUE;
    ASSERT_EQ(EngNoteQuerySecurity(n, &isSigned, &isEncrypted), 0);
    EXPECT_FALSE(isSigned);
    EXPECT_EQ(EngNoteVerifySignature(n, 0, nullptr, nullptr, nullptr), ERR_SEC_NOT_SIGNED);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    ASSERT_EQ(EngNoteQuerySecurity(n, &isSigned, &isEncrypted), 0);
    EXPECT_TRUE(isSigned);
    EXPECT_FALSE(isEncrypted);
    NOTEID id = save(n);

    NOTEHANDLE again = open(db, id);
    EngItemSetText(again, "Extra", "changed", TEXT_NUL_TERMINATED);
    char signer[SEC_NAME_SIZE], verifier[SEC_NAME_SIZE];
    TIMEDATE when{};
    ASSERT_EQ(EngNoteVerifySignature(again, 0, &when, signer, verifier), 0);
    EXPECT_STREQ(signer, kUser);
    EXPECT_STREQ(verifier, "OU=Sales/O=Acme");
    EXPECT_EQ(when, engineTime(kClock));
    EXPECT_EQ(typeOf(again, "$Signature"), TYPE_SIGNATURE);
}

TEST_F(Security, AnyChangeToWhatWasSignedFailsVerification) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    NOTEID id = save(n);
    std::vector<std::pair<const char*, std::function<void(NOTEHANDLE)>>> changes = {
        {"a signed value", [](NOTEHANDLE h) { EngItemSetText(h, "Subject", "Other figures", TEXT_NUL_TERMINATED); }},
        {"a signed item deleted", [](NOTEHANDLE h) { EngItemDeleteByName(h, "Body", 4); }},
        {"the signed flag cleared", [](NOTEHANDLE h) { findItem(h, "Body")->flags &= ~ITEM_SIGN; }},
        {"a signed item added", [](NOTEHANDLE h) { putItem(h, "Added", ITEM_SIGN, plainTextValue("x")); }},
        {"the signature's time", [](NOTEHANDLE h) { flipByte(h, "$Signature", 36); }},
        {"the signer's name", [](NOTEHANDLE h) { flipByte(h, "$Signature", 112); }},
        {"the signature cut short", [](NOTEHANDLE h) { findItem(h, "$Signature")->length -= 1; }},
    };
    for (auto& change : changes) {
        NOTEHANDLE h = open(db, id);
        ASSERT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);
        change.second(h);
        EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), ERR_SEC_MODIFIED) << change.first;
    }
}

// A signature made before signatures covered the bytes of attached files still verifies where
// it covers all that is signed; over a note that attaches a file it is refused as not covering
// the file, until the note is signed again.
TEST_F(Security, AnEarlierSignatureHoldsOnlyWhereItCoversTheWholeNote) {
    DBHANDLE db = makeDb();
    NOTEHANDLE plain = memo(db);
    signAsBefore(plain);
    NOTEHANDLE h = open(db, save(plain));
    char signer[SEC_NAME_SIZE];
    ASSERT_EQ(EngNoteVerifySignature(h, 0, nullptr, signer, nullptr), 0);
    EXPECT_STREQ(signer, kUser);
    EngItemSetText(h, "Subject", "Other figures", TEXT_NUL_TERMINATED);
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), ERR_SEC_MODIFIED);

    NOTEHANDLE withFile = memo(db);
    wytest::writeFile(env_.file("figures.bin"), "the attached figures");
    ASSERT_EQ(EngNoteAttachFile(withFile, "$FILE", 5, env_.file("figures.bin").c_str(), nullptr, 0), 0);
    signAsBefore(withFile);
    h = open(db, save(withFile));
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, signer, nullptr), ERR_SEC_FILES_NOT_SIGNED);
    EXPECT_STREQ(signer, "");
    ASSERT_EQ(EngNoteAddSignature(h), 0);
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, signer, nullptr), 0);
    EXPECT_STREQ(signer, kUser);
}

TEST_F(Security, UnsignRemovesTheSignature) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    ASSERT_EQ(EngNoteAddSignature(n), 0);  // signing again replaces the signature
    EXPECT_EQ(std::count_if(eng::findNote(n)->items.begin(), eng::findNote(n)->items.end(),
                            [](const eng::Item& i) { return i.name == "$Signature"; }),
              1);
    ASSERT_EQ(EngNoteUnsign(n), 0);
    BOOL isSigned = TRUE;
    ASSERT_EQ(EngNoteQuerySecurity(n, &isSigned, nullptr), 0);
    EXPECT_FALSE(isSigned);
    EXPECT_EQ(EngNoteVerifySignature(n, 0, nullptr, nullptr, nullptr), ERR_SEC_NOT_SIGNED);
    EXPECT_EQ(EngNoteUnsign(n), 0);
}

TEST_F(Security, OthersSignaturesVerifyButNotOneMadeInTheUsersNameWithAnotherKey) {
    DBHANDLE db = makeDb();
    NOTEID byAnn = save(memo(db));
    NOTEID forged = save(memo(db));
    restart();
    db = openDb("test.qsf");
    NOTEHANDLE n = open(db, byAnn);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    save(n);

    switchUser("Bob/Acme", "bob.id");
    db = openDb("test.qsf");
    char signer[SEC_NAME_SIZE];
    EXPECT_EQ(EngNoteVerifySignature(open(db, byAnn), 0, nullptr, signer, nullptr), 0);
    EXPECT_STREQ(signer, kUser);
    switchUser("Ann Lee/Sales/Acme", "impostor.id");  // another ID in Ann's name
    db = openDb("test.qsf");
    n = open(db, forged);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    save(n);

    switchUser("Ann Lee/Sales/Acme", "user.id");
    db = openDb("test.qsf");
    EXPECT_EQ(EngNoteVerifySignature(open(db, forged), 0, nullptr, nullptr, nullptr), ERR_SEC_UNTRUSTED);
    EXPECT_EQ(EngNoteVerifySignature(open(db, byAnn), 0, nullptr, nullptr, nullptr), 0);
}

TEST_F(Security, AuthorIsTheFirstUpdaterElseTheSender) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    char name[SEC_NAME_SIZE];
    WORD length = 99;
    EXPECT_EQ(EngNoteGetAuthor(n, name, &length, 0), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(length, 0);
    putItem(n, "From", ITEM_SUMMARY, plainTextValue("CN=Carl/O=Acme"));
    ASSERT_EQ(EngNoteGetAuthor(n, name, &length, 0), 0);
    EXPECT_EQ(std::string(name, length), "CN=Carl/O=Acme");
    putItem(n, "$UpdatedBy", ITEM_SUMMARY, textListValue({"CN=Dora/O=Acme", "CN=Carl/O=Acme"}));
    ASSERT_EQ(EngNoteGetAuthor(n, name, &length, 0), 0);
    EXPECT_STREQ(name, "CN=Dora/O=Acme");
    EXPECT_EQ(length, 14);
}

// The store writes who saved a document: the list of the version it replaces, then the user;
// whatever a caller put there in its place is dropped, so the author named is the true one.
TEST_F(Security, TheStoreRecordsWhoSavedADocument) {
    DBHANDLE db = makeDb();
    const std::string forged = textListValue({"CN=Big Boss/O=Acme"});
    const char* const ann = "CN=Ann Lee/OU=Sales/O=Acme";
    const auto author = [&](NOTEID id) {
        char name[SEC_NAME_SIZE];
        WORD length = 0;
        EXPECT_EQ(EngNoteGetAuthor(open(db, id), name, &length, 0), 0);
        return std::string(name, length);
    };
    const auto authors = [&](NOTEID id) { return itemValueOf(open(db, id), "$UpdatedBy"); };
    NOTEHANDLE n = newNote(db);
    putItem(n, "Subject", ITEM_SUMMARY, plainTextValue("Pay rise"));
    putItem(n, "$UpdatedBy", ITEM_SUMMARY | ITEM_SIGN, forged);
    const NOTEID id = save(n);
    EXPECT_EQ(author(id), ann);
    EXPECT_EQ(authors(id), plainTextValue(ann));
    // Each other user who saves it joins the list; a forged list in memory counts for nothing.
    const std::string both = textListValue({ann, "CN=Bo Chan/O=Acme"});
    const struct {
        const char* user;
        bool forge;
        std::string listed;
    } saves[] = {
        {"CN=Bo Chan/O=Acme", true, both},
        {"Bo Chan/Acme", false, both},  // the same user again
        {"", true, both},               // no user: nobody is added
    };
    for (const auto& s : saves) {
        EngTestSetUser(s.user);
        NOTEHANDLE change = open(db, id);
        if (s.forge) {
            EXPECT_EQ(EngItemDeleteByName(change, "$UpdatedBy", 10), 0);
            putItem(change, "$UpdatedBy", ITEM_SUMMARY, forged);
        }
        save(change);
        EngTestSetUser(nullptr);
        EXPECT_EQ(authors(id), s.listed) << s.user;
    }
    EXPECT_EQ(author(id), ann);
}

// ---- Encryption ------------------------------------------------------------------------

TEST_F(Security, AnEncryptedCopyDecryptsWithTheRightKey) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db, "the secret body");
    putItem(n, "SecretEncryptionKeys", ITEM_SUMMARY, textListValue({" sales ", "Sales"}));
    NOTEHANDLE copy = encrypted(n);
    ASSERT_NE(copy, NULLHANDLE);
    EXPECT_EQ(typeOf(copy, "Body"), TYPE_SEALED);
    EXPECT_FALSE(hasText(itemValueOf(copy, "Body"), "the secret body"));
    EXPECT_EQ(itemValueOf(copy, "Subject"), plainTextValue("Quarterly figures"));
    EXPECT_EQ(itemValueOf(n, "Body"), plainTextValue("the secret body"));  // the source stays as it was
    BOOL isEncrypted = FALSE;
    ASSERT_EQ(EngNoteQuerySecurity(copy, nullptr, &isEncrypted), 0);
    EXPECT_TRUE(isEncrypted);
    NOTEID id = save(copy);

    restart();  // the key comes from the ID file, not from memory
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    DECRYPTION_KEY key{};
    ASSERT_EQ(EngNoteDecrypt(h, 0, &key), 0);
    EXPECT_EQ(itemValueOf(h, "Body"), plainTextValue("the secret body"));
    EXPECT_EQ(key.Note, h);
    EXPECT_EQ(EngNoteDecrypt(h, 0, nullptr), 0);  // decrypting again changes nothing
    EXPECT_EQ(itemValueOf(h, "Body"), plainTextValue("the secret body"));

    // Encrypted for the user's own public key only.
    NOTEHANDLE mine = encrypted(memo(db, "for me"), ENCRYPT_WITH_USER_PUBLIC_KEY);
    ASSERT_EQ(EngNoteDecrypt(mine, 0, nullptr), 0);
    EXPECT_EQ(itemValueOf(mine, "Body"), plainTextValue("for me"));
}

TEST_F(Security, EncryptionRefusals) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    EXPECT_EQ(EngSecAddSecretKey("sales"), ERR_SEC_KEY_EXISTS);
    EXPECT_EQ(EngSecAddSecretKey("  "), ERR_BAD_PARAM);
    DBHANDLE db = makeDb();
    NOTEHANDLE plain = memo(db);
    NOTEHANDLE copy = 7;
    EXPECT_EQ(EngNoteCopyEncrypted(plain, 2, &copy), ERR_BAD_PARAM);
    EXPECT_EQ(copy, NULLHANDLE);
    EXPECT_EQ(EngNoteCopyEncrypted(plain, 0, &copy), ERR_SEC_NO_RECIPIENTS);
    putItem(plain, "SecretEncryptionKeys", ITEM_SUMMARY, plainTextValue("Marketing"));
    EXPECT_EQ(EngNoteCopyEncrypted(plain, 0, &copy), ERR_SEC_KEY_NOT_FOUND);
    EXPECT_EQ(EngNoteDecrypt(plain, 0, nullptr), ERR_SEC_NOT_ENCRYPTED);
    EXPECT_EQ(itemValueOf(plain, "Body"), plainTextValue("the body"));
}

TEST_F(Security, AnotherUsersKeysCannotDecrypt) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    putItem(n, "SecretEncryptionKeys", ITEM_SUMMARY, plainTextValue("Sales"));
    NOTEID id = save(encrypted(n, ENCRYPT_WITH_USER_PUBLIC_KEY));

    switchUser("Bob/Acme", "bob.id");
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);  // same name, other bytes
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    std::string sealed = itemValueOf(h, "Body");
    EXPECT_EQ(EngNoteDecrypt(h, 0, nullptr), ERR_SEC_NO_KEY);
    EXPECT_EQ(itemValueOf(h, "Body"), sealed);
}

TEST_F(Security, TamperedEncryptedDataGivesAStatusAndChangesNothing) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    putItem(n, "Body2", ITEM_SEAL, plainTextValue("second sealed value"));
    putItem(n, "SecretEncryptionKeys", ITEM_SUMMARY, plainTextValue("Sales"));
    NOTEID id = save(encrypted(n));
    // "$Seal": type, version, cipher, seal ID (16), count, then {kind, name length, name "Sales",
    // key ID (16), nonce (12), wrapped key (32), tag (16)}.
    size_t wrappedKeyAt = 22 + 2 + 5 + 16 + 12;
    std::vector<std::pair<const char*, std::function<void(NOTEHANDLE)>>> tampering = {
        {"sealed value", [](NOTEHANDLE h) { flipByte(h, "Body", 20); }},
        {"sealed value's tag", [](NOTEHANDLE h) { flipByte(h, "Body", findItem(h, "Body")->length - 1); }},
        {"wrapped key", [&](NOTEHANDLE h) { flipByte(h, "$Seal", wrappedKeyAt); }},
        {"seal ID", [](NOTEHANDLE h) { flipByte(h, "$Seal", 10); }},
        {"seal cut short", [](NOTEHANDLE h) { findItem(h, "$Seal")->length -= 3; }},
        {"values swapped between items",
         [](NOTEHANDLE h) { std::swap(findItem(h, "Body")->name, findItem(h, "Body2")->name); }},
    };
    for (auto& t : tampering) {
        NOTEHANDLE h = open(db, id);
        t.second(h);
        std::string body = itemValueOf(h, "Body");
        EXPECT_EQ(EngNoteDecrypt(h, 0, nullptr), ERR_SEC_TAMPERED) << t.first;
        EXPECT_EQ(itemValueOf(h, "Body"), body) << t.first;
        EXPECT_EQ(typeOf(h, "Body2"), TYPE_SEALED) << t.first;
    }
}

TEST_F(Security, TheDatabaseNeverHoldsTheClearTextOfSealedItems) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    ASSERT_EQ(EngDbCreate("vault.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = openDb("vault.qsf");
    NOTEHANDLE n = memo(db, "TOPSECRET-4711");
    putItem(n, "Subject2", ITEM_SUMMARY, plainTextValue("VISIBLE-0815"));
    putItem(n, "SecretEncryptionKeys", ITEM_SUMMARY, plainTextValue("Sales"));
    NOTEID id = save(encrypted(n));
    auto stored = [&] {
        return wytest::readFile(env_.file("vault.qsf")) + wytest::readFile(env_.file("vault.qsf-wal"));
    };
    EXPECT_TRUE(hasText(stored(), "VISIBLE-0815"));
    EXPECT_FALSE(hasText(stored(), "TOPSECRET-4711"));

    // Decrypted, changed and saved: sealed again on the way to the database.
    NOTEHANDLE h = open(db, id);
    ASSERT_EQ(EngNoteDecrypt(h, 0, nullptr), 0);
    ASSERT_EQ(EngItemSetText(h, "Body", "TOPSECRET-4712", TEXT_NUL_TERMINATED), 0);
    putItem(h, "Added", ITEM_SEAL, plainTextValue("TOPSECRET-4713"));
    EXPECT_EQ(save(h), id);
    EXPECT_EQ(itemValueOf(h, "Body"), plainTextValue("TOPSECRET-4712"));  // the open note stays readable
    for (const char* secret : {"TOPSECRET-4711", "TOPSECRET-4712", "TOPSECRET-4713"})
        EXPECT_FALSE(hasText(stored(), secret)) << secret;
    NOTEHANDLE check = open(db, id);
    EXPECT_EQ(typeOf(check, "Body"), TYPE_SEALED);
    EXPECT_EQ(typeOf(check, "Added"), TYPE_SEALED);
    ASSERT_EQ(EngNoteDecrypt(check, 0, nullptr), 0);
    EXPECT_EQ(itemValueOf(check, "Added"), plainTextValue("TOPSECRET-4713"));

    // A new sealable item in a note that was not decrypted is sealed with the user's key.
    NOTEHANDLE locked = open(db, id);
    putItem(locked, "Later", ITEM_SEAL, plainTextValue("TOPSECRET-4714"));
    save(locked);
    EXPECT_FALSE(hasText(stored(), "TOPSECRET-4714"));
    // Without its seal a sealed value could never be opened again: such a note is not stored.
    EngItemDeleteByName(locked, "$Seal", 5);
    EXPECT_EQ(EngNoteUpdate(locked, 0), ERR_SEC_TAMPERED);

    // Only removing the seal from a decrypted note stores it in the clear, on purpose.
    NOTEHANDLE clear = open(db, id);
    ASSERT_EQ(EngNoteDecrypt(clear, 0, nullptr), 0);
    ASSERT_EQ(EngItemDeleteByName(clear, "$Seal", 5), 0);
    save(clear);
    EXPECT_TRUE(hasText(stored(), "TOPSECRET-4712"));
}

TEST_F(Security, AnEncryptedSignedNoteVerifiesWithTheUsersKey) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = memo(db);
    ASSERT_EQ(EngNoteAddSignature(n), 0);
    NOTEID id = save(encrypted(n, ENCRYPT_WITH_USER_PUBLIC_KEY));
    NOTEHANDLE h = open(db, id);
    ASSERT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);  // opened inside
    EXPECT_EQ(typeOf(h, "Body"), TYPE_SEALED);
    // Signing the still encrypted note signs its clear values too.
    ASSERT_EQ(EngNoteAddSignature(h), 0);
    ASSERT_EQ(EngNoteDecrypt(h, 0, nullptr), 0);
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);
}

namespace {

TEST(PasswordHash, SaltedDigestChecksThePasswordOnly) {
    BYTE a[SEC_PASSWORD_DIGEST_SIZE], b[SEC_PASSWORD_DIGEST_SIZE];
    ASSERT_EQ(EngSecHashPassword("correct horse", a), 0);
    ASSERT_EQ(EngSecHashPassword("correct horse", b), 0);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);  // fresh salt each time
    const std::string digest(reinterpret_cast<const char*>(a), sizeof a);
    EXPECT_EQ(digest.find("correct horse"), std::string::npos);
    EXPECT_EQ(EngSecCheckPassword("correct horse", a), 0);
    EXPECT_EQ(EngSecCheckPassword("correct horse", b), 0);
    EXPECT_EQ(EngSecCheckPassword("correct hors", a), ERR_SEC_WRONG_PASSWORD);
    EXPECT_EQ(EngSecCheckPassword("", a), ERR_SEC_WRONG_PASSWORD);
    a[5] = 30;  // a cost this engine never writes
    EXPECT_EQ(EngSecCheckPassword("correct horse", a), ERR_BAD_PARAM);
    EXPECT_EQ(EngSecHashPassword(nullptr, b), ERR_BAD_PARAM);
}

}  // namespace
