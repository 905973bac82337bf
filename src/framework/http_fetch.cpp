#include "framework/http_fetch.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/base64.hpp"
#include "framework/command_args.hpp"
#include "framework/resources.hpp"
#include "framework/utf8.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kAlreadySent = "the request was already sent";
constexpr std::string_view kReadWaiting = "a read of this response body is already waiting";
constexpr std::string_view kNoTransport = "the HTTP fetch has no transport";
constexpr std::string_view kBase64Expected = "base64 text or null";
constexpr std::string_view kHeaderPairExpected = "a list of [name, value] pairs of strings";
constexpr std::string_view kCookieFileHeader = "# Netscape HTTP Cookie File\n";

constexpr std::array<std::string_view, 7> kMethods = {"GET",   "HEAD",   "POST",   "PUT",
                                                      "PATCH", "DELETE", "OPTIONS"};
// Headers that frame the message or carry the jar's cookies: the transport sets them.
constexpr std::array<std::string_view, 11> kManagedHeaders = {
    "host",       "content-length", "transfer-encoding",
    "connection", "keep-alive",     "upgrade",
    "te",         "trailer",        "expect",
    "cookie",     "cookie2"};
constexpr std::string_view kProxyHeaderPrefix = "proxy-";
// Headers that describe a request body; they go when a redirect drops the body.
constexpr std::array<std::string_view, 4> kBodyHeaders = {"content-type", "content-encoding",
                                                          "content-language", "content-location"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool header_value_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

// Header bytes are Latin-1; JSON text is UTF-8.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sets_cookie(const FetchHeaders& headers) {
  return std::any_of(headers.begin(), headers.end(),
                     [](const auto& header) { return lower_ascii(header.first) == "set-cookie"; });
}

void remove_headers(FetchHeaders& headers, const auto& names) {
  std::erase_if(headers, [&](const auto& header) {
    const auto name = lower_ascii(header.first);
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

Json headers_json(const FetchHeaders& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) {
    list.push_back(Json::array({latin1_to_utf8(name), latin1_to_utf8(value)}));
  }
  return list;
}

Result<FetchHeaders> parse_headers(const Json& config, std::string_view command) {
  FetchHeaders headers;
  const auto found = config.find("headers");
  if (found == config.end() || found->is_null()) return headers;
  const auto refuse = [&](std::string_view reason) {
    return fail(invalid_args_text("headers", command, reason));
  };
  if (!found->is_array()) return refuse(type_mismatch_reason(*found, kHeaderPairExpected));
  std::size_t total = 0;
  for (const auto& pair : *found) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return refuse(type_mismatch_reason(pair, kHeaderPairExpected));
    }
    const auto& name = pair[0].get_ref<const std::string&>();
    const auto& value = pair[1].get_ref<const std::string&>();
    total += name.size() + value.size();
    if (total > kMaxFetchRequestHeaderBytes) {
      return refuse("the headers are larger than " + std::to_string(kMaxFetchRequestHeaderBytes) +
                    " bytes");
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), token_char)) {
      return refuse("\"" + name + "\" is not a header name");
    }
    if (!std::all_of(value.begin(), value.end(), header_value_char)) {
      return refuse("the value of the header " + name + " contains a control character");
    }
    const auto lower = lower_ascii(name);
    if (std::find(kManagedHeaders.begin(), kManagedHeaders.end(), lower) != kManagedHeaders.end() ||
        lower.starts_with(kProxyHeaderPrefix)) {
      return refuse("the header " + name + " is set by the fetch itself");
    }
    headers.emplace_back(name, value);
  }
  return headers;
}

Result<FetchBytes> parse_body(const Json& config, std::string_view command) {
  const auto found = config.find("data");
  if (found == config.end() || found->is_null()) return FetchBytes{};
  if (!found->is_string()) {
    return fail(invalid_args_text("data", command, type_mismatch_reason(*found, kBase64Expected)));
  }
  const auto& text = found->get_ref<const std::string&>();
  if (text.size() / 4 * 3 > kMaxFetchRequestBodyBytes) {
    return fail(invalid_args_text(
        "data", command,
        "the body is larger than " + std::to_string(kMaxFetchRequestBodyBytes) + " bytes"));
  }
  auto bytes = decode_base64(text);
  if (!bytes) return fail(invalid_args_text("data", command, "the body is not valid base64"));
  return std::move(*bytes);
}

// The jar's file: read once at start, written whenever the jar may have changed.
class CookieJar {
 public:
  explicit CookieJar(std::shared_ptr<FetchTransport> transport)
      : transport_(std::move(transport)) {}

