// Long random sequences of operations on an indexed file, each checked
// against an in-memory model of the file: status, record and position
// after every operation; closed and reopened at random points (the
// structural verifier runs on each closed file); scanned in full by every
// key in both directions at the end. QX_INDEXED_OPS overrides the number
// of operations per run (the soak script sets it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "filehandler/module/indexed/verifier.h"
#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;

// Prime key, alternate key with duplicates, unique alternate key, in that order. The last key ends
// at byte 18, so even a record of kMin (24) bytes holds every key in full.
constexpr uint32_t kKeyLengths[3] = {8, 4, 6};
constexpr uint32_t kKeyOffsets[3] = {0, 8, 12};
constexpr uint16_t kMax = 60;
constexpr uint16_t kMin = 24;

struct Config {
  uint8_t format;
  uint32_t node_size;
  // Turns on a non-zero compression byte for all three keys; which bits each one gets is fixed in
  // the Differential constructor.
  bool compression;
  bool variable;
  uint32_t seed;
  uint32_t data_cache;  // DATACACHE bytes, 0 for none
};

// Position states that decide the next sequential read. kFirst is a fresh open, kBefore follows a
// START that found an entry (that entry is read next in either direction), kAt follows a read (the
// entry is already consumed). kNone follows a failed START or random read and makes both
// directions give "46".
enum class Pos { kNone, kFirst, kBefore, kAt, kAfterLast, kBeforeFirst };
using EntryKey = std::pair<std::string, uint32_t>;

// The model: every record by prime key, and each key's entries in order.
class Model {
 public:
  std::map<std::string, std::string> records;
  // Maps key value plus occurrence number to the prime key. Only key 1 allows duplicates and
  // counts occurrences from 1; keys 0 and 2 store 0.
  std::map<EntryKey, std::string> index[3];
  Pos pos = Pos::kFirst;
  int ref = 0;
  // Kept as an entry key, not an iterator, so the position stays usable after the entry itself is
  // deleted: the reads search again from it.
  EntryKey at;

  static std::string value(const std::string& rec, int k) {
    return rec.substr(kKeyOffsets[k], kKeyLengths[k]);
  }
  bool has_value(int k, const std::string& v) const {
    // Occurrence 0 is the lowest possible, so the search lands on the first entry with value v if
    // there is one.
    auto it = index[k].lower_bound({v, 0});
    return it != index[k].end() && it->first.first == v;
  }
  // One more than the highest occurrence in use, so a new duplicate sorts last. With 1, 2 and 3
  // present and 2 deleted, the next is still 4; once all are gone, numbering restarts at 1.
  uint32_t next_occurrence(int k, const std::string& v) const {
    auto it = index[k].upper_bound({v, UINT32_MAX});
    if (it == index[k].begin()) return 1;
    --it;
    return it->first.first == v ? it->first.second + 1 : 1;
  }
  // The caller must have ruled out a duplicate prime key and a duplicate value of key 2, because
  // these assignments would silently replace the existing entry.
  void add(const std::string& rec) {
    std::string p = value(rec, 0);
    records[p] = rec;
    index[0][{p, 0}] = p;
    index[1][{value(rec, 1), next_occurrence(1, value(rec, 1))}] = p;
    index[2][{value(rec, 2), 0}] = p;
  }
  // Finds the entry through the record still stored under `prime`, so it has to run before that
  // record is replaced or erased. The loop has no end test: the entry must exist.
  void remove_entry(int k, const std::string& prime) {
    for (auto it = index[k].lower_bound({value(records[prime], k), 0});; ++it)
      if (it->second == prime) {
        index[k].erase(it);
        return;
      }
  }
};

