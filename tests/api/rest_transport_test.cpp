// The curl transport against a real server on 127.0.0.1: time-outs, redirects, header
// safety, the size cap and streamed bodies.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "api/http_client.hpp"
#include "support/bare_server.hpp"
#include "support/held_route.hpp"
#include "support/test_server.hpp"

namespace quorvel::api {
namespace {

using quorvel::testing::TestServer;

// Each call makes a new client, so a test that looks at one client's state, such as its running
// transfers, has to keep the pointer.
std::shared_ptr<HttpClient> client(HttpSettings settings = {}) {
  auto c = HttpClient::create(settings);
  EXPECT_TRUE(c.has_value());
  return *c;
}

// The fixture's stop() is lost when it comes before the listen loop runs; wait for it.
void start_ready(TestServer& server) {
  server.start();
  while (!server.server().is_running()) std::this_thread::yield();
}

// Awaits one transfer from a thread of the test's own.
HttpResult perform_now(std::shared_ptr<HttpClient> c, HttpRequest request,
                       const BodyStream* stream = nullptr) {
  // The transfer is the only work on this io_context, so run() returns once it has finished and
  // get() does not block. Because the call waits for the end, `stream` may point to a local of the
  // caller.
  boost::asio::io_context io;
  auto done = boost::asio::co_spawn(io, c->perform(std::move(request), stream), boost::asio::use_future);
  io.run();
  return done.get();
}

// Leaves the other fields at their defaults, among them the redirect limit, which
// RedirectLimitsAndSchemes shows to be 10.
HttpRequest get(std::string url) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  return r;
}

// The route announces 100 bytes and sends none, so the head arrives but the body never does. The
// client has to give up by itself after 300 ms.
TEST(Transport, StalledBodyFailsAfterTheReadTimeout) {
  // The mutex, condition variable and flag are declared before the server, so they outlive it; its
  // handler uses them by reference.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  TestServer server;
  server.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100, "application/json", [&](size_t, size_t, httplib::DataSink&) {
      std::unique_lock lock(m);
      // The predicate guards against spurious wake-ups and against a release that came before the
      // wait. The 20 seconds only keep a failing test from hanging; they are far above the 300 ms
      // under test.
      cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
      return false;
    });
  });
  start_ready(server);
  auto result = perform_now(client({.read_timeout = std::chrono::milliseconds(300)}),
                            get(server.base_url() + "/stall"));
  {
    // The flag changes under the lock. Otherwise the handler could test it, miss the notification
    // and then sleep until its 20 seconds are over.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message.find("no data received for 300 ms"), std::string::npos)
      << result.error().message;
}

// Shows that the read time-out measures the gap between pieces of data, not the length of the
// whole transfer.
TEST(Transport, ASlowBodyThatKeepsComingOutlastsTheReadTimeout) {
  TestServer server;
  server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of body bytes written so far. Offsets 0 to 5 send one "x" each
      // and offset 6 ends the chunked body, which gives the six characters expected below.
      if (offset >= 6) {
        sink.done();
        return true;
      }
      // The pauses add up to twice the read time-out; none reaches it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return sink.write("x", 1);
    });
  });
  start_ready(server);
  auto result = perform_now(client({.read_timeout = std::chrono::milliseconds(300)}),
                            get(server.base_url() + "/trickle"));
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->body, "xxxxxx");
}

// A CR or LF inside a header value would let it start a header line of its own, so the client must
// reject the request as a whole.
TEST(Transport, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  TestServer server;
  server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  start_ready(server);
  // The NUL case passes its length explicitly, since a plain literal would end before the NUL. It
  // is refused with the same line break message as the others.
  for (const std::string& bad :
       std::vector<std::string>{"abc\r\nX-Injected: 1", "abc\n", std::string("abc\0", 4)}) {
    HttpRequest r = get(server.base_url() + "/x");
    r.origin_bound_headers = {{"authorization", "Bearer " + bad}};
    auto result = perform_now(client(), r);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "invalid value for header `authorization`: contains a line break");
    // The message names the header but must not quote its value, which here stands for a token.
    EXPECT_EQ(result.error().message.find("abc"), std::string::npos);
  }
  // Checked after all three attempts: none of them may reach the server, not even with the bad
  // header left out.
  EXPECT_TRUE(server.requests().empty());
}

