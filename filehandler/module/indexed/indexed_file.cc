// Contents: the open-file state; OPEN (create, open existing); the
// operation wrapper (write-back and write-through); WRITE; READ (random,
// next, previous, direct); START; REWRITE; DELETE; STEP; GET POSITION;
// the user area; CLOSE; the query request.
#include "filehandler/module/indexed/indexed_file.h"

#include <cstring>
#include <vector>

#include "filehandler/module/indexed/byte_file.h"
#include "filehandler/module/indexed/data_file.h"
#include "filehandler/module/indexed/format.h"
#include "filehandler/module/indexed/keys.h"
#include "filehandler/module/indexed/node_store.h"
#include "filehandler/module/indexed/tree.h"
#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {

// Key k keeps its sparse character at byte 256 + k of node 0. With 512-byte nodes and at most 255
// keys, the last one (k = 254) lands at 510, still inside the node.
constexpr uint32_t kSparseTable = 256;  // node-0 offset of the sparse characters
constexpr uint32_t kDefaultCache = 16384;
// The same value st9(13) would give. The opens and the query compare against it to turn a missing
// data file into 35 or 05 and a missing index file into 9/43.
constexpr uint16_t kFileNotFound = 0x390D;
constexpr uint8_t kRecordNoKeyCheck = 0x04;

// Tests the first status byte, so 00, 02 and 05 all count as success. The plain 0 that the lower
// layers return for "no error" does not pass, which is why the entry points must hand back kOk and
// not 0.
bool is_success(uint16_t s) { return (s >> 8) == '0'; }

// Numbers start at 1 and are not reused until the counter wraps, so each open in this process
// gives its NodeStore a different id, even when the same file is opened twice.
uint32_t next_file_id() {
  static uint32_t id = 0;
  return ++id;
}

// Where the next sequential read starts. kAt means the saved key was read, so a forward read goes
// past it; kBefore means START chose it but has not read it, so a read in either direction returns
// it first. kFirst is a freshly opened file, kNone makes the next read fail with 46, and the last
// two record which end was run off.
enum class Pos { kNone, kFirst, kBefore, kAt, kAfterLast, kBeforeFirst };

}  // namespace

// One open file: the byte streams, the header, one Key, NodeCodec and Tree per key, and the
// program's position. Operations that change the file first collect every reason to refuse, then
// touch the data file and the trees, and leave through finish(). The key position (pos_, ref_,
// pos_key_, pos_occ_), the current record and the step address are three separate things, and an
// operation may move one without the others.
class IndexedFile {
 public:
  uint16_t create(Fcd& fcd, const std::string& data, const std::string& index,
                  const Settings& s);
  uint16_t open_existing(Fcd& fcd, uint8_t mode, const std::string& data,
                         const std::string& index, const Settings& s);
  uint16_t operate(uint16_t op, Fcd& fcd);
  uint16_t close_file();

 private:
  friend uint16_t query(Fcd&, const std::string&, const std::string&);
  uint16_t setup(const Settings& s, uint8_t cache_request);
  uint16_t read_keys();
  uint16_t write_header();
  uint16_t finish(uint16_t status, bool changed);

  uint16_t do_write(Fcd& fcd);
  uint16_t do_read_random(Fcd& fcd);
  uint16_t do_read_step(Fcd& fcd, bool forward);
  uint16_t do_read_direct(Fcd& fcd);
  uint16_t do_start(Fcd& fcd, uint8_t code);
  uint16_t do_rewrite(Fcd& fcd);
  uint16_t do_delete(Fcd& fcd);
  uint16_t do_step(Fcd& fcd, uint8_t which);
  uint16_t do_user_area(Fcd& fcd, bool store);

  int file_key(const Fcd& fcd) const;
  // For variable-length files the program states the length in the FCD. For fixed-length files
  // that field is ignored and the maximum is used, which create() has also made the minimum.
  uint32_t record_length(const Fcd& fcd) const {
    return hdr_.recording_mode == 1 ? load_be16(fcd.record_length) : hdr_.max_length;
  }
  // Reads the record an index entry points at into the record area.
  uint16_t read_indexed(Fcd& fcd, uint32_t address);
  uint16_t deliver(Fcd& fcd, uint32_t address, uint32_t length);
  // Finds the record with the prime key in `value`.
  uint16_t find_prime(const uint8_t* value, uint32_t* address);
  // The occurrence of the record's entry in key k (scan the duplicates).
  uint16_t occurrence_of(int k, const uint8_t* value, uint32_t address, uint32_t* occ);
  // 02 when the entry after (before) the path's one has the same value.
  uint16_t same_value_follows(Tree& t, const Path& p, bool forward, bool* same);
  // A record whose key value consists of the sparse character has no entry in that key's tree.
  // Insert, remove and lookups of occurrences have to agree on this, or they would look for an
  // entry that was never made. The prime key is exempt, so key 0 leads to every record.
  bool sparse_skip(int k, const uint8_t* value) const {
    return k > 0 && keys_[k].sparse && keys_[k].all_sparse(value);
  }
  uint16_t probe(int k, const uint8_t* value, uint32_t* occ, bool* existed);
  // Checks that n more nodes appended at the end of the index stay addressable, in 64 bits so that
  // the sum cannot wrap. With 512-byte nodes and index_end at 0x7FFFFE00, one node reaches exactly
  // 0x80000000 and is accepted, while two give 24. The free-node list is not considered, so the
  // answer errs towards refusing.
  uint16_t room_for_nodes(uint32_t n) const {
    return static_cast<uint64_t>(hdr_.index_end) + uint64_t(n) * hdr_.node_size > kAddressLimit
               ? kBeyondLimit
               : 0;
  }
  // The key is copied, because the pointer passed in often points into a tree node that may change
  // before the next read. Position is therefore a value, not a place in the tree, and survives
  // inserts, splits and deletes.
  void set_position_at(int k, const uint8_t* value, uint32_t occ) {
    pos_ = Pos::kAt;
    ref_ = k;
    pos_key_.assign(value, value + keys_[k].length);
    pos_occ_ = occ;
  }

  ByteFile data_file_, index_file_;
  // Shared by address with the NodeStore and the DataFile, so all three work on the same ends and
  // counters. write_header() puts it on disk.
  IndexHeader hdr_;
  std::vector<Key> keys_;
  std::vector<NodeCodec> codecs_;
  std::vector<Tree> trees_;
  std::unique_ptr<NodeStore> store_;
  std::unique_ptr<DataFile> data_;
  // Holds -1 for a program key that has no counterpart in the file. Operations on such a key give
  // 39, except the direct read, which falls back to the prime key.
  std::vector<int> key_map_;  // program key -> file key
  uint8_t mode_ = 0;
  uint8_t access_ = 0;
  bool write_through_ = false;
  // Stays set when operation 0x10 turns the file to input, so that the close still flushes and
  // clears the open flag on disk.
  bool updating_ = false;
  bool absent_ = false;   // OPTIONAL input file that does not exist
  bool failed_ = false;   // a write failed: the file is not closed cleanly
  // Together with store_->changed this decides whether the change counter goes up: once per
  // changing operation with write-through, otherwise once at close.
  bool data_changed_ = false;
  int max_levels_ = kMaxLevels;
  uint8_t collating_[256] = {};

