// Internal interface of collection snapshots: the entries of a view in collection order
// (categories, documents, responses, each before its descendants), kept in chunks that
// snapshots share. A new snapshot copies the table of chunks and only the chunks that its
// changes touch (one that no collection holds is changed in place), so that bringing a view up
// to date costs in proportion to the changes. Each
// chunk counts its entries per level, so that parents, subtree ends, sibling numbers and
// positions are found by passing over whole chunks.
#pragma once

#include "npendrel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {
namespace view {

// A sort key of a view: one collate descriptor of "$Collation" (or a sorted column).
struct SortKey {
    std::string name;  // internal name of the column (summary item)
    bool descending = false;
    bool caseInsensitive = true;
    bool accentInsensitive = true;
    bool categorized = false;
};

constexpr uint8_t kEntryCategory = 0x01;
constexpr uint8_t kEntryResponse = 0x02;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// 12 bytes: the key's length is where the entry before ends.
struct Entry {
    NOTEID id = 0;       // note ID, or NOTEID_CATEGORY | category number
    uint32_t keyEnd = 0;  // the end of its sort key in the chunk's key bytes (a category: its values' part)
    uint8_t level = 0;
    uint8_t flags = 0;
};

inline bool isCategoryEntry(const Entry& e) { return (e.flags & kEntryCategory) != 0; }
inline bool isResponseEntry(const Entry& e) { return (e.flags & kEntryResponse) != 0; }

struct Chunk {
    std::vector<Entry> entries;
    // The entries' sort keys side by side, in entry order: each starts where the one before ends.
    std::string keys;
    // Chunks hold at most kChunkMax entries (a chunk that grows past it is split before its
    // counts are used), so 16 bits count them.
    uint16_t perLevel[COLLECTION_MAX_LEVEL + 1] = {};
    // Per level: the offset of the first and of the last entry no deeper than it (kNoOffset
    // when none is), so that walks to a shallower entry pass over a chunk without reading it.
    static constexpr uint16_t kNoOffset = 0xFFFF;
    uint16_t firstAtMost[COLLECTION_MAX_LEVEL + 1] = {};
    uint16_t lastAtMost[COLLECTION_MAX_LEVEL + 1] = {};
    uint8_t minLevel = 0xFF;
    uint8_t maxLevel = 0;
    // For a search by key: how many bytes all the chunk's keys begin with, and of each entry's
    // key the four bytes after them as a number (big-endian, zeros past the key's end), so that
    // a search compares numbers side by side and reads a key only where they tie.
    uint32_t common = 0;
    std::vector<uint32_t> heads;
    static uint32_t headOf(std::string_view key, size_t common);
    size_t keyStart(size_t o) const { return o == 0 ? 0 : entries[o - 1].keyEnd; }
    // The key of the entry at an offset.
    std::string_view key(size_t o) const {
        return std::string_view(keys).substr(keyStart(o), entries[o].keyEnd - keyStart(o));
    }
    // A chunk of a paged snapshot not read yet: its entries are placeholders (their number and
    // levels right), and `first` is a key no entry of it sorts before, its lead in a search (it
    // points into the snapshot's PageSource). `page` names the stored page it stands for.
    bool unread = false;
    std::string_view first;
    uint32_t page = 0;
    void append(NOTEID id, uint8_t level, uint8_t flags, std::string_view key);
    // The entries of [from, to) replaced by others, whose key ends count in their own key bytes.
    void replace(size_t from, size_t to, const std::vector<Entry>& others, std::string_view otherKeys);
    void recount();
};

// A document of a view as the index holds it: a response names its parent document.
struct DocRow {
    NOTEID note = 0;
    NOTEID parent = 0;
    std::string key;
};

// The main documents of a snapshot made as it is read (Snapshot::stream), in key order.
class Feed {
public:
    virtual ~Feed() = default;
    // The next main document into *row; *got false at the end. A failure is returned.
    virtual STATUS next(DocRow* row, bool* got) = 0;
    // Whether what the feed read changed while it read (another process changed the rows): the
    // snapshot is then no one moment's state of them.
    virtual bool changed() const = 0;
    // Whether what the feed has still to give is fixed: it reads a state of the rows held for it
    // (or holds the rest already), so that a change of the rows meanwhile changes nothing of it.
    virtual bool ownState() const = 0;
    // The note IDs of every main document the feed gives, from its start to its end (those given
    // already among them), ascending, read without their keys: *read false (nothing read) when
    // the feed cannot tell them so, or no longer reads the state it began in.
    virtual STATUS mainNoteIds(std::vector<NOTEID>* ids, bool* read) {
        (void)ids;
        *read = false;
        return NOERROR;
    }
};

// A stored page as a paged snapshot counts it: its first key and its number of documents.
struct PageCount {
    std::string first;
    uint32_t count = 0;
};

// The stored pages of a view without categories or responses, counted in one state of the
// stored index and read in it as paged snapshots (Snapshot::paged) first reach their entries.
// The snapshots made from one (copies changed with this process's changes among them) share
// the chunks of the pages not read yet.
class PageSource {
public:
    virtual ~PageSource() = default;
    // The pages in key order.
    virtual const std::vector<PageCount>& pages() const = 0;
    // The chunks made for the pages (by page), each filled when the read must end early.
    virtual void track(const std::vector<std::shared_ptr<Chunk>>& chunks) = 0;
    // Reads a chunk's page into it (its documents in key order within the page's range, as
    // many as counted, else ERR_CORRUPT). A failure is kept: every later fill meets it.
    virtual STATUS fill(Chunk* chunk) = 0;
    // Fills every tracked chunk not read yet; then the read ends.
    virtual STATUS fillAll() = 0;
    // Whether pages are still to be read in the held read, and whether a read failed.
    virtual bool open() const = 0;
    virtual STATUS failure() const = 0;
    // The note IDs of every page's documents, ascending, in the same state; *read false when
    // they cannot be read so (some may have been appended).
    virtual STATUS noteIds(std::vector<NOTEID>* ids, bool* read) = 0;
};

class Snapshot {
public:
    // categoryLevels: the view's leading categorised keys (levels 0 .. n-1 are categories, the
    // main documents stand at level n, responses below them).
    Snapshot(const std::vector<SortKey>& keys, size_t categoryLevels);

