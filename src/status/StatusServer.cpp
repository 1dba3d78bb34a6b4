/*
 * Serves the status, its page, two plots and an event stream over HTTP, read-only. start() checks
 * the options, binds the port and listens on a thread of its own; BoundedPool spreads the
 * connections over worker threads, where screen() judges a request before a route answers it. The
 * publishing calls put new data into Shared under its mutex, and numbered events wake the open
 * streams. The shared_ pointer itself has no lock, so start, stop and the publishing calls belong
 * on one thread.
 */
#include "StatusServer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <set>

#include <httplib.h>

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>

#include "common/Logger.h"
#include "status/StatusPage.h"
#include "status/StatusToken.h"

namespace {

using namespace std::chrono_literals;

const Logger logger(QStringLiteral("status"));

// Bounds: requests are served by kWorkers threads, at most kStreams of them holding event
// streams; kQueued accepted connections wait for a worker. Connections beyond those go to two
// threads that answer 503 at once (kRefusals of them waiting at most; beyond that the accepting
// thread answers itself, and the system's backlog holds further ones). A client that sends
// nothing, or reads nothing, for kTimeoutSeconds is dropped.
constexpr std::size_t kWorkers = 8;
// Half the workers: a stream holds its worker until it ends, so 4 of the 8 stay free for ordinary
// requests.
constexpr int kStreams = 4;
constexpr std::size_t kQueued = 16;
constexpr std::size_t kRefusers = 2;
constexpr std::size_t kRefusals = 64;
constexpr time_t kTimeoutSeconds = 5;
constexpr std::size_t kEventsKept = 64;
// A comment line on an idle stream, so a client that is gone is noticed.
constexpr auto kKeepAlive = 15s;

// Has to list the paths that route() registers: screen() answers 404 for a path missing here even
// if a route exists.
const std::set<std::string> kPaths{"/", "/api/status", "/plot.svg", "/plot.png", "/events"};

// True on a thread that serves a connection beyond the bounds: it is answered 503.
thread_local bool t_overflow = false;

// Threads taking connections from a queue of bounded length.
class Lane {
public:
    // The threads start in the constructor body, when the mutex and condition variable declared
    // further down already exist. The flag is set once per thread and tells screen() which kind of
    // lane it runs in.
    Lane(std::size_t threads, std::size_t capacity, bool overflow) : capacity_(capacity) {
        for (std::size_t i = 0; i < threads; ++i)
            threads_.emplace_back([this, overflow] {
                t_overflow = overflow;
                work();
            });
    }
    // False when the queue is full.
    bool offer(std::function<void()>& fn) {
        // fn is moved from after the capacity test, so a caller that is refused still holds it and
        // can offer it elsewhere. The capacity counts waiting jobs; a job being run has left the
        // list.
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= capacity_)
            return false;
        jobs_.push_back(std::move(fn));
        cond_.notify_one();
        return true;
    }
    // Has to run before the lane is destroyed, since destroying a joinable std::thread ends the
    // program. Jobs already queued are still run, because work() leaves when the list is empty.
    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        cond_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                cond_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run outside the lock, or one slow client would hold up offer() and the other
            // threads.
            fn();
        }
    }

    const std::size_t capacity_;
    std::vector<std::thread> threads_;
    std::list<std::function<void()>> jobs_;
    bool shutdown_ = false;
    std::mutex mutex_;
    std::condition_variable cond_;
};

class BoundedPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        // With 8 connections in service and 16 waiting, the 25th goes to the refusing lane; with 2
        // in hand and 64 waiting there as well, the 91st is answered right here on the accepting
        // thread.
        if (serve_.offer(fn) || refuse_.offer(fn))
            return;
        t_overflow = true;
        fn();
        t_overflow = false;
    }
    void shutdown() override {
        serve_.shutdown();
        refuse_.shutdown();
    }

private:
    Lane serve_{kWorkers, kQueued, false};
    Lane refuse_{kRefusers, kRefusals, true};
};

