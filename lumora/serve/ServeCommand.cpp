// lumora serve: the CGM files of one or more folders in a web browser. The
// pages, styles and scripts are built into the program; every load and render
// runs in a worker process with a time and memory limit, so a hostile or huge
// file costs one error card, never the server. What the workers make is kept
// in a cache folder, keyed by the file's path, size and modification time.

#include "cli/Commands.h"
#include "cli/CommandLine.h"
#include "util/Quoting.h"
#include "serve/ServeAssets.h"
#include "serve/ServePaths.h"
#include "pool/ServePool.h"
#include "lm2d/DrawingData.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr int kDefaultPort = 8632;
constexpr size_t kMaxFiles = 200000;            // listed per folder
constexpr size_t kMaxDropBytes = 64u << 20;     // a dropped file
constexpr uint64_t kMaxDropTotal = 256u << 20;  // every drop kept together
constexpr size_t kMaxDrops = 64;                // drops kept; the oldest go first
constexpr size_t kDropIdBytes = 16;             // random bytes of a drop's name
constexpr unsigned kThumbnailSide = 256;        // pixels
constexpr double kLightTimeout = 60;            // seconds for a card's info or thumbnail
constexpr double kHeavyTimeout = 300;           // seconds for a drawing's render or download
constexpr double kMaxRasterWidth = 8192;        // widest picture the drawing page asks for

struct Root {
    std::string Given;      // as on the command line
    std::string Canonical;  // the folder itself
};

// A file the server may hand to a worker.
struct Target {
    std::string Path;
    uint64_t Size = 0;
    int64_t MtimeNs = 0;
};

std::string DefaultCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/lumora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/lumora";
}

bool ReadWhole(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    data = text.str();
    return true;
}

