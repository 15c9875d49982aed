// The value form that number and date/time values share (not part of the public interface): a
// plain value (type word, then one 8-byte entry or nothing) or a range list (type word, {WORD
// list count, WORD range count}, the 8-byte entries, then the 16-byte range pairs). The number
// and date/time bodies keep their own rules (where an element may go, which status refuses it)
// and leave the rest to RangeList, which works on the elements as a wy::RangeImage and writes
// every changed list back in the range form. A value kind is given by its body class, its entry
// type (8 bytes) and the type words of its plain and list forms.
#pragma once

#include "wylisthandle.h"

#include <cstddef>

namespace wy {

// An entry or range pair as its stored bytes, and back.
template <class T>
std::array<unsigned char, sizeof(T)> StoredBytes(const T& value) {
    std::array<unsigned char, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

template <class T>
T FromStoredBytes(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <class Body, class Entry, WORD kPlainType, WORD kListType>
class RangeList {
public:
    static_assert(sizeof(Entry) == 8, "an entry is 8 bytes");

    // Gives a free-standing body its own value: the type word (the caller has checked it) and
    // length raw bytes after it; throws its failures (assertions in the module named).
    static void Make(Body* body, const void* value, unsigned short type, unsigned short length, const char* module) {
        WY_ASSERT_TEXT(length == 0 || value != nullptr, "value", module);
        if (length + 2UL > ITEM_MAX_VALUE) Throw(WYERR_INVALID_PARAMETER);
        WYItemBody* item = body;
        item->MakeOwnedValue(type, value, length + 2UL);
        item->Count = length == 0 ? 0 : static_cast<std::int32_t>(Read(body).count());
    }

    // The elements of the body's value; throws its failures.
    static RangeImage Read(Body* body) {
        RangeImage image;
        const unsigned long status = static_cast<WYItemBody*>(body)->ReadRangeImage(&image);
        if (status) Throw(status);
        return image;
    }

    // The elements of the body's value; status.
    static unsigned long ReadImage(Body* body, RangeImage* image) {
        return WYCheckStatus(static_cast<WYItemBody*>(body)->ReadRangeImage(image));
    }

    // Writes the elements as the body's value, in the range form; status.
    static unsigned long Write(Body* body, const RangeImage& image) {
        return WYCheckStatus(static_cast<WYItemBody*>(body)->WriteRangeImage(kListType, image));
    }

    // Makes the value the one entry in the plain form (the caller has checked the body); a
    // failed resize is the status.
    static unsigned long StorePlain(Body* body, const Entry& entry) {
        WYItemBody* item = body;
        const unsigned long status = item->SetValueSize(10);
        if (status) return status;
        {
            const ValueLock lock(item);
            WriteWord(lock.get(), kPlainType);
            std::memcpy(lock.get() + 2, &entry, sizeof entry);
        }
        item->Count = 1;
        item->ItemType = kPlainType;
        return 0;
    }

    // Inserts at index (at most the element count, else 0xC000001A) what place(image) puts
    // into the elements; place may refuse with a status. Status.
    template <class Place>
    static unsigned long InsertAt(Body* body, unsigned long index, Place place) {
        RangeImage image;
        unsigned long status = ReadAt(body, index, &image);
        if (status) return status;
        status = place(image);
        if (status) return WYCheckStatus(status);
        return Write(body, image);
    }

    // Inserts an entry among the entries; an index past them is refused with amongRanges.
    static unsigned long InsertEntry(Body* body, unsigned long index, const Entry& entry, unsigned long amongRanges) {
        return InsertAt(body, index, [&](RangeImage& image) -> unsigned long {
            if (index > image.singles.size()) return amongRanges;
            image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), StoredBytes(entry));
            return 0;
        });
    }

    // Inserts the elements of another list of the kind at index, as Merge does.
    template <class Place>
    static unsigned long InsertList(Body* body, unsigned long index, Body* other, Place place) {
        RangeImage image;
        const unsigned long status = ReadAt(body, index, &image);
        if (status) return status;
        return Merge(body, &image, other, place);
    }

    // Puts the elements of another list of the kind (added) into this value's elements (image)
    // as place(image, added) says; place may refuse with a status. A list without elements
    // adds nothing, and a value without elements becomes a copy of the other's. Status.
    template <class Place>
    static unsigned long Merge(Body* body, RangeImage* image, Body* other, Place place) {
        if (!other) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        RangeImage added;
        unsigned long status = ReadImage(other, &added);
        if (status) return status;
        if (added.count() == 0) return 0;
        if (image->count() == 0) return body->WYItemBody::SetValue(other);
        status = place(*image, static_cast<const RangeImage&>(added));
        if (status) return WYCheckStatus(status);
        return Write(body, *image);
    }

    // Deletes count elements from index on, entries and range pairs alike; the one entry of
    // a plain value leaves the type word alone. Status.
    static unsigned long Delete(Body* body, unsigned long index, unsigned long count) {
        WYItemBody* item = body;
        unsigned long status = item->CheckValue();
        if (status) return WYCheckStatus(status);
        if (count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        RangeImage image;
        status = ReadImage(body, &image);
        if (status) return status;
        const unsigned long have = image.count();
        if (index >= have || count > have - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        if (item->ItemType != kListType) {
            status = item->SetValueSize(2);
            if (status == 0) item->Count = 0;
            return status;
        }
        const unsigned long l = image.singles.size();
        const unsigned long entries = index >= l ? 0 : (index + count > l ? l - index : count);
        const unsigned long from = index < l ? index : l;
        const unsigned long firstRange = index >= l ? index - l : 0;
        image.singles.erase(image.singles.begin() + static_cast<std::ptrdiff_t>(from),
                            image.singles.begin() + static_cast<std::ptrdiff_t>(from + entries));
        image.ranges.erase(image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange),
                           image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange + count - entries));
        return Write(body, image);
    }

    // The elements as texts joined by the separator; elementText(index, &text) makes the text
    // of one element and gives a status. Status: the first failure, if any.
    template <class ElementText>
    static unsigned long GetText(Body* body, WYString* text, const WYString& separator, ElementText elementText) {
        if (!text) return WYCheckStatus(WYERR_NULL_POINTER);
        return StatusOf([&] {
            std::vector<WYString> texts;
            const unsigned long count = body->GetCount();
            for (unsigned long i = 0; i < count; ++i) {
                WYString one;
                const unsigned long status = elementText(i, &one);
                if (status) Throw(status);
                texts.push_back(one);
            }
            *text = JoinTexts(texts, separator);
        });
    }

private:
    // The elements for a change at index, which must not pass the element count; status.
    static unsigned long ReadAt(Body* body, unsigned long index, RangeImage* image) {
        const unsigned long status = ReadImage(body, image);
        if (status) return status;
        if (index > image->count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        return 0;
    }
};

}  // namespace wy
