// Texts across the handheld boundary in whole HotSyncs: the handheld's records hold
// Windows-1252, the desktop UTF-8; a character the handheld lacks shows as "?" there and never
// comes back over the desktop's text.
#include "reliability_fixture.h"

#include <algorithm>

using namespace conduittest;

namespace {

class HandheldTextTest : public ReliabilityTest {
protected:
    // The subject bytes of a handheld record, as stored.
    static std::string StoredSubject(const wy::pdb::Record& r)
    {
        if (r.data.size() <= 6)
            return "";
        const auto* text = reinterpret_cast<const char*>(r.data.data() + 6);
        return std::string(text, strnlen(text, r.data.size() - 6));
    }
};

TEST_F(HandheldTextTest, HandheldHoldsWindows1252AndNeverGivesItsReplacementsBack)
{
    const std::string desktop = "Caf\xC3\xA9 \xC3\xBC" "ber \xE6\xBC\xA2 \xE2\x82\xAC" "5";  // "Café über 漢 €5"
    MakeDesktop();
    SetSubject("Inbox one", desktop);
    Run();

    // On the handheld: one byte a character, the CJK one replaced.
    wy::pdb::Database hh = Handheld("MailDB");
    const std::string onHandheld = "Caf\xE9 \xFC" "ber ? \x80" "5";
    auto record = std::find_if(hh.records.begin(), hh.records.end(),
                               [&](const wy::pdb::Record& r) { return StoredSubject(r) == onHandheld; });
    ASSERT_NE(record, hh.records.end());

    // The handheld reads it and writes a message of its own in its character set.
    record->data[4] |= MAILFLAG_READ;
    record->flags |= wy::pdb::kRecDirty;
    wy::pdb::Record outgoing;
    outgoing.uniqueId = wy::pdb::NewUniqueId(&hh);
    outgoing.category = MAILCAT_OUTBOX;
    outgoing.flags = wy::pdb::kRecDirty;
    const std::string bytes = std::string(6, '\0') + "Gr\xFC\xDF" "e \x93" "Caf\xE9\x94" + '\0' + '\0' + "Cid Ray" +
                              '\0' + '\0' + '\0' + '\0' + '\0' + "\xC0 bient\xF4t" + '\0';
    outgoing.data.assign(bytes.begin(), bytes.end());
    hh.records.push_back(outgoing);
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", hh));
    Run();

    // The message arrives as UTF-8; the desktop's subject kept its character.
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"),
              std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D"});
    const auto state = State();
    EXPECT_NE(std::find_if(state.begin(), state.end(),
                           [&](const std::string& l) {
                               return l.rfind("routed|", 0) == 0 && l.find("\xC3\x80 bient\xC3\xB4t") != std::string::npos;
                           }),
              state.end());
    const auto mail = Subjects("mail.qsf");
    EXPECT_EQ(std::count(mail.begin(), mail.end(), desktop), 1);
    EXPECT_EQ(std::count_if(state.begin(), state.end(),
                            [&](const std::string& l) { return l.rfind("document|" + desktop + "|", 0) == 0 &&
                                                               l.find("|read|") != std::string::npos; }),
              1);
    // The handheld record keeps its replacement and is not rewritten with another.
    hh = Handheld("MailDB");
    EXPECT_EQ(std::count_if(hh.records.begin(), hh.records.end(),
                            [&](const wy::pdb::Record& r) { return StoredSubject(r) == onHandheld; }),
              1);
}

}  // namespace
