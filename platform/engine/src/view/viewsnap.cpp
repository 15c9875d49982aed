// Collection snapshots: the entries of a view in collection order, in chunks of about 256
// entries that snapshots share. The leading categorised keys make category entries (their key:
// the part of their documents' keys that holds the category values); main documents follow in
// key order; responses stand under their parents (when the parent is there) in key order; no
// entry goes deeper than level 31. Entries that are no responses are in key order throughout,
// so a key finds its place by binary search.
#include "viewindex.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace eng {
namespace view {
namespace {

constexpr size_t kChunk = 128;           // entries of a chunk as built
constexpr size_t kChunkMax = 2 * kChunk;  // a chunk that grows past this is split

// Adds d to each of n counts (modulo 2^32), four at a time: the tables over the chunks move so
// after every change, and the compiler does not make this loop work on several at once.
void addToAll(uint32_t* counts, size_t n, uint32_t d) {
    using Four = uint32_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Four v;
        std::memcpy(&v, counts + i, sizeof v);
        v += d;
        std::memcpy(counts + i, &v, sizeof v);
    }
    for (; i < n; ++i) counts[i] += d;
}

uint8_t childLevel(uint8_t level) { return static_cast<uint8_t>(std::min<int>(level + 1, COLLECTION_MAX_LEVEL)); }

}  // namespace

void Chunk::append(NOTEID id, uint8_t level, uint8_t flags, std::string_view key) {
    keys.append(key.data(), key.size());
    Entry e;
    e.id = id;
    e.keyEnd = static_cast<uint32_t>(keys.size());
    e.level = level;
    e.flags = flags;
    entries.push_back(e);
}

void Chunk::replace(size_t from, size_t to, const std::vector<Entry>& others, std::string_view otherKeys) {
    const size_t start = keyStart(from), end = keyStart(to);
    // The key bytes made anew, packed: those of the entries taken out go.
    std::string packed;
    packed.reserve(keys.size() - (end - start) + otherKeys.size());
    packed.append(keys, 0, start);
    packed.append(otherKeys.data(), otherKeys.size());
    packed.append(keys, end, std::string::npos);
    const auto moved = static_cast<uint32_t>(start + otherKeys.size() - end);  // modulo 2^32
    for (size_t o = to; o < entries.size(); ++o) entries[o].keyEnd += moved;
    entries.erase(entries.begin() + static_cast<ptrdiff_t>(from), entries.begin() + static_cast<ptrdiff_t>(to));
    const auto at = entries.insert(entries.begin() + static_cast<ptrdiff_t>(from), others.begin(), others.end());
    for (auto e = at; e != at + static_cast<ptrdiff_t>(others.size()); ++e) e->keyEnd += static_cast<uint32_t>(start);
    keys = std::move(packed);
}

uint32_t Chunk::headOf(std::string_view key, size_t common) {
    uint32_t head = 0;
    for (size_t b = 0; b < 4; ++b)
        head = head << 8 | (common + b < key.size() ? static_cast<uint8_t>(key[common + b]) : 0u);
    return head;
}

void Chunk::recount() {
    std::fill(std::begin(perLevel), std::end(perLevel), uint16_t{0});
    std::fill(std::begin(firstAtMost), std::end(firstAtMost), kNoOffset);
    std::fill(std::begin(lastAtMost), std::end(lastAtMost), kNoOffset);
    minLevel = 0xFF;
    maxLevel = 0;
    // Each new shallowest entry is the first one no deeper than the levels down to it.
    int shallowest = COLLECTION_MAX_LEVEL + 1;
    for (size_t o = 0; o < entries.size(); ++o) {
        const uint8_t level = entries[o].level;
        ++perLevel[level];
        maxLevel = std::max(maxLevel, level);
        for (int l = level; l < shallowest; ++l) firstAtMost[l] = static_cast<uint16_t>(o);
        shallowest = std::min<int>(shallowest, level);
    }
    minLevel = entries.empty() ? 0xFF : static_cast<uint8_t>(shallowest);
    shallowest = COLLECTION_MAX_LEVEL + 1;
    for (size_t o = entries.size(); o-- > 0;) {
        const uint8_t level = entries[o].level;
        for (int l = level; l < shallowest; ++l) lastAtMost[l] = static_cast<uint16_t>(o);
        shallowest = std::min<int>(shallowest, level);
    }
    common = 0;
    heads.clear();
    if (entries.empty()) return;
    // Without responses the keys ascend, so the bytes the first and the last begin with are
    // those all of them do; responses (in key order among their siblings only) are compared one
    // by one.
    const std::string_view first = key(0);
    const bool ascending =
        std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return isResponseEntry(e); });
    size_t shared = first.size();
    for (size_t o = ascending ? entries.size() - 1 : 1; o < entries.size() && shared > 0; ++o) {
        const std::string_view k = key(o);
        shared = std::min(shared, k.size());
        shared = static_cast<size_t>(std::mismatch(first.begin(), first.begin() + static_cast<ptrdiff_t>(shared), k.begin()).first -
                                     first.begin());
    }
    common = static_cast<uint32_t>(shared);
    heads.reserve(entries.size());
    for (size_t o = 0; o < entries.size(); ++o) heads.push_back(headOf(key(o), common));
}

Snapshot::Snapshot(const std::vector<SortKey>& keys, size_t categoryLevels)
    : keys_(keys), categories_(static_cast<uint8_t>(categoryLevels)) {}

