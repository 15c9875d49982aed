// wyftsearch.h - full text: the options of a full-text search and the statistics of an index
// update. The searches themselves are operations of databases (wydatabase.h) and views
// (wyview.h).
#ifndef WYFTSEARCH_H
#define WYFTSEARCH_H

#include "wycommon.h"
#include "wyidtable.h"

// Sort orders of a full-text search.
#define WYFTSORT_RELEVANCE 8  // Most relevant first.
#define WYFTSORT_NEWEST_FIRST 32  // Newest first.
#define WYFTSORT_OLDEST_FIRST 96  // Oldest first.

// The options of a full-text search: the most documents it returns (default 250) and the
// engine's option bits (default 0x288: by relevance, word stems).
class WYAPI WYFTSearchOptions : public WYPendrelClass {
public:
    // The default options: 250 documents, by relevance, word stems.
    WYFTSearchOptions();
    // A copy of the other's options.
    WYFTSearchOptions(const WYFTSearchOptions& other);
    // Frees nothing of its own.
    ~WYFTSearchOptions() override;
    // Takes the other's options.
    WYFTSearchOptions& operator=(const WYFTSearchOptions& other);
    // WYCLASSID_WYFTSEARCHOPTIONS.
    WYCLASSID GetClassID() const override;

    // The most documents a search returns (0: no limit).
    unsigned long GetMaxDocuments() const { return MaxDocuments; }
    // Above 0xFFFF: 0xC0000019, nothing changed.
    unsigned long SetMaxDocuments(unsigned long maximum);
    // 8, 32 or 96.
    unsigned long GetSortOrder() const;
    // Only 8, 32 and 96 (else 0xC0000019, nothing changed).
    unsigned long SetSortOrder(unsigned long order);
    // 1 when words are also found by their stems, else 0.
    int GetStemWords() const { return (Options & 0x200) ? 1 : 0; }
    // Finds words by their stems too (on nonzero) or not.
    void SetStemWords(int on) { SetBit(0x200, on); }
    // 1 when words are also found by their synonyms, else 0.
    int GetThesaurusWords() const { return (Options & 0x400) ? 1 : 0; }
    // Finds words by their synonyms too (on nonzero) or not.
    void SetThesaurusWords(int on) { SetBit(0x400, on); }

private:
    friend class WYDatabaseBody;
    friend class WYVFNavigatorBody;
    unsigned long GetOptions() const { return Options; }
    void SetBit(std::uint32_t bit, int on) { Options = on ? (Options | bit) : (Options & ~bit); }

    std::uint16_t MaxDocuments = 250;
    std::uint32_t Options = 0x288;
};

// The counts an index update reports.
class WYAPI WYFTIndexStatistics : public WYPendrelClass {
public:
    // Counts of 0.
    WYFTIndexStatistics();
    // A copy of the other's counts.
    WYFTIndexStatistics(const WYFTIndexStatistics& other);
    // Frees nothing of its own.
    ~WYFTIndexStatistics() override;
    // Takes the other's counts.
    WYFTIndexStatistics& operator=(const WYFTIndexStatistics& other);
    // WYCLASSID_WYFTINDEXSTATISTICS.
    WYCLASSID GetClassID() const override;

    // Documents the update added to the index.
    unsigned long GetNumberOfDocsAdded() const { return DocsAdded; }
    // Documents the update indexed again.
    unsigned long GetNumberOfDocsUpdated() const { return DocsUpdated; }
    // Documents the update took out of the index.
    unsigned long GetNumberOfDocsDeleted() const { return DocsDeleted; }
    // Bytes the update indexed.
    unsigned long GetNumberOfBytesIndexed() const { return BytesIndexed; }

private:
    friend class WYDatabaseBody;
    // Copies the four counts of the engine's statistics record.
    void Assign(const void* engineStatistics);

    std::uint32_t DocsAdded = 0;
    std::uint32_t DocsUpdated = 0;
    std::uint32_t DocsDeleted = 0;
    std::uint32_t BytesIndexed = 0;
};

// The body of a document array that holds a full-text search result: the engine's result
// buffer (locked while the body lives) with the note IDs in result order and their scores, and
// an ID table built from it on first request. Internal to the library.
class WYAPI WYFTArrayBody : public WYIDTable {
public:
    // Takes over the result buffer; a null one throws 0xC0000017.
    explicit WYFTArrayBody(MEMHANDLE results);
    // Frees the result buffer and the ID table.
    ~WYFTArrayBody() override;
    // WYCLASSID_WYFTARRAYBODY.
    WYCLASSID GetClassID() const override;

    // 1 when the note ID is among the results, else 0.
    int IsPresent(unsigned long noteID) override;
    // An ID table of the results, built on the first request.
    DHANDLE GetIDTableHandle() override;
    // Index past the count: 0xC000001B (thrown).
    unsigned long GetNoteID(unsigned long index) override;
    // The number of results.
    unsigned long GetCount() override { return Count; }
    // The search score of the result at the index (past the count: WYERR_SUBSCRIPT, thrown).
    unsigned long GetFTSearchScore(unsigned long index);

private:
    WYFTArrayBody(const WYFTArrayBody&) = delete;
    WYFTArrayBody& operator=(const WYFTArrayBody&) = delete;

    std::uint32_t Count = 0;
    MEMHANDLE Results = NULLHANDLE;
    DHANDLE Table = NULLHANDLE;
    unsigned char* Locked = nullptr;
    std::uint32_t Size = 0;  // bytes of the result buffer
};

#endif
