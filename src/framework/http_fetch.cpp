/*
 * Answers the page's HTTP fetch commands. A "fetch" registers a request under an id, "fetch_send"
 * runs it hop by hop through any redirects, and the answer carries a second id under which
 * "fetch_read_body" pulls the body piece by piece. Both kinds of resource live in one table and
 * guard their changing state with their own mutex. Stored responders and exchanges are taken out
 * under that lock and used after its release, because transport callbacks may run on any thread,
 * even inside the call that registers them.
 */
#include "framework/http_fetch.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/base64.hpp"
#include "framework/command_args.hpp"
#include "framework/fetch_cookie_jar.hpp"
#include "framework/fetch_request.hpp"
#include "framework/resources.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kAlreadySent = "the request was already sent";
constexpr std::string_view kReadWaiting = "a read of this response body is already waiting";
constexpr std::string_view kNoTransport = "the HTTP fetch has no transport";

}  // namespace

// For a length the response declares, known before any of the body is read; the text below serves
// a body found too long while reading, when its full size is unknown.
std::string fetch_body_too_large_text(std::uint64_t declared, std::uint64_t limit) {
  return "the response body of " + std::to_string(declared) +
         " bytes is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::string fetch_body_over_limit_text(std::uint64_t limit) {
  return "the response body is larger than the limit of " + std::to_string(limit) + " bytes";
}

// Owned by the plugin; transport callbacks hold it weakly, so one that comes after the plugin has
// gone does nothing. The jar is null exactly when the plugin was given no transport.
struct HttpFetchPlugin::Services {
  std::shared_ptr<FetchTransport> transport;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  std::shared_ptr<FetchCookieJar> jar;
};

namespace {

using Services = HttpFetchPlugin::Services;

// A request from "fetch" until its send is answered.
struct PendingRequest final : Resource {
  // Ready until a send claims it, Sending while hops run, Done once answered or cancelled. Whoever
  // moves it out of Sending takes the responder along, so the send gets a single answer.
  enum class Phase { Ready, Sending, Done };

  explicit PendingRequest(FetchRequestPlan plan) : plan(std::move(plan)) {}
  // Runs when the last reference goes, so it needs no lock. A send still open then is rejected
  // instead of being left without an answer.
  ~PendingRequest() override {
    if (exchange) exchange->cancel();
    if (sending) sending->reject(std::string(kFetchCancelled));
  }

  std::mutex mutex;
  Phase phase = Phase::Ready;
  ResourceId rid = 0;
  FetchRequestPlan plan;  // the next hop's request
  unsigned redirects = 0;
  CommandScope scope;  // the send's
  // The current hop's exchange, null between hops. A head is accepted only from this one, which
  // shuts out late answers of earlier hops.
  std::shared_ptr<FetchExchange> exchange;
  std::optional<Responder> sending;
};

// A response body from the send's answer until it is read to the end or cancelled.
struct ResponseBody final : Resource {
  ResponseBody(std::shared_ptr<FetchExchange> exchange, FetchUrl url, std::uint64_t limit)
      : exchange(std::move(exchange)), url(std::move(url)), limit(limit) {}
  ~ResponseBody() override {
    if (exchange) exchange->cancel();
    if (waiting) waiting->reject(std::string(kFetchBodyCancelled));
  }

  std::mutex mutex;
  ResourceId rid = 0;
  std::shared_ptr<FetchExchange> exchange;  // null once ended or cancelled
  const FetchUrl url;
  const std::uint64_t limit;
  // Bytes handed to the page so far. It never exceeds limit, so limit - received cannot wrap.
  std::uint64_t received = 0;
  // Set while a read is outstanding; a second read is refused until it is cleared.
  std::optional<Responder> waiting;
};

// Declared early because on_head and start_hop lead to each other, one round per hop.
void start_hop(const std::shared_ptr<Services>& services,
               const std::shared_ptr<PendingRequest>& request);

// Answers the send once; false when it was answered (or cancelled) already.
bool finish_send(const Services& services, PendingRequest& request, Reply reply) {
  std::shared_ptr<FetchExchange> exchange;
  std::optional<Responder> responder;
  {
    std::lock_guard lock(request.mutex);
    if (request.phase != PendingRequest::Phase::Sending) return false;
    request.phase = PendingRequest::Phase::Done;
    exchange = std::exchange(request.exchange, nullptr);
    responder = std::exchange(request.sending, std::nullopt);
  }
  // After a success the exchange keeps running, since a ResponseBody already shares it.
  if (!reply.ok() && exchange) exchange->cancel();
  // The id goes before the answer, so a page reacting to the answer can no longer reach this
  // request.
  services.resources->close(request.rid);
  if (responder) responder->answer(std::move(reply));
  return true;
}

// Decides what a hop's head leads to: a failure, another hop, a refusal for size, or a body the
// page can read. The pointer from only identifies the hop and is never dereferenced.
void on_head(const std::weak_ptr<Services>& weak_services,
             const std::shared_ptr<PendingRequest>& request, const FetchExchange* from,
             Result<FetchResponseHead> head) {
  const auto services = weak_services.lock();
  if (!services) return;
  FetchRequestPlan plan;
  {
    std::lock_guard lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending || request->exchange.get() != from) {
      return;
    }
    // Worked on as a copy without the lock, and written back only if the request is still at this
    // hop.
    plan = request->plan;
  }
  if (!head) {
    finish_send(*services, *request, head.failure());
    return;
  }
  // Comes before the redirect branch, so cookies set by an intermediate hop are saved too.
  if (sets_cookie(head->headers)) services->jar->save();