size_t Snapshot::chunkOf(uint32_t i, size_t* hint) const {
    if (hint && *hint < chunks_.size() && starts_[*hint] <= i && i < starts_[*hint + 1]) return *hint;
    const size_t chunks = chunks_.size();
    size_t c = 0;
    if (chunks > 0 && i < built()) {
        // Chunks are of like sizes: the chunk in proportion to the index is the one, or near it
        // (a few steps); else a binary search over the chunks' first indexes.
        c = std::min(chunks - 1, static_cast<size_t>(static_cast<uint64_t>(i) * chunks / built()));
        for (int step = 0; step < 4; ++step) {
            if (i < starts_[c]) {
                --c;
            } else if (i >= starts_[c + 1]) {
                ++c;
            } else {
                if (hint) *hint = c;
                return c;
            }
        }
    }
    c = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end() - 1, i) - starts_.begin()) - 1;
    if (hint) *hint = c;
    return c;
}

std::string_view Snapshot::leadKeyOf(size_t chunk) const {
    if (leadLines_.size() != chunks_.size()) return leadKey_[chunk];
    const LeadLine& line = leadLines_[chunk];
    if (line.size <= LeadLine::kHeld) return std::string_view(line.head, line.size);
    return std::string_view(leadBytes_).substr(line.spilled, line.size);
}

void Snapshot::copyLeads() {
    size_t spilled = 0;
    for (size_t c = 0; c < chunks_.size(); ++c)
        if (leadKey_[c].size() > LeadLine::kHeld) spilled += leadKey_[c].size();
    leadBytes_.clear();
    leadBytes_.reserve(spilled);
    leadLines_.assign(chunks_.size(), LeadLine());
    for (size_t c = 0; c < chunks_.size(); ++c) {
        LeadLine& line = leadLines_[c];
        const std::string_view key = leadKey_[c];
        line.lead = lead_[c];
        line.size = static_cast<uint32_t>(key.size());
        if (key.size() <= LeadLine::kHeld) {
            std::memcpy(line.head, key.data(), key.size());
        } else {
            line.spilled = static_cast<uint32_t>(leadBytes_.size());
            leadBytes_.append(key.data(), key.size());
        }
    }
}

void Snapshot::dropLeadLines() {
    leadLines_.clear();
    leadBytes_.clear();
}

uint32_t Snapshot::prevAtMost(uint32_t i, uint8_t level) const {
    if (i == 0 || !has(i - 1)) return kNone;
    if (level + 1 >= levels_) return i - 1;
    const size_t chunks = chunks_.size();
    size_t c = chunkOf(i - 1, nullptr);
    const int64_t off = static_cast<int64_t>(i - 1 - starts_[c]);
    {
        const Chunk& k = chunk(c);
        // Only when the chunk has one at or before the offset are its entries read.
        if (k.firstAtMost[level] != Chunk::kNoOffset && k.firstAtMost[level] <= off)
            for (int64_t o = off; o >= 0; --o)
                if (k.entries[static_cast<size_t>(o)].level <= level) return starts_[c] + static_cast<uint32_t>(o);
    }
    const int32_t p = prevChunk_[level * chunks + c];
    if (p < 0) return kNone;
    c = static_cast<size_t>(p);
    return starts_[c] + chunks_[c]->lastAtMost[level];
}

uint32_t Snapshot::nextAtMost(uint32_t i, uint8_t level) const {
    // Among the entries taken in; a snapshot being read takes more in while none of them is one.
    for (;;) {
        if (!has(i)) return built();
        if (level + 1 >= levels_) return i;
        const size_t chunks = chunks_.size();
        size_t c = chunkOf(i, nullptr);
        const size_t off = i - starts_[c];
        {
            const Chunk& k = chunk(c);
            // Only when the chunk has one at or after the offset are its entries read.
            if (k.lastAtMost[level] != Chunk::kNoOffset && k.lastAtMost[level] >= off)
                for (size_t o = off; o < k.entries.size(); ++o)
                    if (k.entries[o].level <= level) return starts_[c] + static_cast<uint32_t>(o);
        }
        const int32_t n = nextChunk_[level * chunks + c];
        if (static_cast<size_t>(n) < chunks) {
            c = static_cast<size_t>(n);
            return starts_[c] + chunks_[c]->firstAtMost[level];
        }
        if (!stream_) return built();
        i = built();
    }
}

uint32_t Snapshot::parent(uint32_t i) const {
    const uint8_t level = at(i).level;
    return level == 0 ? kNone : prevAtMost(i, static_cast<uint8_t>(level - 1));
}

uint32_t Snapshot::subtreeEnd(uint32_t i) const { return nextAtMost(i + 1, at(i).level); }

uint32_t Snapshot::countBefore(uint32_t i, uint8_t level) const {
    if (i == 0) return 0;
    has(i - 1);  // the entries before i taken in
    if (level >= levels_) return 0;
    if (i >= built()) return before_[level * (chunks_.size() + 1) + chunks_.size()];
    const size_t c = chunkOf(i, nullptr);
    const Chunk& k = *chunks_[c];
    const uint32_t off = i - starts_[c];
    uint32_t n = before_[level * (chunks_.size() + 1) + c];
    // A chunk of one level (a page not read yet is one) counts without reading its entries;
    // else from its nearer end.
    if (k.minLevel == k.maxLevel) {
        n += k.minLevel == level ? off : 0;
    } else if (off <= k.entries.size() / 2) {
        for (uint32_t o = 0; o < off; ++o) n += k.entries[o].level == level ? 1 : 0;
    } else {
        n += k.perLevel[level];
        for (uint32_t o = off; o < k.entries.size(); ++o) n -= k.entries[o].level == level ? 1 : 0;
    }
    return n;
}

