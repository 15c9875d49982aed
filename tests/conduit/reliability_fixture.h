// A desktop and handheld with changes on both sides that take a HotSync through every pass,
// saved once and put back before each run, and the end state of both sides written out so that
// two runs can be compared: what may differ between equal runs (record IDs, times, sequence
// numbers) is left out; every record, document, routed message and pairing is in.
#pragma once

#include "conduit_fixture.h"
#include "folder_states.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace conduittest {

// The calls at which the tests make a HotSync's Sync Manager call fail: every one in the
// optimised build; under the sanitizers, where a HotSync runs several times slower, every third
// from the first. CI runs the tests in both builds, so each call still fails once there.
#if defined(__SANITIZE_ADDRESS__)
#define WY_RELIABILITY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WY_RELIABILITY_SANITIZED 1
#endif
#endif
#ifdef WY_RELIABILITY_SANITIZED
inline constexpr std::uint32_t kPointStep = 3;
#else
inline constexpr std::uint32_t kPointStep = 1;
#endif

class ReliabilityTest : public ConduitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The desktop of a first HotSync: Inbox mail, a custom folder, drafts and a Trash document,
    // with every pass switched on and a mail router, a group in the directory and (unless
    // `withForm` is false) the form that prepares a message for sending.
    void MakeDesktop(bool withForm = true);
    // The changes of both sides before a second HotSync (after a first one): on the desktop new,
    // changed, trashed and deleted mail; on the handheld a new Outbox message to a group, a new
    // draft, a read mark, a changed draft, a paired draft moved to the Outbox and a deleted record.
    void ChangeBothSides();

    // A message the handheld's user writes: a new record of the category at the end of the
    // database, marked changed.
    static wy::pdb::Record& AddHandheldMail(wy::pdb::Database* db, std::int32_t category, const char* subject,
                                            const char* to, const char* body);

    // The handheld user gives every record whose subject is longer than 1,000 bytes the subject
    // `subject` (marked changed).
    void ShortenLongSubjects(const std::string& subject);

    // Saves the whole data folder (databases, handheld, registry) and puts it back.
    void Save();
    void Restore();

    // One HotSync through the driver; when `failAt` is not 0, the failAt-th Sync Manager call
    // answers `status` (of the named function's calls, when given). The log comes back, and
    // each handheld file is checked to hold the handheld's state by the public format alone.
    std::vector<wy::hslog::Entry> Run(std::uint32_t failAt = 0, SYNC_STATUS status = 0, const char* function = "*");

    // Where a HotSync run in a child process is killed: before the n-th engine commit, before
    // the n-th write or rename of a handheld file, or (the `hotsync` program) at its n-th Sync
    // Manager call.
    enum class KillPoint { Commit, HandheldFile, SyncCall };
    // Runs a HotSync in a child process that is killed at the n-th point; false when the
    // HotSync ended before reaching it.
    bool KilledAt(KillPoint point, std::uint32_t n);
    // What a HotSync killed at each point of the kind leaves behind: one HotSync from the data
    // folder as it is, in a child process that stops at each point in turn, while the data
    // folder is taken into `states` (every change before the point is in the files, as after a
    // kill there). The number of points comes back.
    std::uint32_t StopAtEachPoint(KillPoint point, FolderStates* states);
    // Kills a HotSync at each point of the kinds, from the saved state after `prepare` (when
    // given; firstSync_ is cleared after the HotSync), and runs `check` after each kill, from
    // what the kill left, under a trace naming the point, until a check fails. Points whose kill
    // leaves the same files as an earlier one's are checked once: the HotSync that follows
    // starts from the same state. The number of points of each kind comes back.
    std::vector<std::uint32_t> ForEachKill(const std::vector<KillPoint>& kinds, const std::function<void()>& prepare,
                                           const std::function<void()>& check);
    // Sync Manager calls, then commits.
    void ForEachKill(const std::function<void()>& prepare, const std::function<void()>& check)
    {
        ForEachKill({KillPoint::SyncCall, KillPoint::Commit}, prepare, check);
    }
    // Whether Run and KilledAt mark the handheld as synchronised for the first time, as the
    // HotSync Manager does for a handheld it takes for a new one (`hotsync --first-sync`).
    bool firstSync_ = false;

    // The end state of both sides, one sorted line per record, document, message and (unless
    // `withPairings` is false) pairing.
    std::vector<std::string> State(bool withPairings = true);

    // Subjects of the documents of a database (MailBoxPath(), read as the mail server …), one per
    // document.
    std::vector<std::string> Subjects(const std::string& path);
    // Every value of a document's text item, joined by "," (empty without the item).
    static std::string ItemValues(WYDocument& doc, const char* name);
    // The text of a document's body, rich text or text (empty without one).
    static std::string BodyOf(WYDocument& doc);
    // The universal ID of the document a pairing names (its "PdaNoteRef"); false without one.
    static bool PairedDocument(WYDocument& pairing, UNIVERSALNOTEID* unid);

    // Calls `change` with the mail database and its document of that subject, open.
    void ChangeMailDocument(const std::string& subject, const std::function<void(WYDatabase&, WYDocument&)>& change)
    {
        EachDocumentOf(MailPath(), [&](WYDatabase& db, WYDocument& doc) {
            WYText text;
            doc.GetItem(WYString("Subject"), &text);
            if (std::string(static_cast<const char*>(WYString(text[0]))) == subject)
                change(db, doc);
        });
    }

public:
    // Gives the mail document of that subject another one, saved.
    void SetSubject(const std::string& subject, const std::string& to)
    {
        ChangeMailDocument(subject, [&](WYDatabase&, WYDocument& doc) {
            WYText text;
            text << WYString(to.c_str());
            doc.CreateItem(WYString("Subject"), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            ASSERT_EQ(doc.Save(0), 0UL);
        });
    }

    std::string HandheldPath(const std::string& file) const { return handheld_ + "/" + file; }
    std::string DataPath(const std::string& file) const { return env_.dir() + "/" + file; }

private:
    [[noreturn]] void ExecHotSync(int output) const;
    std::string saved_;
};

// The lines of `actual` missing from `expected` and those added, for a readable failure.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace conduittest
