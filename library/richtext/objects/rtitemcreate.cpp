// The creation calls and form-object lookups of a rich-text item body: each refuses a closed
// body, loads the item on first use, checks the tree (anchors and lookups skip that test) and
// hands the arguments to the top container.
#include "rtobjects.h"

// Turns calls on a rich-text body into calls on its top container, Top, in two steps: Ready gives
// a status, and only a zero one lets the call go on. A nonzero status, warning or error, goes back
// to the caller as it is, with Top untouched. The flag given to Ready is the one choice made per
// method: false leaves out the tree check for the two lookups, for CreateAnchorLocation and for
// the replica-ID form of CreateAnchorLink, and the rest pass true. Arguments are neither checked
// nor changed on the way, so a null cursor or result is for the container to judge.
unsigned long WYRichTextBody::CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor,
                                          WYTable* result) {
    const unsigned long status = Ready(true);
    // Ready has to run first because it is what loads the item. The conditional evaluates the call
    // on Top only when status is 0, so a closed body or a failed load never gets as far as the
    // container.
    return status ? status : Top->CreateTable(rows, columns, cursor, result);
}

// The four button overloads differ only in the type of the second argument, and that type selects
// the overload of the same shape on Top. A new kind of button action therefore needs a matching
// pair of methods, one here and one on the container.
unsigned long WYRichTextBody::CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor,
                                           WYButton* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateButton(label, formula, cursor, result);
}

unsigned long WYRichTextBody::CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                                           WYButton* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateButton(label, action, cursor, result);
}

// The parameter type differs from the overload above by a single letter, WYSimpleActions against
// WYSimpleAction. Keep the argument in its own type when forwarding it, since nothing else tells
// the container which of the two was meant.
unsigned long WYRichTextBody::CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                                           WYButton* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateButton(label, actions, cursor, result);
}

unsigned long WYRichTextBody::CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                                           WYButton* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateButton(label, script, cursor, result);
}

unsigned long WYRichTextBody::CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                             WYViewLink* result) {
    // The target is given as handles here, while the overload further down names it by replica ID.
    // Both demand the tree check, so the choice between them changes how the target is named and
    // not when the call is refused.
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateViewLink(database, view, cursor, result);
}

unsigned long WYRichTextBody::CreateDocumentLink(const WYViewFolder& view, const WYDocument& document,
                                                 WYRTCursor* cursor, WYDocumentLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateDocumentLink(view, document, cursor, result);
}

unsigned long WYRichTextBody::CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location,
                                               WYRTCursor* cursor, WYAnchorLink* result) {
    // Unlike the anchor-link overload that takes a replica ID, this one asks for the tree check,
    // and so does the next one, which takes a document and an anchor name. Code that switches
    // between the overloads can therefore meet a refusal in one that it does not meet in another.
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateAnchorLink(view, location, cursor, result);
}

unsigned long WYRichTextBody::CreateAnchorLink(const WYViewFolder& view, const WYDocument& document,
                                               const WYString& anchorName, WYRTCursor* cursor, WYAnchorLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateAnchorLink(view, document, anchorName, cursor, result);
}

unsigned long WYRichTextBody::CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor,
                                                 WYDatabaseLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateDatabaseLink(database, cursor, result);
}

// The replica ID travels by value and the session as a plain pointer, both forwarded unexamined.
// The description comes from the caller, as there is no database handle among the arguments to
// read a title from.
unsigned long WYRichTextBody::CreateDatabaseLink(TIMEDATE replicaID, const WYString& description,
                                                 WYPendrelSession* session, WYRTCursor* cursor,
                                                 WYDatabaseLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateDatabaseLink(replicaID, description, session, cursor, result);
}

// The view is a pointer here and a handle in the other overload. A null pointer is passed along as
// it stands, so its meaning is settled by the container and not by this layer.
unsigned long WYRichTextBody::CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                             const WYString& description, WYPendrelSession* session,
                                             WYRTCursor* cursor, WYViewLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateViewLink(replicaID, view, description, session, cursor, result);
}

