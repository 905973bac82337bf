/*
 * Opens and parses one JSON file, turning parse errors into std::runtime_error with the path in
 * front.
 */
#include "json_file.hpp"

#include <fstream>
#include <stdexcept>

namespace tavlo::tools {

Json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  try {
    return Json::parse(in);
  } catch (const Json::parse_error& error) {
    throw std::runtime_error(path.string() + ": " + error.what());
  }
}

}  // namespace tavlo::tools
