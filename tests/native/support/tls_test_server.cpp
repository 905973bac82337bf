/*
 * Runs an HTTPS server and a CONNECT proxy on the loopback address, and makes the certificates the
 * server needs. Each has an acceptor thread that polls its listener together with an eventfd and
 * starts a thread per connection. A server connection carries one exchange: handshake, request,
 * the handler's answer, close. The recorded requests, tunnels and hang-ups and the thread lists
 * are guarded by mutex_, and changed_ wakes the waiting tests. Destructors signal the eventfd,
 * join the acceptor, then the connections, and close the descriptors last.
 */
#include "support/tls_test_server.hpp"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>

namespace tavlo::testing {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Cert = std::unique_ptr<X509, CertDeleter>;
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using Ssl = std::unique_ptr<SSL, SslDeleter>;

// Also the largest chunk of a chunked body: 40000 bytes go out as chunks of 16384, 16384 and 7232.
constexpr std::size_t kWritePiece = 16 * 1024;

bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context names issuer and subject, from which the key identifier extensions are computed.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stored a copy, so this one is freed whether or not the call succeeded.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `common_name`, signed by the issuer (itself when none).
Cert make_certificate(EVP_PKEY* key, const std::string& common_name, long serial, X509* issuer,
                      EVP_PKEY* issuer_key, const std::vector<std::string>& dns_names) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, so a clock slightly behind still accepts it, until a week from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  const bool is_ca = issuer == nullptr;
  X509* signer = is_ca ? cert.get() : issuer;
  // Must come after the subject name is filled in: a CA is its own signer, so the name copied here
  // is the one just added.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // Hashes the public key, which therefore has to be set already. The server certificate's
  // authority key identifier is in turn taken from this extension of the CA.
  bool ok = add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (is_ca) {
    ok = ok && add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    std::string names;
    // Two names a.test and b.test become "DNS:a.test,DNS:b.test".
    for (const auto& dns : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    ok = ok && add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always") &&
         add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         add_extension(cert.get(), signer, NID_subject_alt_name, names.c_str());
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's size, or 0 on failure.
  if (!ok || X509_sign(cert.get(), is_ca ? key : issuer_key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::string pem_of(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const auto size = BIO_get_mem_data(bio.get(), &data);
  // The data still belongs to the BIO, so it is copied before the BIO is freed on return.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const auto size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
std::pair<int, std::uint16_t> listen_locally() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address has port 0, which lets the system choose; getsockname then writes the chosen port
  // back into it.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(listener, 64) != 0) {
    if (listener >= 0) ::close(listener);
    return {-1, 0};
  }
  return {listener, ntohs(address.sin_port)};
}

// Accepts until the stop event fires; -1 then.
int accept_or_stop(int listener, int stop_event) {
  while (true) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {stop_event, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The stop event is looked at before the listener, so a client that is waiting when the server
    // stops is not accepted.
    if (fds[1].revents != 0) return -1;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return client;
  }
}

bool write_all(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    const auto piece = std::min(data.size(), kWritePiece);
    // Partial writes are not enabled on the context, so success means the whole piece was written
    // and the view can advance by it.
    if (SSL_write(ssl, data.data(), static_cast<int>(piece)) <= 0) return false;
    data.remove_prefix(piece);
  }
  return true;
}

// Reads one request and splits it into method, target, headers and body. It gives nothing when the
// connection ends, fails or times out before the head, or the body length announced by
// Content-Length, has arrived.
std::optional<TestRequest> read_request(SSL* ssl) {
  std::string data;
  char buffer[4096];
  std::size_t end = std::string::npos;
  // Searches everything read so far, so a blank line split between two reads is still found.
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    const int count = SSL_read(ssl, buffer, sizeof buffer);
    if (count <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(count));
  }
  TestRequest request;
  std::string_view head(data.data(), end);
  const auto line_end = head.find("\r\n");
  const auto request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target starts at 4 and has 6 - 3 - 1 =
  // 2 characters.
  const auto second_space = request_line.find(' ', first_space + 1);
  request.method = std::string(request_line.substr(0, first_space));
  request.target =
      std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  auto rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    // The last header line has no line break, because the head stops before it. The two min calls
    // then take the rest as the line and leave rest empty, where a plain offset would run past the
    // end.
    const auto next = std::min(rest.find("\r\n"), rest.size());
    const auto line = rest.substr(0, next);
    rest.remove_prefix(std::min(next + 2, rest.size()));
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  // The reads may have gone past the head; those bytes are the start of the body, after the four
  // of the blank line.
  request.body = data.substr(end + 4);
  if (const auto length = request.header("content-length")) {
    const auto wanted = std::stoull(*length);
    while (request.body.size() < wanted) {
      const int count = SSL_read(ssl, buffer, sizeof buffer);
      if (count <= 0) return std::nullopt;
      request.body.append(buffer, static_cast<std::size_t>(count));
    }
  }
  return request;
}

// Writes the size in hexadecimal, as chunked encoding wants: 16384 bytes start with "4000". Empty
// data would give the chunk that ends a body, so serve passes only non-empty pieces.
std::string chunk(std::string_view data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return std::string(size) + std::string(data) + "\r\n";
}

}  // namespace

// Its deleter is its own, not the file's: a member's type must not come from an unnamed namespace.
struct TlsTestServer::Tls {
  struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  // Shared by the connection threads, each of which makes its own SSL object from it.
  std::unique_ptr<SSL_CTX, ContextDeleter> context;
};

// Names are compared without regard to case, and the first of several equal headers wins.
std::optional<std::string> TestRequest::header(std::string_view name) const {
  const auto wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (lower(key) == wanted) return value;
  }
  return std::nullopt;
}