  Pos pos_ = Pos::kNone;
  int ref_ = 0;
  std::vector<uint8_t> pos_key_;
  uint32_t pos_occ_ = 0;
  // True after a record was delivered, and cleared by START, by DELETE and by reads that fail to
  // find or fetch a record. REWRITE and DELETE in sequential access act on this record and give 43
  // without it.
  bool current_ = false;
  uint32_t current_address_ = 0;
  // Moved by the STEP operations alone, so keyed reads in between do not disturb a walk through
  // the data file. 0 means no step has succeeded yet, which cannot be mistaken for a record
  // because slots start at 128.
  uint32_t step_address_ = 0;
  // Prime key of the last record written during this open, used for the sequence check in
  // sequential access.
  std::vector<uint8_t> last_written_;
  bool have_last_written_ = false;

  std::vector<uint8_t> record_, old_record_;
  std::vector<std::vector<uint8_t>> values_, old_values_;
  std::vector<uint32_t> occ_, old_occ_;
  std::vector<uint32_t> occ_slot_;  // occurrence numbers of the dup keys, key order
};

// ---- set-up -----------------------------------------------------------

uint16_t IndexedFile::setup(const Settings& s, uint8_t cache_request) {
  // A setting outside 1 to 12 falls back to 12: both 0 and 20 give 12 levels.
  max_levels_ = s.max_levels > 0 && s.max_levels <= kMaxLevels ? s.max_levels : kMaxLevels;
  codecs_.clear();
  uint32_t dup_keys = 0;
  for (size_t k = 0; k < keys_.size(); ++k) {
    Key& key = keys_[k];
    key.nls = hdr_.nls;
    if (hdr_.nls != 0) key.plain = false;
    NodeCodec c;
    c.node_size = hdr_.node_size;
    c.key_length = key.length;
    // Width 0 for keys without duplicates: their entries need no occurrence number, because the
    // value alone identifies them.
    c.occurrence_width = key.duplicates ? hdr_.occurrence_width : 0;
    c.leading = (key.compression & kCompressLeading) != 0;
    c.trailing = (key.compression & kCompressTrailing) != 0;
    c.identical = key.duplicates && (key.compression & kCompressIdentical) != 0;
    c.key_number = static_cast<uint8_t>(k);
    // Refuses a node size that cannot hold two entries of the largest size plus 2 bytes. Checking
    // it here means no insert has to cope with a key too long for its node.
    if (c.max_entry_size() * 2 + 2 > c.limit()) return kConflict;
    codecs_.push_back(c);
    if (key.duplicates) ++dup_keys;
  }
  store_ = std::make_unique<NodeStore>(&index_file_, &hdr_, next_file_id());
  store_->set_codecs(&codecs_);
  uint32_t bytes = s.index_cache ? s.index_cache : kDefaultCache;
  std::vector<std::shared_ptr<NodeCache>> caches;
  if (cache_request == 0) {
    // Without a request the file shares a cache with other files of the same node size. With one,
    // it gets private caches, but no more than it has keys: a request for 5 on a file with 3 keys
    // yields 3.
    caches.push_back(shared_node_cache(hdr_.node_size, bytes));
  } else {
    uint32_t c = cache_request < keys_.size() ? cache_request : static_cast<uint32_t>(keys_.size());
    for (uint32_t i = 0; i < c; ++i) caches.push_back(std::make_shared<NodeCache>(hdr_.node_size, bytes));
  }
  store_->set_caches(std::move(caches));
  // The trees are given the addresses of elements in keys_ and codecs_, so neither vector may grow
  // or be reassigned once this loop has run.
  trees_.clear();
  for (size_t k = 0; k < keys_.size(); ++k)
    trees_.emplace_back(store_.get(), &keys_[k], &codecs_[k], static_cast<uint8_t>(k), max_levels_);
  // Four bytes per key with duplicates, whatever the occurrence width in the index. Zero when the
  // file has no occurrence slots, as in files created in format 3, where a record's occurrence
  // must be found by scanning the index.
  uint32_t occ_len = hdr_.has_occurrence_slot ? 4 * dup_keys : 0;
  // The data buffer is for files no other opener changes under us.
  uint32_t data_cache = s.deny == 3 ? 0 : s.data_cache;
  data_ = std::make_unique<DataFile>(&data_file_, &hdr_, occ_len, data_cache);
  record_.assign(hdr_.max_length + 8u, 0);
  old_record_.assign(hdr_.max_length + 8u, 0);
  values_.assign(keys_.size(), {});
  old_values_.assign(keys_.size(), {});
  for (size_t k = 0; k < keys_.size(); ++k) {
    values_[k].assign(keys_[k].length, 0);
    old_values_[k].assign(keys_[k].length, 0);
  }
  occ_.assign(keys_.size(), 0);
  old_occ_.assign(keys_.size(), 0);
  // Sized by the number of keys with duplicates, not by all keys. The loops that use it carry a
  // second index d that advances only on such keys.
  occ_slot_.assign(dup_keys, 0);
  return 0;
}

// The sparse characters are not part of IndexHeader, so they are put in after store_index_header()
// has filled the node. Writing the header without this step would lose them.
uint16_t IndexedFile::write_header() {
  std::vector<uint8_t> n(hdr_.node_size);
  store_index_header(n.data(), hdr_);
  for (size_t k = 0; k < keys_.size(); ++k)
    if (keys_[k].sparse && kSparseTable + k < hdr_.node_size) n[kSparseTable + k] = keys_[k].sparse_char;
  return index_file_.write(0, n.data(), hdr_.node_size);
}

