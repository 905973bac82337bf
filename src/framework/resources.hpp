#pragma once

// Native objects a page holds by id (a pending update, its verified download): the page keeps
// only the number and hands it back; "plugin:resources|close" lets go of it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/plugin.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

using ResourceId = std::uint64_t;

class Resource {
 public:
  virtual ~Resource() = default;
};

// "resource id N is invalid": an id that was never given out, was closed, or names another kind.
[[nodiscard]] std::string invalid_resource_text(ResourceId rid);

// Thread-safe. A closed resource leaves the table at once; work still using it keeps it alive
// until that work ends.
class ResourceTable {
 public:
  [[nodiscard]] ResourceId add(std::shared_ptr<Resource> resource);

  template <typename T>
  [[nodiscard]] Result<std::shared_ptr<T>> get(ResourceId rid) const {
    auto typed = std::dynamic_pointer_cast<T>(find(rid));
    if (!typed) return fail(invalid_resource_text(rid));
    return typed;
  }

  // False when the id names nothing.
  bool close(ResourceId rid);
  [[nodiscard]] std::size_t size() const;

 private:
  [[nodiscard]] std::shared_ptr<Resource> find(ResourceId rid) const;

  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId next_ = 1;
};

// The "resources" core service: "close" {rid}.
class ResourcesPlugin final : public Plugin {
 public:
  ResourcesPlugin() : table_(std::make_shared<ResourceTable>()) {}

  [[nodiscard]] std::string_view name() const override { return "resources"; }
  bool handle(App& app, const Invocation& invocation) override;

  [[nodiscard]] const std::shared_ptr<ResourceTable>& table() const { return table_; }

 private:
  std::shared_ptr<ResourceTable> table_;
};

// The application's resource table: the resources service's, or (when the application has none)
// a table of the caller's own so its commands still work.
[[nodiscard]] std::shared_ptr<ResourceTable> resource_table_of(App& app);

}  // namespace tavlo::framework