std::string bytes(const QByteArray& a) {
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

// A line break inside data would cut the field short; the callers pass compact JSON, which
// contains none.
std::string sseEvent(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

// A plot that nobody has asked for this long is no longer drawn with every cycle.
constexpr std::int64_t kPlotWatchMs = 5 * 60 * 1000;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isLoopbackDefault(const QString& address) {
    return address == QLatin1String(StatusServer::kLoopback);
}

} // namespace

// What the handlers work on, owned jointly by StatusServer and the listening thread. The mutex
// guards stopping, snapshot, events, lastEvent and pictures. token and page are written before
// listening begins and are read without it; the atomics need no lock.
struct StatusServer::Shared {
    httplib::Server server;
    std::string token;
    std::string page;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    StatusSnapshot snapshot;
    // Events in order, numbered; a message event carries its message, a status event the
    // status at the time it is sent.
    struct Event {
        std::uint64_t number = 0;
        std::optional<StatusSnapshot::Message> message;
    };
    std::deque<Event> events;
    std::uint64_t lastEvent = 0;
    // By Picture: SVG, PNG.
    std::string pictures[2];

    std::atomic<int> streams{0};
    std::atomic<bool> plotWanted[2]{false, false};
    std::atomic<std::int64_t> plotAsked[2]{0, 0}; // steady-clock milliseconds of the last ask
    std::atomic<bool> listenEnded{false};

    // Copies under the lock and builds the JSON outside it, so publishers do not wait for that.
    // Must not be called with the mutex held, as a std::mutex cannot be locked twice by one
    // thread.
    std::string statusJson() const {
        StatusSnapshot copy;
        {
            std::lock_guard lock(mutex);
            copy = snapshot;
        }
        return bytes(QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact));
    }

    // The caller holds the mutex. Numbers rise by one without gaps, so a stream can tell from the
    // oldest event kept whether it missed some: after event 65 the list holds 2 to 65.
    void push(std::optional<StatusSnapshot::Message> message) {
        events.push_back(Event{++lastEvent, std::move(message)});
        while (events.size() > kEventsKept)
            events.pop_front();
        changed.notify_all();
    }

    // An empty token turns the check off; refusal() permits that for the default loopback address
    // alone. A Bearer header decides by itself, and the query parameter counts when there is none:
    // a browser cannot attach a header to a typed address or an EventSource.
    bool authorised(const httplib::Request& request) const {
        if (token.empty())
            return true;
        const std::string header = request.get_header_value("Authorization");
        const std::string bearer = "Bearer ";
        if (header.compare(0, bearer.size(), bearer) == 0)
            return StatusToken::matches(header.substr(bearer.size()), token);
        return StatusToken::matches(request.get_param_value("token"), token);
    }

    // Runs ahead of the routes, and Handled ends the request here. The order matters: an overflow
    // connection gets its 503 before any other check, and the token comes before the path, so a
    // caller without it gets 401 for known and unknown paths alike.
    httplib::Server::HandlerResponse screen(const httplib::Request& request, httplib::Response& response) {
        using R = httplib::Server::HandlerResponse;
        const auto refuse = [&response](int status, const char* text) {
            response.status = status;
            response.set_content(text, "text/plain; charset=utf-8");
            return R::Handled;
        };
        if (t_overflow) {
            response.set_header("Retry-After", "5");
            return refuse(503, "Too many connections; try again in a few seconds.\n");
        }
        if (!authorised(request)) {
            response.set_header("WWW-Authenticate", "Bearer realm=\"Quarvel status\"");
            return refuse(401, "This status page needs its access token (see Remote Status... in the "
                               "program): add ?token=TOKEN to the address.\n");
        }
        if (kPaths.count(request.path) == 0)
            return refuse(404, "Not found.\n");
        if (request.method != "GET" && request.method != "HEAD") {
            response.set_header("Allow", "GET, HEAD");
            return refuse(405, "The status server is read-only.\n");
        }
        return R::Unhandled;
    }

    void serveEvents(httplib::Response& response) {
        // fetch_add() returns the count before the addition: a fifth stream gets 4, gives its
        // place back and is turned away. An accepted stream gives its place back in the release
        // callback below.
        if (streams.fetch_add(1) >= kStreams) {
            streams.fetch_sub(1);
            response.status = 503;
            response.set_header("Retry-After", "5");
            response.set_content("Too many event streams.\n", "text/plain; charset=utf-8");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Accel-Buffering", "no");
        // Number of the last event this client was sent, empty until the first chunk. It is held
        // by shared_ptr because the provider runs after this function has returned.
        auto sent = std::make_shared<std::optional<std::uint64_t>>();
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, sent](std::size_t, httplib::DataSink& sink) {
                std::string chunk;
                // The first chunk brings the whole status. The event number is noted before the
                // status is copied, so an event that falls in between may be repeated but is not
                // lost. The retry field asks the client to wait 2 s before reconnecting.
                if (!*sent) {
                    {
                        std::lock_guard lock(mutex);
                        *sent = lastEvent;
                    }
                    chunk = "retry: 2000\n\n" + sseEvent("status", statusJson());
                    return sink.write(chunk.data(), chunk.size());
                }
                bool status = false;
                {
                    std::unique_lock lock(mutex);
                    // Wakes for a stop, for an event newer than the last one sent, or after 15 s
                    // with neither; the last case leaves chunk empty and leads to the keep-alive
                    // line.
                    changed.wait_for(lock, kKeepAlive, [&] { return stopping || lastEvent > **sent; });
                    if (stopping)
                        return false;
                    // Messages go out singly and in order, while status events just set the flag.
                    // For a client at event 10 with 15 to 78 kept, 15 > 11 shows that 11 to 14 are
                    // gone, so a status is added.
                    for (const Event& e : events) {
                        if (e.number <= **sent)
                            continue;
                        if (e.message)
                            chunk += sseEvent(
                                "message",
                                bytes(QJsonDocument(e.message->toJson()).toJson(QJsonDocument::Compact)));
                        else
                            status = true;
                    }
                    // Events that fell out of the list while the client was slow: the status says
                    // where things stand.
                    if (!events.empty() && events.front().number > **sent + 1)
                        status = true;
                    *sent = lastEvent;
                }
                // Several status events waiting come as one: the latest status.
                if (status)
                    chunk += sseEvent("status", statusJson());
                if (chunk.empty())
                    chunk = ": keep-alive\n\n";
                return sink.write(chunk.data(), chunk.size());
            },
            [this](bool) { streams.fetch_sub(1); });
    }

    void servePlot(httplib::Response& response, Picture which) {
        const auto i = static_cast<std::size_t>(which);
        // Noted before the picture is looked up, so a request that is answered 503 still marks the
        // plot as wanted.
        plotWanted[i] = true;
        plotAsked[i] = nowMs();
        std::string picture;
        {
            std::lock_guard lock(mutex);
            picture = pictures[i];
        }
        response.set_header("Cache-Control", "no-store");
        if (picture.empty()) {
            response.status = 503;
            response.set_header("Retry-After", "5");
            response.set_content("No plot yet: it comes with the next cycle.\n", "text/plain; charset=utf-8");
            return;
        }
        response.set_content(picture, which == Picture::Svg ? "image/svg+xml" : "image/png");
    }

    void route() {
        server.new_task_queue = [] { return new BoundedPool; };
        // The library's default also sets SO_REUSEPORT, which would let a second server (of any
        // program of this user) bind the same port and take a share of the connections.
        server.set_socket_options([](socket_t sock) {
            const int yes = 1;
            // On POSIX systems this lets a restarted server bind while closed connections of the
            // former one linger in TIME_WAIT.
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
        });
        server.set_payload_max_length(4096);
        server.set_read_timeout(kTimeoutSeconds, 0);
        server.set_write_timeout(kTimeoutSeconds, 0);
        server.set_keep_alive_timeout(kTimeoutSeconds);
        // A kept-alive connection occupies its worker between requests, so its number of requests
        // is limited too.
        server.set_keep_alive_max_count(20);
        server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                    {"Referrer-Policy", "no-referrer"},
                                    {"X-Frame-Options", "DENY"}});
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            return screen(request, response);
        });
        server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            response.set_header("Content-Security-Policy",
                                "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                                "img-src 'self'; connect-src 'self'");
            response.set_content(page, "text/html; charset=utf-8");
        });
        server.Get("/api/status", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            response.set_content(statusJson(), "application/json");
        });
        server.Get("/plot.svg", [this](const httplib::Request&, httplib::Response& response) {
            servePlot(response, Picture::Svg);
        });
        server.Get("/plot.png", [this](const httplib::Request&, httplib::Response& response) {
            servePlot(response, Picture::Png);
        });
        server.Get("/events",
                   [this](const httplib::Request&, httplib::Response& response) { serveEvents(response); });
    }
};

