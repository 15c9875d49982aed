// Subforms in rich text: the empty runs around a stored subform, round trips with and without
// them, names of named subforms (refused when unterminated), and computed subforms with their
// formula (bytes after the code kept).
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string text(const WYString& s) { return wytest::bytesOf(s); }

class SubformTest : public RichTextTest {
protected:
    static std::string named(const std::string& name) {
        return hotspotBegin(0xFFAD, 14, 0x09, name + std::string(1, '\0'));
    }
};

}  // namespace

TEST_F(SubformTest, StoredSubformsKeepTheirRunsAndWriteBack) {
    const std::string content = reference(1) + run("inside");
    const std::string withRuns = reference(1) + run("") + named("Header") + content + hotspotEnd() + run("");
    const std::string without = reference(1) + run("x") + named("Header") + content + hotspotEnd();
    for (const std::string& stream : {withRuns, without}) {
        WYRichTextBody* body = parsed(stream);
        const std::vector<WYRTObject> kids = children(top(body));
        ASSERT_EQ(kids.back().GetType(), WYRTTYPE_SUBFORM);
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(text(WYRTSubform(kids.back()).GetName()), "Header");
        // Its size is what it writes: the runs around it count with it.
        const std::string before = stream == withRuns ? reference(1) : reference(1) + run("x");
        EXPECT_EQ(kids.back().GetSize(), stream.size() - before.size());
    }
    // The runs are not children of the top container.
    EXPECT_EQ(types(children(top(parsed(withRuns)))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_SUBFORM}));

    const std::string unterminated = reference(1) + hotspotBegin(0xFFAD, 14, 0x09, "Head") + hotspotEnd();
    WYRichTextBody* body = parsed(unterminated);
    EXPECT_EQ(thrown([&] { WYRTSubform(children(top(body)).back()).GetName(); }), 0xC0000024UL);
    EXPECT_EQ(writeBack(body), unterminated);
}

TEST_F(SubformTest, ComputedSubformsAndTheirFormula) {
    const WYFormula first("\"Header\"");
    WYRTComputedSubform subform(first);
    EXPECT_EQ(subform.GetType(), WYRTTYPE_COMPUTED_SUBFORM);
    wy::HotspotBegin begin{};
    std::string data;
    ASSERT_EQ(wy::ReadHotspotData(wy::RTAccess::Body(subform), &begin, &data), 0UL);
    EXPECT_EQ(static_cast<unsigned long>(begin.flags), 0x19UL);
    EXPECT_EQ(data, std::string(first.GetCode(), first.GetCodeLength()));

    // Written inside a rich text: empty run, begin record, end record, empty run.
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTContainer t = top(body);
    WYRTObject copy;
    ASSERT_EQ(t.Append(subform, &copy), 0UL);
    const std::string written = writeBack(body);
    WYRichTextBody* again = parsed(written);
    EXPECT_EQ(writeBack(again), written);
    EXPECT_EQ(children(top(again)).back().GetType(), WYRTTYPE_COMPUTED_SUBFORM);

    // A longer formula grows the record and keeps the bytes that followed the old code.
    const std::string stored = record(0xFFAD, le16(14) + le32(0x19) + le16(first.GetCodeLength()) +
                                                  std::string(first.GetCode(), first.GetCodeLength()) + "XY");
    WYRichTextBody* withTail = parsed(reference(1) + stored + hotspotEnd());
    WYRTComputedSubform parsedSubform(children(top(withTail)).back());
    const WYFormula longer("\"A much longer subform name\"");
    ASSERT_EQ(parsedSubform.SetFormula(longer), 0UL);
    ASSERT_EQ(wy::ReadHotspotData(wy::RTAccess::Body(parsedSubform), &begin, &data), 0UL);
    EXPECT_EQ(data, std::string(longer.GetCode(), longer.GetCodeLength()));
    EXPECT_EQ(static_cast<unsigned long>(begin.length), 12 + longer.GetCodeLength() + 2);
    WYFormula got;
    ASSERT_EQ(parsedSubform.GetFormula(&got), 0UL);
    EXPECT_EQ(std::string(got.GetCode(), got.GetCodeLength()), std::string(longer.GetCode(), longer.GetCodeLength()));
    const std::string out = writeBack(withTail);
    EXPECT_NE(out.find(std::string(longer.GetCode(), longer.GetCodeLength()) + "XY"), std::string::npos);
    EXPECT_EQ(text(WYRTSubform(children(top(parsed(reference(1) + named("Abcdef") + hotspotEnd()))).back()).GetName()),
              "Abcdef");

    EXPECT_EQ(thrown([] { WYRTComputedSubform s{WYFormula()}; }), 0xC0000017UL);
    WYRichTextBody* named6 = parsed(reference(1) + named("Abcdef") + hotspotEnd());
    const WYRTObject namedObject = children(top(named6)).back();
    EXPECT_EQ(thrown([&] { WYRTComputedSubform s(namedObject); }), 0xC0000021UL);
    EXPECT_EQ(static_cast<WYRTSubformBody*>(wy::RTAccess::Body(namedObject))->GetFormula(&got), 0xD00000FAUL);
    EXPECT_EQ(static_cast<WYRTSubformBody*>(wy::RTAccess::Body(namedObject))->SetFormula(longer), 0xC0000023UL);
}