uint32_t Snapshot::countAtLevel(uint32_t from, uint32_t to, uint8_t level) const {
    if (to > built() && to > 0) has(to - 1);
    to = std::min(to, built());
    return from >= to ? 0 : countBefore(to, level) - countBefore(from, level);
}

uint32_t Snapshot::nthAtLevel(uint32_t from, uint32_t to, uint8_t level, uint32_t n) const {
    if (n == 0 || from >= to || !has(from)) return kNone;
    // The wanted entry is the target-th of its level from the start.
    const uint64_t target = static_cast<uint64_t>(countBefore(from, level)) + n;
    // Among the entries taken in; a snapshot being read takes more in while they have fewer.
    for (;;) {
        const size_t chunks = chunks_.size();
        if (level < levels_) {
            const uint32_t* row = &before_[level * (chunks + 1)];
            if (target <= row[chunks]) {
                // The chunk holding it: the last one with fewer before it.
                const size_t c = static_cast<size_t>(std::lower_bound(row, row + chunks + 1, target) - row) - 1;
                uint32_t left = static_cast<uint32_t>(target - row[c]);
                // A chunk of one level (a page not read yet among them) counts without its entries.
                if (chunks_[c]->minLevel == level && chunks_[c]->maxLevel == level) {
                    const uint32_t at = starts_[c] + left - 1;
                    return at < to ? at : kNone;
                }
                const Chunk& k = chunk(c);
                for (uint32_t o = 0; o < k.entries.size(); ++o) {
                    if (k.entries[o].level == level && --left == 0) {
                        const uint32_t at = starts_[c] + o;
                        return at < to ? at : kNone;
                    }
                }
                return kNone;
            }
        }
        if (!stream_ || to <= built()) return kNone;
        reach(built());
    }
}

bool Snapshot::locate(const COLLECTIONPOSITION& pos, uint32_t* index) const {
    if (pos.Level > COLLECTION_MAX_LEVEL) return false;
    uint32_t from = 0, to = kNone, at = kNone;
    for (unsigned level = 0; level <= pos.Level; ++level) {
        at = nthAtLevel(from, to, static_cast<uint8_t>(level), pos.SiblingNumbers[level]);
        if (at == kNone) return false;
        from = at + 1;
        to = level == pos.Level ? to : subtreeEnd(at);
    }
    *index = at;
    return true;
}

void Snapshot::position(uint32_t i, COLLECTIONPOSITION* pos) const {
    const uint8_t level = at(i).level;
    pos->Level = level;
    for (uint32_t a = i; a != kNone;) {
        const uint8_t l = at(a).level;
        const uint32_t p = l == 0 ? kNone : prevAtMost(a, static_cast<uint8_t>(l - 1));
        pos->SiblingNumbers[l] = countAtLevel(p == kNone ? 0 : p + 1, a + 1, l);
        a = p;
    }
}

uint32_t Snapshot::partition(uint32_t from, uint32_t to, const std::function<bool(std::string_view)>& before,
                             const std::string_view* below) const {
    const auto passes = [&](std::string_view key) { return below ? key < *below : before(key); };
    // A snapshot being read takes documents in until one fails the test (keys ascend), or to
    // the end.
    while (stream_ && to > built()) {
        const uint32_t last = built() == 0 ? kNone : prevAtMost(built(), categories_);
        if (last != kNone && !passes(key(last))) break;
        reach(built());
    }
    uint32_t lo = from, hi = std::min(to, built());
    if (lo >= hi) return lo;
    // First over the chunks, by the entries they lead with: the answer lies between the last
    // lead that passes and the next one. In a large view the leads are far from the processor:
    // each step asks for the lines the next one reads, whichever way it goes, so that their
    // reads overlap with this step's.
    size_t a = chunkOf(lo, nullptr) + 1, b = chunkOf(hi - 1, nullptr) + 1;  // chunks [a, b)
    const LeadLine* lines = leadLines_.size() == chunks_.size() ? leadLines_.data() : nullptr;
    while (a < b) {
        const size_t mid = a + (b - a) / 2;
        if (lines) {
            __builtin_prefetch(&lines[a + (mid - a) / 2]);
            __builtin_prefetch(&lines[std::min(b - 1, mid + 1 + (b - mid - 1) / 2)]);
        }
        const uint32_t l = lines ? lines[mid].lead : lead_[mid];
        if (l >= hi) {
            b = mid;
        } else if (l > lo && passes(leadKeyOf(mid))) {
            // The lead passes: the answer lies after it (found below, in its chunk or later).
            lo = l;
            a = mid + 1;
        } else if (l > lo) {
            hi = l;
            b = mid;
        } else {
            a = mid + 1;
        }
    }
    if (lo >= hi) return lo;
    // Then over the entries left, all in one or two chunks.
    size_t hint = 0;
    const size_t c = chunkOf(lo, &hint);
    const Chunk& k = chunk(c);
    if (below && hi <= starts_[c + 1] && k.maxLevel <= categories_ && k.heads.size() == k.entries.size())
        return starts_[c] + headSearch(k, lo - starts_[c], hi - starts_[c], *below);
    // Entries with responses among them: the chunk's entries are asked for at once, so that
    // their reads overlap rather than follow one another step by step; of its key bytes only
    // those that the search's next steps compare (the chunk's keys are several times its
    // entries' bytes).
    const char* entries = reinterpret_cast<const char*>(k.entries.data());
    for (size_t e = 0; e < k.entries.size() * sizeof(Entry); e += 64) __builtin_prefetch(entries + e);
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        // The keys the next step reads, whichever way this one goes, are asked for now.
        const size_t at = chunkOf(mid, &hint);
        const Chunk& in = chunk(at);
        for (const uint32_t next : {lo + (mid - lo) / 2, mid + (hi - mid) / 2})
            if (next >= starts_[at] && next < starts_[at + 1]) __builtin_prefetch(in.keys.data() + in.keyStart(next - starts_[at]));
        // The nearest entry at or before mid that is no response (lo is one).
        uint32_t m = this->at(mid, &hint).level <= categories_ ? mid : prevAtMost(mid + 1, categories_);
        if (m == kNone || m < lo) m = lo;
        if (passes(key(m, &hint)))
            lo = std::min(hi, nextAtMost(m + 1, categories_));
        else
            hi = m;
    }
    return lo;
}

