// wydesflags.h - the decoded "$Flags" item of a design note (form, subform, shared field, view,
// folder, agent): one bit for every letter the library knows, in four 16-bit words, and the
// other characters kept as text so that writing the item back loses none of them. Internal to
// the library: the design bodies embed one record each.
#ifndef WYDESFLAGS_H
#define WYDESFLAGS_H

#include "wycommon.h"
#include "wystring.h"
#include "wytext.h"

// The name of the design flags item.
#define WYDESFLAGS_ITEM_NAME "$Flags"
// Library item type of text and text-list items.
#define WYDESFLAGS_TEXT_TYPE 0x501UL
// Fourth word: the record was changed in memory and the item must be written.
#define WYDESFLAGS_MODIFIED 0x8000
// Item flags and option of the write: a summary item that replaces an item of the name.
#define WYDESFLAGS_ITEM_FLAGS 4
// The write's option: an item of the name is replaced.
#define WYDESFLAGS_REPLACE 0x20000UL

// The letters, each with its word and bit (writer order: second, third, first, fourth word):
//   second  A 0x1  C 0x2  D 0x4  H 0x8  N 0x10  U 0x20  x 0x40
//   third   c 0x1  F 0x2  G 0x4  o 0x8  p 0x10  T 0x20
//   first   B 0x1  S 0x2  E 0x4  f 0x8  I 0x10  J 0x20  L 0x40  q 0x80  X 0x100  s 0x200  t 0x400
//           u 0x800
//   fourth  Q 0x1  M 0x2  O 0x4  d 0x8  P 0x10  R 0x20  V 0x40  Y 0x80  n 0x100  w 0x200  3 0x400
//           "4" 0x800 (written back as "456789"; "5" to "9" alone are dropped)
class WYAPI WYDesignFlags {
public:
    // No letters: the four words zero, no other letters.
    WYDesignFlags();
    // Frees the other letters' text.
    ~WYDesignFlags();
    // A copy of the other's words and letters.
    WYDesignFlags(const WYDesignFlags& other) = default;
    // Copies the words and the other letters, and marks the record modified.
    WYDesignFlags& operator=(const WYDesignFlags& other);

    // Zeroes the four words (the other letters stay).
    void Clear();

    // Replaces the record by the note's "$Flags" item: 0xD00000FA (record unchanged) when the
    // note has no text item of that name; a failure to read it is returned likewise.
    template <class NoteBody>
    unsigned long ReadFromNote(NoteBody* note) {
        WYAssert(note != nullptr ? 1 : 0, "note", "desflags", 131);
        if (note->GetItemType(WYDESFLAGS_ITEM_NAME) != WYDESFLAGS_TEXT_TYPE) return WYWARN_NOT_FOUND;
        WYText item;
        const unsigned long status = note->GetItem(WYDESFLAGS_ITEM_NAME, &item);
        if (status) return status;
        return ReadFromText(item);
    }

    // Writes the record as the note's "$Flags" item (replacing it); on success the modified
    // mark is cleared.
    template <class NoteBody>
    unsigned long WriteToNote(NoteBody* note) {
        WYAssert(note != nullptr ? 1 : 0, "note", "desflags", 380);
        WYText item;
        item << GetText();
        const unsigned long status =
            note->CreateItem(WYDESFLAGS_ITEM_NAME, item, WYDESFLAGS_ITEM_FLAGS, WYDESFLAGS_REPLACE, nullptr);
        if (status == 0) FourthWord &= static_cast<std::uint16_t>(~WYDESFLAGS_MODIFIED);
        return status;
    }

    // Decodes the first element of a "$Flags" value into the record; 0.
    unsigned long ReadFromText(const WYText& flags);
    // The item's text: the letters of the set bits in writer order, then the other letters.
    WYString GetText() const;

    // Set (on nonzero) or clear bits of one word; each marks the record modified.
    void SetFirstWordFlag(unsigned short bits, int on);
    // Sets (on nonzero) or clears bits of the second word.
    void SetSecondWordFlag(unsigned short bits, int on);
    // Sets (on nonzero) or clears bits of the third word.
    void SetThirdWordFlag(unsigned short bits, int on);
    // Sets (on nonzero) or clears bits of the fourth word.
    void SetFourthWordFlag(unsigned short bits, int on);

    std::uint16_t FirstWord = 0;  // The first word's letters (see the class).
    std::uint16_t SecondWord = 0;  // The second word's letters.
    std::uint16_t ThirdWord = 0;  // The third word's letters.
    std::uint16_t FourthWord = 0;  // The fourth word's letters and the modified mark (WYDESFLAGS_MODIFIED).
    WYString OtherFlags;  // characters of "$Flags" that no bit stands for, in their order
};

#endif
