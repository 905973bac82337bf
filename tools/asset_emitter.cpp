#include "asset_emitter.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "cpp_literal.hpp"

namespace tavlo::tools {

AssetSourceText emit_assets(const std::filesystem::path& dist_dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist_dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  AssetSourceText out;
  std::string records = "const framework::AssetRecord kAssets[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + files[i].string());
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto name = "kAsset" + std::to_string(i);
    out.definitions += "const char " + name + "[] = " + bytes_literal(bytes) + ";\n";
    const auto path = "/" + std::filesystem::relative(files[i], dist_dir).generic_string();
    records += "    {" + string_literal(path) + ", {reinterpret_cast<const std::uint8_t*>(" + name +
               "), sizeof(" + name + ") - 1}},\n";
  }
  out.definitions += records + "};\n";
  out.descriptor = "framework::AssetDescriptor{kAssets, {}}";
  return out;
}

}  // namespace tavlo::tools