uint32_t Snapshot::headSearch(const Chunk& k, uint32_t a, uint32_t b, std::string_view below) {
    // Every key of the chunk begins with the same bytes: they settle it for all of them, or
    // leave the heads to compare.
    const size_t common = k.common;
    const int r = std::memcmp(k.keys.data(), below.data(), std::min(common, below.size()));
    if (r < 0) return b;
    if (r > 0 || below.size() <= common) return a;  // a key that begins with below does not sort below it
    const uint32_t wanted = Chunk::headOf(below, common);
    const uint32_t* heads = k.heads.data();
    for (size_t h = a; h < b; h += 16) __builtin_prefetch(heads + h);
    while (a < b) {
        const uint32_t m = a + (b - a) / 2;
        // A head below the wanted one is a key below them (a shorter key's zeros sort as its
        // end does); equal heads leave the keys to compare.
        if (heads[m] < wanted || (heads[m] == wanted && k.key(m) < below))
            a = m + 1;
        else
            b = m;
    }
    return a;
}

uint32_t Snapshot::gallop(uint32_t from, uint32_t to, const std::function<bool(std::string_view)>& before) const {
    uint32_t lo = from;
    for (uint64_t stride = 1; lo < to && has(lo); stride *= 2) {
        auto probe = static_cast<uint32_t>(std::min<uint64_t>(to - 1, lo + stride - 1));
        if (!has(probe)) probe = built() - 1;  // the stream ended before it: the last entry
        uint32_t m = at(probe).level <= categories_ ? probe : prevAtMost(probe + 1, categories_);
        if (m == kNone || m < lo) m = lo;
        if (!before(key(m))) return partition(lo, m + 1, before);
        lo = nextAtMost(m + 1, categories_);
    }
    return std::min(to, lo);
}

uint32_t Snapshot::findKey(std::string_view wanted) const {
    uint32_t i = partition(0, kNone, [&](std::string_view k) { return k < wanted; }, &wanted);
    return has(i) && key(i) == wanted ? i : kNone;
}

size_t Snapshot::memoryBytes() const {
    size_t bytes = sizeof *this + chunks_.capacity() * sizeof chunks_[0] + starts_.capacity() * sizeof(uint32_t);
    bytes += leadBytes_.capacity() + leadLines_.capacity() * sizeof(LeadLine);
    for (const auto& c : chunks_)
        bytes += sizeof *c + c->entries.capacity() * sizeof(Entry) + c->keys.capacity() + c->heads.capacity() * sizeof(uint32_t);
    return bytes;
}

// ---- Making snapshots -------------------------------------------------------------------------

bool Snapshot::categoryPrefixes(std::string_view key, std::vector<size_t>* lengths) const {
    lengths->clear();
    size_t offset = 0;
    for (size_t level = 0; level < categories_; ++level) {
        size_t n = componentLength(keys_[level], key.substr(offset));
        if (n == 0) return false;
        offset += n;
        lengths->push_back(offset);
    }
    return offset < key.size();
}

namespace {

// Appends entries in order, starting a new chunk every kChunk entries.
class Appender {
public:
    explicit Appender(std::vector<std::shared_ptr<Chunk>>* chunks) : chunks_(chunks) {}
    void add(NOTEID id, uint8_t level, uint8_t flags, std::string_view key) {
        if (!chunk_ || chunk_->entries.size() == kChunk) {
            finish();
            chunks_->push_back(std::make_shared<Chunk>());
            chunk_ = chunks_->back().get();
            chunk_->entries.reserve(kChunk);
        }
        chunk_->append(id, level, flags, key);
    }
    void finish() {
        if (!chunk_) return;
        chunk_->recount();
        chunk_->keys.shrink_to_fit();
    }
    // The chunk being filled counted as it stands (more entries may follow).
    void count() {
        if (chunk_) chunk_->recount();
    }

private:
    std::vector<std::shared_ptr<Chunk>>* chunks_;
    Chunk* chunk_ = nullptr;
};

}  // namespace

