// wyconduitdemo: the conduit's side of the HotSync demo.
//   wyconduitdemo settings USER [LIBRARY-DIR]  writes the conduit's registry settings: the
//       installer's template and USER's own mail options (inbox, outbox, drafts, deletions both
//       ways, the custom folder "Projects" as Filed), and where the notification library is
//       (default: the folder of the one installed beside the platform libraries)
//   wyconduitdemo record SUBJECT TO BODY       prints a new handheld mail record's bytes
//   wyconduitdemo mark-read                    copies a mail record from input to output, read
//   wyconduitdemo find HANDHELD-DIR SUBJECT    prints the ID of the mail record with that subject
//       (as the handheld holds it: "?" for a character its set lacks)
//   wyconduitdemo summary HANDHELD-DIR         prints the handheld's mail by category
// The registry is the file named by PENDREL_REGISTRY: settings refuses to run without it (the
// settings would live in this process only), and with a LIBRARY-DIR that is not a folder. Records are packed and read by the
// conduit's own mail record code, so the demo writes exactly what the handheld would.
#include "mail/handheldtext.h"
#include "mail/mailrecord.h"
#include "sync/record.h"

#include "conduitsettings.h"
#include "handheld.h"
#include "handheldmail.h"
#include "pdbfile.h"
#include "syncmgr.h"
#include "toolargs.h"
#include "win32module.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

const char kUsage[] =
    "usage: wyconduitdemo settings USER [LIBRARY-DIR]\n"
    "       wyconduitdemo record SUBJECT TO BODY\n"
    "       wyconduitdemo mark-read < RECORD > RECORD\n"
    "       wyconduitdemo find HANDHELD-DIR SUBJECT\n"
    "       wyconduitdemo summary HANDHELD-DIR\n";

void settings(const std::string& user, const std::string& libraryDir) {
    const char* registry = std::getenv("PENDREL_REGISTRY");
    if (!registry || !*registry)
        throw std::runtime_error("PENDREL_REGISTRY is not set: it names the registry file the settings go to");
    struct stat sb;
    if (::stat(libraryDir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode))
        throw std::runtime_error("the library folder " + libraryDir + " does not exist");
    demo::writeConduitSettings(user, libraryDir);
    std::printf("registry: mail options of %s, the installer's template, the notification library in %s\n",
                user.c_str(), libraryDir.c_str());
}

// The folder of the notification library installed beside the platform libraries.
std::string installedLibraryDir() {
    char path[4096] = {};
    const DWORD length = WyModuleResolve("QSFNotif.dll", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        throw std::runtime_error("no notification library QSFNotif.so is installed beside the platform libraries: "
                                 "name its folder");
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::string(path, length), ignored).parent_path().string();
}

std::vector<std::uint8_t> readAll(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void writeAll(const std::vector<std::uint8_t>& bytes) {
    std::cout.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout)
        throw std::runtime_error("cannot write the record");
}

void record(const char* subject, const char* to, const char* body) {
    CBriscaMailRecord image;
    image.m_MailCategory = MAILCAT_OUTBOX;
    image.m_Time = std::time(nullptr);
    image.m_Flags = 1 << 2;  // normal priority
    image.SetText(&image.m_Subject, subject);
    image.SetText(&image.m_To, to);
    image.SetText(&image.m_Body, body);
    const std::vector<std::uint8_t> bytes = demo::PackMailImage(&image, 24000);
    if (bytes.empty() || image.m_TruncatedMask)
        throw std::invalid_argument("the message does not fit in a handheld record");
    writeAll(bytes);
}

void markRead() {
    std::vector<std::uint8_t> bytes = readAll(std::cin);
    if (bytes.size() < kMailRecordMinimumSize)
        throw std::invalid_argument("the input is not a mail record (" + std::to_string(bytes.size()) + " bytes)");
    bytes[4] |= MAILFLAG_READ;
    writeAll(bytes);
}