  // With max_redirects at 0, or without a redirect URL, a redirect status reaches the page as an
  // ordinary response.
  if (is_fetch_redirect(head->status) && !head->redirect_url.empty() && plan.max_redirects > 0) {
    bool too_many = false;
    {
      std::lock_guard lock(request->mutex);
      // With a maximum of 2, the first two redirects see counts 0 and 1 and pass; the third sees 2
      // and fails the send.
      too_many = request->redirects >= plan.max_redirects;
      if (!too_many) ++request->redirects;
    }
    if (too_many) {
      finish_send(
          *services, *request,
          fail("too many redirects (more than " + std::to_string(plan.max_redirects) + ")"));
      return;
    }
    // The target is checked before anything is sent to it, so a redirect cannot lead out of the
    // send's scope.
    auto next = check_fetch_url(request->scope, head->redirect_url);
    if (!next) {
      finish_send(*services, *request, next.failure());
      return;
    }
    follow_fetch_redirect(plan, head->status, std::move(*next));
    std::shared_ptr<FetchExchange> previous;
    {
      // A cancel may have come while the lock was free; storing the new plan and starting another
      // hop would then revive a finished request.
      std::lock_guard lock(request->mutex);
      if (request->phase != PendingRequest::Phase::Sending || request->exchange.get() != from) {
        return;
      }
      request->plan = plan;
      previous = std::exchange(request->exchange, nullptr);
    }
    previous->cancel();
    start_hop(services, request);
    return;
  }

  // The length in a HEAD response describes a body that is not sent, so it is not held against the
  // limit. A body with no declared length is measured in on_piece instead.
  if (plan.exchange.method != "HEAD" && head->content_length &&
      *head->content_length > plan.max_body) {
    finish_send(*services, *request,
                fail(fetch_body_too_large_text(*head->content_length, plan.max_body)));
    return;
  }
  std::shared_ptr<FetchExchange> exchange;
  {
    std::lock_guard lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending || request->exchange.get() != from) {
      return;
    }
    // Shared, not moved: until the send is answered, a cancel must still find the exchange in the
    // request.
    exchange = request->exchange;
  }
  auto body = std::make_shared<ResponseBody>(std::move(exchange), plan.exchange.url, plan.max_body);
  // Registered before the send is answered, because the answer has to carry this id.
  const auto body_rid = services->resources->add(body);
  {
    std::lock_guard lock(body->mutex);
    body->rid = body_rid;
  }
  Json answer = {{"status", head->status},
                 {"statusText", latin1_to_utf8(head->status_text)},
                 {"url", plan.exchange.url.text()},
                 {"headers", fetch_headers_json(head->headers)},
                 {"rid", body_rid}};
  // A cancel that came first leaves nobody to read the body.
  if (!finish_send(*services, *request, std::move(answer))) services->resources->close(body_rid);
}