StatusServer::StatusServer() = default;

StatusServer::~StatusServer() {
    stop();
}

QString StatusServer::refusal(const Options& options) {
    QHostAddress address;
    if (!address.setAddress(options.address) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("The status address %1 is not an IPv4 address such as 127.0.0.1.")
            .arg(options.address);
    // 0 passes: start() takes it as a request for any free port.
    if (options.port < 0 || options.port > 65535)
        return QStringLiteral("The status port %1 is not a port number (1 to 65535).").arg(options.port);
    if (!isLoopbackDefault(options.address) && options.token.isEmpty())
        return QStringLiteral("The status server on %1 needs an access token: any address but 127.0.0.1 "
                              "can be reached from other computers.")
            .arg(options.address);
    return {};
}

void StatusServer::start(const Options& options) {
    // The old server goes first, so its port can be bound again. Options that are refused or a
    // bind that fails therefore leave no server running.
    stop();
    if (const QString why = refusal(options); !why.isEmpty())
        throw StatusServerError(why);
    auto shared = std::make_shared<Shared>();
    shared->token = options.token.toStdString();
    shared->page = bytes(StatusPage::html());
    shared->route();
    const std::string host = options.address.toStdString();
    int port = options.port;
    if (port == 0)
        port = shared->server.bind_to_any_port(host);
    else if (!shared->server.bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        throw StatusServerError(
            QStringLiteral("The status server cannot listen on %1 port %2: the address is not one of this "
                           "computer's or the port is in use. Choose another address or port.")
                .arg(options.address)
                .arg(options.port));
    // Set after the last throw, so isRunning() stays false when starting has failed.
    shared_ = shared;
    port_ = port;
    url_ = QStringLiteral("http://%1:%2/").arg(options.address).arg(port);
    thread_ = std::thread([shared] {
        if (!shared->server.listen_after_bind())
            logger.warning(QStringLiteral("The status server stopped listening on its own"));
        // Lets the wait below end if listening fails at once, when is_running() might not be seen
        // to turn true.
        shared->listenEnded = true;
    });
    // stop() only ends a server that has begun to listen.
    while (!shared->server.is_running() && !shared->listenEnded)
        std::this_thread::sleep_for(1ms);
    logger.info(QStringLiteral("Status server listening on %1").arg(url_));
}

void StatusServer::stop() {
    if (!shared_)
        return;
    {
        // Set under the mutex: a stream between its check and its wait would otherwise miss the
        // wake-up, and the join below could last until its 15 s wait runs out.
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->changed.notify_all();
    shared_->server.stop();
    if (thread_.joinable())
        thread_.join();
    logger.info(QStringLiteral("Status server on %1 stopped").arg(url_));
    shared_.reset();
    url_.clear();
    port_ = 0;
}

bool StatusServer::isRunning() const {
    return shared_ != nullptr;
}

QString StatusServer::url() const {
    return url_;
}

int StatusServer::port() const {
    return port_;
}

// Taken by value, so the snapshot is moved in and the lock is held briefly. Without a running
// server the call does nothing, and the data is not kept for a later start.
void StatusServer::publish(StatusSnapshot snapshot) {
    if (!shared_)
        return;
    std::lock_guard lock(shared_->mutex);
    shared_->snapshot = std::move(snapshot);
    shared_->push(std::nullopt);
}

void StatusServer::publishMessage(StatusSnapshot snapshot, const StatusSnapshot::Message& message) {
    if (!shared_)
        return;
    std::lock_guard lock(shared_->mutex);
    shared_->snapshot = std::move(snapshot);
    shared_->push(message);
}

void StatusServer::publishPlot(Picture picture, QByteArray data) {
    if (!shared_)
        return;
    // Converted before locking. The swap leaves the old picture in b, which is declared before the
    // lock and so is freed after the mutex is released. No event is queued for a plot.
    std::string b = bytes(data);
    std::lock_guard lock(shared_->mutex);
    shared_->pictures[static_cast<std::size_t>(picture)].swap(b);
}

bool StatusServer::takePlotWanted(Picture picture) {
    // exchange() reads and clears in one step, so a request arriving at the same moment is either
    // reported now or kept for the next call.
    return shared_ && shared_->plotWanted[static_cast<std::size_t>(picture)].exchange(false);
}

bool StatusServer::plotWatched(Picture picture) const {
    if (!shared_)
        return false;
    // 0 means the picture has not been asked for since the start; otherwise it counts as watched
    // for five minutes after the latest request.
    const std::int64_t asked = shared_->plotAsked[static_cast<std::size_t>(picture)].load();
    return asked != 0 && nowMs() - asked < kPlotWatchMs;
}

int StatusServer::streams() const {
    return shared_ ? shared_->streams.load() : 0;
}