// Checks come first and the files are opened late: a bad key block, length or node size is refused
// before either existing file is touched. Then the data header, node 0, the key nodes and one
// empty root per key are written in that order.
uint16_t IndexedFile::create(Fcd& fcd, const std::string& data, const std::string& index,
                             const Settings& s) {
  uint8_t format = fcd.file_format == 0 ? 3 : fcd.file_format;
  uint16_t bad_keys = format == 4 ? kNotAvailable : kConflict;
  hdr_ = IndexHeader();
  hdr_.format = format;
  hdr_.max_length = load_be16(fcd.max_record_length);
  hdr_.min_length = load_be16(fcd.min_record_length);
  hdr_.recording_mode = fcd.recording_mode == 1 ? 1 : 0;
  // Fixed-length records have one length, so the program's minimum is overridden instead of being
  // checked.
  if (hdr_.recording_mode == 0) hdr_.min_length = hdr_.max_length;
  hdr_.nls = load_be16(fcd.nls_id);
  hdr_.compression = fcd.compression;
  if (hdr_.compression != 0) return kNotAvailable;
  if (hdr_.max_length == 0 || hdr_.min_length > hdr_.max_length) return kConflict;
  if (parse_key_block(fcd.key_definition, hdr_.max_length, &keys_) != kOk) return bad_keys;
  if (keys_.size() > 255) return kConflict;
  uint32_t largest = 0, dups = 0;
  for (const Key& k : keys_) {
    if (k.length > largest) largest = k.length;
    if (k.duplicates) ++dups;
  }
  uint32_t setting = s.node_size ? s.node_size : fcd.node_size;
  // The longest key takes part in the choice, because setup() rejects a node that is too small for
  // two of its entries.
  hdr_.node_size = choose_node_size(largest, setting);
  hdr_.occurrence_width = format == 4 ? 4 : 2;
  hdr_.has_occurrence_slot = format == 4 && dups > 0 ? 1 : 0;
  hdr_.key_count = static_cast<uint16_t>(keys_.size());
  hdr_.first_key_node = hdr_.node_size;
  hdr_.update_mode = s.write_through ? 0 : 4;
  // Written to disk with the first header and cleared by a clean close, so a file whose creation
  // is interrupted is refused with 9/41 at the next open.
  hdr_.open_for_update = true;
  make_stamp(hdr_.stamp);
  std::vector<std::vector<uint8_t>> key_nodes;
  // Laid out twice. The key nodes hold the root addresses, but the roots lie behind the key nodes,
  // whose number is not known until they have been laid out. With 512-byte nodes, one key node and
  // two keys, the first pass gives one node, the roots go to 1024 and 1536, index_end becomes
  // 2048, and the second pass fills in those roots.
  if (!layout_key_nodes(keys_, hdr_.node_size, hdr_.node_size, &key_nodes)) return kConflict;
  uint32_t ns = hdr_.node_size;
  uint32_t root = (1 + static_cast<uint32_t>(key_nodes.size())) * ns;
  for (Key& k : keys_) {
    k.root = root;
    root += ns;
  }
  hdr_.index_end = root;
  layout_key_nodes(keys_, ns, ns, &key_nodes);
  write_through_ = s.write_through || (fcd.access_options & kAccessWriteThrough);
  if (uint16_t rc = setup(s, fcd.node_caches)) return rc;
  if (uint16_t rc = data_file_.open(data, true, true, write_through_, s.deny)) return rc;
  if (uint16_t rc = index_file_.open(index, true, true, write_through_, s.deny)) return rc;
  uint8_t dh[kDataStart];
  store_data_header(dh, hdr_);
  if (uint16_t rc = data_file_.write(0, dh, kDataStart)) return rc;
  if (uint16_t rc = write_header()) return rc;
  for (size_t i = 0; i < key_nodes.size(); ++i)
    if (uint16_t rc = index_file_.write((1 + i) * ns, key_nodes[i].data(), ns)) return rc;
  // Every key starts with an empty root node at the address already recorded in its key node, so
  // the first search has something valid to read.
  for (size_t k = 0; k < keys_.size(); ++k) {
    Node root_node(&codecs_[k], keys_[k].root, 0);
    if (uint16_t rc = store_->write_node(root_node)) return rc;
  }
  key_map_.clear();
  for (size_t k = 0; k < keys_.size(); ++k) key_map_.push_back(static_cast<int>(k));
  mode_ = kOpenOutput;
  updating_ = true;
  if (fcd.collating) std::memcpy(collating_, fcd.collating, 256);
  // Tells the program how many caches it really got, which may be fewer than it asked for.
  if (fcd.node_caches != 0) fcd.node_caches = static_cast<uint8_t>(store_->cache_count());
  fcd.file_format = format;
  return kOk;
}

// Follows the chain of key nodes from the header and checks each address before it is used.
// Anything inconsistent is 9/41, since these values come from the file and not from the program.
uint16_t IndexedFile::read_keys() {
  keys_.clear();
  uint32_t ns = hdr_.node_size;
  std::vector<uint8_t> n(ns);
  uint32_t at = hdr_.first_key_node;
  for (uint32_t guard = 0; at != 0; ++guard) {
    // The guard ends a chain that loops back on itself. An index of 2048 bytes in 512-byte nodes
    // has four nodes, so a chain still running once guard has passed 4 must be damaged.
    if (guard > hdr_.index_end / ns || at % ns != 0 || at == 0 || at >= hdr_.index_end ||
        index_file_.read(at, n.data(), ns) != 0)
      return kCorrupt;
    if (!read_key_node(n.data(), ns, &keys_, &at)) return kCorrupt;
  }
  if (keys_.size() != hdr_.key_count || keys_.empty() || keys_.size() > 255) return kCorrupt;
  bool dup = false;
  for (const Key& k : keys_) {
    if (k.root % ns != 0 || k.root == 0 || k.root >= hdr_.index_end) return kCorrupt;
    for (const KeyPart& p : k.parts)
      if (p.offset + p.length > hdr_.max_length) return kCorrupt;
    dup = dup || k.duplicates;
  }
  // The prime key has to be unique: find_prime() takes the first match as the record that REWRITE
  // and DELETE will change.
  if (keys_[0].duplicates) return kCorrupt;
  if (hdr_.has_occurrence_slot && !dup) return kCorrupt;
  return 0;
}

// Opens both files, checks the header and the keys, maps the program's keys to the file's, and
// marks the file as open for update on disk last, when nothing else can refuse the open.
uint16_t IndexedFile::open_existing(Fcd& fcd, uint8_t mode, const std::string& data,
                                    const std::string& index, const Settings& s) {
  mode_ = mode;
  updating_ = mode != kOpenInput;
  write_through_ = s.write_through || (fcd.access_options & kAccessWriteThrough);
  uint16_t rc = data_file_.open(data, false, updating_, write_through_, s.deny);
  if (rc == kFileNotFound) {
    if (!(fcd.file_options & kFileOptional)) return kFileMissing;
    if (mode == kOpenInput) {
      // The open succeeds with 05 although there is no file. Neither store_ nor data_ exists from
      // here on, so operate() must answer for this state before it touches them.
      absent_ = true;
      return kOptionalMissing;
    }
    rc = create(fcd, data, index, s);
    // create() sets the mode to output; the mode the program asked for is put back here.
    mode_ = mode;
    return rc == kOk ? kOptionalMissing : rc;
  }
  if (rc != 0) return rc;
  rc = index_file_.open(index, false, updating_, write_through_, s.deny);
  if (rc == kFileNotFound) return kNoIndex;
  if (rc != 0) return rc;
  std::vector<uint8_t> n0(4096);
  uint16_t r = index_file_.read(0, n0.data(), 4096);
  // A short read is normal here. A new index with 512-byte nodes can be as small as 1536 bytes:
  // node 0, one key node and one root. What counts is that the whole of node 0 was read, which is
  // checked against `have`.
  if (r != 0 && r != kCutShort) return kConflict;
  uint32_t have = index_file_.size() < 4096 ? static_cast<uint32_t>(index_file_.size()) : 4096;
  if (!load_index_header(n0.data(), have, &hdr_) || have < hdr_.node_size) return kConflict;
  // An earlier opener set the flag and did not finish with a clean close, so the index may not
  // match the data.
  if (hdr_.open_for_update) return kCorrupt;
  if (hdr_.max_length == 0 || hdr_.min_length > hdr_.max_length || hdr_.compression != 0)
    return kConflict;
  // Three nodes is the least an index can have: header, key node, root. Both ends must also lie
  // within the real files and below the address limit, since later code relies on them as bounds.
  if (hdr_.index_end % hdr_.node_size != 0 || hdr_.index_end < 3 * hdr_.node_size ||
      hdr_.data_end < kDataStart || hdr_.data_end > data_file_.size() ||
      hdr_.index_end > index_file_.size() || hdr_.index_end > kAddressLimit ||
      hdr_.data_end > kAddressLimit)
    return kCorrupt;
  if (hdr_.nls != load_be16(fcd.nls_id)) {
    // The file's own id is handed back along with 9/45, so the program can see which one the file
    // was created with.
    store_be16(fcd.nls_id, hdr_.nls);
    return kNlsDiffers;
  }
  if (uint16_t k = read_keys()) return k;
  for (size_t k = 0; k < keys_.size(); ++k)
    if (keys_[k].sparse && kSparseTable + k < hdr_.node_size) keys_[k].sparse_char = n0[kSparseTable + k];
  // The program's keys, matched to the file's.
  std::vector<Key> program;
  key_map_.clear();
  bool have_block = fcd.key_definition != nullptr &&
                    parse_key_block(fcd.key_definition, 0xFFFF, &program) == kOk;
  // With the check on, the program's keys must equal the file's in number, order and attributes.
  // With it off, a partial or reordered block is accepted and sorted out by the mapping below.
  bool check = s.key_check && !(fcd.record_options & kRecordNoKeyCheck);
  if (check && fcd.key_definition != nullptr) {
    if (!have_block || program.size() != keys_.size()) return kConflict;
    for (size_t k = 0; k < keys_.size(); ++k)
      if (!same_key(program[k], keys_[k])) return kConflict;
  }
  if (have_block) {
    for (const Key& p : program) {
      int found = -1;
      for (size_t f = 0; f < keys_.size() && found < 0; ++f) {
        Key q = p;
        // Duplicates are taken from the file for this comparison, so a key that differs only in
        // that attribute still maps.
        q.duplicates = keys_[f].duplicates;
        if (same_key(q, keys_[f])) found = static_cast<int>(f);
      }
      key_map_.push_back(found);
    }
  } else {
    for (size_t k = 0; k < keys_.size(); ++k) key_map_.push_back(static_cast<int>(k));
  }
  // The key layout came from the file, so a node too small for it is damage in the file (9/41) and
  // not a conflict with the program's description (39).
  if (uint16_t rc2 = setup(s, fcd.node_caches)) return rc2 == kConflict ? kCorrupt : rc2;
  if (fcd.node_caches != 0) fcd.node_caches = static_cast<uint8_t>(store_->cache_count());
  if (updating_) {
    // From here until close_file() the file on disk reads as unfinished; if the program stops in
    // between, the next open sees it.
    hdr_.open_for_update = true;
    if (uint16_t w = write_header()) return w;
  }
  store_be16(fcd.max_record_length, hdr_.max_length);
  store_be16(fcd.min_record_length, hdr_.min_length);
  fcd.recording_mode = hdr_.recording_mode;
  fcd.file_format = hdr_.format;
  fcd.compression = hdr_.compression;
  if (fcd.collating) std::memcpy(collating_, fcd.collating, 256);
  pos_ = Pos::kFirst;
  ref_ = 0;
  return kOk;
}