  void open(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    std::error_code error;
    const auto size = std::filesystem::file_size(*file_, error);
    // A missing, unreadable or foreign file leaves the jar empty; the next save replaces it.
    if (error || size > kMaxFetchCookieFileBytes) return;
    auto text = read_file(*file_);
    if (!text) return;
    if (transport_->import_cookies(*text)) saved_ = std::move(*text);
  }

  // Failures are not the page's concern: the fetch that set the cookie succeeded, and the next
  // save tries again.
  void save() {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    auto lines = transport_->export_cookies();
    if (!lines) return;
    auto text = std::string(kCookieFileHeader) + *lines;
    if (text == saved_) return;
    if (write_file_atomically(*file_, text)) saved_ = std::move(text);
  }

 private:
  std::shared_ptr<FetchTransport> transport_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  std::string saved_;
};

// What a request needs to say how it was asked for.
struct RequestPlan {
  FetchExchangeRequest exchange;
  std::string given_url;  // as the page wrote it, for the refusal text
  std::uint64_t max_body = kDefaultFetchMaxBodyBytes;
  unsigned max_redirects = kDefaultFetchMaxRedirections;
};

Result<RequestPlan> parse_client_config(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto config = TRY(required_object(invocation.args, "clientConfig", command));
  RequestPlan plan;
  plan.given_url = TRY(required_string(config, "url", command));
  plan.exchange.url = TRY(check_fetch_url(invocation.scope, plan.given_url));
  plan.exchange.method = upper_ascii(TRY(required_string(config, "method", command)));
  if (std::find(kMethods.begin(), kMethods.end(), plan.exchange.method) == kMethods.end()) {
    return fail(invalid_args_text("method", command,
                                  "the method " + plan.exchange.method + " is not supported"));
  }
  plan.exchange.headers = TRY(parse_headers(config, command));
  plan.exchange.body = TRY(parse_body(config, command));
  if (!plan.exchange.body.empty() &&
      (plan.exchange.method == "GET" || plan.exchange.method == "HEAD")) {
    return fail(invalid_args_text("data", command, "a GET or HEAD request has no body"));
  }
  const auto connect = TRY(optional_u64(config, "connectTimeout", command));
  if (connect && *connect > 0) {
    plan.exchange.connect_timeout = std::chrono::milliseconds(std::min<std::uint64_t>(
        *connect, static_cast<std::uint64_t>(kMaxFetchConnectTimeout.count())));
  } else {
    plan.exchange.connect_timeout = kDefaultFetchConnectTimeout;
  }
  const auto redirects = TRY(optional_u64(config, "maxRedirections", command));
  if (redirects) {
    plan.max_redirects =
        static_cast<unsigned>(std::min<std::uint64_t>(*redirects, kMaxFetchRedirections));
  }
  const auto limit = TRY(optional_u64(config, "maxBodySize", command));
  if (limit) plan.max_body = *limit;
  return plan;
}

}  // namespace

std::string fetch_body_too_large_text(std::uint64_t declared, std::uint64_t limit) {
  return "the response body of " + std::to_string(declared) +
         " bytes is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::string fetch_body_over_limit_text(std::uint64_t limit) {
  return "the response body is larger than the limit of " + std::to_string(limit) + " bytes";
}

struct HttpFetchPlugin::Services {
  std::shared_ptr<FetchTransport> transport;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  std::shared_ptr<CookieJar> jar;
};

namespace {

using Services = HttpFetchPlugin::Services;

// A request from "fetch" until its send is answered.
struct PendingRequest final : Resource {
  enum class Phase { Ready, Sending, Done };

  explicit PendingRequest(RequestPlan plan) : plan(std::move(plan)) {}
  ~PendingRequest() override {
    if (exchange) exchange->cancel();
    if (sending) sending->reject(std::string(kFetchCancelled));
  }

  std::mutex mutex;
  Phase phase = Phase::Ready;
  ResourceId rid = 0;
  RequestPlan plan;  // the next hop's request
  unsigned redirects = 0;
  CommandScope scope;  // the send's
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
  std::uint64_t received = 0;
  std::optional<Responder> waiting;
};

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
  if (!reply.ok() && exchange) exchange->cancel();
  services.resources->close(request.rid);
  if (responder) responder->answer(std::move(reply));
  return true;
}

