#include "HersheyFonts.h"

// A C library whose header does not say so.
extern "C" {
#include <hersheyfont.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace lmrender {

namespace {

const char* const kSystemFolders[] = {"/usr/share/hershey-fonts", "/usr/local/share/hershey-fonts"};

void PrintNotice(const std::string& line) { std::fprintf(stderr, "lumora: warning: %s\n", line.c_str()); }

std::atomic<FontNoticeSink> g_notice{nullptr};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The library's glyphs turned into ours, so that its structure is freed at
// once and the layout reads plain vectors.
std::unique_ptr<HersheyFont> Convert(hershey_font* source) {
    auto font = std::make_unique<HersheyFont>();
    for (char32_t c = HersheyFont::kFirst; c <= HersheyFont::kLast; ++c) {
        const hershey_glyph* g = hershey_font_glyph(source, static_cast<unsigned char>(c));
        HersheyGlyph& out = font->Glyphs[c - HersheyFont::kFirst];
        if (!g || g->width == 0) continue;
        out.Advance = g->width;
        bool first = true;
        for (const hershey_path* p = g->paths; p; p = p->next) {
            if (p->nverts == 0) continue;
            out.Strokes.emplace_back();
            auto& stroke = out.Strokes.back();
            stroke.reserve(p->nverts);
            for (unsigned i = 0; i < p->nverts; ++i) {
                const double x = p->verts[i].x, y = p->verts[i].y;
                stroke.emplace_back(static_cast<float>(x), static_cast<float>(y));
                if (first) {
                    out.InkLeft = out.InkRight = x;
                    out.InkBottom = out.InkTop = y;
                    first = false;
                }
                out.InkLeft = std::min(out.InkLeft, x);
                out.InkRight = std::max(out.InkRight, x);
                out.InkBottom = std::min(out.InkBottom, y);
                out.InkTop = std::max(out.InkTop, y);
            }
        }
    }
    return font;
}

}  // namespace

std::string HersheyFontFolder() {
    if (const char* env = std::getenv("HERSHEY_FONTS_DIR"); env && *env) return env;
    for (const char* folder : kSystemFolders)
        if (IsFolder(folder)) return folder;
    return kSystemFolders[0];
}

const HersheyFont* LoadHersheyFont(const std::string& face) {
    static std::mutex lock;
    // By path, so that a change of folder reads anew; null entries remember
    // a face that could not be read.
    static std::map<std::string, std::unique_ptr<HersheyFont>> loaded;
    const std::string path = HersheyFontFolder() + "/" + face + ".jhf";
    std::lock_guard<std::mutex> hold(lock);
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second.get();
    std::unique_ptr<HersheyFont> font;
    if (IsFile(path)) {
        if (hershey_font* source = hershey_jhf_font_load(path.c_str())) {
            font = Convert(source);
            hershey_font_free(source);
        }
    }
    if (!font) {
        FontNoticeSink sink = g_notice.load();
        (sink ? sink : PrintNotice)("Hershey font " + path +
                                    " cannot be read (package hershey-fonts-data); its labels are drawn in an "
                                    "outline face");
    }
    return loaded.emplace(path, std::move(font)).first->second.get();
}

void SetFontNoticeSink(FontNoticeSink sink) { g_notice.store(sink); }

}  // namespace lmrender