std::string make_record(std::mt19937& rng, const std::string& prime, bool variable) {
  // Only twelve values, so different records often share one and form chains of duplicates.
  // Several differ only in a late character or in trailing blanks.
  static const char* kAlt1[] = {"AAAA", "AAAB", "ABAA", "B   ", "BB  ", "C0  ", "C1  ", "C2  ",
                                "ZZZZ", "    ", "MMMM", "MMMN"};
  std::string rec = prime;
  rec += kAlt1[rng() % 12];
  rec += "    ";
  char alt2[8];
  uint32_t v = rng() % 30000;
  switch (rng() % 3) {
    case 0: std::snprintf(alt2, sizeof alt2, "%06u", v); break;
    case 1: std::snprintf(alt2, sizeof alt2, "K%-5u", v % 5000); break;
    default: std::snprintf(alt2, sizeof alt2, "%-6u", v % 700); break;
  }
  rec += alt2;
  // Variable records are 24 to 60 bytes long, both ends included; fixed ones always have 60 and
  // draw no random number for the length.
  uint32_t len = variable ? kMin + rng() % (kMax - kMin + 1) : kMax;
  while (rec.size() < len) rec += static_cast<char>('a' + rng() % 26);
  return rec;
}

// Zero padding to the full eight bytes makes byte order the same as numeric order.
std::string prime_of(uint32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%08u", n);
  return b;
}

// Each operation method works out the expected status from the model, updates the model, then runs
// the same operation on the engine and compares. WRITE, REWRITE and DELETE leave the model's
// position alone, so later reads also check that the engine keeps its place through updates.
class Differential {
 public:
  // Key 2 is given to the engine as two adjacent parts of three bytes, while the model treats the
  // same six bytes as one value.
  Differential(const Config& c, const std::string& base)
      : cfg_(c), rng_(c.seed),
        e_(base, kMax,
           {KeySpec{{{kKeyOffsets[0], kKeyLengths[0]}}, false, uint8_t(c.compression ? 0x06 : 0)},
            KeySpec{{{kKeyOffsets[1], kKeyLengths[1]}}, true, uint8_t(c.compression ? 0x07 : 0)},
            KeySpec{{{kKeyOffsets[2], 3}, {kKeyOffsets[2] + 3, 3}}, false,
                    uint8_t(c.compression ? 0x04 : 0)}},
           c.format, c.variable, kMin) {
    // The settings are handed over at open, so filling them in after construction is early enough.
    e_.settings().node_size = c.node_size;
    e_.settings().data_cache = c.data_cache;
  }

  void run(uint32_t ops) {
    ASSERT_EQ(e_.open(fh::kOpOpenOutput), "00");
    ASSERT_EQ(e_.close(), "00");
    reopen();
    // A failed ASSERT only returns from the helper it is in. The loop therefore tests for failure
    // itself and stops at the first difference, since everything after it would be compared with a
    // model that no longer matches.
    for (uint32_t i = 0; i < ops && !::testing::Test::HasFailure(); ++i) {
      step_ = i;
      one();
    }
    if (::testing::Test::HasFailure()) return;
    full_scan();
    ASSERT_EQ(e_.close(), "00");
    verify();
  }

 private:
  // A fresh open reads from the start of the prime key, whatever position or key was current
  // before the close.
  void reopen() {
    ASSERT_EQ(e_.open(fh::kOpOpenIo), "00");
    m_.pos = Pos::kFirst;
    m_.ref = 0;
  }
  void verify() {
    qx::fh::indexed::VerifyCounts counts;
    auto problems = qx::fh::indexed::verify_indexed_file(e_.data_name(), e_.index_name(), &counts);
    ASSERT_TRUE(problems.empty()) << "after step " << step_ << ":\n"
                                  << qx::fh::indexed::describe(problems);
    // The structure can be consistent and still lack a record, so the count is compared with the
    // model as well.
    ASSERT_EQ(counts.records, m_.records.size());
  }
  std::string random_prime() { return prime_of(rng_() % 4000); }
  // Takes the first record at or above a random key and wraps to the lowest one. With records 10
  // and 3000, a draw of 2000 gives 3000 and a draw of 3500 gives 10. With no records it returns a
  // key that does not exist, so callers must cope with that.
  std::string existing_prime() {
    if (m_.records.empty()) return random_prime();
    auto it = m_.records.lower_bound(random_prime());
    if (it == m_.records.end()) it = m_.records.begin();
    return it->first;
  }