// The two servers listen on different ports and so are different origins. Headers in
// `origin_bound_headers` may follow a redirect only within one origin, while those in `headers` go
// along everywhere.
TEST(Transport, RedirectsKeepTheTokenOnlyOnTheSameOrigin) {
  // Declared before `server`, whose /away handler refers to it, so it is destroyed after it.
  TestServer other;
  other.server().Get("/landing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("there", "text/plain");
  });
  start_ready(other);
  TestServer server;
  server.server().Get("/same",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landing"); });
  server.server().Get("/landing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("here", "text/plain");
  });
  server.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other.base_url() + "/landing", 307);
  });
  start_ready(server);

  HttpRequest same = get(server.base_url() + "/same");
  same.origin_bound_headers = {{"authorization", "Bearer secret"}};
  auto a = perform_now(client(), same);
  ASSERT_TRUE(a.has_value()) << a.error().message;
  EXPECT_EQ(a->head.status, 200);
  EXPECT_EQ(a->body, "here");
  // The redirect counts as a request of its own: index 0 is /same and index 1 is the /landing
  // request that must still carry the token.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer secret");

  HttpRequest away = get(server.base_url() + "/away");
  away.headers = {{"user-agent", "QuorvelClient/0.12.0"}};
  away.origin_bound_headers = {{"authorization", "Bearer secret"}};
  auto b = perform_now(client(), away);
  ASSERT_TRUE(b.has_value()) << b.error().message;
  EXPECT_EQ(b->body, "there");
  ASSERT_EQ(other.requests().size(), 1u);
  // The token is gone but the user-agent sent with the same request is still there, so the headers
  // are dropped selectively.
  EXPECT_FALSE(other.requests()[0].has_header("authorization"));
  EXPECT_EQ(other.requests()[0].header("user-agent"), "QuorvelClient/0.12.0");
}

// Covers how many redirects are followed and which targets are accepted.
TEST(Transport, RedirectLimitsAndSchemes) {
  TestServer server;
  // /hop/n redirects n times before it answers "done". /hop/10 thus needs exactly the 10 allowed
  // redirects, and /hop/11 fails at the eleventh.
  server.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("done", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1));
    }
  });
  // A redirect to a local file must end the transfer with an error; following it would let a
  // server make the client read files from its own machine.
  server.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "file:///etc/passwd");
  });
  server.server().Get("/bare", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
  start_ready(server);

  auto ten = perform_now(client(), get(server.base_url() + "/hop/10"));
  ASSERT_TRUE(ten.has_value()) << ten.error().message;
  EXPECT_EQ(ten->body, "done");
  auto eleven = perform_now(client(), get(server.base_url() + "/hop/11"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().message, "too many redirects (more than 10)");
  auto file = perform_now(client(), get(server.base_url() + "/file"));
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "refused redirect to a URL that is not http or https");
  // A redirect status without a target arrives as it is.
  auto bare = perform_now(client(), get(server.base_url() + "/bare"));
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->head.status, 302);
}

// After a 303 the next request is a GET, whatever the first method was. The body goes, and the
// content-type header that described it must go too, although it was set among the ordinary
// headers.
TEST(Transport, SeeOtherTurnsAPostIntoAGetWithoutBody) {
  TestServer server;
  std::string posted;  // the fixture records requests before their body is read
  server.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    posted = req.body;
    res.set_redirect("/result", 303);
  });
  server.server().Get("/result", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  start_ready(server);
  HttpRequest r;
  r.method = "POST";
  r.url = server.base_url() + "/form";
  r.headers = {{"content-type", "application/json"}};
  r.body = "{\"a\":1}";
  auto result = perform_now(client(), r);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(posted, "{\"a\":1}");
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].body, "");
  EXPECT_FALSE(reqs[1].has_header("content-type"));
}

