// lumora serve: the CGM files of one or more folders in a web browser. The
// pages, styles and scripts are built into the program; every load and render
// runs in a worker process with a time and memory limit, so a hostile or huge
// file costs one error card, never the server. What the workers make is kept
// in a cache folder, keyed by the file's path, size and modification time,
// bounded in size. Files go out in chunks and uploads come in to a file, so
// the server's own memory does not grow with a file's size; a fixed number of
// request threads, a header deadline and a share of threads kept for the
// pages keep slow clients and slow files from holding the rest.

#include "cli/Commands.h"
#include "cli/CommandLine.h"
#include "util/Quoting.h"
#include "serve/ServeAssets.h"
#include "serve/ServeCache.h"
#include "serve/ServePaths.h"
#include "serve/ServeThreads.h"
#include "pool/ServePool.h"
#include "lm2d/DrawingData.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
constexpr size_t kRequestThreads = 80;          // threads that read and answer requests
constexpr unsigned kWaitingShare = 64;          // of them, those that may wait on a worker or send a large file
constexpr double kHeaderSeconds = 10;           // for a request's header, from the connection or the last answer
constexpr double kFailureSeconds = 600;         // a failure or time-out is answered from the cache this long
constexpr uint64_t kLargeAnswer = 1u << 20;     // an answer this large holds a place of the waiting share
constexpr size_t kChunk = 64u << 10;            // bytes sent or written at a time
constexpr uint64_t kDefaultCacheMiB = 2048;     // the cache's bound when --cache-size is not given
constexpr size_t kMaxDropName = 255;            // bytes of a dropped file's name kept

struct Root {
    std::string Given;      // as on the command line
    std::string Canonical;  // the folder itself
};