    // The number of entries (a snapshot being read takes the rest of its documents in first).
    uint32_t size() const {
        if (stream_) takeAll();
        return starts_.back();
    }
    uint8_t categoryLevels() const { return categories_; }
    // Whether entry i is there: a snapshot being read takes its documents in as far as that.
    bool has(uint32_t i) const {
        if (i < starts_.back()) return true;
        if (stream_) reach(i);
        return i < starts_.back();
    }
    // The entry at an index and its key (one that is there: see has). hint (may be null) keeps
    // the chunk last used, which makes walks cheap.
    const Entry& at(uint32_t i, size_t* hint = nullptr) const {
        if (i >= starts_.back() && stream_) reach(i);
        const size_t c = chunkAt(i, hint);
        return chunk(c).entries[i - starts_[c]];
    }
    std::string_view key(uint32_t i, size_t* hint = nullptr) const {
        if (i >= starts_.back() && stream_) reach(i);
        const size_t c = chunkAt(i, hint);
        return chunk(c).key(i - starts_[c]);
    }
    // The response depth of an entry (0 for categories and main documents).
    uint16_t indent(const Entry& e) const {
        return isCategoryEntry(e) || e.level <= categories_ ? 0 : static_cast<uint16_t>(e.level - categories_);
    }

    // The last index before i of an entry no deeper than level, or kNone.
    uint32_t prevAtMost(uint32_t i, uint8_t level) const;
    // The first index from i on of an entry no deeper than level, or size().
    uint32_t nextAtMost(uint32_t i, uint8_t level) const;
    uint32_t parent(uint32_t i) const;      // kNone at the top
    uint32_t subtreeEnd(uint32_t i) const;  // the index after the entry's last descendant
    // Entries of a level in [from, to), and the nth (1-based) of them (kNone when fewer).
    uint32_t countAtLevel(uint32_t from, uint32_t to, uint8_t level) const;
    uint32_t nthAtLevel(uint32_t from, uint32_t to, uint8_t level, uint32_t n) const;
    // The entry a position names (false when none) and the position of an entry.
    bool locate(const COLLECTIONPOSITION& pos, uint32_t* index) const;
    void position(uint32_t i, COLLECTIONPOSITION* pos) const;

    // Among the entries of [from, to) that are no responses (from must be one, or to): the first
    // whose key fails before; before must hold for a leading run of them only. A caller that
    // knows before to hold exactly for the keys that sort below some bytes (compared as unsigned
    // bytes, a shorter run first) gives them as below: the search then compares bytes, most of
    // them side by side in the chunks' heads, without calling before.
    uint32_t partition(uint32_t from, uint32_t to, const std::function<bool(std::string_view)>& before,
                       const std::string_view* below = nullptr) const;
    // As partition, for a leading run that is likely short: steps out from `from` in growing
    // strides, then halves the last one.
    uint32_t gallop(uint32_t from, uint32_t to, const std::function<bool(std::string_view)>& before) const;
    // The main document or category whose key is key, or kNone.
    uint32_t findKey(std::string_view key) const;
    // The note IDs of the documents (no categories), ascending. A snapshot being read, without
    // categories and with every response placed already, asks its feed for the rest rather than
    // taking every document in.
    STATUS noteIds(std::vector<NOTEID>* ids) const;

