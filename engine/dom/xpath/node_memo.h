#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "dom/node.h"

namespace xpath {

// Values kept per node and tag word for as long as their owner keeps them.
// Nodes are told apart as Node::sameNode tells them (traversal and handle);
// each entry holds its node, so that no handle it is filed under is released
// and handed to another node while the entry lives. The tag lets several
// users share one memo (0 when there is one).
template <class T>
class NodeMemo {
 public:
  // The value filed for node and tag, or null.
  [[nodiscard]] T* find(const mdom::Node& node, uintptr_t tag = 0) {
    auto found = m_entries.find(keyOf(node, tag));
    return found == m_entries.end() ? nullptr : &found->second.value;
  }
  void set(const mdom::Node& node, T value, uintptr_t tag = 0) {
    Entry& entry = m_entries[keyOf(node, tag)];
    if (entry.node.isNull()) entry.node = node;
    entry.value = value;
  }
  void clear() { m_entries.clear(); }

 private:
  struct Key {
    const mdom::Traversal* traversal;
    uintptr_t handle;
    uintptr_t tag;
    bool operator==(const Key& other) const {
      return handle == other.handle && traversal == other.traversal && tag == other.tag;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      uint64_t mixed = static_cast<uint64_t>(key.handle) * 0x9E3779B97F4A7C15ull;
      mixed ^= reinterpret_cast<uintptr_t>(key.traversal) + (mixed >> 29);
      mixed ^= static_cast<uint64_t>(key.tag) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<size_t>(mixed ^ (mixed >> 32));
    }
  };
  struct Entry {
    mdom::Node node;
    T value{};
  };

  static Key keyOf(const mdom::Node& node, uintptr_t tag) { return Key{node.traversal(), node.handle(), tag}; }

  std::unordered_map<Key, Entry, KeyHash> m_entries;
};

}  // namespace xpath