// ---- operations ---------------------------------------------------------

uint16_t IndexedFile::finish(uint16_t status, bool changed) {
  uint16_t rc = store_->settle(write_through_);
  if (rc == 0 && write_through_ && (changed || store_->changed)) {
    hdr_.change_counter++;
    store_->changed = false;
    data_changed_ = false;
    rc = write_header();
  }
  if (rc != 0) {
    failed_ = true;
    return rc;
  }
  return status;
}

// Gives -1 both for a number beyond the program's keys and for a key the file does not have;
// callers test for a negative result alone.
int IndexedFile::file_key(const Fcd& fcd) const {
  uint32_t k = load_be16(fcd.key_or_lines);
  if (k >= key_map_.size()) return -1;
  return key_map_[k];
}

// The high byte of op selects the group and the low byte the operation. Several low bytes lead to
// the same function, because the variants need no different treatment here.
uint16_t IndexedFile::operate(uint16_t op, Fcd& fcd) {
  access_ = fcd.access_mode & 0x7F;
  if (absent_) {
    // An OPTIONAL input file that does not exist: at end at once.
    uint8_t c = static_cast<uint8_t>(op);
    if (c == 0xF6 || c == 0x8E || c == 0xDA || c == 0xDB || c == 0xC9 || c == 0xE8 || c == 0xE9 ||
        c == 0xEA || c == 0xEB || c == 0xFE || c == 0xFF)
      return kNotFound;
    if (c == 0xF3 || c == 0xF2 || c == 0xFA) return kNotOpenOutput;
    if (c == 0xF4 || c == 0xF7) return kNotOpenIo;
    if (c == 0xF1) return kNoValidNext;
    return (op >> 8) == 0xFA ? kAtEnd : kNotAvailable;
  }
  store_->begin_operation();
  if ((op >> 8) == 0x00) {
    switch (op) {
      case 0x0003: return kOk;
      case 0x0004: return do_user_area(fcd, false);
      case 0x0005: return do_user_area(fcd, true);
      default: return kNotAvailable;
    }
  }
  if ((op >> 8) != 0xFA) return kNotAvailable;
  uint8_t code = static_cast<uint8_t>(op);
  switch (code) {
    case 0xF3: case 0xF2: case 0xFA: return do_write(fcd);
    case 0xF4: return do_rewrite(fcd);
    case 0xF7: return do_delete(fcd);
    case 0xF6: case 0x8E: case 0xDA: case 0xDB: return do_read_random(fcd);
    case 0xF5: case 0x8D: case 0xD8: case 0xD9: return do_read_step(fcd, true);
    case 0xF9: case 0x8C: case 0xDE: case 0xDF: return do_read_step(fcd, false);
    case 0xC9: case 0x8F: case 0xD6: case 0xD7: return do_read_direct(fcd);
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xFE: case 0xFF: return do_start(fcd, code);
    case 0xCC: case 0x92: case 0xD0: case 0xD1: return do_step(fcd, 0);
    case 0xCA: case 0x90: case 0xD4: case 0xD5: return do_step(fcd, 1);
    case 0xCB: case 0x91: case 0xD2: case 0xD3: return do_step(fcd, 2);
    case 0xCD: case 0x93: case 0xCE: case 0xCF: return do_step(fcd, 3);
    case 0xF1:
      // Reports the current record's address and the number of the key of reference in the
      // program's own numbering, the reverse of key_map_. If no program key maps to ref_, the key
      // field is left as it was.
      if (!current_) return kNoValidNext;
      store_be32(fcd.record_address, current_address_);
      for (size_t p = 0; p < key_map_.size(); ++p)
        if (key_map_[p] == ref_) {
          store_be16(fcd.key_or_lines, static_cast<uint16_t>(p));
          break;
        }
      return kOk;
    case 0x0E: case 0x0F: return kOk;
    case 0x10:
      mode_ = kOpenInput;
      pos_ = Pos::kNone;
      current_ = false;
      return kOk;
    default: return kNotAvailable;
  }
}

// Asks whether a value may go into key k and which occurrence number it would get, without
// changing the tree. A value that exists in a key without duplicates gives 22.
uint16_t IndexedFile::probe(int k, const uint8_t* value, uint32_t* occ, bool* existed) {
  const Key& key = keys_[k];
  *existed = false;
  *occ = 0;
  Tree& t = trees_[k];
  Path p;
  bool found;
  if (!key.duplicates) {
    if (uint16_t rc = t.seek({value, key.length, kBelowAll}, false, &p, &found)) return rc;
    if (found && key.compare(Tree::leaf(p).key(Tree::at(p)), value) == 0) return kDuplicateKey;
    return 0;
  }
  // Searching above all occurrences lands on the first entry past the value, or on none when it is
  // the highest; stepping back gives its last duplicate. If that has occurrence 5, the new one
  // gets 6, even if lower numbers have become free, so duplicates read back in the order they were
  // added.
  if (uint16_t rc = t.seek({value, key.length, kAboveAll}, false, &p, &found)) return rc;
  if (found) {
    if (uint16_t rc = t.previous(&p, &found)) return rc;
  } else {
    if (uint16_t rc = t.last(&p, &found)) return rc;
  }
  if (found && key.compare(Tree::leaf(p).key(Tree::at(p)), value) == 0) {
    *existed = true;
    uint32_t last = Tree::leaf(p).occurrence(Tree::at(p));
    // Two-byte numbers end at 65535. Beyond that the value is refused with 9/47, because wrapping
    // to a low number would break the order of the duplicates.
    uint32_t top = hdr_.occurrence_width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    if (last >= top) return kTooDeep;
    *occ = last + 1;
  } else {
    *occ = 1;
  }
  return 0;
}