    size_t memoryBytes() const;

    // ---- Made as they are read ----
    // Whether the snapshot still takes documents in from its feed, or has pages not read yet.
    bool streaming() const { return stream_ != nullptr || (pages_ && pages_->open()); }
    // Whether it is (or was) read page by page (Snapshot::paged): it then changes with this
    // process's changes without reading its other pages.
    bool paged() const { return pages_ != nullptr; }
    // The changes a paged snapshot was changed with since its pages were counted (each keeps
    // the read of their state going).
    uint32_t carried() const { return carried_; }
    void carry() { ++carried_; }
    // Takes every document in now; the feed's failure (kept: every later call that needs more
    // meets it again, thrown as a StatusError).
    STATUS complete() const;
    // The feed failed, or what it read changed while it read: the snapshot is not to be kept as
    // the stored rows' state.
    bool spoiled() const { return spoiled_ || (pages_ && pages_->failure()); }
    // Whether a change of the stored rows leaves what it is still to read as it was (see Feed).
    bool readsOwnState() const;

    // ---- Making snapshots (before they are shared) ----
    // The snapshot of the main documents that nextMain gives one by one in key order (until it
    // answers false; the row may be reused) and of their responses (by parent, each list in key
    // order). Responses whose parent is not there are left out, as are main documents whose keys
    // lack the category values.
    using Responses = std::unordered_map<NOTEID, std::vector<DocRow>>;
    static std::shared_ptr<Snapshot> build(const std::vector<SortKey>& keys, size_t categoryLevels,
                                           const std::function<bool(DocRow*)>& nextMain, Responses responses);
    // The same made as it is read: the main documents come from the feed as far as a caller
    // asks for entries (a walk forward, a place by key, a position), and the calls that need
    // them all (the size, a count to the end, a copy, a change) take the rest in first. Reading
    // in batches that grow with what is read, a whole walk costs what the whole build does.
    static std::shared_ptr<Snapshot> stream(const std::vector<SortKey>& keys, size_t categoryLevels,
                                            std::unique_ptr<Feed> feed, Responses responses);
    // A snapshot sharing this one's chunks, to be changed (a snapshot being read takes the rest
    // of its documents in first).
    std::shared_ptr<Snapshot> copy() const;
    // Of a snapshot being read without categories or responses: the entries taken in so far, as
    // a snapshot of their own to be changed (no longer read), and the key of the last of them
    // in *last; null when it is not such a snapshot, has taken nothing in, or its feed failed
    // or changed. A change of the rows then changes it where its keys reach, and resume carries
    // it on past *last from the changed rows, so that a refresh does not read it from the start.
    std::shared_ptr<Snapshot> takenSoFar(std::string* last) const;
    // The entries of `taken` (see takenSoFar), then the main documents the feed gives, in key
    // order after those (the feed gives none at or before the last of them).
    static std::shared_ptr<Snapshot> resume(std::shared_ptr<Snapshot> taken, std::unique_ptr<Feed> feed);
    // The snapshot of a view without categories or responses whose stored pages hold the
    // counted documents: each page a chunk, its entries read from the source when a call first
    // reaches one of them. Size, positions and the search by key over chunks need none read.
    static std::shared_ptr<Snapshot> paged(const std::vector<SortKey>& keys, std::shared_ptr<PageSource> source);
    // Removes an entry with its descendants, and the categories left without entries above it.
    void eraseTree(uint32_t i);
    // Places a main document with its responses (children(note, &rows) gives the responses of a
    // document, in key order), and the categories it needs. False when the key does not hold
    // the view's category values (a damaged key: the document is left out).
    using Children = std::function<void(NOTEID, std::vector<DocRow>*)>;
    bool insertTree(const DocRow& main, const Children& children);
    // After changes (and once built): chunks left much smaller than they should be are made anew,
    // and the keys the chunks lead with are copied side by side, so that a search by key passes
    // over the chunks without reading them. Called before the snapshot is shared.
    void settle();

private:
    // The entries taken in so far (all of them unless streaming).
    uint32_t built() const { return starts_.back(); }
    // Takes documents in until entry i is there or the feed ends; takeAll to the end. Both
    // throw the feed's failure as a StatusError.
    void reach(uint32_t i) const;
    void takeAll() const;
    // Takes documents in until at least `wanted` entries are there (or the feed ends), in a
    // batch at least as large as what was taken in before.
    void takeIn(uint64_t wanted);
    // The chunk, its page read first when it is not yet (throws the failure as a StatusError).
    const Chunk& chunk(size_t c) const {
        if (chunks_[c]->unread) readPage(c);
        return *chunks_[c];
    }
    void readPage(size_t c) const;
    std::shared_ptr<PageSource> pages_;
    uint32_t carried_ = 0;
    // Takes the rest of a stream in (not a paged snapshot's pages).
    void takeStream() const;
    // The state of the build that the stream carries on (viewsnap.cpp).
    struct Stream;
    std::shared_ptr<Stream> stream_;
    mutable bool spoiled_ = false;

