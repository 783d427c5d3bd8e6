// A map from names to values for the converter's tables, which are looked
// up for nearly every word of the input and changed far less often. The
// slots are a flat array of hashes (open addressing, linear probing), so a
// lookup of a name that is not there reads that array alone; the entries
// live in a deque, so that a value keeps its address for the whole run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::cvthdr {

template <typename V>
class NameMap {
 public:
  NameMap() { clear(); }

  V* find(std::string_view name) {
    size_t slot;
    return locate(name, hash_of(name), &slot) ? &entries_[index_[slot]].value : nullptr;
  }
  const V* find(std::string_view name) const { return const_cast<NameMap*>(this)->find(name); }

  // The entry of `name`, entered with `value` when it was not there; the
  // second member says whether it was entered.
  std::pair<V*, bool> try_emplace(std::string_view name, V value) {
    uint32_t h = hash_of(name);
    size_t slot;
    if (locate(name, h, &slot)) return {&entries_[index_[slot]].value, false};
    if ((used_ + 1) * 4 > hashes_.size() * 3) {
      grow();
      locate(name, h, &slot);
    }
    if (hashes_[slot] == kEmpty) ++used_;
    hashes_[slot] = h;
    index_[slot] = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry{std::string(name), std::move(value)});
    ++live_;
    return {&entries_.back().value, true};
  }

  V& operator[](std::string_view name) { return *try_emplace(name, V{}).first; }

  // Removes `name`; its value's storage stays until the map is cleared.
  bool erase(std::string_view name) {
    size_t slot;
    if (!locate(name, hash_of(name), &slot)) return false;
    hashes_[slot] = kRemoved;
    --live_;
    return true;
  }

  size_t size() const { return live_; }

  // Calls f(name, value) for each entry, in no particular order.
  template <typename F>
  void for_each(F f) const {
    for (size_t i = 0; i < hashes_.size(); ++i)
      if (hashes_[i] >= 2) f(entries_[index_[i]].name, entries_[index_[i]].value);
  }

  void clear() {
    entries_.clear();
    hashes_.assign(kFirstSlots, kEmpty);
    index_.assign(kFirstSlots, 0);
    live_ = used_ = 0;
  }

 private:
  static constexpr uint32_t kEmpty = 0, kRemoved = 1;
  static constexpr size_t kFirstSlots = 1024;

  struct Entry {
    std::string name;
    V value;
  };

  // FNV-1a; 0 and 1 mark free slots, so they are never a name's hash.
  static uint32_t hash_of(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h < 2 ? h + 2 : h;
  }

  // True with the slot of `name`; false with the slot where it would go
  // (the first removed slot on its way, or the empty one that ends it).
  bool locate(std::string_view name, uint32_t h, size_t* slot) {
    size_t mask = hashes_.size() - 1;
    size_t free_slot = SIZE_MAX;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t s = hashes_[i];
      if (s == kEmpty) {
        *slot = free_slot != SIZE_MAX ? free_slot : i;
        return false;
      }
      if (s == kRemoved) {
        if (free_slot == SIZE_MAX) free_slot = i;
      } else if (s == h && entries_[index_[i]].name == name) {
        *slot = i;
        return true;
      }
    }
  }

  // Twice the slots, with the live entries only.
  void grow() {
    std::vector<uint32_t> old_hashes, old_index;
    old_hashes.swap(hashes_);
    old_index.swap(index_);
    hashes_.assign(old_hashes.size() * 2, kEmpty);
    index_.assign(old_hashes.size() * 2, 0);
    size_t mask = hashes_.size() - 1;
    used_ = 0;
    for (size_t i = 0; i < old_hashes.size(); ++i) {
      if (old_hashes[i] < 2) continue;
      size_t j = old_hashes[i] & mask;
      while (hashes_[j] != kEmpty) j = (j + 1) & mask;
      hashes_[j] = old_hashes[i];
      index_[j] = old_index[i];
      ++used_;
    }
  }

  std::deque<Entry> entries_;
  std::vector<uint32_t> hashes_;
  std::vector<uint32_t> index_;
  size_t live_ = 0;
  size_t used_ = 0;  // live and removed slots
};

}  // namespace qx::cvthdr