// Starts the exchange for the request's current plan, for the first hop and for each redirect. The
// lock is never held across a transport call, so the phase is checked both before and after
// start().
void start_hop(const std::shared_ptr<Services>& services,
               const std::shared_ptr<PendingRequest>& request) {
  FetchExchangeRequest hop;
  {
    std::lock_guard lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending) return;
    hop = request->plan.exchange;
  }
  auto started = services->transport->start(std::move(hop));
  if (!started) {
    finish_send(*services, *request, started.failure());
    return;
  }
  auto exchange = std::move(started.value());
  {
    // A cancel during start() found no exchange to stop, so the new one is stopped here, once the
    // lock is released.
    std::unique_lock lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending) {
      lock.unlock();
      exchange->cancel();
      return;
    }
    // Must be stored before await_head: the callback may run at once, and on_head drops a head
    // whose exchange is not this one.
    request->exchange = exchange;
  }
  std::weak_ptr<Services> weak_services = services;
  // The request owns the exchange and the exchange may hold the callback; a strong pointer here
  // could keep both alive in a cycle.
  std::weak_ptr<PendingRequest> weak_request = request;
  exchange->await_head(
      [weak_services, weak_request, from = exchange.get()](Result<FetchResponseHead> head) {
        if (auto held = weak_request.lock()) on_head(weak_services, held, from, std::move(head));
      });
}

void on_piece(const std::shared_ptr<Services>& services, const std::shared_ptr<ResponseBody>& body,
              Result<FetchBytes> piece) {
  std::optional<Responder> responder;
  std::shared_ptr<FetchExchange> ended;
  Reply reply = Json(nullptr);
  {
    std::lock_guard lock(body->mutex);
    // A cancel that came first has already taken the responder and rejected the read.
    if (!body->waiting) return;
    responder = std::exchange(body->waiting, std::nullopt);
    // Stays true for a failure, the empty last piece and a body over the limit; only a delivered
    // piece leaves the body open.
    bool end = true;
    if (!piece) {
      reply = piece.failure();
    } else if (piece->empty()) {
      reply = Json{{"data", ""}, {"done", true}};
    } else if (piece->size() > body->limit - body->received) {
      // With a limit of 100 and 60 received, a piece of 40 still passes and one of 41 ends the
      // body. None of the refused piece is delivered.
      reply = fail(fetch_body_over_limit_text(body->limit));
    } else {
      body->received += piece->size();
      reply = Json{{"data", encode_base64(*piece)}, {"done", false}};
      end = false;
    }
    if (end) ended = std::exchange(body->exchange, nullptr);
  }
  if (ended) {
    // The page sees the end only once the id is gone.
    ended->cancel();
    services->resources->close(body->rid);
  }
  responder->answer(std::move(reply));
}

Result<ResourceId> rid_of(const Invocation& invocation) {
  return required_u64(invocation.args, "rid", invocation.command);
}

// Parses and registers the request without starting a transfer. The table assigns the id on
// adding, so the request learns it in a second step.
void create_request(const Services& services, const Invocation& invocation) {
  auto plan = parse_fetch_request(invocation);
  if (!plan) return invocation.responder.reject(plan.error());
  auto request = std::make_shared<PendingRequest>(std::move(*plan));
  const auto rid = services.resources->add(request);
  {
    std::lock_guard lock(request->mutex);
    request->rid = rid;
  }
  invocation.responder.resolve(rid);
}

void send_request(const std::shared_ptr<Services>& services, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  const auto rid = rid_of(invocation);
  if (!rid) return responder.reject(rid.error());
  const auto found = services->resources->get<PendingRequest>(*rid);
  if (!found) return responder.reject(found.error());
  const auto& request = *found;
  std::string given_url;
  FetchUrl url;
  {
    std::lock_guard lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Ready) {
      return responder.reject(std::string(kAlreadySent));
    }
    // Claimed under the same lock as the check, so of two sends for one id only one goes ahead.
    request->phase = PendingRequest::Phase::Sending;
    request->sending = responder;
    request->scope = invocation.scope;
    given_url = request->plan.given_url;
    url = request->plan.exchange.url;
  }
  // The send's own scope, which also governs every redirect.
  if (!fetch_scope_allows(invocation.scope, url)) {
    // A refusal also closes the id, so trying again takes a new "fetch".
    finish_send(*services, *request, fail(std::string(kFetchUrlNotAllowed) + given_url));
    return;
  }
  if (!services->transport) {
    finish_send(*services, *request, fail(std::string(kNoTransport)));
    return;
  }
  start_hop(services, request);
}

