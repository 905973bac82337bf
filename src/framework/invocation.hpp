#pragma once

// One command call from a page: what was asked, by which window, and the means to answer it.

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "framework/result.hpp"

namespace tavlo::framework {

using Json = nlohmann::json;
using Reply = Result<Json>;

// Answers an invocation exactly once; later answers are ignored. Safe to call from any thread
// (asynchronous plugin commands answer from worker threads); copies share the one answer.
class Responder {
 public:
  explicit Responder(std::function<void(Reply)> send)
      : state_(std::make_shared<State>(std::move(send))) {}

  void resolve(Json value) const { answer(Reply(std::move(value))); }
  void reject(std::string text) const { answer(Reply(Failure{std::move(text)})); }
  void answer(Reply reply) const {
    std::function<void(Reply)> send;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->answered) return;
      state_->answered = true;
      send = std::move(state_->send);
    }
    send(std::move(reply));
  }
  [[nodiscard]] bool answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
  }

 private:
  struct State {
    explicit State(std::function<void(Reply)> s) : send(std::move(s)) {}
    std::mutex mutex;
    bool answered = false;
    std::function<void(Reply)> send;
  };
  std::shared_ptr<State> state_;
};

// The allowed and denied entries of the grants that admitted a scoped command; the plugin that
// owns the command interprets them.
struct CommandScope {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

struct Invocation {
  // The application command's name, or for "plugin:NAME|COMMAND" keys the COMMAND part.
  std::string command;
  Json args = Json::object();
  // Resolved by the shell from the calling web view, never taken from the page.
  std::string window_label;
  Responder responder;
  CommandScope scope;
};

// The application's own command handler: returns whether it recognised the command; a recognised
// command answers through the invocation's responder.
using CommandHandler = std::function<bool(const Invocation&)>;

}  // namespace tavlo::framework