// Works in two phases: probe every key and plan the space, then write the record and insert its
// entries. A refusal in the first phase leaves the file as it was; an error in the second cannot
// be undone and sets failed_.
uint16_t IndexedFile::do_write(Fcd& fcd) {
  if (!(mode_ == kOpenOutput || mode_ == kOpenExtend || (mode_ == kOpenIo && access_ != 0)))
    return kNotOpenOutput;
  uint32_t len = record_length(fcd);
  if (len < hdr_.min_length || len > hdr_.max_length) return kBadLength;
  const uint8_t* rec = fcd.record_area;
  for (size_t k = 0; k < keys_.size(); ++k) keys_[k].extract(rec, values_[k].data());
  // Sequential writes must ascend strictly: after key 20, both 10 and 20 give 21. The comparison
  // uses the key's own ordering, not plain bytes.
  if (access_ == 0 && have_last_written_ &&
      keys_[0].compare(values_[0].data(), last_written_.data()) <= 0)
    return kSequenceError;
  // Every refusal is found before the first byte changes.
  bool duplicate = false;
  uint32_t new_nodes = 0;
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (sparse_skip(static_cast<int>(k), values_[k].data())) continue;
    bool existed;
    if (uint16_t rc = probe(static_cast<int>(k), values_[k].data(), &occ_[k], &existed)) return rc;
    duplicate = duplicate || existed;
    // Adds up over all keys how many nodes the inserts might need, so that running into the
    // address limit is found now and not halfway through.
    if (uint16_t rc = trees_[k].headroom(&new_nodes)) return rc;
  }
  if (uint16_t rc = room_for_nodes(new_nodes)) return rc;
  SlotPlan plan;
  if (uint16_t rc = data_->plan(data_->record_slot_size(len) + data_->occurrence_slot_size(), &plan))
    return rc;
  // Packs the occurrence numbers of the duplicate keys together. If keys 1 and 3 of four allow
  // duplicates, key 1 goes to place 0 and key 3 to place 1. A key left out as sparse stores 0, a
  // number probe() does not hand out.
  for (size_t k = 0, d = 0; k < keys_.size(); ++k)
    if (keys_[k].duplicates) occ_slot_[d++] = sparse_skip(static_cast<int>(k), values_[k].data()) ? 0 : occ_[k];
  // The record goes in before its index entries, since they need the address the plan chose for
  // it.
  uint16_t rc = data_->write_new(plan, rec, len, occ_slot_.data());
  data_changed_ = true;
  for (size_t k = 0; rc == 0 && k < keys_.size(); ++k) {
    if (sparse_skip(static_cast<int>(k), values_[k].data())) continue;
    rc = trees_[k].insert(values_[k].data(), occ_[k], plan.address, k == 0 && access_ == 0);
  }
  if (rc != 0) {
    failed_ = true;
    return finish(rc, true);
  }
  store_be32(fcd.record_address, plan.address);
  last_written_ = values_[0];
  have_last_written_ = true;
  return finish(duplicate ? kDuplicateOk : kOk, true);
}

// Hands record_ to the program and makes it the current record. The position along the key is left
// to the callers, which set it separately.
uint16_t IndexedFile::deliver(Fcd& fcd, uint32_t address, uint32_t length) {
  std::memcpy(fcd.record_area, record_.data(), length);
  store_be16(fcd.record_length, static_cast<uint16_t>(length));
  store_be32(fcd.record_address, address);
  current_ = true;
  current_address_ = address;
  return kOk;
}

uint16_t IndexedFile::read_indexed(Fcd& fcd, uint32_t address) {
  uint32_t len;
  SlotInfo info;
  uint16_t rc = data_->read(address, record_.data(), &len, &info);
  // An entry that leads to a free (or no) slot: the index is damaged.
  if (rc == kNotFound) return kCorrupt;
  if (rc != 0) return rc;
  return deliver(fcd, address, len);
}

// Compares with keys_[ref_], so the caller must have set ref_ to the tree's key first. It steps on
// a copy of the path, leaving the caller's own on the record just read.
uint16_t IndexedFile::same_value_follows(Tree& t, const Path& p, bool forward, bool* same) {
  *same = false;
  const Key& key = keys_[ref_];
  if (!key.duplicates) return 0;
  Path q = p;
  bool found;
  uint16_t rc = forward ? t.next(&q, &found) : t.previous(&q, &found);
  if (rc != 0) return rc;
  *same = found && key.compare(Tree::leaf(q).key(Tree::at(q)), Tree::leaf(p).key(Tree::at(p))) == 0;
  return 0;
}

uint16_t IndexedFile::do_read_random(Fcd& fcd) {
  if (mode_ != kOpenInput && mode_ != kOpenIo) return kNotOpenInput;
  if (absent_) return kNotFound;
  int k = file_key(fcd);
  if (k < 0) return kConflict;
  const Key& key = keys_[k];
  key.extract(fcd.record_area, values_[k].data());
  Path p;
  bool found;
  // Searching below all occurrences finds the oldest duplicate, from which reading next walks
  // through the rest.
  uint16_t rc = trees_[k].seek({values_[k].data(), key.length, kBelowAll}, false, &p, &found);
  if (rc != 0) return rc;
  if (!found || key.compare(Tree::leaf(p).key(Tree::at(p)), values_[k].data()) != 0) {
    // A failed random read also loses the position, so a following read next gives 46 instead of
    // carrying on from an older record.
    pos_ = Pos::kNone;
    current_ = false;
    return kNotFound;
  }
  const Node& l = Tree::leaf(p);
  uint32_t i = Tree::at(p);
  ref_ = k;
  rc = read_indexed(fcd, l.pointer(i));
  if (rc != kOk) {
    pos_ = Pos::kNone;
    current_ = false;
    return rc;
  }
  set_position_at(k, l.key(i), l.occurrence(i));
  bool same;
  if (uint16_t r = same_value_follows(trees_[k], p, true, &same)) return r;
  return same ? kDuplicateOk : kOk;
}