    size_t chunkOf(uint32_t i, size_t* hint) const;
    // The hinted chunk when it holds the index (a walk stays in one chunk for many steps).
    size_t chunkAt(uint32_t i, size_t* hint) const {
        if (hint && *hint + 1 < starts_.size() && starts_[*hint] <= i && i < starts_[*hint + 1]) return *hint;
        return chunkOf(i, hint);
    }
    // The chunk, copied first when another snapshot shares it.
    Chunk& own(size_t chunk);
    // Puts entries (their key ends counting in keys) at an index.
    void insertAt(uint32_t i, std::vector<Entry> entries, const std::string& keys);
    void eraseRange(uint32_t from, uint32_t to);
    // The chunks' first indexes, counted again; changed names the one chunk that changed, when
    // the caller knows it.
    static constexpr size_t kAnyChunk = ~size_t(0);
    void restart(size_t changed = kAnyChunk);
    // restart after a change inside one chunk that left the number of chunks and the chunk's
    // shallowest and deepest levels as they were; false (nothing done) otherwise.
    bool restartOne(size_t changed);
    // The key prefix lengths of a document key's category values; false when it lacks some.
    bool categoryPrefixes(std::string_view key, std::vector<size_t>* lengths) const;

    std::vector<SortKey> keys_;
    uint8_t categories_ = 0;
    NOTEID nextCategory_ = 1;
    // The entries of a level before an index.
    uint32_t countBefore(uint32_t i, uint8_t level) const;

    std::vector<std::shared_ptr<Chunk>> chunks_;
    // What the tables below take of each chunk, side by side, so that making them again after a
    // change reads the chunks that changed only. A summary whose chunk pointer is not the
    // chunk's (changed, or new) is made again.
    static constexpr size_t kSummaryLevels = 4;  // levels counted here; deeper ones in the chunk
    struct ChunkSummary {
        const Chunk* chunk = nullptr;
        uint32_t size = 0;
        uint8_t minLevel = 0xFF;
        uint8_t maxLevel = 0;
        uint32_t lead = kNone;  // offset of the first entry that is no response
        std::string_view leadKey;
        uint32_t perLevel[kSummaryLevels] = {};
    };
    std::vector<ChunkSummary> summaries_;
    void summarize();
    void summarizeOne(size_t chunk);
    // Tables over the chunks, made again after every change (their size follows the number of
    // chunks and of levels in use), so that no walk passes over chunks one by one:
    std::vector<uint32_t> starts_{0};  // first index of each chunk, then the size
    uint8_t levels_ = 0;               // levels in use: 0 .. levels_ - 1
    std::vector<uint32_t> before_;     // [level][chunk]: entries of the level in the chunks before
    std::vector<int32_t> prevChunk_;   // [level][chunk]: the last chunk before with an entry no deeper, or -1
    std::vector<int32_t> nextChunk_;   // [level][chunk]: the first chunk after with one, or the chunk count
    // [chunk]: the first entry from the chunk's start on that is no response (or the size), and
    // its key, so that a search by key passes over chunks touching little memory.
    std::vector<uint32_t> lead_;
    std::vector<std::string_view> leadKey_;
    // The leads laid out for the search by key (settle): one cache line a chunk, at an address
    // the chunk's number gives, so that the search asks for the line of its next step before it
    // needs it. A key longer than a line holds is kept in leadBytes_. Empty until settled,
    // and again after any change.
    struct alignas(64) LeadLine {
        static constexpr size_t kHeld = 52;  // key bytes held in the line
        uint32_t lead = kNone;               // as lead_
        uint32_t size = 0;                   // the key's length
        uint32_t spilled = 0;                // where a longer key starts in leadBytes_
        char head[kHeld] = {};
    };
    std::vector<LeadLine> leadLines_;
    std::string leadBytes_;
    std::string_view leadKeyOf(size_t chunk) const;
    void copyLeads();
    void dropLeadLines();
    // partition's search among the entries [a, b) of one chunk, none of them a response, by
    // their heads: the first offset whose key does not sort below `below`.
    static uint32_t headSearch(const Chunk& chunk, uint32_t a, uint32_t b, std::string_view below);
};

}  // namespace view
}  // namespace eng