// Writes beside the name first so that a reader never sees half a file.
bool WriteWhole(const std::string& path, const std::string& data) {
    std::string temporary = path + ".part" + std::to_string(getpid()) + "-" +
                            std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(data.data(), static_cast<std::streamsize>(data.size())) || !out.flush()) {
            unlink(temporary.c_str());
            return false;
        }
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The worker's messages, "lumora: " taken off, at most `limit` lines.
std::vector<std::string> MessageLines(const std::string& messages, size_t limit) {
    std::vector<std::string> lines;
    std::istringstream in(messages);
    std::string line;
    while (lines.size() < limit && std::getline(in, line)) {
        if (line.compare(0, 8, "lumora: ") == 0) line = line.substr(8);
        if (line.size() > 500) line = line.substr(0, 500) + "...";
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Why a job gave nothing, in one line.
std::string FailureText(const ServeResult& r) {
    if (r.How == ServeResult::Outcome::TimedOut) return "the worker passed its time limit";
    if (r.How == ServeResult::Outcome::OutOfMemory) return "the worker passed its memory limit";
    if (r.How == ServeResult::Outcome::Crashed) return "the worker crashed (exit " + std::to_string(r.ExitCode) + ")";
    if (r.Error.empty()) return "the file could not be loaded";
    return r.Error.size() > 500 ? r.Error.substr(0, 500) + "..." : r.Error;
}

// Workers for large pictures and downloads, beside those for the cards.
unsigned HeavyWorkers(unsigned workers) { return workers > 1 ? workers / 2 : 1; }

class Server {
public:
    Server(std::vector<Root> roots, std::string cache, std::string bind, int port, unsigned workers)
        : Roots(std::move(roots)), Cache(std::move(cache)), Bind(std::move(bind)), Port(port),
          Light(ThisProgramAsWorker(), workers,
                ServeLimits{kLightTimeout, DefaultMemoryLimit(workers + HeavyWorkers(workers)), 0}),
          Heavy(ThisProgramAsWorker(), HeavyWorkers(workers),
                ServeLimits{kHeavyTimeout, DefaultMemoryLimit(workers + HeavyWorkers(workers)), 0}) {}

    int Run();

private:
    void Routes();
    bool Locate(const std::string& id, Target& target) const;
    void SendFile(httplib::Response& res, const std::string& path, const char* type, const std::string& download);
    void NotFound(httplib::Response& res);
    void List(httplib::Response& res);
    void Info(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Thumbnail(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Picture(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Model(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Drop(const httplib::Request& req, httplib::Response& res);
    // Answers 304 when the browser holds what `tag` names; sets the validators.
    bool NotModified(const httplib::Request& req, httplib::Response& res, const std::string& tag);
    // Runs a job whose output is `file`, unless the cache holds it already.
    bool Make(ServePool& pool, const std::string& file, std::vector<std::string> args, std::string& error);

    std::vector<Root> Roots;
    std::string Cache;
    std::string Bind;
    int Port;
    ServePool Light;  // cards: info and thumbnails
    ServePool Heavy;  // drawings: large pictures and downloads
    httplib::Server Http;
    std::mutex Drops;  // making room for a drop and writing it
};

bool Server::Locate(const std::string& id, Target& target) const {
    struct stat st {};
    if (id.compare(0, 5, "drop/") == 0) {
        std::string key = id.substr(5);
        if (!IsDropName(key)) return false;
        target.Path = Cache + "/drops/" + key;
    } else {
        size_t slash = id.find('/');
        if (slash == std::string::npos || slash == 0 || slash > 4) return false;
        unsigned long long index = 0;
        if (!ParseCount(id.substr(0, slash), Roots.size() - 1, index)) return false;
        if (!ResolveUnder(Roots[index].Canonical, id.substr(slash + 1), target.Path)) return false;
    }
    if (stat(target.Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    target.Size = static_cast<uint64_t>(st.st_size);
    target.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void Server::NotFound(httplib::Response& res) {
    res.status = 404;
    res.set_content("not found\n", "text/plain; charset=utf-8");
}

void Server::SendFile(httplib::Response& res, const std::string& path, const char* type, const std::string& download) {
    std::string data;
    if (!ReadWhole(path, data)) {
        res.status = 500;
        res.set_content("the cached file cannot be read\n", "text/plain; charset=utf-8");
        return;
    }
    if (!download.empty()) {
        std::string name;
        for (char c : download) name += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
        res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    }
    res.set_content(std::move(data), type);
}

// What a file makes is named by a key of its path, size and modification
// time: the key is the answer's ETag, and the browser asks again every time
// (no-cache), so a file replaced under the same name shows its new picture
// and facts at the next load, and an unchanged one costs a 304.
bool Server::NotModified(const httplib::Request& req, httplib::Response& res, const std::string& tag) {
    std::string etag = "\"" + tag + "\"";
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "private, no-cache");
    std::string given = req.get_header_value("If-None-Match");
    if (given.empty() || (given.find(etag) == std::string::npos && given != "*")) return false;
    res.status = 304;
    return true;
}

// An answer that tells why nothing was made: never kept by the browser.
void Refuse(httplib::Response& res, int status, const std::string& text, const char* type) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(text, type);
}

// Whether a request that changes something comes from the server's own page
// (WriteRefusal); answers 403 otherwise, and nothing is stored.
bool WriteAllowed(const httplib::Request& req, httplib::Response& res) {
    auto header = [&req](const char* name) -> std::optional<std::string> {
        if (!req.has_header(name)) return std::nullopt;
        return req.get_header_value(name);
    };
    std::string why = WriteRefusal(header("Sec-Fetch-Site"), header("Origin"), req.get_header_value("Host"),
                                   req.get_header_value("X-Lumora"));
    if (why.empty()) return true;
    Refuse(res, 403, "{\"error\":" + JsonString(why) + "}\n", "application/json");
    return false;
}

bool Server::Make(ServePool& pool, const std::string& file, std::vector<std::string> args, std::string& error) {
    if (Exists(file)) return true;
    std::string failed = file + ".failed";
    if (ReadWhole(failed, error)) return false;
    ServeResult r = pool.Run(args);
    if (r.How == ServeResult::Outcome::Done && Exists(file)) return true;
    error = FailureText(r);
    // A file that fails fails again: the reason is kept, so that it costs a
    // worker once (a time limit may pass only under load: not kept).
    if (r.How != ServeResult::Outcome::TimedOut) WriteWhole(failed, error);
    return false;
}

void Server::List(httplib::Response& res) {
    std::string out = "{\"roots\":[";
    for (size_t i = 0; i < Roots.size(); ++i) out += (i ? "," : "") + JsonString(DisplayName(Roots[i].Given));
    out += "],\"files\":[";
    bool first = true;
    for (size_t i = 0; i < Roots.size(); ++i) {
        for (const auto& f : ListCgmFiles(Roots[i].Canonical, kMaxFiles)) {
            out += first ? "\n" : ",\n";
            first = false;
            // [URL path, folder, name, size, mtime]: the page puts the path in
            // its URLs as it is and shows the names (U+FFFD for a byte that
            // is not UTF-8), so no name can break the page.
            size_t slash = f.Relative.rfind('/');
            std::string folder = slash == std::string::npos ? std::string() : f.Relative.substr(0, slash);
            std::string name = f.Relative.substr(slash == std::string::npos ? 0 : slash + 1);
            out += "[" + JsonString(UrlPath(std::to_string(i) + "/" + f.Relative)) + "," +
                   JsonString(DisplayName(folder)) + "," + JsonString(DisplayName(name)) + "," +
                   std::to_string(f.Size) + "," + std::to_string(f.MtimeMs) + "]";
        }
    }
    out += "]}\n";
    res.set_header("Cache-Control", "no-store");
    res.set_content(out, "application/json");
}

void Server::Info(const std::string& id, const httplib::Request& req, httplib::Response& res) {
    Target t;
    if (!Locate(id, t)) return NotFound(res);
    std::string key = CacheKey(t.Path, t.Size, t.MtimeNs, "info");
    std::string file = Cache + "/info/" + key + ".json";
    std::string data;
    if (!ReadWhole(file, data)) {
        ServeResult r = Light.Run({"info", t.Path, "--trace"});
        std::string trace = "[";
        auto lines = MessageLines(r.Messages, 200);
        for (size_t i = 0; i < lines.size(); ++i) trace += (i ? "," : "") + JsonString(lines[i]);
        trace += "]";
        if (r.How == ServeResult::Outcome::Done && !r.Output.empty() && r.Output[0] == '{') {
            // The worker's object, with the trace lines added.
            size_t end = r.Output.rfind('}');
            data = r.Output.substr(0, end) + ",\"trace\":" + trace + "}\n";
        } else {
            data = "{\"error\":" + JsonString(FailureText(r)) + ",\"outcome\":" + JsonString(OutcomeName(r.How)) +
                   ",\"trace\":" + trace + "}\n";
        }
        // A time limit may pass only under load: asked again next time.
        if (r.How == ServeResult::Outcome::TimedOut) {
            res.set_header("Cache-Control", "no-store");
            return res.set_content(data, "application/json");
        }
        WriteWhole(file, data);
    }
    if (NotModified(req, res, key)) return;
    res.set_content(data, "application/json");
}

void Server::Thumbnail(const std::string& id, const httplib::Request& req, httplib::Response& res) {
    Target t;
    if (!Locate(id, t)) return NotFound(res);
    std::string side = std::to_string(kThumbnailSide);
    std::string key = CacheKey(t.Path, t.Size, t.MtimeNs, "thumb" + side);
    std::string file = Cache + "/thumbs/" + key + ".png";
    std::string error;
    if (!Make(Light, file,
              {"convert", t.Path, "-o", file, "--sheet", "0", "--width", side, "--height", side, "--quiet"}, error))
        return Refuse(res, 422, error + "\n", "text/plain; charset=utf-8");
    if (NotModified(req, res, key)) return;
    SendFile(res, file, "image/png", std::string());
}

std::string BaseName(const std::string& id) {
    std::string name = id.substr(id.rfind('/') + 1);
    for (const char* tail : {".cgm.gz", ".CGM.GZ", ".cgm", ".CGM"}) {
        size_t n = std::strlen(tail);
        if (name.size() > n && name.compare(name.size() - n, n, tail) == 0) return name.substr(0, name.size() - n);
    }
    return name;
}

void Server::Picture(const std::string& id, const httplib::Request& req, httplib::Response& res) {
    Target t;
    if (!Locate(id, t)) return NotFound(res);
    std::string format = req.get_param_value("format");
    if (format.empty()) format = "svg";
    // json: the sheet's map (labels and where drawing units land) for the
    // picture of the same width, which the drawing page searches and measures on.
    if (format != "svg" && format != "png" && format != "pdf" && format != "json") return NotFound(res);
    unsigned long long sheet = 0, width = 0;
    if (req.has_param("sheet") && !ParseCount(req.get_param_value("sheet"), lm2d::DrawingData::kMaxSheets - 1, sheet))
        return NotFound(res);
    if (req.has_param("width") &&
        (!ParseCount(req.get_param_value("width"), static_cast<unsigned long long>(kMaxRasterWidth), width) ||
         width < 16))
        return NotFound(res);
    std::vector<std::string> args = {"convert", t.Path, "-o", "", "--quiet"};
    std::string what = format;
    if (format != "pdf") {
        args.insert(args.end(), {"--sheet", std::to_string(sheet)});
        what += "/" + std::to_string(sheet);
    }
    if (width) {
        args.insert(args.end(), {"--width", std::to_string(width)});
        what += "/" + std::to_string(width);
    }
    // The drawing page's transparent background: no page painted.
    if (req.get_param_value("background") == "transparent" && (format == "svg" || format == "png")) {
        args.insert(args.end(), {"--background", "transparent"});
        what += "/clear";
    }
    std::string key = CacheKey(t.Path, t.Size, t.MtimeNs, what);
    std::string file = Cache + "/render/" + key + "." + format;
    args[3] = file;
    std::string error;
    if (!Make(Heavy, file, args, error)) return Refuse(res, 422, error + "\n", "text/plain; charset=utf-8");
    if (NotModified(req, res, key)) return;
    const char* type = format == "svg"    ? "image/svg+xml"
                       : format == "png"  ? "image/png"
                       : format == "json" ? "application/json"
                                          : "application/pdf";
    std::string download;
    if (req.has_param("download"))
        download = BaseName(id) + (format == "pdf" ? "" : "-" + std::to_string(sheet)) + "." + format;
    SendFile(res, file, type, download);
}

void Server::Model(const std::string& id, const httplib::Request& req, httplib::Response& res) {
    Target t;
    if (!Locate(id, t)) return NotFound(res);
    std::string key = CacheKey(t.Path, t.Size, t.MtimeNs, "json");
    std::string file = Cache + "/render/" + key + ".json";
    std::string error;
    if (!Make(Heavy, file, {"dump", t.Path, "-o", file, "--quiet"}, error))
        return Refuse(res, 422, error + "\n", "text/plain; charset=utf-8");
    if (NotModified(req, res, key)) return;
    SendFile(res, file, "application/json", req.has_param("download") ? BaseName(id) + ".json" : std::string());
}

// A drop is named by 128 random bits, never by its content: another page can
// neither guess the name of a drop to have it drawn nor have its own bytes
// answered by an older file of the same hash. At most kMaxDrops files and
// kMaxDropTotal bytes are kept; the oldest make room for a new one.
void Server::Drop(const httplib::Request& req, httplib::Response& res) {
    std::string type = req.get_header_value("Content-Type");
    if (type.substr(0, type.find(';')) != "application/octet-stream")
        return Refuse(res, 415, "{\"error\":\"a dropped file is sent as application/octet-stream\"}\n",
                      "application/json");
    if (req.body.empty() || req.body.size() > kMaxDropBytes)
        return Refuse(res, 413, "{\"error\":\"a dropped file must hold 1 byte to 64 MiB\"}\n", "application/json");
    bool gzip = req.body.size() >= 2 && static_cast<unsigned char>(req.body[0]) == 0x1f &&
                static_cast<unsigned char>(req.body[1]) == 0x8b;
    std::string hex = RandomHex(kDropIdBytes);
    if (hex.empty()) return Refuse(res, 500, "{\"error\":\"no random name for the drop\"}\n", "application/json");
    std::string key = hex + (gzip ? ".cgm.gz" : ".cgm");
    {
        std::lock_guard<std::mutex> hold(Drops);
        EvictOldestDrops(Cache + "/drops", req.body.size(), kMaxDropTotal, kMaxDrops);
        if (!WriteWhole(Cache + "/drops/" + key, req.body))
            return Refuse(res, 500, "{\"error\":\"the cache folder takes no file\"}\n", "application/json");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"id\":" + JsonString("drop/" + key) + "}\n", "application/json");
}

void Server::Routes() {
    // Every answer: no script but the server's own, no sniffing, no framing.
    Http.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; connect-src 'self'; "
         "form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    });
    Http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!HostAllowed(req.get_header_value("Host"), Bind, Port)) {
            res.status = 421;
            res.set_content("this server answers to localhost and its own address only\n", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto asset = [this](const char* path, const char* route) {
        Http.Get(route, [path](const httplib::Request&, httplib::Response& res) {
            const ServeAsset* a = FindServeAsset(path);
            if (!a) {
                res.status = 404;
                return;
            }
            res.set_header("Cache-Control", "no-cache");
            res.set_content(reinterpret_cast<const char*>(a->Data), a->Size, a->Type);
        });
    };
    asset("library.html", "/");
    asset("drawing.html", R"(/view/[\s\S]+)");
    for (const ServeAsset* a = ServeAssets(); a->Name; ++a) {
        std::string route = std::string("/static/") + a->Name;
        asset(a->Name, route.c_str());
    }
    Http.Get("/api/list", [this](const httplib::Request&, httplib::Response& res) { List(res); });
    Http.Get(R"(/api/info/([\s\S]+))",
             [this](const httplib::Request& req, httplib::Response& res) { Info(req.matches[1], req, res); });
    Http.Get(R"(/api/thumb/([\s\S]+))",
             [this](const httplib::Request& req, httplib::Response& res) { Thumbnail(req.matches[1], req, res); });
    Http.Get(R"(/api/picture/([\s\S]+))",
             [this](const httplib::Request& req, httplib::Response& res) { Picture(req.matches[1], req, res); });
    // The original file, for the drawing page's download.
    Http.Get(R"(/api/file/([\s\S]+))", [this](const httplib::Request& req, httplib::Response& res) {
        Target t;
        if (!Locate(req.matches[1], t)) return NotFound(res);
        if (NotModified(req, res, CacheKey(t.Path, t.Size, t.MtimeNs, "file"))) return;
        std::string id = req.matches[1];
        SendFile(res, t.Path, "application/octet-stream", id.substr(id.rfind('/') + 1));
    });
    Http.Get(R"(/api/model/([\s\S]+))",
             [this](const httplib::Request& req, httplib::Response& res) { Model(req.matches[1], req, res); });
    // Every request that may change something: the drop, and any other POST,
    // PUT, DELETE or PATCH (no such route, refused all the same). Checked
    // once the body is read (at most kMaxDropBytes, httplib refuses a longer
    // one from its Content-Length and drains it unread), so that a refused
    // body is never taken for a request on the same connection.
    Http.Post("/api/drop", [this](const httplib::Request& req, httplib::Response& res) {
        if (WriteAllowed(req, res)) Drop(req, res);
    });
    auto nothing = [](const httplib::Request& req, httplib::Response& res) {
        if (WriteAllowed(req, res)) Refuse(res, 405, "nothing here changes that way\n", "text/plain; charset=utf-8");
    };
    Http.Post(R"([\s\S]*)", nothing);
    Http.Put(R"([\s\S]*)", nothing);
    Http.Delete(R"([\s\S]*)", nothing);
    Http.Patch(R"([\s\S]*)", nothing);
    Http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
    });
}

int Server::Run() {
    for (const char* sub : {"/info", "/thumbs", "/render", "/drops"}) {
        std::string reason;
        if (!MakeFolders(Cache + sub, reason, 0700)) {
            std::fprintf(stderr, "lumora: %s: cannot make the cache folder: %s\n", (Cache + sub).c_str(),
                         reason.c_str());
            return kExitFailed;
        }
    }
    Routes();
    Http.set_payload_max_length(kMaxDropBytes);
    // Requests wait on workers: enough threads that the pages and the list
    // never queue behind thumbnails.
    Http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    int port = Port;
    if (port == 0) {
        port = Http.bind_to_any_port(Bind);
        if (port < 0) port = 0;
    } else if (!Http.bind_to_port(Bind, port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "lumora: cannot listen on %s port %d: %s\n", Bind.c_str(), Port, std::strerror(errno));
        return kExitFailed;
    }
    Port = port;
    std::string host = Bind.find(':') != std::string::npos ? "[" + Bind + "]" : Bind;
    if (!IsLoopback(Bind))
        std::fprintf(stderr,
                     "lumora: warning: listening on %s, reachable from other machines; anyone who reaches it sees "
                     "the drawings served\n",
                     Bind.c_str());
    std::printf("lumora: serving %zu folder%s at http://%s:%d/ (cache %s); Ctrl+C stops\n", Roots.size(),
                Roots.size() == 1 ? "" : "s", IsLoopback(Bind) || Bind == "0.0.0.0" ? "127.0.0.1" : host.c_str(), port,
                Cache.c_str());
    std::fflush(stdout);
    return Http.listen_after_bind() ? kExitDone : kExitFailed;
}

}  // namespace

int RunServe(const Options& options) {
    std::vector<Root> roots;
    for (const auto& given : options.Files) {
        char buffer[PATH_MAX];
        struct stat st {};
        if (!realpath(given.c_str(), buffer) || stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "lumora: %s: not a folder\n", given.c_str());
            return kExitFailed;
        }
        roots.push_back({given, buffer});
    }
    if (roots.size() > 1000) return UsageError("serve takes at most 1000 folders");
    std::string bind = options.Get("--bind", "127.0.0.1");
    std::string cache = options.Has("--cache") ? options.Get("--cache") : DefaultCacheFolder();
    std::string reason;
    if (!MakeFolders(cache, reason, 0700)) {
        std::fprintf(stderr, "lumora: %s: cannot make the cache folder: %s\n", cache.c_str(), reason.c_str());
        return kExitFailed;
    }
    char buffer[PATH_MAX];
    if (realpath(cache.c_str(), buffer)) cache = buffer;
    unsigned workers = options.Has("-j") ? static_cast<unsigned>(options.Number("-j")) : ProcessorCount();
    int port = options.Has("--port") ? static_cast<int>(options.Number("--port")) : kDefaultPort;
    signal(SIGPIPE, SIG_IGN);
    Server server(std::move(roots), cache, bind, port, workers);
    return server.Run();
}

}  // namespace lumora

extern "C" int lumora_serve_run(const lumora::Options* options) { return lumora::RunServe(*options); }