// Reads the neighbour of the saved position. The position is searched again by value each time, so
// it holds even if the entry itself has been deleted: with 10, 20 and 30, reading 20, deleting it
// and reading next gives 30.
uint16_t IndexedFile::do_read_step(Fcd& fcd, bool forward) {
  if (mode_ != kOpenInput && mode_ != kOpenIo) return kNotOpenInput;
  if (absent_) return kAtEnd;
  if (fcd.access_options & kAccessNextAlongKey) {
    int k = file_key(fcd);
    if (k < 0) return kConflict;
    if (k != ref_ && (pos_ == Pos::kAt || pos_ == Pos::kBefore)) {
      // Continue along the new key from the current record.
      if (!current_) return kNoValidNext;
      uint32_t len;
      SlotInfo info;
      if (uint16_t rc = data_->read(current_address_, record_.data(), &len, &info))
        return rc == kNotFound ? kNoValidNext : rc;
      keys_[k].extract(record_.data(), values_[k].data());
      uint32_t occ = 0;
      if (keys_[k].duplicates)
        if (uint16_t rc = occurrence_of(k, values_[k].data(), current_address_, &occ)) return rc;
      set_position_at(k, values_[k].data(), occ);
    }
    ref_ = k;
  }
  Tree& t = trees_[ref_];
  const Key& key = keys_[ref_];
  Path p;
  bool found = false;
  uint16_t rc = 0;
  // Built after a possible change of key above, because it points into pos_key_ and takes the
  // length of the new key.
  Target tg{pos_key_.data(), key.length, static_cast<int64_t>(pos_occ_)};
  switch (pos_) {
    case Pos::kNone: return kNoValidNext;
    case Pos::kFirst:
      // Reading backwards from a freshly opened file finds nothing: it gives 10 and moves to
      // kBeforeFirst, from where a forward read returns the first record.
      if (forward) rc = t.first(&p, &found);
      break;
    case Pos::kBeforeFirst:
      if (!forward) return kNoValidNext;
      rc = t.first(&p, &found);
      break;
    case Pos::kAfterLast:
      if (forward) return kNoValidNext;
      rc = t.last(&p, &found);
      break;
    case Pos::kBefore:
    case Pos::kAt: {
      // With keys 10, 20, 30 and position 20: at 20 forward, the strict search gives 30; at 20
      // backward, the plain search gives 20 and the step back 10. Before 20 forward, the plain
      // search gives 20; before 20 backward, the strict search gives 30 and the step back 20, so
      // START's record is read first either way.
      bool strict = (pos_ == Pos::kAt) == forward;
      rc = t.seek(tg, strict, &p, &found);
      if (rc == 0 && !forward) {
        if (found)
          rc = t.previous(&p, &found);
        else
          rc = t.last(&p, &found);
      }
      break;
    }
  }
  if (rc != 0) return rc;
  if (!found) {
    // Running off an end is remembered, so a second read the same way gives 46, while one the
    // other way returns the last or first record.
    pos_ = forward ? Pos::kAfterLast : Pos::kBeforeFirst;
    current_ = false;
    return kAtEnd;
  }
  const Node& l = Tree::leaf(p);
  uint32_t i = Tree::at(p);
  rc = read_indexed(fcd, l.pointer(i));
  if (rc != kOk) {
    pos_ = Pos::kNone;
    current_ = false;
    return rc;
  }
  set_position_at(ref_, l.key(i), l.occurrence(i));
  bool same;
  if (uint16_t r = same_value_follows(t, p, forward, &same)) return r;
  return same ? kDuplicateOk : kOk;
}

// Walks through the duplicates of the value until one points at the address, so its cost grows
// with their number. A record that is missing from its own key's entries means a damaged index.
uint16_t IndexedFile::occurrence_of(int k, const uint8_t* value, uint32_t address, uint32_t* occ) {
  const Key& key = keys_[k];
  Path p;
  bool found;
  if (uint16_t rc = trees_[k].seek({value, key.length, kBelowAll}, false, &p, &found)) return rc;
  while (found && key.compare(Tree::leaf(p).key(Tree::at(p)), value) == 0) {
    if (Tree::leaf(p).pointer(Tree::at(p)) == address) {
      *occ = Tree::leaf(p).occurrence(Tree::at(p));
      return 0;
    }
    if (uint16_t rc = trees_[k].next(&p, &found)) return rc;
  }
  return kCorrupt;
}

// Reads by address and then places the key position on that record, so that reading next continues
// along the chosen key. When the read fails, the current record is lost but the earlier key
// position stays.
uint16_t IndexedFile::do_read_direct(Fcd& fcd) {
  if (mode_ != kOpenInput && mode_ != kOpenIo) return kNotOpenInput;
  if (absent_) return kNotFound;
  int k = file_key(fcd);
  if (k < 0) k = 0;
  uint32_t address = load_be32(fcd.record_address);
  uint32_t len;
  SlotInfo info;
  uint16_t rc = data_->read(address, record_.data(), &len, &info);
  if (rc != 0) {
    current_ = false;
    return rc;
  }
  ref_ = k;
  keys_[k].extract(record_.data(), values_[k].data());
  uint32_t occ = 0;
  // A sparse record has no entry to look up. Its value is still saved with occurrence 0, and
  // reading on starts from where the entry would have been.
  if (keys_[k].duplicates && !sparse_skip(k, values_[k].data()))
    if (uint16_t r = occurrence_of(k, values_[k].data(), address, &occ)) return r;
  set_position_at(k, values_[k].data(), occ);
  return deliver(fcd, address, len);
}

// Finds an entry without reading its record. With keys 10, 20, 30 and the value 20: E8 and E9 give
// 20, EA gives 30, EB 20, FE 10 and FF 20. All come from one search, above or below the duplicates
// of the value, and a step back for FE and FF.
uint16_t IndexedFile::do_start(Fcd& fcd, uint8_t code) {
  if (mode_ != kOpenInput && mode_ != kOpenIo) return kNotOpenInput;
  if (absent_) return kNotFound;
  int k = code == 0xE8 ? 0 : file_key(fcd);
  if (k < 0) return kConflict;
  const Key& key = keys_[k];
  uint32_t n = load_be16(fcd.key_length);
  // A shorter length compares only the leading part of the key; 0 or a length beyond the key means
  // the whole key.
  if (n == 0 || n > key.length) n = key.length;
  key.extract(fcd.record_area, values_[k].data());
  const uint8_t* v = values_[k].data();
  Tree& t = trees_[k];
  Path p;
  bool found = false;
  uint16_t rc;
  bool equal = code == 0xE8 || code == 0xE9;
  bool backward = code == 0xFE || code == 0xFF;
  int64_t occ = (code == 0xEA || code == 0xFF) ? kAboveAll : kBelowAll;
  rc = t.seek({v, n, occ}, false, &p, &found);
  if (rc == 0 && backward) rc = found ? t.previous(&p, &found) : t.last(&p, &found);
  if (rc != 0) return rc;
  if (found && equal && key.compare(Tree::leaf(p).key(Tree::at(p)), v, n) != 0) found = false;
  current_ = false;
  if (!found) {
    pos_ = Pos::kNone;
    return kNotFound;
  }
  set_position_at(k, Tree::leaf(p).key(Tree::at(p)), Tree::leaf(p).occurrence(Tree::at(p)));
  // Must follow set_position_at(), which sets kAt; left so, the next read would skip the very
  // record START found.
  pos_ = Pos::kBefore;
  return kOk;
}

uint16_t IndexedFile::find_prime(const uint8_t* value, uint32_t* address) {
  Path p;
  bool found;
  if (uint16_t rc = trees_[0].seek({value, keys_[0].length, kBelowAll}, false, &p, &found))
    return rc;
  if (!found || keys_[0].compare(Tree::leaf(p).key(Tree::at(p)), value) != 0) return kNotFound;
  *address = Tree::leaf(p).pointer(Tree::at(p));
  return 0;
}