void read_body(const std::shared_ptr<Services>& services, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  const auto rid = rid_of(invocation);
  if (!rid) return responder.reject(rid.error());
  const auto found = services->resources->get<ResponseBody>(*rid);
  if (!found) return responder.reject(found.error());
  const auto& body = *found;
  // Each read is checked against its own invocation's scope, using the URL of the last hop. That
  // URL is const and needs no lock.
  if (!fetch_scope_allows(invocation.scope, body->url)) {
    return responder.reject(std::string(kFetchUrlNotAllowed) + body->url.text());
  }
  std::shared_ptr<FetchExchange> exchange;
  {
    std::lock_guard lock(body->mutex);
    if (body->waiting) return responder.reject(std::string(kReadWaiting));
    if (!body->exchange) return responder.reject(std::string(kFetchBodyCancelled));
    // Set before read() is called, since the callback may run at once and on_piece ignores a piece
    // nobody waits for.
    body->waiting = responder;
    // A reference of its own keeps the exchange alive through read() even if a cancel empties the
    // body meanwhile.
    exchange = body->exchange;
  }
  std::weak_ptr<Services> weak_services = services;
  std::weak_ptr<ResponseBody> weak_body = body;
  exchange->read(kFetchChunkBytes, [weak_services, weak_body](Result<FetchBytes> piece) {
    const auto held_services = weak_services.lock();
    const auto held_body = weak_body.lock();
    if (held_services && held_body) on_piece(held_services, held_body, std::move(piece));
  });
}

// Works in any phase: a request not yet sent is simply dropped. With the phase at Done, a head
// still under way finds nothing to answer.
void cancel_request(const Services& services, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  const auto rid = rid_of(invocation);
  if (!rid) return responder.reject(rid.error());
  const auto found = services.resources->get<PendingRequest>(*rid);
  if (!found) return responder.reject(found.error());
  auto& request = **found;
  std::shared_ptr<FetchExchange> exchange;
  std::optional<Responder> sending;
  {
    std::lock_guard lock(request.mutex);
    request.phase = PendingRequest::Phase::Done;
    exchange = std::exchange(request.exchange, nullptr);
    sending = std::exchange(request.sending, std::nullopt);
  }
  if (exchange) exchange->cancel();
  services.resources->close(*rid);
  // The open send is rejected before the cancel itself resolves.
  if (sending) sending->reject(std::string(kFetchCancelled));
  responder.resolve(nullptr);
}

void cancel_body(const Services& services, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  const auto rid = rid_of(invocation);
  if (!rid) return responder.reject(rid.error());
  const auto found = services.resources->get<ResponseBody>(*rid);
  if (!found) return responder.reject(found.error());
  auto& body = **found;
  std::shared_ptr<FetchExchange> exchange;
  std::optional<Responder> waiting;
  {
    std::lock_guard lock(body.mutex);
    // With the exchange gone, a read that already looked up this body is refused, and a late piece
    // finds no responder.
    exchange = std::exchange(body.exchange, nullptr);
    waiting = std::exchange(body.waiting, std::nullopt);
  }
  if (exchange) exchange->cancel();
  services.resources->close(*rid);
  if (waiting) waiting->reject(std::string(kFetchBodyCancelled));
  responder.resolve(nullptr);
}

}  // namespace

HttpFetchPlugin::HttpFetchPlugin(std::shared_ptr<FetchTransport> transport)
    : services_(std::make_shared<Services>()) {
  // The jar is made first, because the next line moves the transport away.
  if (transport) services_->jar = std::make_shared<FetchCookieJar>(transport);
  services_->transport = std::move(transport);
}

HttpFetchPlugin::~HttpFetchPlugin() {
  stop();
}

Result<void> HttpFetchPlugin::initialize(App& app) {
  // Replaces the table made with Services, so this must run before the first command: ids given
  // out from the old table would not be found in the new one.
  services_->resources = resource_table_of(app);
  // Without a data directory the cookies last as long as the process.
  if (auto dir = app_data_dir(app.config().identifier); dir && services_->jar) {
    services_->jar->open(*dir / std::string(kFetchCookieFile));
  }
  return {};
}

void HttpFetchPlugin::on_exit(App& /*app*/) {
  stop();
}

// Runs on exit and again from the destructor. The shutdown comes first because it waits for the
// transfers to end, so the save that follows includes their last cookies.
void HttpFetchPlugin::stop() {
  if (!services_->transport) return;
  services_->transport->shutdown();
  services_->jar->save();
}

// Returns false, with nothing answered, for a command that is not one of these five. Send and read
// take the shared pointer because their callbacks keep a weak one.
bool HttpFetchPlugin::handle(App& /*app*/, const Invocation& invocation) {
  const auto& command = invocation.command;
  if (command == "fetch") {
    create_request(*services_, invocation);
  } else if (command == "fetch_send") {
    send_request(services_, invocation);
  } else if (command == "fetch_read_body") {
    read_body(services_, invocation);
  } else if (command == "fetch_cancel") {
    cancel_request(*services_, invocation);
  } else if (command == "fetch_cancel_body") {
    cancel_body(*services_, invocation);
  } else {
    return false;
  }
  return true;
}

}  // namespace tavlo::framework
