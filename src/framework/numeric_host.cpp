/*
 * Reads hosts written as numbers and gives back one normal form for each address, or nothing when
 * the text is no valid address. ends_in_a_number looks only at the last label, ipv4_normal_form
 * parses all the dot-separated labels, and ipv6_normal_form parses an address without brackets.
 * Nothing is stored between calls.
 */
#include "framework/numeric_host.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace tavlo::framework {
namespace {

constexpr std::uint64_t kIpv4Limit = 1ULL << 32;
constexpr int kIpv4Parts = 4;
constexpr int kIpv4ByteLimit = 256;
constexpr int kIpv6Pieces = 8;
constexpr int kHexBase = 16;
constexpr int kOctalBase = 8;
constexpr int kDecimalBase = 10;

// Gives -1 when c is no digit in this base: 'a' is 10 in base 16, but -1 in base 10, since 10 is
// not below the base.
int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + kDecimalBase;
  if (c >= 'A' && c <= 'F') value = c - 'A' + kDecimalBase;
  return value < base ? value : -1;
}

std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return labels;
    start = dot + 1;
  }
}

// One number of an IPv4 host: "0x"/"0X" starts a hexadecimal one, a leading "0" an octal one.
// Values past 2^32 are held at 2^32: no address has them.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int base = kDecimalBase;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = kHexBase;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    base = kOctalBase;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    // The test comes before the multiplication, so the product stays far inside 64 bits however
    // long the text is.
    value = value >= kIpv4Limit ? kIpv4Limit : value * static_cast<unsigned>(base) + digit;
  }
  return value;
}

// The labels without the empty one a trailing "." leaves (a single empty label stays).
std::vector<std::string_view> numeric_labels(std::string_view host) {
  auto labels = labels_of(host);
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  return labels;
}

}  // namespace

// True also for all-digit labels that are no valid number: "08" fails as octal, yet counts here,
// and ipv4_normal_form then refuses the host.
bool ends_in_a_number(std::string_view host) {
  const auto labels = numeric_labels(host);
  const auto last = labels.back();
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_normal_form(std::string_view host) {
  const auto labels = numeric_labels(host);
  if (labels.size() > kIpv4Parts) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto label : labels) {
    const auto number = ipv4_number(label);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  std::uint64_t address = numbers.back();
  // The last number fills the bytes the others leave.
  const auto last_bytes = kIpv4Parts + 1 - numbers.size();
  // With "127.1" the last number may fill three bytes: 1 is below 2^24, 127 is shifted by 24 bits,
  // and the result is 127.0.0.1.
  if (address >= (1ULL << (8 * last_bytes))) return std::nullopt;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] >= kIpv4ByteLimit) return std::nullopt;
    address += numbers[i] << (8 * (kIpv4Parts - 1 - i));
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift > 0) out += '.';
  }
  return out;
}

std::optional<std::string> ipv6_normal_form(std::string_view address) {
  std::array<std::uint16_t, kIpv6Pieces> pieces{};
  int piece = 0;
  // Index of the first piece after the "::"; empty while none was seen.
  std::optional<int> compress;
  std::size_t at = 0;
  // Gives a NUL past the end, which matches no digit or separator, so the tests below need no
  // length check of their own.
  const auto c = [&](std::size_t i = 0) {
    return at + i < address.size() ? address[at + i] : '\0';
  };
  if (c() == ':') {
    if (c(1) != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (at < address.size()) {
    if (piece == kIpv6Pieces) return std::nullopt;
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && digit_value(c(), kHexBase) >= 0) {
      value = value * kHexBase + static_cast<unsigned>(digit_value(c(), kHexBase));
      ++at;
      ++length;
    }
    if (c() == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0 || piece > kIpv6Pieces - 2) return std::nullopt;
      // The digits were read as hexadecimal; go back and read them as decimal.
      at -= length;
      int numbers_seen = 0;
      while (at < address.size()) {
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= kIpv4Parts) return std::nullopt;
          ++at;
        }
        if (digit_value(c(), kDecimalBase) < 0) return std::nullopt;
        std::optional<unsigned> byte;
        while (digit_value(c(), kDecimalBase) >= 0) {
          const auto digit = static_cast<unsigned>(c() - '0');
          // A further digit after a leading 0 is refused, so "01" is no byte.
          if (byte == 0U) return std::nullopt;
          byte = byte ? *byte * kDecimalBase + digit : digit;
          if (*byte >= kIpv4ByteLimit) return std::nullopt;
          ++at;
        }
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * kIpv4ByteLimit + *byte);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == kIpv4Parts) ++piece;
      }
      if (numbers_seen != kIpv4Parts) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      // A single ":" may not end the address; "1::" passes, as its second colon is still to come.
      if (at >= address.size()) return std::nullopt;
    } else if (at < address.size()) {
      return std::nullopt;
    }
    pieces[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after the "::" to the end and leaves zeros in the gap. For "::1",
    // compress is 1 and piece is 2, so one swap takes the 1 from index 1 to index 7.
    int swaps = piece - *compress;
    piece = kIpv6Pieces - 1;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != kIpv6Pieces) {
    return std::nullopt;
  }
  // The first longest run of two or more zero pieces is written "::".
  int best_start = -1;
  // Starting at 1 keeps a lone zero piece written out; the strict comparison below keeps the first
  // of equal runs.
  int best_length = 1;
  for (int i = 0; i < kIpv6Pieces;) {
    int j = i;
    while (j < kIpv6Pieces && pieces[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < kIpv6Pieces; ++i) {
    if (i == best_start) {
      // The piece before has already written one colon, so the run adds the second; at the start
      // it writes both.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string hex;
    // Runs at least once, so a zero piece gives "0"; leading zeros are not written.
    for (unsigned value = pieces[i]; hex.empty() || value != 0; value /= kHexBase) {
      hex.insert(hex.begin(), kHex[value % kHexBase]);
    }
    out += hex;
    if (i + 1 < kIpv6Pieces) out += ':';
  }
  return out;
}

}  // namespace tavlo::framework