// The build carried on as documents come: the categories open at the end, the responses not
// placed yet, the chunk being filled.
struct Snapshot::Stream {
    Stream(std::vector<std::shared_ptr<Chunk>>* chunks, std::unique_ptr<Feed> f, Responses r)
        : feed(std::move(f)), responses(std::move(r)), out(chunks) {}
    std::unique_ptr<Feed> feed;
    Responses responses;
    Appender out;
    std::vector<std::string> open;  // the category key of each open level
    std::vector<size_t> lengths;
    std::vector<std::pair<const DocRow*, uint8_t>> work;
    std::vector<std::vector<DocRow>> taken;
    DocRow row;
    uint64_t entries = 0;  // taken in so far
    STATUS failed = NOERROR;
};

namespace {

// A feed over the nextMain function of Snapshot::build.
class FunctionFeed : public Feed {
public:
    explicit FunctionFeed(const std::function<bool(DocRow*)>& next) : next_(next) {}
    STATUS next(DocRow* row, bool* got) override {
        *got = next_(row);
        return NOERROR;
    }
    bool changed() const override { return false; }
    bool ownState() const override { return true; }  // read whole at once

private:
    const std::function<bool(DocRow*)>& next_;
};

// Documents taken in at least per batch of a snapshot being read.
constexpr uint64_t kFirstBatch = 8 * kChunk;

}  // namespace

std::shared_ptr<Snapshot> Snapshot::stream(const std::vector<SortKey>& keys, size_t categoryLevels,
                                           std::unique_ptr<Feed> feed, Responses responses) {
    auto snap = std::make_shared<Snapshot>(keys, categoryLevels);
    snap->stream_ = std::make_shared<Stream>(&snap->chunks_, std::move(feed), std::move(responses));
    return snap;
}

std::shared_ptr<Snapshot> Snapshot::build(const std::vector<SortKey>& keys, size_t categoryLevels,
                                          const std::function<bool(DocRow*)>& nextMain, Responses responses) {
    auto snap = stream(keys, categoryLevels, std::make_unique<FunctionFeed>(nextMain), std::move(responses));
    snap->takeIn(UINT64_MAX);  // a function feed does not fail
    return snap;
}

void Snapshot::reach(uint32_t i) const {
    while (stream_ && i >= built()) const_cast<Snapshot*>(this)->takeIn(uint64_t{i} + 1);
}

void Snapshot::takeStream() const {
    while (stream_) const_cast<Snapshot*>(this)->takeIn(UINT64_MAX);
}

void Snapshot::takeAll() const {
    takeStream();
    if (pages_ && (pages_->open() || pages_->failure())) {
        if (STATUS st = pages_->fillAll()) {
            spoiled_ = true;
            throw StatusError{st};
        }
    }
}

bool Snapshot::readsOwnState() const { return !stream_ || stream_->feed->ownState(); }

STATUS Snapshot::complete() const {
    try {
        takeAll();
    } catch (const StatusError& e) {
        return e.status;
    }
    return NOERROR;
}

void Snapshot::takeIn(uint64_t wanted) {
    Stream& s = *stream_;
    if (s.failed) throw StatusError{s.failed};
    const uint64_t target = std::max({wanted, 2 * s.entries, kFirstBatch});
    // The chunk being filled takes more entries: its summary is made again.
    const size_t touched = chunks_.empty() ? 0 : chunks_.size() - 1;
    const uint8_t docLevel = categories_;
    bool ended = false;
    auto add = [&](NOTEID id, uint8_t level, uint8_t flags, std::string_view key) {
        s.out.add(id, level, flags, key);
        ++s.entries;
    };
    while (s.entries < target) {
        bool got = false;
        if (STATUS st = s.feed->next(&s.row, &got)) {
            s.failed = st;
            break;
        }
        if (!got) {
            ended = true;
            break;
        }
        const DocRow& row = s.row;
        if (!categoryPrefixes(row.key, &s.lengths)) continue;
        for (size_t level = 0; level < s.lengths.size(); ++level) {
            std::string_view prefix = std::string_view(row.key).substr(0, s.lengths[level]);
            if (level < s.open.size() && s.open[level] == prefix) continue;
            s.open.resize(level);
            add(NOTEID_CATEGORY | nextCategory_++, static_cast<uint8_t>(level), kEntryCategory, prefix);
            s.open.emplace_back(prefix);
        }
        add(row.note, docLevel, 0, row.key);
        // Its responses, depth first; each parent's list is taken once, so a cycle ends.
        auto pushResponses = [&](NOTEID parent, uint8_t level) {
            auto it = s.responses.find(parent);
            if (it == s.responses.end()) return;
            s.taken.push_back(std::move(it->second));  // the rows stay where they are while placed
            s.responses.erase(it);
            for (auto k = s.taken.back().rbegin(); k != s.taken.back().rend(); ++k)
                s.work.emplace_back(&*k, childLevel(level));
        };
        s.work.clear();
        s.taken.clear();
        pushResponses(row.note, docLevel);
        while (!s.work.empty()) {
            auto [r, level] = s.work.back();
            s.work.pop_back();
            add(r->note, level, kEntryResponse, r->key);
            pushResponses(r->note, level);
        }
    }
    if (ended) s.out.finish();
    else s.out.count();
    for (size_t c = touched; c < summaries_.size(); ++c) summaries_[c].chunk = nullptr;
    restart();
    if (s.failed || ended) spoiled_ = spoiled_ || s.failed || s.feed->changed();
    if (ended) {
        copyLeads();
        stream_.reset();
    } else if (s.failed) {
        throw StatusError{s.failed};
    }
}

