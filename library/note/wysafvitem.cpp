// The item side of a simple-action field value: its value handed out as a free-standing item
// and set from an item (items belong to the note layer).
#include "wyaction.h"
#include "wyitem.h"
#include "wytext.h"
#include "wynumbers.h"
#include "wydatetimes.h"
#include "wycoreint.h"
#include "npendrel.h"

#include <cstring>

unsigned long WYSimpleFieldValue::GetValueItemType() const {
    const WYSimpleFieldValueBody* body = GetSimpleFieldValueBody();
    if (body->Value.size() < 2) return WYITEMTYPE_NONE;
    unsigned short type = 0;
    std::memcpy(&type, body->Value.data(), 2);
    return WYItemTypeFromQSFType(type, 0, WYCLASSID_WYSIMPLEFIELDVALUEBODY);
}

unsigned long WYSimpleFieldValue::GetValueItem(WYItem* item) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!item) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYSimpleFieldValueBody* body = GetSimpleFieldValueBody();
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        // A value needs at least its type word.
        if (body->Value.size() < 2) wy::Throw(WYERR_INVALID_PARAMETER);
        unsigned short type = 0;
        std::memcpy(&type, body->Value.data(), 2);
        const char* data = body->Value.data() + 2;
        const auto length = static_cast<unsigned short>(body->Value.size() - 2);
        WYItemBody* made = nullptr;
        switch (GetValueItemType()) {
        case WYITEMTYPE_TEXT:
            made = new WYTextBody(data, type, length);
            break;
        case WYITEMTYPE_NUMBERS:
            made = new WYNumbersBody(data, type, length);
            break;
        case WYITEMTYPE_DATETIMES:
            made = new WYDatetimesBody(data, type, length);
            break;
        default:
            made = new WYItemBody(body->Value.data(), type, static_cast<unsigned long>(body->Value.size()));
            break;
        }
        item->Assign(nullptr, made);
        return 0;
    }));
}

unsigned long WYSimpleFieldValue::SetValueItem(const WYItem& item) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    WYSimpleFieldValueBody* body = GetSimpleFieldValueBody();
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        const unsigned long size = item.GetValueSize();
        if (size > 65535UL - ODSLength(_CDSAFIELDVALUE) - body->Word(2)) return WYERR_RECORD_64K;
        // Read into a buffer first: a failed read leaves the value as it was.
        std::string value(size, '\0');
        if (const unsigned long status = item.Read(0, size, &value[0])) return status;
        body->Value = std::move(value);
        body->SetWord(3, static_cast<unsigned short>(size));
        body->SetWord(0, static_cast<unsigned short>(body->GetSize()));
        return 0;
    }));
}
