#include "framework/asset_protocol.hpp"

#include <string>

namespace tavlo::framework {
namespace {

std::string_view mime_for(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto ext = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "json") return "application/json";
  return "application/octet-stream";
}

}  // namespace

SchemeResponse serve_asset(const AssetSource& assets, const SecurityPolicy& policy,
                           std::string_view request_path, std::string_view origin) {
  std::string path(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  std::string served = key;
  auto bytes = assets.get(key);
  if (!bytes) {
    served = "/index.html";
    bytes = assets.get(served);
  }
  SchemeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  if (!bytes) {
    response.status = 500;
    response.mime_type = "text/plain";
    const std::string text = "asset not found: " + key;
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.mime_type = mime_for(served);
  if (response.mime_type == "text/html") {
    response.headers.emplace_back("Content-Security-Policy", policy_text(policy));
  }
  response.body = std::move(*bytes);
  return response;
}

}  // namespace tavlo::framework
