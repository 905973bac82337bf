/*
 * Hands out numbers for shared native objects and looks them up under one mutex. The page's
 * "close" command goes through handle() to the table, while native callers reach the same table
 * through resource_table_of().
 */
#include "framework/resources.hpp"

#include <utility>

#include "framework/app.hpp"
#include "framework/command_args.hpp"

namespace tavlo::framework {

std::string invalid_resource_text(ResourceId rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const auto rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

bool ResourceTable::close(ResourceId rid) {
  std::shared_ptr<Resource> closed;  // released outside the lock: its destructor may do work
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(rid);
  if (found == resources_.end()) return false;
  // `closed` is declared before the lock, and locals are destroyed in reverse order, so the mutex
  // is free again when this reference goes.
  closed = std::move(found->second);
  resources_.erase(found);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

std::shared_ptr<Resource> ResourceTable::find(ResourceId rid) const {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(rid);
  return found == resources_.end() ? nullptr : found->second;
}

bool ResourcesPlugin::handle(App& /*app*/, const Invocation& invocation) {
  if (invocation.command != "close") return false;
  const auto rid = required_u64(invocation.args, "rid", invocation.command);
  if (!rid) {
    invocation.responder.reject(rid.error());
  } else if (!table_->close(*rid)) {
    invocation.responder.reject(invalid_resource_text(*rid));
  } else {
    invocation.responder.resolve(nullptr);
  }
  // True after a rejection as well: the command was recognised and has had its answer.
  return true;
}

// Without the service each call makes a new table, so ids hold only in the one returned here.
std::shared_ptr<ResourceTable> resource_table_of(App& app) {
  if (auto* service = app.plugin<ResourcesPlugin>()) return service->table();
  return std::make_shared<ResourceTable>();
}

}  // namespace tavlo::framework
