/*
 * Turns a finished web build into C++ source text: the compressed bytes of its files, a
 * perfect-hash table that finds them by path, and the SHA-256 hashes a content security policy
 * needs for their scripts and styles. emit_assets reads the files, sorts them by path and
 * compresses them on several threads. The records then follow the order of the hash slots, while
 * script hashes and pages keep the path order. The result is returned as text, and its definitions
 * must stand before its descriptor, which names the arrays they declare. Failures are thrown, so
 * no partial result comes back.
 */
#include "asset_emitter.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "../src/framework/perfect_hash.hpp"
#include "cpp_literal.hpp"

namespace tavlo::tools {
namespace {

// Quality 11 costs seconds at build time and nothing at run time: decoding speed does not
// depend on it.
constexpr int kBrotliQuality = BROTLI_MAX_QUALITY;
// The window sets how far back the data may refer and so how much the decoder has to keep; unlike
// the quality, it does matter at run time.
constexpr int kBrotliWindow = BROTLI_DEFAULT_WINDOW;

// Filled in two stages: path and content while the directory is read, brotli later by a worker
// thread. The content is kept after compression, because the hashes and the uncompressed size are
// taken from it.
struct Asset {
  std::filesystem::path file;
  std::string path;  // "/" + the file's path under dist/
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> brotli;
};

std::string extension_of(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  // Cutting the directories off first keeps a dot in one of them from counting: "/v1.2/readme" has
  // no extension.
  const auto name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // The last dot decides, and the case is dropped: "/app.min.JS" gives "js".
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool is_script(std::string_view path) {
  const auto ext = extension_of(path);
  return ext == "js" || ext == "mjs" || ext == "cjs";
}

bool is_page(std::string_view path) {
  const auto ext = extension_of(path);
  return ext == "html" || ext == "htm";
}

// Chooses the compression mode and nothing else, so a type missing from this list costs some size
// but is still stored correctly.
bool is_text(std::string_view path) {
  const auto ext = extension_of(path);
  return is_script(path) || is_page(path) || ext == "css" || ext == "svg" || ext == "json" ||
         ext == "map" || ext == "txt" || ext == "xml" || ext == "webmanifest";
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // Stream-buffer iterators copy the raw bytes, where formatted reading would skip white space. An
  // empty file gives an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> compress(const Asset& asset) {
  // The encoder's bound is 0 when the size cannot be expressed. An empty input still has a bound
  // above 0, so empty files do not end up here.
  std::size_t size = BrotliEncoderMaxCompressedSize(asset.content.size());
  if (size == 0) throw std::runtime_error(asset.path + " is too large to compress");
  std::vector<std::uint8_t> out(size);
  const auto mode = is_text(asset.path) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  // size goes in as the room in the buffer and comes back as the number of bytes written, which
  // the resize below relies on.
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindow, mode, asset.content.size(),
                             asset.content.data(), &size, out.data())) {
    throw std::runtime_error("cannot compress " + asset.path);
  }
  out.resize(size);
  return out;
}

// Compresses every asset, largest first across all cores, so the build waits for about the
// largest one.
void compress_all(std::vector<Asset>& assets) {
  // Sorts pointers, so the assets themselves keep their path order. The vector must not grow or
  // shrink while the workers hold these pointers.
  std::vector<Asset*> queue;
  queue.reserve(assets.size());
  for (auto& asset : assets) queue.push_back(&asset);
  std::sort(queue.begin(), queue.end(),
            [](const Asset* a, const Asset* b) { return a->content.size() > b->content.size(); });
  // Taking a number from this counter claims one asset, so no two threads write to the same one
  // and the queue needs no lock.
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto work = [&] {
    for (auto i = next++; i < queue.size(); i = next++) {
      // An exception that leaves a thread's function ends the whole program, so it is caught here
      // and carried over. The first one is kept, and the other assets are still worked through.
      try {
        queue[i]->brotli = compress(*queue[i]);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // hardware_concurrency() may return 0 when it does not know, which the clamp turns into 1. With
  // 8 cores, 7 threads are started and the calling thread is the eighth worker.
  const auto workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 32);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  // All threads must have ended before failure is read without its lock, and before the locals
  // that work refers to go away.
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Changes byte by byte and keeps the length, so an offset found in the lowered copy is good in the
// original text too.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The end of the tag that starts at `at` (just past its ">"), skipping quoted attribute values.
std::size_t tag_end(std::string_view html, std::size_t at) {
  // Holds the quote character that opened the value, or 0 outside one. In <a title="x > y"> the
  // first ">" is passed over, and a single quote inside double quotes does not end the value.
  char quote = 0;
  for (auto i = at; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  // A tag that is not closed reaches to the end of the page, which leaves it an empty body.
  return html.size();
}

// Matches a whole name in a tag that is already in lower case. For "src", "data-src" fails because
// no white space stands before the match, and "srcset" fails because of the letter after it.
bool has_attribute(std::string_view tag_lower, std::string_view name) {
  for (auto at = tag_lower.find(name); at != std::string_view::npos;
       at = tag_lower.find(name, at + 1)) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag_lower[at - 1]));
    const auto after = at + name.size();
    const bool ends = after >= tag_lower.size() || tag_lower[after] == '=' ||
                      tag_lower[after] == '>' || tag_lower[after] == '/' ||
                      std::isspace(static_cast<unsigned char>(tag_lower[after]));
    if (starts && ends) return true;
  }
  return false;
}

// The contents of every `element` in the page; scripts with a src have none of their own.
std::vector<std::string> element_contents(std::string_view html, std::string_view html_lower,
                                          std::string_view element, bool skip_with_src) {
  std::vector<std::string> contents;
  const std::string open = "<" + std::string(element);
  const std::string close = "</" + std::string(element);
  // The search runs on the lowered copy and the text is cut from the original, since a hash
  // depends on the exact case of the source.
  for (auto at = html_lower.find(open); at != std::string_view::npos;
       at = html_lower.find(open, at + 1)) {
    const auto after = at + open.size();
    if (after < html_lower.size() && html_lower[after] != '>' &&
        !std::isspace(static_cast<unsigned char>(html_lower[after]))) {
      continue;  // another element whose name only begins the same way
    }
    const auto body = tag_end(html_lower, at);
    // An element without a closing tag gives npos, the largest value there is, so min() takes the
    // end of the page. In "<script>a</script>" the body starts at 8 and ends at 9.
    const auto end = std::min(html_lower.find(close, body), html_lower.size());
    if (!(skip_with_src && has_attribute(html_lower.substr(at, body - at), "src"))) {
      contents.emplace_back(html.substr(body, end - body));
    }
    // Goes on from the closing tag, so that text inside a script that looks like a tag is not
    // taken for another element.
    at = end;
    if (at == html_lower.size()) break;
  }
  return contents;
}

// The counterpart of string_array: C++ has no arrays of length zero, so an empty list gets no
// declaration and must be written as {} where it is used.
std::string span_of(const std::string& array, std::size_t count) {
  return count == 0 ? "{}" : array;
}

std::string string_array(const std::string& name, const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string out = "constexpr std::string_view " + name + "[] = {\n";
  for (const auto& item : items) out += "    " + string_literal(item) + ",\n";
  return out + "};\n";
}

}  // namespace

// Gives the source expression with its single quotes, as a policy has to contain it, so callers
// must not quote it again.
std::string policy_hash(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  // Base64 turns every 3 bytes, or part of 3, into 4 characters: 32 bytes give 4 * 11 = 44. The
  // extra one is for the zero byte that EVP_EncodeBlock writes at the end.
  std::string base64(4 * ((digest_size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                      static_cast<int>(digest_size));
  // The returned length leaves out the closing zero byte, so this cuts it off.
  base64.resize(static_cast<std::size_t>(written));
  return "'sha256-" + base64 + "'";
}

// A script with a src is skipped, as its text is in another file. For styles the attribute has no
// meaning, so it is not looked at.
InlineSources inline_sources(std::string_view html) {
  const auto html_lower = lower(html);
  return {element_contents(html, html_lower, "script", true),
          element_contents(html, html_lower, "style", false)};
}

AssetSourceText emit_assets(const std::filesystem::path& dist_dir) {
  if (!std::filesystem::is_directory(dist_dir)) {
    throw std::runtime_error("no web build at " + dist_dir.string());
  }
  std::vector<Asset> assets;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist_dir)) {
    if (!entry.is_regular_file()) continue;
    Asset asset;
    asset.file = entry.path();
    // generic_string() gives forward slashes on every platform, so a file js/app.js under dist_dir
    // becomes "/js/app.js", the form used for the lookup.
    asset.path = "/" + std::filesystem::relative(entry.path(), dist_dir).generic_string();
    asset.content = read_file(entry.path());
    assets.push_back(std::move(asset));
  }
  // Path order: the order of the script hashes and of the page table.
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.path < b.path; });
  // From here on the vector keeps its size: the views in paths and the pointers in by_slot refer
  // to its elements.
  compress_all(assets);

  std::vector<std::string_view> paths;
  paths.reserve(assets.size());
  for (const auto& asset : assets) paths.push_back(asset.path);
  const auto table = framework::build_perfect_hash(paths);
  if (!table) throw std::runtime_error("two assets share a path");
  std::vector<const Asset*> by_slot(assets.size());
  // slots[i] is the place of asset i, and this turns it round. With slots 2, 0, 1 the records hold
  // assets 1, 2, 0. The records must stand in this order, because a lookup computes the slot from
  // the path.
  for (std::size_t i = 0; i < assets.size(); ++i) by_slot[table->slots[i]] = &assets[i];

  AssetSourceText out;
  std::string& d = out.definitions;
  std::string records;
  for (std::size_t slot = 0; slot < by_slot.size(); ++slot) {
    const auto& asset = *by_slot[slot];
    const auto name = "kAsset" + std::to_string(slot);
    d += "// " + asset.path + "\nconstexpr std::uint8_t " + name +
         "[] = " + bytes_literal(asset.brotli) + ";\n";
    // The array is one byte longer than the compressed data, hence sizeof less 1. The uncompressed
    // size is stored beside it, since the compressed bytes alone do not make it plain.
    records += "    {" + string_literal(asset.path) + ", {" + name + ", sizeof(" + name +
               ") - 1}, " + std::to_string(asset.content.size()) + "},\n";
  }
  if (!by_slot.empty()) {
    d += "constexpr framework::AssetRecord kAssetRecords[] = {\n" + records + "};\n";
  }

  std::string displacements;
  for (const auto& pair : table->displacements) {
    displacements += "{" + std::to_string(pair.d1) + ", " + std::to_string(pair.d2) + "}, ";
  }
  if (!table->displacements.empty()) {
    d += "constexpr framework::Displacement kAssetDisplacements[] = {" + displacements + "};\n";
  }

  std::vector<std::string> script_hashes;
  std::string pages;
  std::size_t page_count = 0;
  for (const auto& asset : assets) {
    const std::string_view text(reinterpret_cast<const char*>(asset.content.data()),
                                asset.content.size());
    // Script files are hashed whole, from the uncompressed bytes, as that is what a browser
    // checks.
    if (is_script(asset.path)) script_hashes.push_back(policy_hash(text));
    if (!is_page(asset.path)) continue;
    const auto sources = inline_sources(text);
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
    // The hash covers all the text between the tags, white space included. A page changed after
    // this step would no longer match its hashes.
    for (const auto& script : sources.scripts) scripts.push_back(policy_hash(script));
    for (const auto& style : sources.styles) styles.push_back(policy_hash(style));
    // These numbers count pages in path order, and so do not correspond to the slot numbers in the
    // kAsset names.
    const auto stem = "kPage" + std::to_string(page_count++);
    d += string_array(stem + "Scripts", scripts) + string_array(stem + "Styles", styles);
    pages += "    {" + string_literal(asset.path) + ", " +
             span_of(stem + "Scripts", scripts.size()) + ", " +
             span_of(stem + "Styles", styles.size()) + "},\n";
  }
  d += string_array("kScriptHashes", script_hashes);
  if (page_count > 0) d += "constexpr framework::PageHashes kPageHashes[] = {\n" + pages + "};\n";

  // The order of the parts follows the members of AssetDescriptor, and the names must match the
  // arrays declared above. The ULL suffix makes the key an unsigned literal of at least 64 bits.
  out.descriptor = "framework::AssetDescriptor{" + span_of("kAssetRecords", by_slot.size()) +
                   ", {" + std::to_string(table->key) + "ULL, " +
                   span_of("kAssetDisplacements", table->displacements.size()) + "}, " +
                   span_of("kScriptHashes", script_hashes.size()) + ", " +
                   span_of("kPageHashes", page_count) + "}";
  return out;
}

}  // namespace tavlo::tools
