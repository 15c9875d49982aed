// Selections of rich text: ranges resolved into first, last, container and next object, with
// and without splitting runs; ranges through tables and over composite data; single objects.
#include "rtfixture.h"

using namespace rt;

namespace {

class SelectionTest : public RichTextTest {
protected:
    // "-" for none, "run:text@n" for a character, "run:text" for a whole run, else "t" and the
    // RT type.
    static std::string describe(const WYRTObject& o) {
        if (o.IsNull()) return "-";
        if (o.GetType() == WYRTTYPE_STYLIZED_TEXT || o.GetOffset()) {
            auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(o));
            return "run:" + run->GetTextBytes() + (o.GetOffset() ? "@" + std::to_string(o.GetOffset()) : "");
        }
        return "t" + std::to_string(o.GetType());
    }
    static std::string describe(const WYRTSelection& s) {
        return describe(s.FirstObject) + " " + describe(s.LastObject) + " " + describe(s.Container) + " " +
               describe(s.NextObject);
    }
    static WYRTContainerBody* bodyOf(const WYRTContainer& c) {
        return static_cast<WYRTContainerBody*>(wy::RTAccess::Body(c));
    }
};

const std::string kTable = tableBegin() + cell(0, 0) + mark() + run("in") + cell(0, 1) + mark() + run("out") + tableEnd();

}  // namespace

TEST_F(SelectionTest, RangesBetweenTwoCursors) {
    const std::string withTable = reference(1) + run("ab") + mark() + kTable + mark() + reference(1) + run("cd");
    struct End {
        std::vector<std::size_t> path;  // child indexes from the top container down to a run
        unsigned long offset;
        int after;
    };
    struct Case {
        const char* name;
        std::string stream;
        End start;
        End end;
        int split;
        std::string expected;  // "" for no valid selection
    };
    const std::vector<Case> cases = {
        {"InsideOneRun", reference(1) + run("abcdef"), {{1}, 2, FALSE}, {{1}, 4, TRUE}, FALSE,
         "run:abcdef@2 run:abcdef@4 run:abcdef run:abcdef@5"},
        // Split at the end, then at the start: the selection is the middle run.
        {"SplitInsideOneRun", reference(1) + run("abcdef"), {{1}, 2, FALSE}, {{1}, 4, TRUE}, TRUE,
         "run:bcd@1 run:bcd@3 run:bcd run:ef@1"},
        {"EqualCursors", reference(1) + run("abc"), {{1}, 2, FALSE}, {{1}, 2, FALSE}, FALSE, ""},
        {"CompositeDataBetween", reference(1) + run("ab") + record(0x02, "") + run("cd"), {{1}, 2, FALSE},
         {{3}, 1, TRUE}, FALSE, ""},
        // From the start of a table to its end: the paragraph records around it are covered.
        {"AWholeTable", withTable, {{3, 0, 1}, 1, FALSE}, {{3, 1, 1}, 3, TRUE}, FALSE, "t30 t30 t31 t55"},
        {"CellToCell", withTable, {{3, 0, 1}, 2, FALSE}, {{3, 1, 1}, 2, FALSE}, FALSE, ""},
        {"IntoATable", withTable, {{1}, 1, TRUE}, {{3, 0, 1}, 1, TRUE}, FALSE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        auto locate = [&](const End& e) {
            WYRTObject o = t;
            for (std::size_t i : e.path) o = children(o).at(i);
            return cursorAt(o, e.offset, e.after);
        };
        WYRTCursor start = locate(c.start);
        WYRTCursor end = locate(c.end);
        WYRTSelection selection;
        const int valid = bodyOf(t)->IsSelectionValid(start, end, c.split, &selection);
        EXPECT_EQ(valid, c.expected.empty() ? FALSE : TRUE);
        if (valid) {
            EXPECT_EQ(describe(selection), c.expected);
        }
    }
}

TEST_F(SelectionTest, SingleObjects) {
    WYRichTextBody* body = parsed(reference(1) + run("ab") + mark() + kTable + mark() + reference(1) + run("cd"));
    WYRTContainer t = top(body);
    const std::vector<WYRTObject> kids = children(t);
    WYRTSelection selection;
    // A table covers the paragraph records around it; its container is the table's parent.
    ASSERT_TRUE(bodyOf(t)->IsSelectionValid(kids[3], &selection));
    EXPECT_EQ(describe(selection), "t30 t30 t31 t55");
    // A run stands for its characters.
    WYRTSelection ofRun;
    ASSERT_TRUE(bodyOf(t)->IsSelectionValid(kids[1], &ofRun));
    EXPECT_EQ(describe(ofRun), "run:ab@1 run:ab@2 run:ab t30");
    // A cell is no selection.
    WYRTSelection ofCell;
    EXPECT_FALSE(bodyOf(t)->IsSelectionValid(children(kids[3]).at(0), &ofCell));
    EXPECT_EQ(thrown([&] { bodyOf(t)->IsSelectionValid(kids[1], nullptr); }), WYERR_INVALID_PARAMETER);
}
