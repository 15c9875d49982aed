// Hotspots around a graphic: a hotspot's content replaced by a copy of a graphic, and the
// popups, URL links and link hotspots made with a graphic as what the reader clicks.
#include "rthandles.h"
#include "rtkinds.h"
#include "wygraphic.h"
#include "wyrthot.h"

unsigned long WYHotspotBody::SetGraphicContent(const WYRTObject& graphic) {
    if (graphic.IsNull() || !graphic.IsType(WYRTTYPE_GRAPHIC)) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    try {
        // The copy is made before the old content goes.
        WYRTObject copy;
        unsigned long status = copy.Copy(graphic);
        if (status) return status;
        return wy::Journaled(nullptr, [&](wy::EditJournal& journal) -> unsigned long {
            while (WYRTObjectBody* child = FirstChild()) {
                const unsigned long taken = journal.take(child, true);
                if (taken) return taken;
            }
            const unsigned long appended = AppendChild(copy);
            if (!appended) journal.added(wy::RTAccess::Body(copy));
            return appended;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYHotspot::SetValue(const WYGraphic& graphic) {
    return wy::WithBody<WYHotspotBody>(*this, [&](WYHotspotBody* body) { return body->SetGraphicContent(graphic); });
}

namespace {

// Gives a hotspot just made with an empty text the graphic as its only content; throws.
void takeGraphic(WYHotspot& hotspot, const WYGraphic& graphic) {
    const unsigned long status = hotspot.SetValue(graphic);
    if (status) wy::Throw(status);
}

}  // namespace

WYTextPopup::WYTextPopup(const WYString& popupText, const WYGraphic& content) : WYTextPopup(popupText, WYString("")) {
    takeGraphic(*this, content);
}

WYFormulaPopup::WYFormulaPopup(const WYFormula& formula, const WYGraphic& content) : WYFormulaPopup(formula, WYString("")) {
    takeGraphic(*this, content);
}

WYURLLink::WYURLLink(const WYString& url, const WYGraphic& content) : WYURLLink(url, WYString("")) {
    takeGraphic(*this, content);
}

WYLinkHotspot::WYLinkHotspot(const WYDatabaseLink& link, const WYGraphic& content) : WYLinkHotspot(link, WYString("")) {
    takeGraphic(*this, content);
}
