// The conduit's mapping database as another tool left it: the pairing documents of "PdaMap.qsf"
// (after a HotSync of a small mailbox) take items of any name, type and value, and a HotSync
// runs through the driver over the conduit. It ends with a status; afterwards no message is on
// the handheld twice, none is in the desktop's mail twice and none was sent to "mail.box" twice;
// and a second HotSync changes neither side any more.
//
// Input: a flags byte (bit 0: a message written in the handheld's Outbox before the HotSync; bit
// 1: the HotSync is a slow one), then at most 16 changes, each five bytes and a value:
//   document  which pairing document: its index among all the mapping database's documents
//             modulo their count plus one, the count itself or 255 a new document
//   name      an item name of kNames (modulo its size)
//   kind      0 the item is deleted; 1 text of the value; 2 a number (the value as 8 bytes of a
//             double, else its decimal text); 3 a text list of the value's pieces split at '|';
//             4 the item's own text as a number; 5 the item of the same name of the document
//             the value's first byte names (another one), copied; 6 the value's first two bytes are the type
//             word, the rest the raw value
//   length    the value's length (bounded by what the input holds)
//   value     that many bytes
#include "conduitdesktop.h"
#include "conduitsettings.h"
#include "demosupport.h"
#include "handheldmail.h"
#include "hotsyncdriver.h"
#include "mail/mailrecord.h"
#include "mailmaker.h"
#include "pdbfile.h"
#include "support.h"
#include "win32registry.h"
#include "wyapi20.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kUser = "Ann Walker";
const char* const kOutgoing = "Fuzz outgoing";

const char* const kNames[] = {"PdaRecordId",        "PdaNoteRef",          "PdaNoteSequence",     "PdaNoteSequenceTime",
                              "PdaPendingRemoval",  "PdaPendingFolder",    "PdaDeposit",          "PdaConflictCopy",
                              "PdaRead",            "PdaCategory",         "PdaRecordBackup",     "PdaSyncSet",
                              "PdaNoteRepeatElement", "PdaNoteRepeatParent", "ExcludeFromView",   "PdaStateValid",
                              "PdaStateInbox",      "PdaStateSince",       "PdaStateMapSince",    "PdaStateLastSync"};

// The desktop folder every input starts from anew (absolute paths in its settings stay true),
// and the saved copy of it after the first HotSync.
std::string g_work, g_saved;
wy::hotsync::Driver* g_driver = nullptr;
// The logs of this input's HotSyncs, for the report of a broken property.
std::string g_logs;

std::string ini() { return g_work + "/PENDREL.INI"; }

void check(bool ok, const char* what) {
    if (!ok) fuzz::fail(what);
}

long hotsync(std::uint32_t type) {
    wy::hotsync::SyncSettings settings;
    settings.syncType = type;
    settings.userName = kUser;
    settings.userFolder = g_work + "/user/";
    g_driver->SetHandheld(g_work + "/handheld");
    const long status = g_driver->Sync(settings);
    // The conduit leaves the library throwing its errors; this program reads statuses.
    WYSetThrowAllErrors(0);
    g_logs += "HotSync " + std::to_string(type) + ": " + std::to_string(status) + "\n" +
              wy::hotsync::Driver::FormatLog(g_driver->Log());
    return status;
}

// Makes the desktop in g_work: a mail database of three Inbox messages and one in "Projects",
// the mail router's box, a directory with a group, the mapping template and the conduit's settings (the
// registry in a file of the folder, so that a copy of the folder holds it).
void makeDesktop() {
    mkdir((g_work + "/handheld").c_str(), 0700);
    mkdir((g_work + "/user").c_str(), 0700);
    {
        std::ofstream out(ini());
        out << "[Pendrel]\nDirectory=" << g_work << "\nMailFile=mail.qsf\nUserName=CN=" << kUser << "/O=Acme\n";
    }
    setenv("PENDREL_INI", ini().c_str(), 1);
    setenv("PENDREL_MODULE_PATH", WY_MODULE_DIR, 1);
    setenv("QSFNOTIF_DIR", g_work.c_str(), 1);
    setenv("PENDREL_REGISTRY", (g_work + "/registry").c_str(), 1);
    WyRegistryReset();
    WYPendrelSession s;
    demo::check("Init", s.Init(ini().c_str()));
    {
        WYDatabase mail;
        demo::check("CreateDatabase", s.CreateDatabase(WYString("mail.qsf"), WYString(""), &mail));
        demo::addMemoForm(mail);
        for (const char* name : {"($Inbox)", "($Drafts)", "($Trash)", "Projects"}) demo::ensureFolder(mail, name);
        const WYDatetime now = s.GetCurrentDatetime();
        std::vector<unsigned long> inbox, projects;
        for (int n = 0; n < 4; ++n) {
            demo::Mail m{demo::sender(n), kUser, demo::inboxSubject(n), demo::bodyText(n, 200), now};
            demo::check("AdjustTime", m.delivered.AdjustTime(0, -(4 - n), 0, 0));
            (n < 3 ? inbox : projects).push_back(demo::storeMail(mail, m));
        }
        demo::addToFolder(mail, "($Inbox)", inbox);
        demo::addToFolder(mail, "Projects", projects);
        mail.Close();
        demo::makeConduitDatabases(s);
    }
    demo::check("Term", s.Term(0));
    demo::writeConduitSettings(kUser, WY_MODULE_DIR);
}