// `max_body_bytes` protects a body gathered in memory. 5000 bytes against a limit of 4096 fail
// when gathered but pass when handed on piece by piece, since nothing piles up in the result.
TEST(Transport, WholeBodiesAreCappedStreamedBodiesAreNot) {
  TestServer server;
  server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'x'), "application/octet-stream");
  });
  start_ready(server);
  auto capped = perform_now(client({.max_body_bytes = 4096}), get(server.base_url() + "/big"));
  ASSERT_FALSE(capped.has_value());
  EXPECT_EQ(capped.error().message, "answer body exceeds the limit of 4096 bytes");

  size_t streamed = 0;
  uint16_t seen_status = 0;
  // The first callback sees the head and returns true to have the body streamed; the second gets
  // the pieces and returns true to go on.
  BodyStream stream{[&](const HttpHead& head) {
                      seen_status = head.status;
                      return true;
                    },
                    [&](std::span<const char> chunk) {
                      streamed += chunk.size();
                      return true;
                    }};
  auto ok = perform_now(client({.max_body_bytes = 4096}), get(server.base_url() + "/big"), &stream);
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(seen_status, 200);
  EXPECT_EQ(streamed, 5000u);
  // A streamed body went to the callback, so the result carries only the head.
  EXPECT_TRUE(ok->body.empty());

  // Accepts the stream but refuses the first piece. The transfer then fails with its own message,
  // so a caller can tell this from a network error.
  BodyStream refusing{[](const HttpHead&) { return true; }, [](std::span<const char>) { return false; }};
  auto aborted = perform_now(client(), get(server.base_url() + "/big"), &refusing);
  ASSERT_FALSE(aborted.has_value());
  EXPECT_EQ(aborted.error().message, "body transfer aborted by the receiver");
}

// Failures before any answer come back as error results, whether the connection is refused, the
// URL is empty or the scheme is not supported.
TEST(Transport, ConnectionFailuresAndBadUrlsAreTransportErrors) {
  TestServer server;
  start_ready(server);
  // Taken while the server runs, so the address is one that just worked; after stop() nothing
  // listens there.
  const std::string dead = server.base_url();
  server.stop();
  EXPECT_FALSE(perform_now(client(), get(dead + "/x")).has_value());
  EXPECT_FALSE(perform_now(client(), get("")).has_value());
  EXPECT_FALSE(perform_now(client(), get("ftp://127.0.0.1/x")).has_value());
}

// One transfer to a route that holds it, awaited on an io_context and thread of the test's
// own, with a cancellation signal bound to the await.
struct HeldCall {
  // The order of these members matters because they are destroyed in reverse. The held route
  // outlives the server that uses it, and the io_context, signal and promise outlive the thread
  // that works with them.
  testing::HeldRoute held;
  TestServer server;
  std::shared_ptr<HttpClient> c = client();
  boost::asio::io_context io;
  boost::asio::cancellation_signal cancel;
  std::promise<HttpResult> promise;
  std::thread thread;

  HeldCall() {
    // The route must be registered and the server listening before the transfer starts, or the
    // request would find neither.
    held.serve(server, "/held", "\"late\"");
    start_ready(server);
    // Only queues the transfer; it begins when the thread below runs the io_context. The
    // completion handler passes the result to the test's thread through the promise.
    boost::asio::co_spawn(
        io, c->perform(get(server.base_url() + "/held")),
        boost::asio::bind_cancellation_slot(
            cancel.slot(), [this](std::exception_ptr, HttpResult r) { promise.set_value(std::move(r)); }));
    // Started after co_spawn, because run() returns at once when there is no work.
    thread = std::thread([this] { io.run(); });
    // Once the request has arrived at the route, the transfer is certain to be under way when the
    // constructor returns.
    EXPECT_TRUE(held.wait_for_arrivals(1));
  }
  // Releasing comes first. If the transfer were still waiting for the held route, run() would not
  // return and join() would block for good.
  ~HeldCall() {
    held.release();
    if (thread.joinable()) thread.join();
  }
};