// Makes a self-signed CA and a server certificate signed by it. dns_names must not be empty, since
// its first entry is also the common name. The CA's key is not returned, so no further certificate
// can be signed with it later.
Result<TestCertificates> make_test_certificates(const std::vector<std::string>& dns_names) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) return fail("cannot make test keys");
  auto ca = make_certificate(ca_key.get(), "Tavlo test CA", 1, nullptr, nullptr, {});
  if (!ca) return fail("cannot make the test CA");
  auto server =
      make_certificate(server_key.get(), dns_names.front(), 2, ca.get(), ca_key.get(), dns_names);
  if (!server) return fail("cannot make the test server certificate");
  return TestCertificates{pem_of(ca.get()), pem_of(server.get()), pem_of(server_key.get())};
}

Result<std::unique_ptr<TlsTestServer>> TlsTestServer::start(const TestCertificates& certificates,
                                                            Handler handler) {
  // A client that hangs up mid-write must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  auto tls = std::make_unique<Tls>();
  tls->context.reset(SSL_CTX_new(TLS_server_method()));
  if (!tls->context) return fail("cannot create the server's TLS context");
  // The BIO reads the caller's string in place, without a copy.
  Bio cert_bio(BIO_new_mem_buf(certificates.server_certificate_pem.data(),
                               static_cast<int>(certificates.server_certificate_pem.size())));
  Cert cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  Bio key_bio(BIO_new_mem_buf(certificates.server_key_pem.data(),
                              static_cast<int>(certificates.server_key_pem.size())));
  Key key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  // The certificate goes in first, so that loading the key also checks that the two belong
  // together. The context keeps its own references, and the local ones are freed on return.
  if (!cert || !key || SSL_CTX_use_certificate(tls->context.get(), cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(tls->context.get(), key.get()) != 1) {
    return fail("cannot load the server's certificate");
  }
  // Opened after the TLS setup, so the failures above have no descriptor to close.
  const auto [listener, port] = listen_locally();
  if (listener < 0) return fail("cannot listen on 127.0.0.1");
  const int stop_event = ::eventfd(0, EFD_CLOEXEC);
  return std::unique_ptr<TlsTestServer>(
      new TlsTestServer(std::move(tls), listener, port, stop_event, std::move(handler)));
}

TlsTestServer::TlsTestServer(std::unique_ptr<Tls> tls, int listener, std::uint16_t port,
                             int stop_event, Handler handler)
    : tls_(std::move(tls)),
      listener_(listener),
      port_(port),
      stop_event_(stop_event),
      handler_(std::move(handler)) {
  // Started in the body, once the members that the thread uses are set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TlsTestServer::~TlsTestServer() {
  // Nothing reads the eventfd, so it stays readable and this one write wakes the acceptor and each
  // held connection.
  const std::uint64_t one = 1;
  (void)!::write(stop_event_, &one, sizeof one);
  // Joined before the list is taken, so no connection can be added after the swap.
  acceptor_.join();
  std::list<std::thread> connections;
  {
    // The lock is released before the joins: a connection thread may still need mutex_ to finish,
    // and joining it with the lock held would deadlock.
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
  ::close(listener_);
  ::close(stop_event_);
}

void TlsTestServer::accept_loop() {
  while (true) {
    const int client = accept_or_stop(listener_, stop_event_);
    if (client < 0) return;
    std::lock_guard lock(mutex_);
    // The thread closes the client after serve returns, whichever way it returns. Finished threads
    // stay in the list until the destructor joins them.
    connections_.emplace_back([this, client] {
      serve(client);
      ::close(client);
    });
  }
}

void TlsTestServer::serve(int client) {
  // A connection left waiting when the server stops must not keep it from stopping.
  timeval patience{30, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  Ssl ssl(SSL_new(tls_->context.get()));
  // SSL_set_fd does not take over the socket, so freeing the SSL object leaves it open for
  // accept_loop's thread to close.
  SSL_set_fd(ssl.get(), client);
  if (SSL_accept(ssl.get()) <= 0) return;
  auto request = read_request(ssl.get());
  if (!request) return;
  {
    // Recorded before the handler runs, so a test can wait for a request whose answer is held
    // back.
    std::lock_guard lock(mutex_);
    requests_.push_back(*request);
  }
  changed_.notify_all();
  // Called without the lock on the connection's own thread, so simultaneous connections can run
  // the handler at the same time.
  const auto response = handler_(*request);
  if (response.hold_head) return hold(client, ssl.get());

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  switch (response.framing) {
    case TestFraming::ContentLength:
      // A declared length may differ from the body: 100 declared for a body of 10 leaves the
      // client waiting for 90 bytes when the connection closes.
      head += "Content-Length: " +
              std::to_string(response.declared_length.value_or(response.body.size())) + "\r\n";
      break;
    case TestFraming::Chunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    // With neither header, the end of the connection marks the end of the body.
    case TestFraming::Close:
      break;
  }
  head += "Connection: close\r\n\r\n";
  bool written = write_all(ssl.get(), head);
  std::string_view body = response.body;
  // Cuts what is sent, not what was announced: a body of 100 held after 40 still has
  // Content-Length 100 unless another length is declared. A value beyond the body's size sends all
  // of it.
  if (response.hold_after) body = body.substr(0, *response.hold_after);
  while (written && !body.empty()) {
    const auto piece = body.substr(0, kWritePiece);
    written = write_all(
        ssl.get(), response.framing == TestFraming::Chunked ? chunk(piece) : std::string(piece));
    body.remove_prefix(piece.size());
  }
  // A failed write counts as a hang-up, like a client that leaves during hold.
  if (!written) {
    {
      std::lock_guard lock(mutex_);
      ++hang_ups_;
    }
    changed_.notify_all();
    return;
  }
  // Comes before the final chunk, so a held chunked body stays visibly unfinished.
  if (response.hold_after) return hold(client, ssl.get());
  if (response.framing == TestFraming::Chunked) (void)write_all(ssl.get(), "0\r\n\r\n");
  SSL_shutdown(ssl.get());
}

// Keeps the connection open without sending until the client goes away or the server stops. Only
// the first counts as a hang-up; stopping returns at once.
void TlsTestServer::hold(int client, void* ssl) {
  while (true) {
    pollfd fds[2] = {{client, POLLIN | POLLRDHUP, 0}, {stop_event_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    char buffer[256];
    // Anything the client still sends is read and dropped; a closed or failed connection ends the
    // loop.
    if (SSL_read(static_cast<SSL*>(ssl), buffer, sizeof buffer) <= 0) break;
  }
  {
    std::lock_guard lock(mutex_);
    ++hang_ups_;
  }
  changed_.notify_all();
}

std::vector<TestRequest> TlsTestServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool TlsTestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The condition is checked before waiting, so requests that came earlier count too. The result
  // is false if the limit passes first.
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::size_t TlsTestServer::hang_ups() {
  std::lock_guard lock(mutex_);
  return hang_ups_;
}

// Counts hang-ups since the server started, not since this call.
bool TlsTestServer::wait_for_hang_ups(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return hang_ups_ >= count; });
}

ConnectProxy::ConnectProxy() {
  std::tie(listener_, port_) = listen_locally();
  stop_event_ = ::eventfd(0, EFD_CLOEXEC);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  const std::uint64_t one = 1;
  (void)!::write(stop_event_, &one, sizeof one);
  acceptor_.join();
  std::list<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
  ::close(listener_);
  ::close(stop_event_);
}

std::vector<std::string> ConnectProxy::tunnels() {
  std::lock_guard lock(mutex_);
  return tunnels_;
}

void ConnectProxy::accept_loop() {
  // If listening failed, listener_ is -1 and the thread ends at once, leaving the destructor's
  // join nothing to wait for.
  while (listener_ >= 0) {
    const int client = accept_or_stop(listener_, stop_event_);
    if (client < 0) return;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] {
      tunnel(client);
      ::close(client);
    });
  }
}

// Serves one CONNECT request, then relays bytes unread, so the TLS session runs between the client
// and the server behind the proxy.
void ConnectProxy::tunnel(int client) {
  std::string request;
  char buffer[16 * 1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const auto count = ::recv(client, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    request.append(buffer, static_cast<std::size_t>(count));
  }
  // "CONNECT host:port HTTP/1.1"
  if (!request.starts_with("CONNECT ")) return;
  // "CONNECT a.test:8443 HTTP/1.1" has its next space at 19, so the target is the 11 characters
  // from 8.
  const auto target = request.substr(8, request.find(' ', 8) - 8);
  {
    // Recorded before connecting, so a tunnel whose server refuses the connection is listed as
    // well.
    std::lock_guard lock(mutex_);
    tunnels_.push_back(target);
  }
  const auto colon = target.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Just the port is taken from the target; the host name is recorded but not resolved, so tests
  // can use invented names.
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // the tests' servers are all local
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(upstream);
    return;
  }
  const std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
  (void)::send(client, established.data(), established.size(), MSG_NOSIGNAL);
  while (true) {
    pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {stop_event_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents != 0) break;
    // One direction is served per round. If both sides are ready the client goes first, and the
    // next poll reports the other again.
    const int from = fds[0].revents != 0 ? client : upstream;
    const int to = from == client ? upstream : client;
    const auto count = ::recv(from, buffer, sizeof buffer, 0);
    // The end of either side, or a send that does not take everything, ends the whole tunnel.
    if (count <= 0 || ::send(to, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) {
      break;
    }
  }
  ::close(upstream);
}

}  // namespace tavlo::testing