STATUS Snapshot::noteIds(std::vector<NOTEID>* ids) const {
    ids->clear();
    bool read = false;
    if (pages_ && pages_->open() && carried_ == 0) {
        // A paged snapshot holds main documents alone; the pages' state is its own until it
        // carries a change.
        if (STATUS st = pages_->noteIds(ids, &read)) return st;
        if (!read) ids->clear();
    }
    if (!read && stream_ && categories_ == 0 && stream_->responses.empty() && !stream_->failed) {
        // The main documents from the feed; the responses placed so far from the chunks.
        if (STATUS st = stream_->feed->mainNoteIds(ids, &read)) return st;
        if (read) {
            const auto mains = static_cast<ptrdiff_t>(ids->size());
            for (const auto& chunk : chunks_)
                for (const Entry& e : chunk->entries)
                    if (isResponseEntry(e)) ids->push_back(e.id);
            std::sort(ids->begin() + mains, ids->end());
            std::inplace_merge(ids->begin(), ids->begin() + mains, ids->end());
        }
    }
    if (!read) {
        if (STATUS st = complete()) return st;
        ids->reserve(built());
        for (const auto& chunk : chunks_)
            for (const Entry& e : chunk->entries)
                if (!isCategoryEntry(e)) ids->push_back(e.id);
        std::sort(ids->begin(), ids->end());
    }
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    return NOERROR;
}

std::shared_ptr<Snapshot> Snapshot::copy() const {
    // A paged snapshot's copy shares the pages not read yet.
    takeStream();
    return std::make_shared<Snapshot>(*this);
}

std::shared_ptr<Snapshot> Snapshot::takenSoFar(std::string* last) const {
    // Without categories and with no response placed or waiting, the entries are the main
    // documents up to the last one taken in, in key order.
    if (!stream_ || categories_ != 0 || stream_->failed || !stream_->responses.empty() || stream_->feed->changed() ||
        built() == 0 || levels_ > 1)
        return nullptr;
    auto taken = std::make_shared<Snapshot>(keys_, categories_);
    taken->nextCategory_ = nextCategory_;
    taken->chunks_ = chunks_;
    // The chunk being filled is the stream's, which may go on filling it: the copy has its own.
    taken->chunks_.back() = std::make_shared<Chunk>(*chunks_.back());
    taken->restart();
    last->assign(key(built() - 1));
    return taken;
}

std::shared_ptr<Snapshot> Snapshot::resume(std::shared_ptr<Snapshot> taken, std::unique_ptr<Feed> feed) {
    taken->dropLeadLines();
    taken->stream_ = std::make_shared<Stream>(&taken->chunks_, std::move(feed), Responses());
    taken->stream_->entries = taken->built();
    return taken;
}

std::shared_ptr<Snapshot> Snapshot::paged(const std::vector<SortKey>& keys, std::shared_ptr<PageSource> source) {
    auto snap = std::make_shared<Snapshot>(keys, 0);
    const std::vector<PageCount>& pages = source->pages();
    snap->chunks_.reserve(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        const uint32_t count = pages[p].count;
        auto k = std::make_shared<Chunk>();
        k->entries.resize(count);  // placeholders, all of level 0
        k->unread = true;
        k->first = pages[p].first;
        k->page = static_cast<uint32_t>(p);
        // The counts recount() would make of entries of one level.
        k->perLevel[0] = static_cast<uint16_t>(count);
        std::fill(std::begin(k->firstAtMost), std::end(k->firstAtMost), uint16_t{0});
        std::fill(std::begin(k->lastAtMost), std::end(k->lastAtMost), static_cast<uint16_t>(count - 1));
        k->minLevel = 0;
        k->maxLevel = 0;
        snap->chunks_.push_back(std::move(k));
    }
    snap->restart();
    snap->copyLeads();
    source->track(snap->chunks_);
    snap->pages_ = std::move(source);
    return snap;
}

void Snapshot::readPage(size_t c) const {
    // The page must hold what it was counted with: else no entry of it is given (the
    // snapshot's positions would not be the rows'). Its lead stays its first (summarizeOne).
    if (STATUS st = pages_->fill(chunks_[c].get())) {
        spoiled_ = true;
        throw StatusError{st};
    }
}

void Snapshot::summarizeOne(size_t c) {
    ChunkSummary& m = summaries_[c];
    const Chunk& k = *chunks_[c];
    if (m.chunk == &k) return;
    m.chunk = &k;
    m.size = static_cast<uint32_t>(k.entries.size());
    m.minLevel = k.minLevel;
    m.maxLevel = k.maxLevel;
    m.lead = k.firstAtMost[categories_] == Chunk::kNoOffset ? kNone : k.firstAtMost[categories_];
    // A page not read yet leads with its first, which no entry of it sorts before (and every
    // entry before it does): a search by key passes over it as over one read.
    m.leadKey = m.lead == kNone ? std::string_view() : k.unread ? std::string_view(k.first) : k.key(m.lead);
    std::copy(k.perLevel, k.perLevel + kSummaryLevels, m.perLevel);
}