wy::pdb::Database mailDatabase(const std::string& dir) {
    wy::pdb::Database db;
    const wy::pdb::Result result = wy::pdb::Read(wy::handheld::DatabasePath(dir, "MailDB"), &db);
    if (!result)
        throw std::runtime_error("cannot read the handheld's MailDB: " + result.message);
    return db;
}

// The record whose subject is `subject` as the handheld holds it: a character its set lacks is
// a "?" there, so a subject is found in the desktop's spelling too. Given in the handheld's
// spelling, the first record that holds it is the one; in another, several records the handheld
// shows alike are named, not guessed between.
void find(const std::string& dir, const std::string& subject) {
    const std::string held = HandheldRoundTrip(subject.c_str());
    std::vector<std::uint32_t> alike;
    for (const auto& r : mailDatabase(dir).records) {
        if (r.flags & wy::pdb::kRecDeleted)
            continue;
        const auto image = demo::UnpackMailRecord(r);
        if (image->m_Subject && held == image->m_Subject)
            alike.push_back(r.uniqueId);
    }
    if (alike.empty())
        throw std::runtime_error("no mail record on the handheld has the subject \"" + subject + "\"");
    if (alike.size() > 1 && held != subject) {
        std::string ids;
        for (const std::uint32_t id : alike)
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        throw std::runtime_error("the mail records " + ids + " on the handheld all hold the subject \"" + subject +
                                 "\" as \"" + held + "\": name one by its ID");
    }
    std::printf("%u\n", alike.front());
}

void summary(const std::string& dir) {
    const char* const names[] = {"Inbox", "Outbox", "Deleted", "Filed", "Draft"};
    struct Count {
        unsigned records = 0, read = 0;
        std::vector<std::string> subjects;
    } counts[5];
    unsigned deleted = 0, changed = 0;
    const wy::pdb::Database db = mailDatabase(dir);
    for (const auto& r : db.records) {
        if (r.flags & wy::pdb::kRecDeleted) {
            ++deleted;
            continue;
        }
        if (r.flags & wy::pdb::kRecDirty)
            ++changed;
        const auto image = demo::UnpackMailRecord(r);
        Count& c = counts[r.category < 5 ? r.category : 0];
        ++c.records;
        c.read += (image->m_Flags & MAILFLAG_READ) ? 1 : 0;
        if (c.subjects.size() < 3)
            c.subjects.push_back(image->m_Subject ? image->m_Subject : "");
    }
    std::printf("MailDB: %zu records (%u marked deleted, %u changed on the handheld)\n", db.records.size(), deleted,
                changed);
    for (int i = 0; i < 5; ++i) {
        std::string first;
        for (const auto& s : counts[i].subjects)
            first += (first.empty() ? "" : ", ") + ("\"" + s + "\"");
        std::printf("  %-8s %4u records, %4u read%s%s%s\n", names[i], counts[i].records, counts[i].read,
                    first.empty() ? "" : "  e.g. ", first.c_str(), counts[i].records > 3 ? " ..." : "");
    }
}

}  // namespace

int main(int argc, char** argv) try {
    if (toolargs::helpAsked(argc, argv))
        return toolargs::help(kUsage);
    const std::vector<std::string> a(argv + 1, argv + argc);
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "settings" && (a.size() == 2 || a.size() == 3))
        settings(a[1], a.size() == 3 ? a[2] : installedLibraryDir());
    else if (verb == "record" && a.size() == 4)
        record(argv[2], argv[3], argv[4]);
    else if (verb == "mark-read" && a.size() == 1)
        markRead();
    else if (verb == "find" && a.size() == 3)
        find(a[1], a[2]);
    else if (verb == "summary" && a.size() == 2)
        summary(a[1]);
    else if (verb != "settings" && verb != "record" && verb != "mark-read" && verb != "find" && verb != "summary")
        return toolargs::wrong("wyconduitdemo", verb.empty() ? "no command given" : "unknown command " + verb, kUsage);
    else
        return toolargs::wrong("wyconduitdemo", "wrong number of arguments for " + verb, kUsage);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "wyconduitdemo: %s\n", e.what());
    return 1;
}