void copyFolder(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::remove_all(to, error);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    check(!error, "copy the desktop folder");
}

// A message written in the handheld's Outbox: a new record at the end, marked changed.
void addOutgoing() {
    const std::string path = g_work + "/handheld/MailDB.pdb";
    wy::pdb::Database db;
    check(static_cast<bool>(wy::pdb::Read(path, &db)), "read MailDB");
    CBriscaMailRecord image;
    image.m_MailCategory = MAILCAT_OUTBOX;
    image.m_Time = 1700000000;
    image.m_Flags = 1 << 2;
    image.SetText(&image.m_Subject, kOutgoing);
    image.SetText(&image.m_To, "Bob Stone");
    image.SetText(&image.m_Body, "sent once");
    wy::pdb::Record r;
    r.data = demo::PackMailImage(&image, 4096);
    r.category = MAILCAT_OUTBOX;
    r.flags = wy::pdb::kRecDirty;
    r.uniqueId = 0x7F0001;
    db.records.push_back(r);
    check(static_cast<bool>(wy::pdb::Write(path, db)), "write MailDB");
}

struct Reader {
    const std::uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

void setItem(WYDocument& doc, const char* name, WORD type, std::string value) {
    // A value the engine refuses (thrown as its status) is no pairing another tool could leave:
    // nothing changes.
    try {
        doc.CreateItem(WYString(name), type, &value[0], static_cast<unsigned long>(value.size()), WYITEMFLAG_SUMMARY,
                       WYITEMOPTION_REPLACE_EXISTING, nullptr);
    } catch (unsigned long) {
    }
}

std::string numberValue(double d) { return std::string(reinterpret_cast<const char*>(&d), sizeof d); }

// The item's first text, or "" where it holds none (another type is refused, and may be thrown).
std::string firstText(WYDocument& doc, const char* name) {
    if (!doc.HasItem(WYString(name))) return "";
    WYText text;
    try {
        if (doc.GetItem(WYString(name), &text) != 0 || text.GetCount() == 0) return "";
    } catch (unsigned long) {
        return "";
    }
    return static_cast<const char*>(WYString(text[0]));
}

// Applies the input's changes to the mapping database's documents.
void changePairings(Reader& in) {
    WYPendrelSession s;
    demo::check("Init", s.Init(ini().c_str()));
    {
        WYDatabase map;
        demo::check("GetDatabase", s.GetDatabase((g_work + "/user/PdaMap.qsf").c_str(), &map, WYString("")));
        demo::check("Open", map.Open(0));
        WYDocumentArray all;
        map.GetDocuments(&all);
        std::vector<WYDocument> docs;
        for (unsigned long i = 0; i < all.GetCount(); ++i) {
            docs.push_back(all[i]);
            docs.back().Open(0);
        }
        std::vector<bool> changed(docs.size() + 16, false);
        for (int n = 0; n < 16 && in.more(); ++n) {
            const std::uint8_t which = in.byte();
            const size_t index = which == 255 ? docs.size() : which % (docs.size() + 1);
            const char* name = kNames[in.byte() % (sizeof kNames / sizeof *kNames)];
            const int kind = in.byte() % 7;
            const std::string value = in.bytes(in.byte());
            if (index == docs.size()) {
                docs.emplace_back();
                demo::check("CreateDocument", map.CreateDocument(&docs.back()));
            }
            WYDocument& doc = docs[index];
            changed[index] = true;
            switch (kind) {
            case 0:
                if (doc.HasItem(WYString(name))) doc.DeleteItem(WYString(name));
                break;
            case 1:
                setItem(doc, name, TYPE_TEXT, value);
                break;
            case 2: {
                double d = 0;
                if (value.size() == sizeof d)
                    std::memcpy(&d, value.data(), sizeof d);
                else
                    d = std::strtod(value.c_str(), nullptr);
                setItem(doc, name, TYPE_NUMBER, numberValue(d));
                break;
            }
            case 3: {
                const auto pieces = fuzz::split(reinterpret_cast<const std::uint8_t*>(value.data()), value.size(), '|');
                std::string list = std::string(2, '\0');
                const WORD count = static_cast<WORD>(pieces.size());
                std::memcpy(&list[0], &count, 2);
                for (const auto& p : pieces) {
                    const WORD length = static_cast<WORD>(p.size());
                    list += std::string(reinterpret_cast<const char*>(&length), 2);
                }
                for (const auto& p : pieces) list += p;
                setItem(doc, name, TYPE_TEXT_LIST, list);
                break;
            }
            case 4:
                setItem(doc, name, TYPE_NUMBER, numberValue(std::strtod(firstText(doc, name).c_str(), nullptr)));
                break;
            case 5: {
                const size_t source = (value.empty() ? 0 : static_cast<std::uint8_t>(value[0])) % docs.size();
                WYDocument& from = docs[source];
                WYItem item;
                if (source != index && from.HasItem(WYString(name)) && from.GetItem(WYString(name), &item) == 0)
                    doc.CreateItem(WYString(name), item, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                break;
            }
            default:
                if (value.size() >= 2) {
                    WORD type = 0;
                    std::memcpy(&type, value.data(), 2);
                    setItem(doc, name, type, value.substr(2));
                }
                break;
            }
        }
        for (size_t i = 0; i < docs.size(); ++i) {
            if (changed[i]) docs[i].Save(0);
            docs[i].Close();
        }
        map.Close();
    }
    demo::check("Term", s.Term(0));
}

// What the user sees of both sides: each live handheld record's category and subject, each
// desktop mail document's subject and each routed message's, sorted with their counts.
struct Sides {
    std::map<std::string, int> handheld, desktop, sent;
    bool operator==(const Sides& o) const { return handheld == o.handheld && desktop == o.desktop && sent == o.sent; }
};

std::string describe(const Sides& s) {
    std::string out = g_logs;
    for (const auto* side : {&s.handheld, &s.desktop, &s.sent}) {
        out += "[";
        for (const auto& [what, count] : *side) out += what + " x" + std::to_string(count) + "; ";
        out += "] ";
    }
    return out;
}

void subjects(WYPendrelSession& s, const char* path, std::map<std::string, int>* into) {
    WYDatabase db;
    if (s.GetDatabase(path, &db, WYString("")) != 0 || db.Open(0) != 0) return;
    WYDocumentArray all;
    db.GetDocuments(&all);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        WYDocument doc = all[i];
        if (doc.Open(0) != 0) continue;
        if (doc.HasItem(WYString("Subject"))) ++(*into)[firstText(doc, "Subject")];
        doc.Close();
    }
    db.Close();
}

Sides sides() {
    Sides out;
    wy::pdb::Database db;
    if (wy::pdb::Read(g_work + "/handheld/MailDB.pdb", &db))
        for (const auto& r : db.records) {
            if (r.flags & wy::pdb::kRecDeleted) continue;
            const auto image = demo::UnpackMailRecord(r);
            ++out.handheld[std::to_string(r.category) + ":" + (image->m_Subject ? image->m_Subject : "")];
        }
    WYPendrelSession s;
    demo::check("Init", s.Init(ini().c_str()));
    subjects(s, "mail.qsf", &out.desktop);
    subjects(s, "mail.box", &out.sent);
    demo::check("Term", s.Term(0));
    return out;
}

void noneTwice(const Sides& s, const std::string& when) {
    for (const auto& [what, count] : s.handheld)
        if (count > 1) fuzz::fail("a message is on the handheld twice", when + ": " + describe(s));
    for (const auto& [what, count] : s.desktop)
        if (count > 1) fuzz::fail("a message is in the desktop's mail twice", when + ": " + describe(s));
    for (const auto& [what, count] : s.sent)
        if (count > 1) fuzz::fail("a message was sent twice", when + ": " + describe(s));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The conduit and the libraries it loads stay loaded for the process: libFuzzer keeps the
    // coverage counters of a module it saw, which an unloaded module would take with it.
    for (const std::string& module : {std::string(WY_CONDUIT_MODULE), std::string(WY_MODULE_DIR) + "/QSFNotif.so",
                                     std::string(WY_MODULE_DIR) + "/Qrpk10EN.so"})
        if (!dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) fuzz::fail("load a module", module);
    const std::string root = fuzz::scratchFolder("mapping");
    g_work = root + "/desktop";
    g_saved = root + "/saved";
    mkdir(g_work.c_str(), 0700);
    makeDesktop();
    static wy::hotsync::Driver driver;
    g_driver = &driver;
    std::string error;
    if (!driver.Load(WY_CONDUIT_MODULE, &error)) fuzz::fail("load the conduit", error);
    check(hotsync(wy::hotsync::kFastSync) == 0 && driver.Succeeded(), "the first HotSync");
    copyFolder(g_work, g_saved);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    copyFolder(g_saved, g_work);
    WyRegistryReset();
    g_logs.clear();
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    if (flags & 1) addOutgoing();
    changePairings(in);

    // Any status will do; the run must end, and leave both sides sound.
    hotsync((flags & 2) ? wy::hotsync::kSlowSync : wy::hotsync::kFastSync);
    const Sides first = sides();
    noneTwice(first, "after the HotSync");
    hotsync(wy::hotsync::kFastSync);
    const Sides second = sides();
    noneTwice(second, "after a second HotSync");
    if (!(first == second))
        fuzz::fail("a second HotSync changed more", describe(first) + "\nthen " + describe(second));
    return 0;
}