// Replaces a record and updates the keys whose values changed. As in do_write(), every refusal
// comes before the first change. The record keeps its address even when its data must move, so
// entries of unchanged keys stay valid.
uint16_t IndexedFile::do_rewrite(Fcd& fcd) {
  if (mode_ != kOpenIo) return kNotOpenIo;
  uint32_t len = record_length(fcd);
  const uint8_t* rec = fcd.record_area;
  for (size_t k = 0; k < keys_.size(); ++k) keys_[k].extract(rec, values_[k].data());
  uint32_t address;
  if (access_ == 0) {
    if (!current_) return kNoCurrent;
    address = current_address_;
  } else if (uint16_t rc = find_prime(values_[0].data(), &address)) {
    return rc;
  }
  uint32_t old_len;
  SlotInfo info;
  if (uint16_t rc = data_->read(address, old_record_.data(), &old_len, &info))
    return rc == kNotFound ? kCorrupt : rc;
  for (size_t k = 0; k < keys_.size(); ++k) keys_[k].extract(old_record_.data(), old_values_[k].data());
  // In sequential access the prime key must be that of the record last read. The bytes are
  // compared, so a key that merely sorts as equal is refused too.
  if (access_ == 0 && std::memcmp(old_values_[0].data(), values_[0].data(), keys_[0].length) != 0)
    return kSequenceError;
  if (len < hdr_.min_length || len > hdr_.max_length) return kBadLength;
  // Which keys change, and whether each change can be made.
  std::vector<bool> change(keys_.size(), false);
  bool duplicate = false;
  uint32_t new_nodes = 0;
  // Loads the occurrence numbers of all duplicate keys. Changed keys overwrite their own place
  // later, so the set can be written back whole with the others intact.
  if (hdr_.has_occurrence_slot)
    if (uint16_t rc = data_->read_occurrences(info, occ_slot_.data())) return rc;
  // Starts at 1, since the prime key does not change. The index d must advance before the
  // `continue`, or the places of later duplicate keys would shift.
  for (size_t k = 1, d = 0; k < keys_.size(); ++k) {
    uint32_t dslot = keys_[k].duplicates ? static_cast<uint32_t>(d++) : 0;
    if (std::memcmp(old_values_[k].data(), values_[k].data(), keys_[k].length) == 0) continue;
    change[k] = true;
    old_occ_[k] = hdr_.has_occurrence_slot && keys_[k].duplicates ? occ_slot_[dslot] : 0;
    if (!sparse_skip(static_cast<int>(k), values_[k].data())) {
      bool existed;
      if (uint16_t rc = probe(static_cast<int>(k), values_[k].data(), &occ_[k], &existed)) return rc;
      duplicate = duplicate || existed;
    }
    // Counted twice on purpose: a changed key is one removal and one insertion, and each may need
    // nodes.
    if (uint16_t rc = trees_[k].headroom(&new_nodes)) return rc;
    if (uint16_t rc = trees_[k].headroom(&new_nodes)) return rc;
  }
  if (uint16_t rc = room_for_nodes(new_nodes)) return rc;
  SlotPlan plan;
  bool moving = !data_->fits(info, len);
  // Asks for space for the record alone. The occurrence slot is not part of the move and is
  // rewritten through the old slot's info.
  if (moving)
    if (uint16_t rc = data_->plan(data_->record_slot_size(len), &plan)) return rc;
  uint16_t rc = data_->rewrite(info, rec, len, moving ? &plan : nullptr);
  data_changed_ = true;
  bool occ_changed = false;
  for (size_t k = 1, d = 0; rc == 0 && k < keys_.size(); ++k) {
    uint32_t dslot = keys_[k].duplicates ? static_cast<uint32_t>(d++) : 0;
    if (!change[k]) continue;
    // When the file keeps no occurrence slots, the number passed is 0 and cannot tell duplicates
    // apart; the last argument says so, leaving the address to identify the entry.
    if (!sparse_skip(static_cast<int>(k), old_values_[k].data()))
      rc = trees_[k].remove(old_values_[k].data(), old_occ_[k], address,
                            keys_[k].duplicates && !hdr_.has_occurrence_slot);
    if (rc == 0 && !sparse_skip(static_cast<int>(k), values_[k].data()))
      rc = trees_[k].insert(values_[k].data(), occ_[k], address, false);
    if (keys_[k].duplicates) {
      occ_slot_[dslot] = sparse_skip(static_cast<int>(k), values_[k].data()) ? 0 : occ_[k];
      occ_changed = true;
    }
  }
  if (rc == 0 && occ_changed && hdr_.has_occurrence_slot) rc = data_->write_occurrences(info, occ_slot_.data());
  if (rc != 0) {
    failed_ = true;
    return finish(rc, true);
  }
  store_be32(fcd.record_address, address);
  return finish(duplicate ? kDuplicateOk : kOk, true);
}

// Takes the entries out of all trees before freeing the slot, so no entry is left pointing at free
// space when all goes well. The key position is kept, so a following read next continues behind
// the deleted record.
uint16_t IndexedFile::do_delete(Fcd& fcd) {
  if (mode_ != kOpenIo) return kNotOpenIo;
  uint32_t address;
  if (access_ == 0) {
    if (!current_) return kNoCurrent;
    address = current_address_;
  } else {
    // Outside sequential access the record area supplies the prime key, and no earlier read is
    // needed.
    keys_[0].extract(fcd.record_area, values_[0].data());
    if (uint16_t rc = find_prime(values_[0].data(), &address)) return rc;
  }
  uint32_t len;
  SlotInfo info;
  if (uint16_t rc = data_->read(address, old_record_.data(), &len, &info))
    return rc == kNotFound ? kCorrupt : rc;
  uint32_t new_nodes = 0;
  for (size_t k = 0; k < keys_.size(); ++k) {
    keys_[k].extract(old_record_.data(), old_values_[k].data());
    // Removals are counted against the address limit like inserts, so a delete can also give 24,
    // but before anything has changed.
    if (uint16_t rc = trees_[k].headroom(&new_nodes)) return rc;
  }
  if (uint16_t rc = room_for_nodes(new_nodes)) return rc;
  if (hdr_.has_occurrence_slot)
    if (uint16_t rc = data_->read_occurrences(info, occ_slot_.data())) return rc;
  uint16_t rc = 0;
  for (size_t k = 0, d = 0; rc == 0 && k < keys_.size(); ++k) {
    uint32_t occ = 0;
    if (keys_[k].duplicates) {
      if (hdr_.has_occurrence_slot) occ = occ_slot_[d];
      ++d;
    }
    if (sparse_skip(static_cast<int>(k), old_values_[k].data())) continue;
    rc = trees_[k].remove(old_values_[k].data(), occ, address,
                          keys_[k].duplicates && !hdr_.has_occurrence_slot);
  }
  if (rc == 0) rc = data_->free(info);
  data_changed_ = true;
  if (rc != 0) {
    failed_ = true;
    return finish(rc, true);
  }
  current_ = false;
  return finish(kOk, true);
}