  void expect_record(const std::string& status, const std::string& want_status,
                     const std::string& rec, const char* what) {
    ASSERT_EQ(status, want_status) << what << " at step " << step_;
    // Statuses beginning with '0' deliver a record; for the others the record area is not checked
    // and `rec` is ignored.
    if (status[0] == '0') {
      ASSERT_EQ(e_.record_length(), rec.size()) << what << " at step " << step_;
      ASSERT_EQ(e_.record(), rec) << what << " at step " << step_;
    }
  }

  void one() {
    // Out of 1000 draws: 2 reopen, 298 WRITE, 150 REWRITE, 120 DELETE, 100 START, 150 READ NEXT,
    // 80 READ PREVIOUS, 100 random reads. A default run of 100000 operations thus closes and
    // verifies the file about 200 times.
    uint32_t r = rng_() % 1000;
    if (r < 2) {
      ASSERT_EQ(e_.close(), "00");
      verify();
      reopen();
    } else if (r < 300) {
      write();
    } else if (r < 450) {
      rewrite();
    } else if (r < 570) {
      remove();
    } else if (r < 670) {
      start();
    } else if (r < 820) {
      read_step(true);
    } else if (r < 900) {
      read_step(false);
    } else {
      read_random();
    }
  }

  void write() {
    std::string rec = make_record(rng_, random_prime(), cfg_.variable);
    std::string want;
    if (m_.records.count(Model::value(rec, 0)) || m_.has_value(2, Model::value(rec, 2))) {
      want = "22";
    } else {
      // Has to be decided before add(), after which the new record would count as its own
      // duplicate.
      want = m_.has_value(1, Model::value(rec, 1)) ? "02" : "00";
      m_.add(rec);
    }
    ASSERT_EQ(e_.write(rec), want) << "WRITE at step " << step_;
  }

  void rewrite() {
    std::string prime = rng_() % 10 ? existing_prime() : random_prime();
    std::string rec = make_record(rng_, prime, cfg_.variable);
    if (rng_() % 3 == 0 && m_.records.count(prime))  // keep the alternate key with duplicates
      rec.replace(kKeyOffsets[1], kKeyLengths[1], Model::value(m_.records[prime], 1));
    std::string want;
    auto it = m_.records.find(prime);
    if (it == m_.records.end()) {
      want = "23";
    } else {
      const std::string& old = it->second;
      bool alt2_changes = Model::value(old, 2) != Model::value(rec, 2);
      bool alt1_changes = Model::value(old, 1) != Model::value(rec, 1);
      // An unchanged value is found too, as the record's own entry, so only a changed one can
      // collide. A refused REWRITE leaves the model as it was.
      if (alt2_changes && m_.has_value(2, Model::value(rec, 2))) {
        want = "22";
      } else {
        // Moving to a value that is already present gives "02"; keeping a value that has
        // duplicates gives "00".
        want = alt1_changes && m_.has_value(1, Model::value(rec, 1)) ? "02" : "00";
        if (alt1_changes) {
          // A changed value goes behind the existing duplicates of the new value, while an
          // unchanged one keeps its old occurrence and so its place.
          uint32_t occ = m_.next_occurrence(1, Model::value(rec, 1));
          m_.remove_entry(1, prime);
          m_.index[1][{Model::value(rec, 1), occ}] = prime;
        }
        if (alt2_changes) {
          m_.remove_entry(2, prime);
          m_.index[2][{Model::value(rec, 2), 0}] = prime;
        }
        // Comes last because remove_entry() looks up the old values in this record, and `old`
        // refers to it.
        it->second = rec;
      }
    }
    ASSERT_EQ(e_.rewrite(rec), want) << "REWRITE at step " << step_;
  }

  void remove() {
    std::string prime = rng_() % 8 ? existing_prime() : random_prime();
    // Only the prime key is supplied and the rest is blank, so the alternate entries to delete
    // cannot be taken from the record area.
    e_.set_record(prime);
    std::string want = "23";
    if (m_.records.count(prime)) {
      want = "00";
      // The alternate entries go first, while records[prime] still holds the values needed to find
      // them.
      for (int k = 1; k < 3; ++k) m_.remove_entry(k, prime);
      m_.index[0].erase({prime, 0});
      m_.records.erase(prime);
    }
    ASSERT_EQ(e_.op(fh::kOpDelete), want) << "DELETE at step " << step_;
  }

