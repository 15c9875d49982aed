// Font styles of a view design and of its columns: defaults, faces entered into the design
// note's font table, the calendar rules, refusals, and what a save keeps.
#include "viewfixture.h"

namespace {

// Each test here opens its view this way, since only the design is read and changed.
constexpr unsigned long kFontsDesignOnly = WYVFOPENFLAGS_DESIGN_ONLY;

// Makes a style that carries its face by name, so a setter that takes it has to find or enter that
// face in the design's own font table. The size check is an EXPECT because ASSERT macros cannot be
// used in a function that returns a value.
WYFontStyle customFace(const char* name, unsigned long points) {
    WYFontStyle style(0, 0x20, WYString(name), FALSE, FALSE);
    EXPECT_EQ(style.SetPointSize(points), 0UL);
    return style;
}

// Copying into a std::string makes the comparisons below go by content, not by pointer.
std::string faceOf(const WYFontStyle& style) { return style.GetFaceName().GetBuf(); }

}  // namespace

TEST_F(ViewTest, FontsOfANewDesignAndItsColumnHaveTheDefaults) {
    WYViewFolder view = viewOf(storeDesign("Defaults"));
    ASSERT_EQ(view.Open(kFontsDesignOnly), 0UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    EXPECT_EQ(view.GetBorderFontStyle().GetFontID(), 0x08000101UL);
    EXPECT_EQ(view.GetUnreadFontStyle().GetFontID(), 0x0A000001UL);
    EXPECT_EQ(view.GetTotalsFontStyle().GetFontID(), 0x0A0E0101UL);
    EXPECT_EQ(column.GetFontStyle().GetFontID(), 0x0A000001UL);
    EXPECT_EQ(column.GetTitleFontStyle().GetFontID(), 0x08000101UL);
    // The three calendar fonts can be read only once the style is calendar; on a standard view
    // GetDateFontStyle throws 0xC000006F.
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    EXPECT_EQ(view.GetDateFontStyle().GetFontID(), 0x08000001UL);
    EXPECT_EQ(view.GetTimeSlotFontStyle().GetFontID(), 0x08000001UL);
    EXPECT_EQ(view.GetCalendarHeaderFontStyle().GetFontID(), 0x0A000101UL);
    view.Close();
}

// Faces of their own go into the design note's "$Fonts"; the font IDs into "$ViewFormat" and
// "$CalendarFormat". After a save and a new opening every font reads back with its face.
TEST_F(ViewTest, FontsWithFacesOfTheirOwnSurviveASave) {
    WYViewFolder view = viewOf(storeDesign("Faces"));
    ASSERT_EQ(view.Open(kFontsDesignOnly), 0UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);

    const WYFontStyle garamond = customFace("Garamond", 14);
    // Noted before any setter runs, so that a setter writing the design's face ID back into the
    // passed style would show.
    const unsigned long callersID = garamond.GetFontID();
    ASSERT_EQ(view.SetBorderFontStyle(garamond), 0UL);
    EXPECT_EQ(garamond.GetFontID(), callersID);  // the caller's style is left as it was
    ASSERT_EQ(view.SetUnreadFontStyle(customFace("Optima", 9)), 0UL);
    // This style is built from a bare font ID with no font table, so after the save it is compared
    // by its whole ID, not by face name.
    ASSERT_EQ(view.SetTotalsFontStyle(WYFontStyle(0x0C000102UL, static_cast<const WYFontTable*>(nullptr))), 0UL);
    ASSERT_EQ(column.SetFontStyle(customFace("Baskerville", 12)), 0UL);
    ASSERT_EQ(column.SetTitleFontStyle(garamond), 0UL);
    // The same face is entered once: border and title share its id.
    EXPECT_EQ(column.GetTitleFontStyle().GetFaceID(), view.GetBorderFontStyle().GetFaceID());
    EXPECT_GE(view.GetBorderFontStyle().GetFaceID(), 5);
    // Saving the view also stores the fonts set through the column handle.
    ASSERT_EQ(view.Save(0), 0UL);
    const NOTEID id = view.GetNoteID();
    view.Close();
    EXPECT_TRUE(hasItem(id, "$Fonts"));

    WYViewFolder again = viewOf(id);
    ASSERT_EQ(again.Open(kFontsDesignOnly), 0UL);
    // The handle still belonged to the closed design; it is bound anew to the column of the
    // reopened one.
    ASSERT_EQ(again.GetColumn(0, &column), 0UL);
    const struct {
        const char* what;
        WYFontStyle style;
        const char* face;
        unsigned long points;
    } cases[] = {
        {"border", again.GetBorderFontStyle(), "Garamond", 14},
        {"unread", again.GetUnreadFontStyle(), "Optima", 9},
        {"column values", column.GetFontStyle(), "Baskerville", 12},
        {"column title", column.GetTitleFontStyle(), "Garamond", 14},
    };
    for (const auto& c : cases) {
        // Name and size are compared, not the font ID, because the face ID in it is assigned by
        // the design's font table.
        EXPECT_EQ(faceOf(c.style), c.face) << c.what;
        EXPECT_EQ(c.style.GetPointSize(), c.points) << c.what;
    }
    EXPECT_EQ(again.GetTotalsFontStyle().GetFontID(), 0x0C000102UL);

    // A calendar's fonts likewise.
    ASSERT_EQ(again.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    ASSERT_EQ(again.SetDateFontStyle(customFace("Futura", 10)), 0UL);
    // Optima is already in the design at 9 points and Garamond at 14. Using them again at 8 and 16
    // shows that the size belongs to each font and not to the shared face.
    ASSERT_EQ(again.SetTimeSlotFontStyle(customFace("Optima", 8)), 0UL);
    ASSERT_EQ(again.SetCalendarHeaderFontStyle(customFace("Garamond", 16)), 0UL);
    ASSERT_EQ(again.Save(0), 0UL);
    again.Close();

    WYViewFolder calendar = viewOf(id);
    ASSERT_EQ(calendar.Open(kFontsDesignOnly), 0UL);
    EXPECT_EQ(faceOf(calendar.GetDateFontStyle()), "Futura");
    EXPECT_EQ(calendar.GetDateFontStyle().GetPointSize(), 10UL);
    EXPECT_EQ(faceOf(calendar.GetTimeSlotFontStyle()), "Optima");
    EXPECT_EQ(faceOf(calendar.GetCalendarHeaderFontStyle()), "Garamond");
    EXPECT_EQ(calendar.GetCalendarHeaderFontStyle().GetPointSize(), 16UL);
    calendar.Close();
}

// Setters report a refusal as their return status, getters by throwing it. The order matters:
// standard view first, then calendar, then the deleted column, and the closed view last, as none
// of these steps is undone.
TEST_F(ViewTest, FontSettersRefuseWhatTheyMust) {
    WYViewFolder view = viewOf(storeDesign("Refusals"));
    ASSERT_EQ(view.Open(kFontsDesignOnly), 0UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    const WYFontStyle style = customFace("Garamond", 10);
    const WYFontStyle none;
    const struct {
        const char* what;
        // The calls are stored here and run in the loop below, while the view still has its
        // standard style.
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"null border style", [&] { return view.SetBorderFontStyle(none); }, WYERR_UNINITIALIZED_ARGUMENT},
        {"null column style", [&] { return column.SetFontStyle(none); }, WYERR_UNINITIALIZED_ARGUMENT},
        {"null title style", [&] { return column.SetTitleFontStyle(none); }, WYERR_UNINITIALIZED_ARGUMENT},
        {"date font of a standard view", [&] { return view.SetDateFontStyle(style); }, 0xC000006FUL},
        {"time slot font of a standard view", [&] { return view.SetTimeSlotFontStyle(style); }, 0xC000006FUL},
        {"header font of a standard view", [&] { return view.SetCalendarHeaderFontStyle(style); }, 0xC000006FUL},
        {"column without a handle body", [&] { return WYVFColumn().SetFontStyle(style); },
         WYERR_OBJECT_NOT_INITIALIZED},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(thrown([&] { view.GetDateFontStyle(); }), 0xC000006FUL);
    {
        // While this object lives, the setter throws its status too; the inner block ends it so
        // that later setters return theirs again.
        ThrowAll all;
        EXPECT_EQ(thrown([&] { view.SetUnreadFontStyle(none); }), WYERR_UNINITIALIZED_ARGUMENT);
    }
    // From here the rule is reversed: the calendar style refuses the totals font, which a standard
    // view accepts.
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    EXPECT_EQ(view.SetTotalsFontStyle(style), 0xC0000070UL);
    EXPECT_EQ(thrown([&] { view.GetTotalsFontStyle(); }), 0xC0000070UL);

    // A column deleted from the design is detached; a closed design refuses with its status.
    ASSERT_EQ(view.DeleteColumn(0UL), 0UL);
    EXPECT_EQ(column.SetTitleFontStyle(style), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { column.GetFontStyle(); }), WYERR_OBJECT_NOT_INITIALIZED);
    view.Close();
    EXPECT_EQ(view.SetBorderFontStyle(style), WYERR_VIEW_NOT_OPEN);
    EXPECT_EQ(thrown([&] { view.GetBorderFontStyle(); }), WYERR_VIEW_NOT_OPEN);
}