// Walks the data file by slots instead of by key: which is 0 for the first record, 1 for the next,
// 2 for the previous and 3 for the last.
uint16_t IndexedFile::do_step(Fcd& fcd, uint8_t which) {
  if (mode_ != kOpenInput && mode_ != kOpenIo) return kNotOpenInput;
  if (absent_) return kAtEnd;
  // Record slots in file order: types 4, 5 and 6 (read through the forwarder).
  auto is_record = [](uint8_t t) {
    // Moved records (types 7 and 8) are left out because their forwarder already stands for them;
    // counting both would return such a record twice.
    return t == kSlotNormal || t == kSlotShorter || t == kSlotForward;
  };
  uint32_t found = 0;
  uint8_t type;
  uint32_t size;
  if (which == 0 || which == 1) {
    uint32_t at = kDataStart;
    if (which == 1) {
      if (step_address_ == 0) return kNoValidNext;
      if (uint16_t rc = data_->slot_at(step_address_, &type, &size)) return rc;
      at = step_address_ + size;
    }
    while (at < hdr_.data_end) {
      if (uint16_t rc = data_->slot_at(at, &type, &size)) return rc;
      if (is_record(type)) {
        found = at;
        break;
      }
      at += size;
    }
  } else {
    // A slot tells its own size but not that of the one before it, so previous and last scan from
    // the start and keep the latest record seen. With records at 128 and 152 and the step address
    // at 152, previous looks at 128 alone and returns it.
    uint32_t limit = which == 2 ? step_address_ : hdr_.data_end;
    if (which == 2 && step_address_ == 0) return kNoValidNext;
    for (uint32_t at = kDataStart; at < limit;) {
      if (uint16_t rc = data_->slot_at(at, &type, &size)) return rc;
      if (is_record(type)) found = at;
      at += size;
    }
  }
  if (found == 0) {
    current_ = false;
    return kAtEnd;
  }
  uint32_t len;
  SlotInfo info;
  if (uint16_t rc = data_->read(found, record_.data(), &len, &info)) return rc;
  step_address_ = found;
  // The key position follows the step, so a read next afterwards goes on along the key of
  // reference from this record.
  keys_[ref_].extract(record_.data(), values_[ref_].data());
  uint32_t occ = 0;
  if (keys_[ref_].duplicates && !sparse_skip(ref_, values_[ref_].data()))
    if (uint16_t r = occurrence_of(ref_, values_[ref_].data(), found, &occ)) return r;
  set_position_at(ref_, values_[ref_].data(), occ);
  return deliver(fcd, found, len);
}

// Copies exactly 16 bytes between the record area and offset 82, inside the 128-byte data header.
// The record length plays no part, so the record area must hold at least 16 bytes.
uint16_t IndexedFile::do_user_area(Fcd& fcd, bool store) {
  if (store) {
    if (!updating_) return kNotOpenIo;
    uint16_t rc = data_file_.write(82, fcd.record_area, 16);
    if (rc != 0) failed_ = true;
    return rc ? rc : kOk;
  }
  uint16_t rc = data_file_.read(82, fcd.record_area, 16);
  return rc ? rc : kOk;
}

// The order matters: nodes are flushed first, and the header with the open flag cleared is written
// last. If the flush fails, or an earlier write did, the header is not written and the flag on
// disk keeps the next open from accepting the file.
uint16_t IndexedFile::close_file() {
  uint16_t rc = 0;
  if (updating_ && store_) {
    rc = store_->flush();
    if (rc == 0 && !failed_) {
      if (store_->changed || data_changed_) hdr_.change_counter++;
      hdr_.open_for_update = false;
      hdr_.identified = true;
      rc = write_header();
    } else if (rc == 0) {
      rc = kCorrupt;  // an earlier write failed: the file stays marked unfinished
    }
  }
  if (store_) store_->forget();
  // Both files are closed whatever happened before, and the first error found is the one reported.
  uint16_t c1 = index_file_.close();
  uint16_t c2 = data_file_.close();
  if (rc == 0) rc = c1 ? c1 : c2;
  return rc == 0 ? kOk : rc;
}

// ---- entry points -------------------------------------------------------

uint16_t open(Fcd& fcd, uint16_t op, const std::string& data_name, const std::string& index_name,
              const Settings& settings, std::unique_ptr<IndexedFile>& out) {
  out.reset();
  uint8_t code = static_cast<uint8_t>(op);
  uint8_t mode;
  switch (code) {
    case 0x00: case 0x04: case 0x08: mode = kOpenInput; break;
    case 0x01: case 0x05: mode = kOpenOutput; break;
    case 0x02: mode = kOpenIo; break;
    case 0x03: mode = kOpenExtend; break;
    default: return kNotAvailable;
  }
  // Data and index must be different files; with one name for both, each would overwrite the
  // other's header.
  if (data_name == index_name) return st9(4);
  uint8_t format = fcd.file_format;
  if (format != 0 && format != 3 && format != 4) return kNotAvailable;
  auto f = std::make_unique<IndexedFile>();
  uint16_t rc = mode == kOpenOutput ? f->create(fcd, data_name, index_name, settings)
                                    : f->open_existing(fcd, mode, data_name, index_name, settings);
  if (!is_success(rc)) {
    f.reset();  // closes whatever was opened (the byte streams' destructors)
    return rc;
  }
  fcd.open_mode = mode;
  out = std::move(f);
  return rc;
}

uint16_t operate(IndexedFile& file, uint16_t op, Fcd& fcd) { return file.operate(op, fcd); }

// The object is destroyed and the FCD marked closed even when close_file() reports an error, so a
// second close gives 42.
uint16_t close(std::unique_ptr<IndexedFile>& file, uint16_t, Fcd& fcd) {
  if (!file) return st('4', '2');
  uint16_t rc = file->close_file();
  file.reset();
  fcd.open_mode = kClosed;
  return rc;
}

// Describes a file from its index alone, without opening the data file or looking at the open
// flag. The temporary object serves for its header and read_keys(); setup() is not run, so it has
// no trees or caches.
uint16_t query(Fcd& fcd, const std::string& data_name, const std::string& index_name) {
  IndexedFile f;
  uint16_t rc = f.index_file_.open(index_name, false, false, false, 3);
  if (rc == kFileNotFound) return kFileMissing;
  if (rc != 0) return rc;
  std::vector<uint8_t> n0(4096);
  f.index_file_.read(0, n0.data(), 4096);
  uint32_t have = f.index_file_.size() < 4096 ? static_cast<uint32_t>(f.index_file_.size()) : 4096;
  if (!load_index_header(n0.data(), have, &f.hdr_)) return kConflict;
  if (uint16_t k = f.read_keys()) return k;
  (void)data_name;
  fcd.organisation = kIndexed;
  store_be16(fcd.max_record_length, f.hdr_.max_length);
  store_be16(fcd.min_record_length, f.hdr_.min_length);
  fcd.recording_mode = f.hdr_.recording_mode;
  fcd.file_format = f.hdr_.format;
  fcd.compression = f.hdr_.compression;
  store_be16(fcd.nls_id, f.hdr_.nls);
  // read_keys() does not look at node 0, where the sparse characters are, so they are added before
  // the key block is built from the keys.
  for (size_t k = 0; k < f.keys_.size(); ++k)
    if (f.keys_[k].sparse && kSparseTable + k < f.hdr_.node_size) f.keys_[k].sparse_char = n0[kSparseTable + k];
  if (fcd.key_definition) {
    std::vector<uint8_t> block = build_key_block(f.keys_);
    uint8_t* b = static_cast<uint8_t*>(fcd.key_definition);
    // The block the program passes says in its length field how much room
    // it has; no more than that is written.
    uint32_t room = load_be16(b);
    uint32_t n = static_cast<uint32_t>(block.size());
    if (room < n) return kConflict;
    std::memcpy(b, block.data(), n);
  }
  return kOk;
}

}  // namespace qx::fh::indexed

// The class is complete in this file alone, so the deleter is defined here. Callers can then hold
// a unique_ptr to it while knowing no more than its name.
void std::default_delete<qx::fh::indexed::IndexedFile>::operator()(
    qx::fh::indexed::IndexedFile* f) const {
  delete f;
}