  // A value to search for: an existing one, sometimes changed a little.
  std::string search_value(int k) {
    std::string v;
    if (!m_.records.empty() && rng_() % 4) {
      v = Model::value(m_.records[existing_prime()], k);
      // Gives near misses next to real keys: "AAAA" becomes "AAAB", which other records may have,
      // or "AAA@", which none has.
      if (rng_() % 3 == 0) v[v.size() - 1] = static_cast<char>(v.back() + (rng_() % 2 ? 1 : -1));
    } else {
      v = Model::value(make_record(rng_, random_prime(), false), k);
    }
    return v;
  }
  // `v` may be longer than the key, as in full_scan(): the surplus pushes the blanks to the right
  // and set_record() cuts the record back to kMax.
  void place_value(int k, const std::string& v) {
    std::string rec(kMax, ' ');
    if (k == 2) {
      rec.replace(kKeyOffsets[2], 6, v);
    } else {
      rec.replace(kKeyOffsets[k], kKeyLengths[k], v);
    }
    e_.set_record(rec);
    e_.set_key(static_cast<uint16_t>(k));
  }

  // 0xE8 and 0xE9 look for an equal key, 0xEA a greater one, 0xEB greater or equal, 0xFE less,
  // 0xFF less or equal. About one START in three compares only the first n bytes; n of 0 means the
  // whole key.
  void start() {
    static const uint8_t kCodes[6] = {0xE8, 0xE9, 0xEA, 0xEB, 0xFE, 0xFF};
    uint8_t code = kCodes[rng_() % 6];
    int k = code == 0xE8 ? 0 : static_cast<int>(rng_() % 3);
    std::string v = search_value(k);
    uint32_t n = rng_() % 3 == 0 ? 1 + rng_() % kKeyLengths[k] : 0;
    place_value(k, v);
    if (code == 0xE8) e_.set_key(static_cast<uint16_t>(rng_() % 3));  // E8 ignores it
    qx::store_be16(e_.fcd().key_length, static_cast<uint16_t>(n));
    uint32_t cmp = n ? n : kKeyLengths[k];
    std::string vp = v.substr(0, cmp);
    auto& idx = m_.index[k];
    auto pre = [&](const EntryKey& e) { return e.first.substr(0, cmp); };
    std::map<EntryKey, std::string>::iterator found = idx.end();
    switch (code) {
      case 0xE8:
      case 0xE9:
      case 0xEB:
        for (auto it = idx.lower_bound({vp, 0}); it != idx.end(); ++it) {
          if (pre(it->first) >= vp) {
            found = it;
            break;
          }
        }
        // The search stops at the first prefix not below the wanted one, so the two equality codes
        // must also reject a greater one.
        if ((code != 0xEB) && found != idx.end() && pre(found->first) != vp) found = idx.end();
        break;
      // Passes over everything that shares the prefix: for "AA" with n 2 it skips "AAAA" and
      // "AAAB" and stops at "ABAA".
      case 0xEA:
        for (auto it = idx.lower_bound({vp, 0}); it != idx.end(); ++it)
          if (pre(it->first) > vp) {
            found = it;
            break;
          }
        break;
      case 0xFE:
      case 0xFF: {
        auto it = idx.lower_bound({vp, 0});
        // scan forward over entries whose prefix does not pass the limit
        while (it != idx.end() && (code == 0xFF ? pre(it->first) <= vp : pre(it->first) < vp)) ++it;
        // The loop ends one entry past the last match, so the match is the one before. For "AA"
        // with n 2, 0xFF lands on the last "AAAB" entry and 0xFE on the entry just before the
        // first "AAAA".
        if (it != idx.begin()) found = std::prev(it);
        break;
      }
    }
    qx::store_be16(e_.fcd().key_length, static_cast<uint16_t>(n));
    std::string want = found == idx.end() ? "23" : "00";
    std::string got = e_.op(fh::op(0xFA, code));
    // Cleared so that the prefix length does not leak into later operations.
    qx::store_be16(e_.fcd().key_length, 0);
    ASSERT_EQ(got, want) << "START " << std::hex << int(code) << " key " << k << " value '" << v
                         << "' n " << std::dec << n << " at step " << step_;
    if (found == idx.end()) {
      m_.pos = Pos::kNone;
    } else {
      m_.pos = Pos::kBefore;
      m_.ref = k;
      m_.at = found->first;
    }
  }