void Snapshot::summarize() {
    summaries_.resize(chunks_.size());
    for (size_t c = 0; c < chunks_.size(); ++c) summarizeOne(c);
}

bool Snapshot::restartOne(size_t changed) {
    const size_t chunks = chunks_.size();
    if (starts_.size() != chunks + 1 || summaries_.size() != chunks || levels_ == 0 || levels_ > kSummaryLevels)
        return false;
    size_t c = changed;
    if (c == kAnyChunk) {
        // Which one changed is not known: the one whose summary is not its chunk's.
        c = chunks;
        for (size_t d = 0; d < chunks; ++d) {
            if (summaries_[d].chunk == chunks_[d].get()) continue;
            if (c != chunks) return false;
            c = d;
        }
    }
    if (c >= chunks) return false;
    // The chunk's summary still holds what it was at the last restart.
    const ChunkSummary old = summaries_[c];
    const Chunk& k = *chunks_[c];
    if (old.size == 0 || k.entries.empty() || old.minLevel != k.minLevel || old.maxLevel != k.maxLevel) return false;
    const auto delta = static_cast<uint32_t>(k.entries.size() - old.size);  // modulo 2^32
    uint32_t levelDelta[kSummaryLevels] = {};
    for (uint8_t l = 0; l < levels_; ++l) levelDelta[l] = static_cast<uint32_t>(k.perLevel[l] - old.perLevel[l]);
    summarizeOne(c);
    // Indexes and counts after the chunk move by its change; which chunks hold entries no
    // deeper than a level is as it was.
    addToAll(&starts_[c + 1], chunks - c, delta);
    addToAll(&lead_[c + 1], chunks - c, delta);
    for (uint8_t l = 0; l < levels_; ++l)
        if (levelDelta[l] != 0) addToAll(&before_[l * (chunks + 1) + c + 1], chunks - c, levelDelta[l]);
    // The leads of the chunk and of those before it that have none of their own.
    for (size_t d = c + 1; d-- > 0;) {
        const ChunkSummary& m = summaries_[d];
        if (d < c && m.lead != kNone) break;
        lead_[d] = m.lead == kNone ? lead_[d + 1] : starts_[d] + m.lead;
        leadKey_[d] = m.lead == kNone ? leadKey_[d + 1] : m.leadKey;
    }
    dropLeadLines();
    return true;
}

void Snapshot::restart(size_t changed) {
    // Most changes stay inside one chunk: the tables are moved, not made again.
    if (restartOne(changed)) return;
    summarize();
    const size_t chunks = chunks_.size();
    starts_.assign(chunks + 1, 0);
    levels_ = 0;
    for (size_t c = 0; c < chunks; ++c) {
        const ChunkSummary& m = summaries_[c];
        starts_[c + 1] = starts_[c] + m.size;
        if (m.size != 0) levels_ = std::max(levels_, static_cast<uint8_t>(m.maxLevel + 1));
    }
    before_.assign(static_cast<size_t>(levels_) * (chunks + 1), 0);
    prevChunk_.assign(static_cast<size_t>(levels_) * chunks, -1);
    nextChunk_.assign(static_cast<size_t>(levels_) * chunks, static_cast<int32_t>(chunks));
    lead_.assign(chunks + 1, built());
    leadKey_.assign(chunks + 1, std::string_view());
    dropLeadLines();
    for (size_t c = chunks; c-- > 0;) {
        const ChunkSummary& m = summaries_[c];
        lead_[c] = m.lead == kNone ? lead_[c + 1] : starts_[c] + m.lead;
        leadKey_[c] = m.lead == kNone ? leadKey_[c + 1] : m.leadKey;
    }
    for (uint8_t l = 0; l < levels_; ++l) {
        uint32_t* count = &before_[l * (chunks + 1)];
        int32_t* prev = &prevChunk_[l * chunks];
        int32_t* next = &nextChunk_[l * chunks];
        int32_t last = -1;
        for (size_t c = 0; c < chunks; ++c) {
            const ChunkSummary& m = summaries_[c];
            count[c + 1] = count[c] + (l < kSummaryLevels ? m.perLevel[l] : chunks_[c]->perLevel[l]);
            prev[c] = last;
            if (m.minLevel <= l) last = static_cast<int32_t>(c);
        }
        last = static_cast<int32_t>(chunks);
        for (size_t c = chunks; c-- > 0;) {
            next[c] = last;
            if (summaries_[c].minLevel <= l) last = static_cast<int32_t>(c);
        }
    }
}

Chunk& Snapshot::own(size_t c) {
    chunk(c);  // a page not read yet is read first
    if (chunks_[c].use_count() > 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
    return *chunks_[c];
}

void Snapshot::insertAt(uint32_t i, std::vector<Entry> entries, const std::string& keys) {
    if (entries.empty()) return;
    if (chunks_.empty()) {
        // An empty chunk's offsets say "none" before its summary is read.
        auto first = std::make_shared<Chunk>();
        first->recount();
        chunks_.push_back(std::move(first));
        restart();
    }
    const size_t c = i < built() ? chunkOf(i, nullptr) : chunks_.size() - 1;
    Chunk& k = own(c);
    const size_t at = i - starts_[c];
    k.replace(at, at, entries, keys);
    k.recount();
    summaries_[c].chunk = nullptr;
    if (k.entries.size() > kChunkMax) {
        // Split into chunks of the usual size.
        std::vector<std::shared_ptr<Chunk>> pieces;
        Appender out(&pieces);
        for (size_t o = 0; o < k.entries.size(); ++o) {
            const Entry& e = k.entries[o];
            out.add(e.id, e.level, e.flags, k.key(o));
        }
        out.finish();
        chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(c), pieces.begin(), pieces.end());
        summaries_.insert(summaries_.begin() + static_cast<ptrdiff_t>(c), pieces.size() - 1, ChunkSummary());
        restart();
        return;
    }
    restart(c);
}