// A file the server may hand to a worker.
struct Target {
    std::string Path;
    std::string Shown;  // as the user knows it: under its served folder, or a drop's own name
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

// A dropped file's name as the page sends it (percent-encoded, so that any
// name fits a header): decoded, at most kMaxDropName bytes, without folders
// or control characters.
std::string DropName(const std::string& encoded) {
    std::string name;
    for (size_t i = 0; i < encoded.size() && name.size() < kMaxDropName; ++i) {
        char c = encoded[i];
        if (c == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            c = static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
        name += c;
    }
    return name;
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
std::string FailureText(const ServeResult& r, const ServeLimits& limits) {
    if (r.How == ServeResult::Outcome::TimedOut)
        return "timed out: not drawn within " + std::to_string(static_cast<long>(limits.TimeoutSeconds)) + " s";
    bool memory = r.How == ServeResult::Outcome::OutOfMemory ||
                  (r.How == ServeResult::Outcome::Crashed && r.Messages.find("bad_alloc") != std::string::npos);
    if (memory)
        return "out of memory: the drawing needs more than the worker's " +
               std::to_string(limits.MaxMemoryBytes >> 20) + " MB";
    if (r.How == ServeResult::Outcome::Crashed) return "the worker crashed (exit " + std::to_string(r.ExitCode) + ")";
    if (r.Error.empty()) return "the file could not be loaded";
    return r.Error.size() > 500 ? r.Error.substr(0, 500) + "..." : r.Error;
}

// An answer that tells why nothing was made: never kept by the browser.
void Refuse(httplib::Response& res, int status, const std::string& text, const char* type) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(text, type);
}

// Workers for large pictures and downloads, beside those for the cards.
unsigned HeavyWorkers(unsigned workers) { return workers > 1 ? workers / 2 : 1; }

class Server {
public:
    Server(std::vector<Root> roots, std::string cache, std::string bind, std::vector<std::string> names, int port,
           unsigned workers, uint64_t cacheBytes)
        : Roots(std::move(roots)), Cache(std::move(cache)), Bind(std::move(bind)), Names(std::move(names)), Port(port),
          Budget({Cache + "/info", Cache + "/thumbs", Cache + "/render"}, cacheBytes),
          Light(ThisProgramAsWorker(), workers,
                ServeLimits{kLightTimeout, DefaultMemoryLimit(workers + HeavyWorkers(workers)), 0}),
          Heavy(ThisProgramAsWorker(), HeavyWorkers(workers),
                ServeLimits{kHeavyTimeout, DefaultMemoryLimit(workers + HeavyWorkers(workers)), 0}) {}

    int Run();

private:
    void Routes();
    bool Locate(const std::string& id, Target& target) const;
    void SendFile(httplib::Response& res, const std::string& path, const char* type, const std::string& download,
                  std::shared_ptr<void> hold = nullptr);
    // The name a message gives `t` by: never the server's own paths.
    std::string Clean(std::string text, const Target& t) const;
    void NotFound(httplib::Response& res);
    void List(httplib::Response& res);
    void Info(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Thumbnail(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Picture(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Model(const std::string& id, const httplib::Request& req, httplib::Response& res);
    void Drop(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& body);
    // Answers 304 when the browser holds what `tag` names; sets the validators.
    bool NotModified(const httplib::Request& req, httplib::Response& res, const std::string& tag);
    enum class Made { Yes, Failed, Busy };
    // Runs a job whose output is `file`, unless the cache holds it already
    // or remembers that it failed; identical requests share the job.
    Made Make(ServePool& pool, const Target& t, const std::string& file, const std::vector<std::string>& args,
              std::string& error);
    void Answer(httplib::Response& res, Made made, const std::string& error);

    std::vector<Root> Roots;
    std::string Cache;
    std::string Bind;
    std::vector<std::string> Names;  // the Host names answered to (HostNames)
    int Port;
    CacheBudget Budget;
    ThreadShare Waiting{kWaitingShare};
    OneJobEach Jobs;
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
        std::string name;
        std::ifstream in(target.Path + ".name", std::ios::binary);
        if (in) std::getline(in, name);
        target.Shown = name.empty() ? "dropped file" : DisplayName(name);
    } else {
        size_t slash = id.find('/');
        if (slash == std::string::npos || slash == 0 || slash > 4) return false;
        unsigned long long index = 0;
        if (!ParseCount(id.substr(0, slash), Roots.size() - 1, index)) return false;
        if (!ResolveUnder(Roots[index].Canonical, id.substr(slash + 1), target.Path)) return false;
        target.Shown = DisplayName(id.substr(slash + 1));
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

std::string Server::Clean(std::string text, const Target& t) const {
    auto replace = [&text](const std::string& from, const std::string& to) {
        if (from.empty()) return;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace(t.Path, t.Shown);
    replace(Cache + "/", "(cache)/");
    for (const auto& r : Roots) replace(r.Canonical + "/", "");
    return text;
}

// The file goes out in chunks read as they are sent: the server holds
// kChunk bytes of it at a time, whatever its size. The descriptor is opened
// now, so the file may be evicted meanwhile and is still sent whole.
void Server::SendFile(httplib::Response& res, const std::string& path, const char* type, const std::string& download,
                      std::shared_ptr<void> hold) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return Refuse(res, 503, "the cached file went away; ask again\n", "text/plain; charset=utf-8");
    }
    auto file = std::shared_ptr<int>(new int(fd), [](int* d) {
        close(*d);
        delete d;
    });
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kLargeAnswer && !hold) {
        hold = Waiting.Take();
        if (!hold) return Answer(res, Made::Busy, std::string());
    }
    if (!download.empty()) {
        // An ASCII name for every browser, the whole name for those that read
        // filename* (each one does today).
        std::string plain;
        for (char c : download)
            plain += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
                      static_cast<unsigned char>(c) >= 0x7f)
                         ? '_'
                         : c;
        res.set_header("Content-Disposition",
                       "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + UrlPath(download));
    }
    res.set_content_provider(
        static_cast<size_t>(size), type,
        [file, size](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[kChunk];
            size_t want = std::min(length, kChunk);
            if (offset >= size) return false;
            ssize_t got = pread(*file, buffer, want, static_cast<off_t>(offset));
            if (got <= 0) return false;
            return sink.write(buffer, static_cast<size_t>(got));
        },
        [file, hold](bool) {});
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

// What the workers make is kept; what fails is kept too, with its reason,
// for kFailureSeconds (a time limit may pass only under load, and a file
// that ran out of memory may be drawn once others are done), so that a bad
// file costs a worker once per visit at most. A changed file has a new key.
Server::Made Server::Make(ServePool& pool, const Target& t, const std::string& file,
                          const std::vector<std::string>& args, std::string& error) {
    if (Exists(file)) {
        CacheBudget::Used(file);
        return Made::Yes;
    }
    std::string failed = file + ".failed";
    if (RememberedFailure(failed, kFailureSeconds, error)) return Made::Failed;
    std::shared_ptr<void> hold = Waiting.Take();
    if (!hold) return Made::Busy;
    bool ok = Jobs.Run(
        file,
        [&](std::string& why) {
            if (Exists(file)) return true;
            if (RememberedFailure(failed, kFailureSeconds, why)) return false;
            ServeResult r = pool.Run(args);
            if (r.How == ServeResult::Outcome::Done && Exists(file)) {
                Budget.Added(file);
                return true;
            }
            why = Clean(FailureText(r, pool.Limits()), t);
            if (WriteWhole(failed, why)) Budget.Added(failed);
            return false;
        },
        error);
    return ok ? Made::Yes : Made::Failed;
}

void Server::Answer(httplib::Response& res, Made made, const std::string& error) {
    if (made == Made::Busy) {
        res.set_header("Retry-After", "2");
        return Refuse(res, 503, "the server is busy drawing; ask again in a moment\n", "text/plain; charset=utf-8");
    }
    Refuse(res, 422, error + "\n", "text/plain; charset=utf-8");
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
    std::string failed = file + ".failed";
    std::string data;
    bool failure = false;
    if (ReadWhole(file, data)) {
        CacheBudget::Used(file);
    } else if (RememberedFailure(failed, kFailureSeconds, data)) {
        failure = true;
    } else {
        std::shared_ptr<void> hold = Waiting.Take();
        if (!hold) return Answer(res, Made::Busy, std::string());
        std::string unused;
        Jobs.Run(
            file,
            [&](std::string&) {
                if (Exists(file) || Exists(failed)) return true;
                ServeResult r = Light.Run({"info", t.Path, "--trace"});
                std::string trace = "[";
                auto lines = MessageLines(Clean(r.Messages, t), 200);
                for (size_t i = 0; i < lines.size(); ++i) trace += (i ? "," : "") + JsonString(lines[i]);
                trace += "]";
                std::string made;
                if (r.How == ServeResult::Outcome::Done && !r.Output.empty() && r.Output[0] == '{') {
                    // The worker's object, with the trace lines added.
                    size_t end = r.Output.rfind('}');
                    made = r.Output.substr(0, end) + ",\"trace\":" + trace + "}\n";
                    if (WriteWhole(file, made)) Budget.Added(file);
                } else {
                    made = "{\"error\":" + JsonString(Clean(FailureText(r, Light.Limits()), t)) +
                           ",\"outcome\":" + JsonString(OutcomeName(r.How)) + ",\"trace\":" + trace + "}\n";
                    if (WriteWhole(failed, made)) Budget.Added(failed);
                }
                return true;
            },
            unused);
        if (ReadWhole(file, data)) {
        } else if (RememberedFailure(failed, kFailureSeconds, data)) {
            failure = true;
        } else {
            return Refuse(res, 500, "{\"error\":\"the cache folder takes no file\"}\n", "application/json");
        }
    }
    // The name the user knows the file by, for the page to show.
    size_t end = data.rfind('}');
    if (end == std::string::npos)
        return Refuse(res, 500, "{\"error\":\"a cached answer is broken\"}\n", "application/json");
    data = data.substr(0, end) + ",\"file\":" + JsonString(t.Shown) + "}\n";
    // A failure is asked for again once it is forgotten: never kept.
    if (failure) return Refuse(res, 200, data, "application/json");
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
    Made made = Make(Light, t, file,
                     {"convert", t.Path, "-o", file, "--sheet", "0", "--width", side, "--height", side, "--quiet"},
                     error);
    if (made != Made::Yes) return Answer(res, made, error);
    if (NotModified(req, res, key)) return;
    SendFile(res, file, "image/png", std::string());
}

// A download's name: the file's own name without its extension.
std::string BaseName(const std::string& shown) {
    std::string name = shown.substr(shown.rfind('/') + 1);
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
    Made made = Make(Heavy, t, file, args, error);
    if (made != Made::Yes) return Answer(res, made, error);
    if (NotModified(req, res, key)) return;
    const char* type = format == "svg"    ? "image/svg+xml"
                       : format == "png"  ? "image/png"
                       : format == "json" ? "application/json"
                                          : "application/pdf";
    std::string download;
    // Sheets are numbered from 1, as the page shows them.
    if (req.has_param("download"))
        download = BaseName(t.Shown) + (format == "pdf" ? "" : "-" + std::to_string(sheet + 1)) + "." + format;
    SendFile(res, file, type, download);
}

void Server::Model(const std::string& id, const httplib::Request& req, httplib::Response& res) {
    Target t;
    if (!Locate(id, t)) return NotFound(res);
    std::string key = CacheKey(t.Path, t.Size, t.MtimeNs, "json");
    std::string file = Cache + "/render/" + key + ".json";
    std::string error;
    Made made = Make(Heavy, t, file, {"dump", t.Path, "-o", file, "--quiet"}, error);
    if (made != Made::Yes) return Answer(res, made, error);
    if (NotModified(req, res, key)) return;
    SendFile(res, file, "application/json", req.has_param("download") ? BaseName(t.Shown) + ".json" : std::string());
}

// A drop is named by 128 random bits, never by its content: another page can
// neither guess the name of a drop to have it drawn nor have its own bytes
// answered by an older file of the same hash. At most kMaxDrops files and
// kMaxDropTotal bytes are kept; the oldest make room for a new one. The body
// is written to a file as it comes, never held: its size is checked from
// Content-Length before a byte of it is read, and again while it is read.
// A request answered before its body is read closes its connection (the body
// is never taken for a request of its own).
void Server::Drop(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& body) {
    auto refuse = [&res](int status, const char* why) {
        res.set_header("Connection", "close");
        Refuse(res, status, std::string("{\"error\":") + JsonString(why) + "}\n", "application/json");
    };
    if (!WriteAllowed(req, res)) return res.set_header("Connection", "close");
    std::string type = req.get_header_value("Content-Type");
    if (type.substr(0, type.find(';')) != "application/octet-stream")
        return refuse(415, "a dropped file is sent as application/octet-stream");
    unsigned long long length = 0;
    if (!req.has_header("Content-Length") || !ParseCount(req.get_header_value("Content-Length"), ~0ull >> 1, length))
        return refuse(411, "a dropped file is sent with its length");
    if (length == 0 || length > kMaxDropBytes) return refuse(413, "a dropped file must hold 1 byte to 64 MiB");
    // An upload holds its thread while the body comes: one of the share that
    // is not kept for the pages.
    std::shared_ptr<void> hold = Waiting.Take();
    if (!hold) {
        res.set_header("Retry-After", "2");
        return refuse(503, "the server is busy; drop the file again in a moment");
    }
    // The body may take its time, but not for ever: 30 s and 1 s a MiB.
    RequestThreads::AllowSeconds(30 + static_cast<double>(length >> 20));
    std::string hex = RandomHex(kDropIdBytes);
    if (hex.empty()) return refuse(500, "no random name for the drop");
    std::string partial = Cache + "/drops/.part-" + hex;
    int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return refuse(500, "the cache folder takes no file");
    uint64_t got = 0;
    unsigned char head[2] = {0, 0};
    bool written = true;
    bool whole = body([&](const char* data, size_t n) {
        if (got + n > length) return false;
        for (size_t i = 0; i < n && got + i < 2; ++i) head[got + i] = static_cast<unsigned char>(data[i]);
        for (size_t at = 0; at < n;) {
            ssize_t w = write(fd, data + at, n - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return written = false;
            at += static_cast<size_t>(w);
        }
        got += n;
        return true;
    });
    RequestThreads::HeaderRead();
    if (close(fd) != 0) written = false;
    if (!whole || !written || got != length) {
        unlink(partial.c_str());
        return refuse(written ? 400 : 500, written ? "the file was not sent whole" : "the cache folder takes no file");
    }
    std::string key = hex + (head[0] == 0x1f && head[1] == 0x8b ? ".cgm.gz" : ".cgm");
    std::string name = DropName(req.get_header_value("X-Lumora-Name"));
    {
        std::lock_guard<std::mutex> hold(Drops);
        EvictOldestDrops(Cache + "/drops", got, kMaxDropTotal, kMaxDrops);
        std::string path = Cache + "/drops/" + key;
        if (!name.empty()) WriteWhole(path + ".name", name + "\n");
        if (rename(partial.c_str(), path.c_str()) != 0) {
            unlink(partial.c_str());
            unlink((path + ".name").c_str());
            return refuse(500, "the cache folder takes no file");
        }
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"id\":" + JsonString("drop/" + key) +
                        ",\"name\":" + JsonString(name.empty() ? "dropped file" : DisplayName(name)) + "}\n",
                    "application/json");
}

// The page's icon: a sheet with a curve, small enough to live here.
constexpr const char kFavicon[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">"
    "<rect x=\"5\" y=\"2\" width=\"22\" height=\"28\" rx=\"2\" fill=\"#fff\" stroke=\"#345\" stroke-width=\"2\"/>"
    "<path d=\"M9 23 C13 8 18 8 23 18\" fill=\"none\" stroke=\"#2a7ab0\" stroke-width=\"2.5\"/>"
    "<circle cx=\"9\" cy=\"23\" r=\"2\" fill=\"#c33\"/></svg>\n";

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
        RequestThreads::HeaderRead();
        if (!HostAllowed(req.get_header_value("Host"), req.remote_addr, Names, Port)) {
            res.status = 421;
            res.set_content("this server answers to the names it was given only\n", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called once the answer is sent.
    Http.set_logger([](const httplib::Request&, const httplib::Response& res) {
        RequestThreads::AnswerSent(res.get_header_value("Connection") == "close");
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
    for (const char* icon : {"/favicon.ico", "/favicon.svg"})
        Http.Get(icon, [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "max-age=86400");
            res.set_content(kFavicon, sizeof kFavicon - 1, "image/svg+xml");
        });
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
    // from the header alone, before a byte of the body is read; one refused
    // closes its connection, so that its body is never read nor taken for a
    // request of its own.
    Http.Post("/api/drop", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& body) { Drop(req, res, body); });
    auto nothing = [](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
        if (WriteAllowed(req, res)) Refuse(res, 405, "nothing here changes that way\n", "text/plain; charset=utf-8");
        res.set_header("Connection", "close");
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
    // The cache is checked before anything is served: a folder that takes
    // no file would fail every picture. lumora refuses to start then, with
    // the folder and the reason, rather than serve cards that all fail.
    std::vector<std::string> folders;
    for (const char* sub : {"/info", "/thumbs", "/render", "/drops"}) {
        std::string reason;
        folders.push_back(Cache + sub);
        if (!MakeFolders(folders.back(), reason, 0700)) {
            std::fprintf(stderr, "lumora: %s: cannot make the cache folder: %s (give another with --cache)\n",
                         folders.back().c_str(), reason.c_str());
            return kExitFailed;
        }
    }
    std::string refusing, reason;
    if (!CacheWritable(folders, refusing, reason)) {
        std::fprintf(stderr, "lumora: %s: the cache folder takes no file: %s (give another with --cache)\n",
                     refusing.c_str(), reason.c_str());
        return kExitFailed;
    }
    // Uploads that an earlier run left half written.
    if (DIR* dir = opendir((Cache + "/drops").c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, ".part-", 6) == 0) unlinkat(dirfd(dir), e->d_name, 0);
        closedir(dir);
    }
    Budget.Start();
    Routes();
    Http.set_payload_max_length(kMaxDropBytes);
    Http.set_keep_alive_timeout(5);
    // A fixed number of threads, of which at most kWaitingShare wait on a
    // worker or send a large file: the rest answer the pages, the list and
    // what the cache holds, however many pictures are being drawn.
    Http.new_task_queue = [this] { return new RequestThreads(kRequestThreads, Port, kHeaderSeconds); };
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
    Names = HostNames(Bind, Names);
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
    std::vector<std::string> names;
    std::string given = options.Get("--host", "");
    for (size_t at = 0; at <= given.size();) {
        size_t comma = given.find(',', at);
        if (comma == std::string::npos) comma = given.size();
        if (comma > at) names.push_back(given.substr(at, comma - at));
        at = comma + 1;
    }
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
    uint64_t cacheMiB = options.Has("--cache-size") ? static_cast<uint64_t>(options.Number("--cache-size"))
                                                    : kDefaultCacheMiB;
    signal(SIGPIPE, SIG_IGN);
    Server server(std::move(roots), cache, bind, std::move(names), port, workers, cacheMiB << 20);
    return server.Run();
}

}  // namespace lumora

extern "C" int lumora_serve_run(const lumora::Options* options) { return lumora::RunServe(*options); }
