/*
 * Gets a rule list held through a chain of steps that answer by callback. obtain_rule_list clears
 * leftovers, probes the cache and fills one shared Attempt; try_next then starts one step, whose
 * answer either ends the chain or starts the next. The callbacks keep the Attempt alive by the
 * pointer they capture. The private store sits in a slot that the Attempt and the caller share, so
 * its directory stays after the chain has ended, until the caller empties or drops the slot.
 */
#include "framework/content_rules.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <system_error>
#include <utility>

#include "framework/app_paths.hpp"
#include "framework/file_descriptor.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kRuleListIdPrefix = "page-rules-";
// Hex digits of the rules' SHA-256 in the id: 64 bits tell rule lists apart.
constexpr std::size_t kRuleListIdDigits = 16;
// What the probe writes: one block, as much as a compiled list of a few rules takes on disk.
constexpr std::size_t kProbeBytes = 4096;

// The state of one chain. The store is handed the rules as a view and the directory and id by
// reference, so they live here, where a waiting callback keeps them in being.
struct Attempt {
  std::shared_ptr<RuleListStore> store;
  RuleListPlaces places;
  std::string rules;
  std::string id;
  std::vector<RuleListStep> steps;
  std::size_t next = 0;
  PrivateRuleStore private_store = std::make_shared<std::optional<PrivateDirectory>>();
  std::function<void(bool)> done;
};

void try_next(const std::shared_ptr<Attempt>& attempt) {
  if (attempt->next == attempt->steps.size()) {
    attempt->done(false);
    return;
  }
  // The index moves on before the step starts, so an answer given from within the call already
  // finds the following step.
  const RuleListStep step = attempt->steps[attempt->next++];
  auto answered = [attempt](bool held) {
    if (held) {
      attempt->done(true);
      return;
    }
    try_next(attempt);
  };
  switch (step) {
    case RuleListStep::CompileIntoCache:
      attempt->store->save(attempt->places.cache, attempt->id, attempt->rules, answered);
      return;
    case RuleListStep::LoadFromCache:
      attempt->store->load(attempt->places.cache, attempt->id, answered);
      return;
    case RuleListStep::CompileIntoPrivateStore:
      *attempt->private_store =
          PrivateDirectory::make(attempt->places.private_parent, attempt->places.private_prefix);
      // With no directory to compile into, this step counts as failed; being last in both lists,
      // it leads to done(false).
      if (!*attempt->private_store) {
        try_next(attempt);
        return;
      }
      // This step does not use `answered`: no step follows it, and a failure must also remove the
      // directory just made.
      attempt->store->save((*attempt->private_store)->path(), attempt->id, attempt->rules,
                           [attempt](bool held) {
                             // A store that holds nothing is not kept.
                             if (!held) attempt->private_store->reset();
                             attempt->done(held);
                           });
      return;
  }
}

}  // namespace

std::string content_rules_id(std::string_view rules) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(rules.data(), rules.size(), digest.data(), &length, EVP_sha256(), nullptr);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string id(kRuleListIdPrefix);
  // Each digest byte gives two digits, high half first, so eight bytes fill the sixteen: a first
  // byte of 0xA3 adds "a3". The whole id is 27 characters long.
  for (std::size_t i = 0; i < kRuleListIdDigits / 2; ++i) {
    id += kHex[digest[i] >> 4U];
    id += kHex[digest[i] & 0xFU];
  }
  return id;
}

std::vector<RuleListStep> rule_list_steps(bool cache_writable) {
  if (cache_writable) {
    return {RuleListStep::CompileIntoCache, RuleListStep::LoadFromCache,
            RuleListStep::CompileIntoPrivateStore};
  }
  return {RuleListStep::LoadFromCache, RuleListStep::CompileIntoPrivateStore};
}

// Creating a file proves too little, since a full disk may still take an empty one; the probe
// therefore writes a whole block.
bool rule_store_writable(const std::filesystem::path& dir) {
  std::error_code error;
  // The error is not read here, because the check below decides whether there is a directory to
  // use.
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir, error)) return false;
  // Unlinked at once: the probe leaves nothing, even when the process dies on it.
  std::string probe = (dir / ".probe-XXXXXX").string();
  const FileDescriptor fd(::mkstemp(probe.data()));
  if (!fd) return false;
  ::unlink(probe.c_str());
  const std::array<char, kProbeBytes> block{};
  std::size_t written = 0;
  while (written < block.size()) {
    const auto count = ::write(fd.get(), block.data() + written, block.size() - written);
    // An interrupted write is repeated and a short one continued; a count of zero is a failure, or
    // the loop might never end.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

std::optional<PrivateDirectory> PrivateDirectory::make(const std::filesystem::path& parent,
                                                       std::string_view prefix) {
  auto path = make_marked_directory(parent, prefix);
  if (!path) return std::nullopt;
  return PrivateDirectory(std::move(path.value()));
}

// A moved-from path has no specified value, so it is emptied explicitly: an empty path marks an
// object that owns no directory, and its destructor then removes nothing.
PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

PrivateDirectory::~PrivateDirectory() {
  remove();
}

void PrivateDirectory::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

PrivateRuleStore obtain_rule_list(std::shared_ptr<RuleListStore> store, RuleListPlaces places,
                                  std::string rules, std::function<void(bool held)> done) {
  // The stores of programs killed before they could empty them.
  remove_left_directories(places.private_parent, places.private_prefix);
  const bool cache_writable = rule_store_writable(places.cache);
  auto attempt = std::make_shared<Attempt>();
  attempt->store = std::move(store);
  attempt->places = std::move(places);
  // The id is computed from the text before the next line moves it away.
  attempt->id = content_rules_id(rules);
  attempt->rules = std::move(rules);
  attempt->steps = rule_list_steps(cache_writable);
  attempt->done = std::move(done);
  auto private_store = attempt->private_store;
  try_next(attempt);
  return private_store;
}

}  // namespace tavlo::framework