void Snapshot::eraseRange(uint32_t from, uint32_t to) {
    to = std::min(to, built());
    if (from >= to) return;
    const size_t first = chunkOf(from, nullptr), last = chunkOf(to - 1, nullptr);
    const size_t chunks = chunks_.size();
    for (size_t c = last + 1; c-- > first;) {
        const uint32_t a = std::max(from, starts_[c]) - starts_[c];
        const uint32_t b = std::min(to, starts_[c + 1]) - starts_[c];
        if (a == 0 && b == chunks_[c]->entries.size()) {
            chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
            summaries_.erase(summaries_.begin() + static_cast<ptrdiff_t>(c));
            continue;
        }
        Chunk& k = own(c);
        k.replace(a, b, {}, {});
        k.recount();
        summaries_[c].chunk = nullptr;
    }
    // Within one chunk that stays, only that chunk changed.
    restart(first == last && chunks_.size() == chunks ? first : kAnyChunk);
}

void Snapshot::eraseTree(uint32_t i) {
    takeStream();  // a paged snapshot reads the pages the change reaches alone
    const uint8_t level = at(i).level;
    eraseRange(i, subtreeEnd(i));
    if (level == 0) return;
    // A category that holds nothing now goes too.
    const uint32_t p = prevAtMost(i, static_cast<uint8_t>(level - 1));
    if (p == kNone || !isCategoryEntry(at(p))) return;
    if (p + 1 < built() && at(p + 1).level > at(p).level) return;
    eraseTree(p);
}

bool Snapshot::insertTree(const DocRow& main, const Children& children) {
    takeStream();
    std::vector<size_t> lengths;
    if (!categoryPrefixes(main.key, &lengths)) return false;
    const std::string_view placed = main.key;
    auto before = [&](std::string_view k) { return k < placed; };
    uint32_t j = partition(0, built(), before, &placed);
    if (j < built() && key(j) == main.key) {  // there already: placed anew
        eraseTree(j);
        j = partition(0, built(), before, &placed);
    }
    // The categories there already: those whose values the entry before the place begins with.
    size_t have = 0;
    if (const uint32_t prev = j == 0 ? kNone : prevAtMost(j, categories_); prev != kNone) {
        const std::string_view pk = key(prev);
        while (have < lengths.size() && pk.size() >= lengths[have] &&
               pk.compare(0, lengths[have], main.key, 0, lengths[have]) == 0)
            ++have;
    }
    std::vector<Entry> entries;
    std::string keys;
    auto add = [&](NOTEID id, uint8_t level, uint8_t flags, std::string_view key) {
        Entry e;
        e.id = id;
        e.level = level;
        e.flags = flags;
        keys.append(key.data(), key.size());
        e.keyEnd = static_cast<uint32_t>(keys.size());
        entries.push_back(e);
    };
    for (size_t level = have; level < lengths.size(); ++level)
        add(NOTEID_CATEGORY | nextCategory_++, static_cast<uint8_t>(level), kEntryCategory,
            std::string_view(main.key).substr(0, lengths[level]));
    add(main.note, categories_, 0, main.key);
    // Its responses, depth first, each once (a cycle ends).
    std::unordered_set<NOTEID> seen{main.note};
    std::vector<std::pair<DocRow, uint8_t>> work;
    std::vector<DocRow> kids;
    auto pushResponses = [&](NOTEID parent, uint8_t level) {
        kids.clear();
        children(parent, &kids);
        for (auto k = kids.rbegin(); k != kids.rend(); ++k)
            if (seen.insert(k->note).second) work.emplace_back(std::move(*k), childLevel(level));
    };
    pushResponses(main.note, categories_);
    while (!work.empty()) {
        auto [row, level] = std::move(work.back());
        work.pop_back();
        add(row.note, level, kEntryResponse, row.key);
        pushResponses(row.note, level);
    }
    insertAt(j, std::move(entries), keys);
    return true;
}

void Snapshot::settle() {
    takeStream();
    // Many changes can leave many small chunks: then they are made anew (a paged snapshot's
    // chunks are its pages).
    if (!pages_ && chunks_.size() > built() / kChunk * 2 + 16) {
        std::vector<std::shared_ptr<Chunk>> fresh;
        Appender out(&fresh);
        for (const auto& c : chunks_)
            for (size_t o = 0; o < c->entries.size(); ++o) {
                const Entry& e = c->entries[o];
                out.add(e.id, e.level, e.flags, c->key(o));
            }
        out.finish();
        chunks_ = std::move(fresh);
        summaries_.clear();  // all new (a new chunk may stand where an old one stood)
        restart();
    }
    copyLeads();
}

}  // namespace view
}  // namespace eng
