// The creation calls and the form-object lookups of the container handle: each hands its arguments unchanged to the
// container body's operation of the same name; an empty handle answers 0xC000001E.
#include "rtobjects.h"

// Sends each creation, lookup and deletion call on a container handle through one macro that
// returns the body's status. The macro's argument is the whole call text; its commas lie inside
// the call's own parentheses, so the preprocessor sees one argument. Written after the arrow, the
// name picks the body's operation and not the handle's method of that name. The static cast checks
// nothing at run time and relies on the handle holding a container body. Both ways through the
// macro return, so a statement placed after it in a method would never run.
#define WY_CONTAINER_FORWARD(call)                                                  \
    do {                                                                            \
        if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);              \
        return static_cast<WYRTContainerBody*>(GetRTObjectBody())->call;            \
    } while (0)

// CreateTable(3, 2, cursor, result) becomes the body's CreateTable(3, 2, cursor, result). Rows
// come first, and as both numbers have one type, a swap would compile.
unsigned long WYRTContainer::CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor,
                                         WYTable* result) {
    WY_CONTAINER_FORWARD(CreateTable(rows, columns, cursor, result));
}

// The four button overloads differ only in their second parameter. Its declared type selects the
// body's overload as well, so the body needs a match for each.
unsigned long WYRTContainer::CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor,
                                          WYButton* result) {
    WY_CONTAINER_FORWARD(CreateButton(label, formula, cursor, result));
}

unsigned long WYRTContainer::CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                                          WYButton* result) {
    WY_CONTAINER_FORWARD(CreateButton(label, action, cursor, result));
}

unsigned long WYRTContainer::CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                                          WYButton* result) {
    WY_CONTAINER_FORWARD(CreateButton(label, actions, cursor, result));
}

unsigned long WYRTContainer::CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                                          WYButton* result) {
    WY_CONTAINER_FORWARD(CreateButton(label, script, cursor, result));
}

unsigned long WYRTContainer::CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                            WYViewLink* result) {
    WY_CONTAINER_FORWARD(CreateViewLink(database, view, cursor, result));
}

// No database is passed here, only the view and the document.
unsigned long WYRTContainer::CreateDocumentLink(const WYViewFolder& view, const WYDocument& document,
                                                WYRTCursor* cursor, WYDocumentLink* result) {
    WY_CONTAINER_FORWARD(CreateDocumentLink(view, document, cursor, result));
}

// This overload takes the target as one location object; the next one takes a document and an
// anchor name in its place.
unsigned long WYRTContainer::CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location,
                                              WYRTCursor* cursor, WYAnchorLink* result) {
    WY_CONTAINER_FORWARD(CreateAnchorLink(view, location, cursor, result));
}

unsigned long WYRTContainer::CreateAnchorLink(const WYViewFolder& view, const WYDocument& document,
                                              const WYString& anchorName, WYRTCursor* cursor, WYAnchorLink* result) {
    WY_CONTAINER_FORWARD(CreateAnchorLink(view, document, anchorName, cursor, result));
}

unsigned long WYRTContainer::CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor,
                                                WYDatabaseLink* result) {
    WY_CONTAINER_FORWARD(CreateDatabaseLink(database, cursor, result));
}

// The replica ID is taken by value and ends with this call, so the body must not keep a pointer or
// reference to it.
unsigned long WYRTContainer::CreateDatabaseLink(TIMEDATE replicaID, const WYString& description,
                                                WYPendrelSession* session, WYRTCursor* cursor,
                                                WYDatabaseLink* result) {
    WY_CONTAINER_FORWARD(CreateDatabaseLink(replicaID, description, session, cursor, result));
}

// The view ID, session, cursor and result are plain pointers, handed on without a null test;
// whether null is accepted is up to the body.
unsigned long WYRTContainer::CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                            const WYString& description, WYPendrelSession* session,
                                            WYRTCursor* cursor, WYViewLink* result) {
    WY_CONTAINER_FORWARD(CreateViewLink(replicaID, view, description, session, cursor, result));
}

// View and document IDs share one pointer type, so only their order tells them apart: view first,
// then document.
unsigned long WYRTContainer::CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                                const UNIVERSALNOTEID* document, const WYString& description,
                                                WYPendrelSession* session, WYRTCursor* cursor,
                                                WYDocumentLink* result) {
    WY_CONTAINER_FORWARD(CreateDocumentLink(replicaID, view, document, description, session, cursor, result));
}

// Description and anchor text are both strings, description first. Exchanging them would compile
// and put each text in the other's place.
unsigned long WYRTContainer::CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                              const UNIVERSALNOTEID* document, const WYString& description,
                                              const WYString& anchorText, WYPendrelSession* session,
                                              WYRTCursor* cursor, WYAnchorLink* result) {
    WY_CONTAINER_FORWARD(
        CreateAnchorLink(replicaID, view, document, description, anchorText, session, cursor, result));
}

unsigned long WYRTContainer::CreateAnchorLocation(const WYString& name, WYRTCursor* cursor,
                                                  WYAnchorLocation* result) {
    WY_CONTAINER_FORWARD(CreateAnchorLocation(name, cursor, result));
}

unsigned long WYRTContainer::CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor,
                                                     WYRTComputedSubform* result) {
    WY_CONTAINER_FORWARD(CreateRTComputedSubform(formula, cursor, result));
}

// From here to the sections, a start and an end cursor replace the single cursor. Their order
// isn't checked at this level.
unsigned long WYRTContainer::CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end,
                                             WYTextPopup* result) {
    WY_CONTAINER_FORWARD(CreateTextPopup(text, start, end, result));
}

unsigned long WYRTContainer::CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                                WYFormulaPopup* result) {
    WY_CONTAINER_FORWARD(CreateFormulaPopup(formula, start, end, result));
}

unsigned long WYRTContainer::CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end,
                                           WYURLLink* result) {
    WY_CONTAINER_FORWARD(CreateURLLink(url, start, end, result));
}

unsigned long WYRTContainer::CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                               WYLinkHotspot* result) {
    WY_CONTAINER_FORWARD(CreateLinkHotspot(link, start, end, result));
}

// Sections have no result parameter, so the status is all the caller gets back.
unsigned long WYRTContainer::CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end) {
    WY_CONTAINER_FORWARD(CreateStringSection(title, start, end));
}

unsigned long WYRTContainer::CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end) {
    WY_CONTAINER_FORWARD(CreateFormulaSection(title, start, end));
}

// The type is passed on without a check here that it names a form field, and the result is the
// general field handle whatever the type.
unsigned long WYRTContainer::CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor,
                                             WYFormField* result) {
    WY_CONTAINER_FORWARD(CreateFormField(name, type, cursor, result));
}

// Const covers the handle only. A static cast can't remove const, so GetRTObjectBody has to give a
// non-const body here too.
unsigned long WYRTContainer::GetFormField(const WYString& name, WYFormField* result) const {
    WY_CONTAINER_FORWARD(GetFormField(name, result));
}

unsigned long WYRTContainer::GetRTSubform(const WYString& name, WYRTSubform* result) const {
    WY_CONTAINER_FORWARD(GetRTSubform(name, result));
}

// Works by name alone and takes no field handle, so nothing here updates handles the caller
// already holds.
unsigned long WYRTContainer::DeleteFormField(const WYString& name) { WY_CONTAINER_FORWARD(DeleteFormField(name)); }

unsigned long WYRTContainer::DeleteRTSubform(const WYString& name) { WY_CONTAINER_FORWARD(DeleteRTSubform(name)); }