  void read_step(bool forward) {
    auto& idx = m_.index[m_.ref];
    std::map<EntryKey, std::string>::iterator it = idx.end();
    std::string want;
    bool none = false;
    switch (m_.pos) {
      case Pos::kNone: want = "46"; break;
      case Pos::kFirst:
        // READ PREVIOUS on a freshly opened file finds nothing: it expects "10" and leaves the
        // position before the first entry.
        if (forward && !idx.empty()) it = idx.begin();
        break;
      case Pos::kBeforeFirst:
        if (!forward) want = "46";
        else if (!idx.empty()) it = idx.begin();
        break;
      case Pos::kAfterLast:
        if (forward) want = "46";
        else if (!idx.empty()) it = std::prev(idx.end());
        break;
      case Pos::kBefore:
      case Pos::kAt: {
        // With entries 1, 2, 3 and the position on 2, kAt gives 3 forward and 1 backward, while
        // kBefore gives 2 both ways. If 2 has been deleted meanwhile, both states give 3 forward
        // and 1 backward.
        bool strict = (m_.pos == Pos::kAt) == forward;
        auto lb = strict ? idx.upper_bound(m_.at) : idx.lower_bound(m_.at);
        if (forward) {
          it = lb;
        } else {
          // last entry below (strict: not above) the position
          auto ub = m_.pos == Pos::kAt ? idx.lower_bound(m_.at) : idx.upper_bound(m_.at);
          if (ub != idx.begin()) it = std::prev(ub);
        }
        break;
      }
    }
    if (want.empty()) {
      if (it == idx.end()) {
        want = "10";
        none = true;
      } else {
        // "02" announces another entry with the same value in the direction of reading. Three
        // duplicates read in a row give "02", "02", "00", forward or backward.
        auto n = it;
        bool same = false;
        if (forward) {
          ++n;
          same = n != idx.end() && n->first.first == it->first.first;
        } else if (n != idx.begin()) {
          --n;
          same = n->first.first == it->first.first;
        }
        want = same && m_.ref == 1 ? "02" : "00";
      }
    }
    std::string got = e_.op(forward ? fh::kOpReadNext : fh::kOpReadPrevious);
    std::string rec = it != idx.end() && want[0] == '0' ? m_.records[it->second] : "";
    expect_record(got, want, rec, forward ? "READ NEXT" : "READ PREVIOUS");
    // A refused read does not move the position, so repeating it gives "46" again.
    if (want == "46") return;
    if (none) {
      // After "10" the same direction gives "46", but turning round delivers the last (or first)
      // entry.
      m_.pos = forward ? Pos::kAfterLast : Pos::kBeforeFirst;
    } else {
      m_.pos = Pos::kAt;
      m_.at = it->first;
    }
  }

  void read_random() {
    int k = static_cast<int>(rng_() % 3);
    std::string v = search_value(k);
    place_value(k, v);
    auto& idx = m_.index[k];
    // Among duplicates the oldest is read, and "02" tells that more follow.
    auto it = idx.lower_bound({v, 0});
    std::string want = "23";
    if (it != idx.end() && it->first.first == v) {
      auto n = std::next(it);
      want = n != idx.end() && n->first.first == v ? "02" : "00";
    } else {
      it = idx.end();
    }
    std::string got = e_.op(fh::kOpReadRandom);
    expect_record(got, want, it != idx.end() ? m_.records[it->second] : "", "READ RANDOM");
    if (it == idx.end()) {
      m_.pos = Pos::kNone;
    } else {
      m_.pos = Pos::kAt;
      // A successful random read also changes the key that later sequential reads follow; a failed
      // one leaves no position at all.
      m_.ref = k;
      m_.at = it->first;
    }
  }