// Cancelling the await must end the transfer without waiting for the server, whose route is still
// held when the result arrives.
TEST(Transport, AnAbandonedTransferEndsAtOnceAndIsFreed) {
  HeldCall call;
  EXPECT_EQ(call.c->transfers_in_flight(), 1u);
  // The signal is emitted on the io_context's thread, where the coroutine runs; a cancellation
  // signal must not be used from two threads at once.
  boost::asio::post(call.io, [&] { call.cancel.emit(boost::asio::cancellation_type::terminal); });
  auto result = call.promise.get_future().get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "transfer cancelled");
  // The transfer has to be out of the count by the time its result is delivered, not at some later
  // moment.
  EXPECT_EQ(call.c->transfers_in_flight(), 0u);
  // Needed before the next request, which goes to the same route and would be held as well.
  call.held.release();
  // The client goes on serving.
  auto again = perform_now(call.c, get(call.server.base_url() + "/held"));
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(again->body, "\"late\"");
}

// Unlike a cancelled await, a shutdown is called from another thread and reports its own message,
// both for the running transfer and for later ones.
TEST(Transport, ShuttingDownEndsRunningTransfersAndRefusesNewOnes) {
  HeldCall call;
  call.c->shutdown();
  auto result = call.promise.get_future().get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "the HTTP client has shut down");
  EXPECT_EQ(call.c->transfers_in_flight(), 0u);
  // The route is still held here, so this result cannot come from the server: the client has to
  // refuse by itself.
  auto later = perform_now(call.c, get(call.server.base_url() + "/held"));
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error().message, "the HTTP client has shut down");
}

// The consumer runs on a pool of its own, so pieces have to cross threads while the transfer goes
// on. The size is 24 * 1,048,576 = 25,165,824 bytes.
TEST(Transport, AStreamedBodyReachesAConsumerElsewhereWholeAndInOrder) {
  constexpr size_t kSize = 24u << 20;  // far more than is kept while the consumer is busy
  TestServer server;
  server.server().Get("/large", [](const httplib::Request&, httplib::Response& res) {
    std::string body(kSize, '\0');
    // The pattern repeats every 251 bytes, which divides no power of two, so a lost or repeated
    // buffer shifts it. Dropping 16,384 bytes, for example, moves it by 16,384 % 251 = 69.
    for (size_t i = 0; i < kSize; ++i) body[i] = static_cast<char>(i % 251);
    res.set_content(body, "application/octet-stream");
  });
  start_ready(server);
  // With a single thread, the callbacks must all report the same thread id, which on_chunk
  // compares with the one noted in on_head.
  boost::asio::thread_pool pool(1);
  size_t received = 0;
  bool in_order = true;
  bool head_first = false;
  std::thread::id consumer_thread;
  BodyStream stream;
  stream.stream_body = [](const HttpHead& head) { return head.status == 200; };
  stream.on_head = [&](const HttpHead&) {
    // Holds only if no byte was counted before the head came.
    head_first = received == 0;
    consumer_thread = std::this_thread::get_id();
  };
  stream.on_chunk = [&](std::span<const char> piece) {
    in_order = in_order && std::this_thread::get_id() == consumer_thread;
    // `received` runs on across pieces, so the check does not depend on how the body was cut: byte
    // 250 must hold 250 and byte 251 must hold 0 again.
    for (char c : piece) in_order = in_order && c == static_cast<char>(received++ % 251);
    return true;
  };
  stream.consumer = pool.get_executor();
  auto result = perform_now(client(), get(server.base_url() + "/large"), &stream);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(head_first);
  EXPECT_TRUE(in_order);
  // Read before pool.join(), so perform() may not finish until the consumer has taken the last
  // piece.
  EXPECT_EQ(received, kSize);
  EXPECT_TRUE(result->body.empty());
  pool.join();
}

