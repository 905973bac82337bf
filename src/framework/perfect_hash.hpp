#pragma once

// A minimal perfect hash over a fixed set of texts (hash, displace and compress): the build finds
// a key and one displacement pair per bucket so that every text lands on its own slot, and a
// lookup then costs one hash of the text. Header-only: the build-time generator and the shell
// share this one definition, so both place a text on the same slot.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavlo::framework {

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

struct PerfectHash {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;  // one per bucket
};

namespace perfect_hash_detail {

// splitmix64's finaliser: every input bit reaches every output bit.
constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr std::uint64_t hash64(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = seed ^ 0xcbf29ce484222325ULL;  // FNV-1a over the bytes, then mixed
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return mix(h ^ text.size());
}

struct Hashes {
  std::uint32_t g;   // picks the bucket
  std::uint32_t f1;  // with the bucket's displacement, picks the slot
  std::uint32_t f2;
};

constexpr Hashes hashes(std::string_view text, std::uint64_t key) {
  const auto a = hash64(text, key);
  const auto b = hash64(text, key ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
          static_cast<std::uint32_t>(b)};
}

constexpr std::size_t slot(const Hashes& h, Displacement d, std::size_t slots) {
  return static_cast<std::size_t>((std::uint64_t{h.f2} + std::uint64_t{h.f1} * d.d1 + d.d2) %
                                  slots);
}

}  // namespace perfect_hash_detail

// Texts per bucket on average; more means fewer displacement pairs but a longer build search.
inline constexpr std::size_t kPerfectHashBucketSize = 5;

[[nodiscard]] constexpr std::size_t perfect_hash_buckets(std::size_t texts) {
  return (texts + kPerfectHashBucketSize - 1) / kPerfectHashBucketSize;
}

// The slot of `text` in a table of `slots` entries. A text outside the set gets some slot too:
// the caller compares the text stored there.
[[nodiscard]] constexpr std::optional<std::size_t> perfect_hash_slot(const PerfectHash& table,
                                                                     std::string_view text,
                                                                     std::size_t slots) {
  if (slots == 0 || table.displacements.empty()) return std::nullopt;
  const auto h = perfect_hash_detail::hashes(text, table.key);
  const auto bucket = h.g % table.displacements.size();
  return perfect_hash_detail::slot(h, table.displacements[bucket], slots);
}

// The build side: a key, the displacements and, for each text (by its index in `texts`), its
// slot. Deterministic, so the same texts always give the same table.
struct BuiltPerfectHash {
  std::uint64_t key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slots;
};

// Nothing when two texts are equal (no table can tell them apart).
[[nodiscard]] inline std::optional<BuiltPerfectHash> build_perfect_hash(
    std::span<const std::string_view> texts) {
  using namespace perfect_hash_detail;
  const std::size_t n = texts.size();
  BuiltPerfectHash built;
  if (n == 0) return built;
  std::vector<std::string_view> sorted(texts.begin(), texts.end());
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
  const std::size_t buckets = perfect_hash_buckets(n);
  std::uint64_t seed = 0;
  while (true) {
    seed += 0x9e3779b97f4a7c15ULL;
    const std::uint64_t key = mix(seed);
    std::vector<Hashes> h(n);
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) {
      h[i] = hashes(texts[i], key);
      members[h[i].g % buckets].push_back(i);
    }
    // The fullest buckets are the hardest to place: place them while the table is emptiest.
    std::vector<std::size_t> order(buckets);
    for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return members[a].size() > members[b].size();
    });
    std::vector<bool> taken(n, false);
    std::vector<Displacement> displacements(buckets);
    std::vector<std::size_t> slots(n);
    bool placed_all = true;
    for (const auto bucket : order) {
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::size_t> chosen;
          bool fits = true;
          for (const auto member : members[bucket]) {
            const auto s = slot(h[member], {d1, d2}, n);
            if (taken[s] || std::find(chosen.begin(), chosen.end(), s) != chosen.end()) {
              fits = false;
              break;
            }
            chosen.push_back(s);
          }
          if (!fits) continue;
          for (std::size_t k = 0; k < chosen.size(); ++k) {
            taken[chosen[k]] = true;
            slots[members[bucket][k]] = chosen[k];
          }
          displacements[bucket] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (placed_all) {
      built.key = key;
      built.displacements = std::move(displacements);
      built.slots = std::move(slots);
      return built;
    }
  }
}

}  // namespace tavlo::framework
