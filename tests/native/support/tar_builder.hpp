#pragma once

// Builds tar archives in memory (ustar headers), including the odd entries an archive reader must
// refuse.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace tavlo::testing {

class TarBuilder {
 public:
  TarBuilder& file(std::string_view name, std::string_view content, unsigned mode = 0644) {
    return entry(name, '0', content, mode);
  }
  TarBuilder& directory(std::string_view name, unsigned mode = 0755) {
    return entry(name, '5', {}, mode);
  }
  TarBuilder& symlink(std::string_view name, std::string_view target) {
    return entry(name, '2', {}, 0777, target);
  }
  // A pax extended header that names the next entry.
  TarBuilder& pax_path(std::string_view path) {
    std::string record = " path=" + std::string(path) + "\n";
    // The record's length counts its own digits.
    std::size_t length = record.size() + 1;
    while (std::to_string(length).size() + record.size() != length) {
      length = std::to_string(length).size() + record.size();
    }
    return entry("PaxHeader", 'x', std::to_string(length) + record);
  }
  // A GNU long-name header that names the next entry.
  TarBuilder& gnu_long_name(std::string_view name) {
    return entry("././@LongLink", 'L', std::string(name) + '\0');
  }

  TarBuilder& entry(std::string_view name, char type, std::string_view content = {},
                    unsigned mode = 0644, std::string_view link = {}) {
    std::string header(512, '\0');
    if (name.size() > 100) {
      // ustar keeps a long name's leading directories in the prefix field.
      const auto slash = name.rfind('/', 155);
      header.replace(345, slash, name.substr(0, slash));
      name = name.substr(slash + 1);
    }
    header.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
    put_octal(header, 100, 8, mode);
    put_octal(header, 108, 8, 0);
    put_octal(header, 116, 8, 0);
    put_octal(header, 124, 12, content.size());
    put_octal(header, 136, 12, 1700000000);
    header[156] = type;
    header.replace(157, std::min<std::size_t>(link.size(), 100), link.substr(0, 100));
    header.replace(257, 6, std::string_view("ustar\0", 6));
    header.replace(263, 2, "00");
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    header.replace(148, 7, std::string_view(checksum, 7));  // six digits, NUL, then the space
    data_ += header;
    data_ += content;
    data_.append((512 - content.size() % 512) % 512, '\0');
    return *this;
  }

  // The archive with its end marker.
  [[nodiscard]] std::string finish() const { return data_ + std::string(1024, '\0'); }
  // Without the end marker, as a cut-off archive ends.
  [[nodiscard]] const std::string& unfinished() const { return data_; }

 private:
  static void put_octal(std::string& header, std::size_t offset, std::size_t width,
                        unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
    header.replace(offset, width - 1, text);
  }

  std::string data_;
};

}  // namespace tavlo::testing