// The next hop of a redirect: the method and body a browser would send, and no credentials
// for another origin.
void follow_redirect(RequestPlan& plan, long status, FetchUrl next) {
  auto& exchange = plan.exchange;
  const bool drop_body = status == 303
                             ? exchange.method != "HEAD"
                             : (status == 301 || status == 302) && exchange.method == "POST";
  if (drop_body) {
    exchange.method = "GET";
    exchange.body.clear();
    remove_headers(exchange.headers, kBodyHeaders);
  }
  const auto& from = exchange.url;
  if (from.scheme != next.scheme || from.host != next.host || from.port != next.port) {
    remove_headers(exchange.headers, std::array<std::string_view, 1>{"authorization"});
  }
  exchange.url = std::move(next);
}

void on_head(const std::weak_ptr<Services>& weak_services,
             const std::shared_ptr<PendingRequest>& request, const FetchExchange* from,
             Result<FetchResponseHead> head) {
  const auto services = weak_services.lock();
  if (!services) return;
  RequestPlan plan;
  {
    std::lock_guard lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending || request->exchange.get() != from) {
      return;
    }
    plan = request->plan;
  }
  if (!head) {
    finish_send(*services, *request, head.failure());
    return;
  }
  if (sets_cookie(head->headers)) services->jar->save();

  if (is_redirect(head->status) && !head->redirect_url.empty() && plan.max_redirects > 0) {
    bool too_many = false;
    {
      std::lock_guard lock(request->mutex);
      too_many = request->redirects >= plan.max_redirects;
      if (!too_many) ++request->redirects;
    }
    if (too_many) {
      finish_send(
          *services, *request,
          fail("too many redirects (more than " + std::to_string(plan.max_redirects) + ")"));
      return;
    }
    auto next = check_fetch_url(request->scope, head->redirect_url);
    if (!next) {
      finish_send(*services, *request, next.failure());
      return;
    }
    follow_redirect(plan, head->status, std::move(*next));
    std::shared_ptr<FetchExchange> previous;
    {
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
    exchange = request->exchange;
  }
  auto body = std::make_shared<ResponseBody>(std::move(exchange), plan.exchange.url, plan.max_body);
  const auto body_rid = services->resources->add(body);
  {
    std::lock_guard lock(body->mutex);
    body->rid = body_rid;
  }
  Json answer = {{"status", head->status},
                 {"statusText", latin1_to_utf8(head->status_text)},
                 {"url", plan.exchange.url.text()},
                 {"headers", headers_json(head->headers)},
                 {"rid", body_rid}};
  // A cancel that came first leaves nobody to read the body.
  if (!finish_send(*services, *request, std::move(answer))) services->resources->close(body_rid);
}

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
    std::unique_lock lock(request->mutex);
    if (request->phase != PendingRequest::Phase::Sending) {
      lock.unlock();
      exchange->cancel();
      return;
    }
    request->exchange = exchange;
  }
  std::weak_ptr<Services> weak_services = services;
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
    if (!body->waiting) return;
    responder = std::exchange(body->waiting, std::nullopt);
    bool end = true;
    if (!piece) {
      reply = piece.failure();
    } else if (piece->empty()) {
      reply = Json{{"data", ""}, {"done", true}};
    } else if (piece->size() > body->limit - body->received) {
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

void create_request(const Services& services, const Invocation& invocation) {
  auto plan = parse_client_config(invocation);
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
    request->phase = PendingRequest::Phase::Sending;
    request->sending = responder;
    request->scope = invocation.scope;
    given_url = request->plan.given_url;
    url = request->plan.exchange.url;
  }
  // The send's own scope, which also governs every redirect.
  if (!fetch_scope_allows(invocation.scope, url)) {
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
  if (!fetch_scope_allows(invocation.scope, body->url)) {
    return responder.reject(std::string(kFetchUrlNotAllowed) + body->url.text());
  }
  std::shared_ptr<FetchExchange> exchange;
  {
    std::lock_guard lock(body->mutex);
    if (body->waiting) return responder.reject(std::string(kReadWaiting));
    if (!body->exchange) return responder.reject(std::string(kFetchBodyCancelled));
    body->waiting = responder;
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
  if (transport) services_->jar = std::make_shared<CookieJar>(transport);
  services_->transport = std::move(transport);
}

HttpFetchPlugin::~HttpFetchPlugin() {
  stop();
}

Result<void> HttpFetchPlugin::initialize(App& app) {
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

void HttpFetchPlugin::stop() {
  if (!services_->transport) return;
  services_->transport->shutdown();
  services_->jar->save();
}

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