  void full_scan() {
    for (int k = 0; k < 3; ++k) {
      for (bool forward : {true, false}) {
        // Zero bytes sort below every generated key and 0xFF bytes above, since keys compare as
        // unsigned bytes. So START lands on the first or the last entry.
        place_value(k, forward ? std::string(8, '\0') : std::string(8, '\xFF'));
        std::string got = e_.op(forward ? fh::op(0xFA, 0xEB) : fh::op(0xFA, 0xFF));
        if (m_.index[k].empty()) {
          ASSERT_EQ(got, "23");
          continue;
        }
        ASSERT_EQ(got, "00") << "scan start key " << k;
        size_t n = 0;
        if (forward) {
          for (auto& e : m_.index[k]) {
            std::string s = e_.op(fh::kOpReadNext);
            ASSERT_EQ(s.substr(0, 1), "0") << "scan key " << k << " entry " << n;
            ASSERT_EQ(e_.record(), m_.records[e.second]) << "scan key " << k << " entry " << n;
            ++n;
          }
          // Any entry the model does not have would show up here in place of the end of file.
          ASSERT_EQ(e_.op(fh::kOpReadNext), "10");
        } else {
          for (auto it = m_.index[k].rbegin(); it != m_.index[k].rend(); ++it) {
            std::string s = e_.op(fh::kOpReadPrevious);
            ASSERT_EQ(s.substr(0, 1), "0") << "reverse scan key " << k << " entry " << n;
            ASSERT_EQ(e_.record(), m_.records[it->second]) << "reverse scan key " << k;
            ++n;
          }
          ASSERT_EQ(e_.op(fh::kOpReadPrevious), "10");
        }
      }
    }
  }

  Config cfg_;
  std::mt19937 rng_;
  Engine e_;
  Model m_;
  uint32_t step_ = 0;
};

uint32_t operations() {
  // Text that is not a number counts as 0: the file is then only created, scanned and verified.
  const char* s = std::getenv("QX_INDEXED_OPS");
  return s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : 100000;
}

// Added to the seed of every configuration. The printed seed includes it, so a run that printed
// 111 for the configuration with seed 11 is repeated with QX_INDEXED_SEED=100 and the same number
// of operations.
uint32_t seed_offset() {
  const char* s = std::getenv("QX_INDEXED_SEED");
  return s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : 0;
}

class IndexedDifferential : public ::testing::TestWithParam<Config> {};

TEST_P(IndexedDifferential, MatchesTheModel) {
  // Declared before the Differential so that it is destroyed after it; the engine may still have
  // files open there when a check has failed.
  qxtest::TempDir dir;
  Config c = GetParam();
  c.seed += seed_offset();
  uint32_t ops = operations();
  auto t0 = std::chrono::steady_clock::now();
  Differential d(c, dir.file("diff.dat"));
  d.run(ops);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Printed after a failure too, because a failed ASSERT only leaves run(), so the seed is known
  // in either case.
  std::printf("differential: format %u, nodes %u, compression %d, variable %d, data cache %u, "
              "seed %u: %u operations in %.2f s\n",
              c.format, c.node_size, c.compression, c.variable, c.data_cache, c.seed, ops, secs);
}

// Not every combination is covered, but each format runs with both node sizes, with and without
// compression, and with fixed and variable records.
INSTANTIATE_TEST_SUITE_P(Configurations, IndexedDifferential,
                         ::testing::Values(Config{3, 512, false, false, 11, 0},
                                           Config{3, 512, true, true, 12, 4096},
                                           Config{4, 512, true, false, 13, 0},
                                           Config{4, 512, false, true, 14, 0},
                                           Config{3, 4096, true, false, 15, 32768},
                                           Config{4, 4096, false, true, 16, 0},
                                           Config{4, 4096, true, true, 17, 1024},
                                           Config{3, 4096, false, false, 18, 0}));

}  // namespace