unsigned long WYRichTextBody::CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                                 const UNIVERSALNOTEID* document, const WYString& description,
                                                 WYPendrelSession* session, WYRTCursor* cursor,
                                                 WYDocumentLink* result) {
    const unsigned long status = Ready(true);
    // The view ID and the document ID have the same pointer type, so the compiler accepts them
    // swapped. Keep the order view, then document, here and in the anchor-link call below.
    return status ? status
                  : Top->CreateDocumentLink(replicaID, view, document, description, session, cursor, result);
}

unsigned long WYRichTextBody::CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                               const UNIVERSALNOTEID* document, const WYString& description,
                                               const WYString& anchorText, WYPendrelSession* session,
                                               WYRTCursor* cursor, WYAnchorLink* result) {
    // With false, a tree that would fail the check does not stop this call; a nonzero status from
    // Ready for another cause, such as a closed body, still does.
    const unsigned long status = Ready(false);
    return status ? status
                  : Top->CreateAnchorLink(replicaID, view, document, description, anchorText, session, cursor,
                                          result);
}

unsigned long WYRichTextBody::CreateAnchorLocation(const WYString& name, WYRTCursor* cursor,
                                                   WYAnchorLocation* result) {
    // Skips the tree check in the same way as the replica-ID anchor link above, so both can still
    // be made in a body where the creators that pass true are refused.
    const unsigned long status = Ready(false);
    return status ? status : Top->CreateAnchorLocation(name, cursor, result);
}

unsigned long WYRichTextBody::CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor,
                                                      WYRTComputedSubform* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateRTComputedSubform(formula, cursor, result);
}

// The popups, the URL link, the link hotspot and the sections take a start and an end cursor in
// place of a single insertion cursor. Their order and whether they belong to this body are not
// tested here.
unsigned long WYRichTextBody::CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end,
                                              WYTextPopup* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateTextPopup(text, start, end, result);
}

unsigned long WYRichTextBody::CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                                 WYFormulaPopup* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateFormulaPopup(formula, start, end, result);
}

unsigned long WYRichTextBody::CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end,
                                            WYURLLink* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateURLLink(url, start, end, result);
}

unsigned long WYRichTextBody::CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                                WYLinkHotspot* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateLinkHotspot(link, start, end, result);
}

// Sections have no result parameter: the caller gets a status alone and has to look the new
// section up if it needs a handle.
unsigned long WYRichTextBody::CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateStringSection(title, start, end);
}

unsigned long WYRichTextBody::CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateFormulaSection(title, start, end);
}

unsigned long WYRichTextBody::CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor,
                                              WYFormField* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->CreateFormField(name, type, cursor, result);
}

unsigned long WYRichTextBody::GetFormField(const WYString& name, WYFormField* result) {
    // A lookup by name leaves the tree as it is, so it does without the check, yet it still goes
    // through Ready, because the first lookup may be what loads the item.
    const unsigned long status = Ready(false);
    return status ? status : Top->GetFormField(name, result);
}

unsigned long WYRichTextBody::GetRTSubform(const WYString& name, WYRTSubform* result) {
    const unsigned long status = Ready(false);
    return status ? status : Top->GetRTSubform(name, result);
}

unsigned long WYRichTextBody::DeleteFormField(const WYString& name) {
    // Deleting changes the tree, so the check that the matching lookup leaves out is asked for
    // here. A name that GetFormField finds can therefore still be refused for deletion.
    const unsigned long status = Ready(true);
    return status ? status : Top->DeleteFormField(name);
}

unsigned long WYRichTextBody::InsertSharedField(const WYNote& sharedField, WYRTCursor* cursor, WYFormField* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->InsertSharedField(sharedField, cursor, result);
}

// The subform comes in as a general WYRTObject, so the compiler does not hold callers to a
// subform; the argument's kind is not looked at before it reaches the container.
unsigned long WYRichTextBody::InsertSubform(const WYRTObject& subform, WYRTCursor* cursor, WYRTSubform* result) {
    const unsigned long status = Ready(true);
    return status ? status : Top->InsertSubform(subform, cursor, result);
}

unsigned long WYRichTextBody::DeleteRTSubform(const WYString& name) {
    const unsigned long status = Ready(true);
    return status ? status : Top->DeleteRTSubform(name);
}