// When the body is complete by the time it would be handed over, on_whole gets it in one go and
// the consumer's executor is spared. Without on_whole, or when the body is cut short, the consumer
// is used.
TEST(Transport, ABodyThatArrivesWholeLeavesTheConsumerOut) {
  struct Case {
    const char* name;
    std::string answer;  // one write, then the connection closes
    bool with_on_whole;
    bool ok;
    std::string whole;                       // what on_whole got
    bool head_at_consumer;                   // on_head ran on the consumer
    std::optional<std::string> at_consumer;  // what on_chunk got there, when sure
  } cases[] = {
      {"small file in one read", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, true, "hello",
       false, ""},
      {"no on_whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, "", true, "hello"},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, true, "", false, ""},
      // Cut short: no whole body, but the consumer hears that the answer had begun (the
      // piece reaches it only when the end of the connection came in a later read).
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, false, "", true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    quorvel::testing::BareServer bare(c.answer);
    boost::asio::thread_pool pool(1);
    // Guards the results below, since callbacks may run on the transfer's thread or on the pool's.
    std::mutex m;
    std::string whole, at_consumer;
    bool whole_called = false, head_at_consumer = false;
    BodyStream stream;
    stream.stream_body = [](const HttpHead& head) { return head.status == 200; };
    stream.on_head = [&](const HttpHead& head) {
      std::lock_guard lock(m);
      head_at_consumer = head.status == 200;
    };
    stream.on_chunk = [&](std::span<const char> piece) {
      std::lock_guard lock(m);
      at_consumer.append(piece.data(), piece.size());
      return true;
    };
    // Left unset otherwise, so that the "no on_whole" row has to go through on_head and on_chunk.
    if (c.with_on_whole) {
      stream.on_whole = [&](const HttpHead& head, std::string body) {
        std::lock_guard lock(m);
        whole_called = head.status == 200;
        whole = std::move(body);
      };
    }
    stream.consumer = pool.get_executor();
    auto result = perform_now(client(), get(bare.base_url() + "/f"), &stream);
    // Waits for callbacks still queued on the pool, so the values below are final and can be read
    // without the lock.
    pool.join();
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    // An empty body counts as whole: on_whole is called with "" for it. A cut-off one must not be
    // passed off as whole.
    EXPECT_EQ(whole_called, c.with_on_whole && c.ok) << c.name;
    EXPECT_EQ(whole, c.whole) << c.name;
    EXPECT_EQ(head_at_consumer, c.head_at_consumer) << c.name;
    if (c.at_consumer) {
      EXPECT_EQ(at_consumer, *c.at_consumer) << c.name;
    }
  }
}

// The limit belongs to the request, not to the client: the same client follows the redirect once
// and refuses it once. A 307 keeps the method, so both routes are registered for POST.
TEST(Transport, TheTokenRequestFollowsNoRedirectWhileOthersDo) {
  TestServer server;
  server.server().Post(
      "/token", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/elsewhere", 307); });
  server.server().Post("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  start_ready(server);
  auto c = client();
  HttpRequest r;
  r.method = "POST";
  r.url = server.base_url() + "/token";
  r.body = "code=1";
  auto followed = perform_now(c, r);
  ASSERT_TRUE(followed.has_value()) << followed.error().message;
  EXPECT_EQ(followed->head.status, 200);
  r.max_redirects = 0;
  auto stopped = perform_now(c, r);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message, "too many redirects (more than 0)");
  // The followed request makes two, /token and /elsewhere; the stopped one adds only /token.
  EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
}  // namespace quorvel::api
