/*
 * Dumps one loaded drawing as JSON, to a file or standard output, and on request its bitmaps as
 * separate files. The output name is checked and its temporary file made first, so a bad path
 * fails before the load. Then come the load, the bitmaps and the JSON. A file output appears under
 * its own name only at Commit, while standard output is written directly. Returning early destroys
 * the target, which removes its temporary file.
 */
#include "Loading.h"
#include "OutputTarget.h"
#include "lm2d/JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace lumora {

namespace {

// Writes each bitmap as its own whole file: the second one of the first sheet becomes
// folder/sheet0-1.bmp. It stops at the first failure, and files committed before that stay in the
// folder.
bool WriteBitmaps(const lm2d::DrawingData& drawing, const std::string& folder) {
    // A folder that already exists is fine. mkdir makes only the last part of the path, so missing
    // parents are an error.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        PrintFileError(folder, std::strerror(errno));
        return false;
    }
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s) {
        const auto& bitmaps = drawing.GetDrawingSheet(s)->GetBitmaps();
        for (size_t k = 0; k < bitmaps.size(); ++k) {
            std::string name = folder + "/sheet" + std::to_string(s) + "-" + std::to_string(k) + ".bmp";
            OutputTarget target;
            std::string reason;
            if (!target.Prepare(name, reason)) {
                PrintFileError(name, reason);
                return false;
            }
            // Cleared so that a failure that sets no errno is reported as EIO below and not as
            // some older error.
            errno = 0;
            std::FILE* f = std::fopen(target.WritePath().c_str(), "wb");
            bool ok = f && (bitmaps[k].Size == 0 ||
                            std::fwrite(bitmaps[k].Block.get(), 1, bitmaps[k].Size, f) == bitmaps[k].Size);
            // Buffered bytes may reach the disk only here, so a full disk can first show in
            // fclose.
            if (f && std::fclose(f) != 0) ok = false;
            if (!ok) {
                PrintFileError(name, std::strerror(errno ? errno : EIO));
                return false;
            }
            if (!target.Commit(reason)) {
                PrintFileError(name, reason);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int RunDump(const Options& options) {
    std::string path = options.Get("-o", "-");
    const std::string& input = options.Files[0];
    struct stat in {};
    // Only a regular input file can be compared with the output; for "-" on either side the test
    // is skipped.
    if (path != "-" && input != "-" && stat(input.c_str(), &in) == 0 && S_ISREG(in.st_mode) &&
        IsSameFile(path, in.st_dev, in.st_ino)) {
        PrintFileError(path, "is the input file; choose another output");
        return kExitFailed;
    }
    // A file output's folder is checked before the load.
    std::unique_ptr<OutputTarget> target;
    std::string reason;
    if (path != "-") {
        target = std::make_unique<OutputTarget>();
        if (!target->Prepare(path, reason)) {
            PrintFileError(path, reason);
            return kExitFailed;
        }
    }
    PluginHost host;
    LoadedFile loaded;
    int status = LoadForCommand(options, input, host, loaded);
    if (status != kExitDone) return status;
    if (options.Has("--bitmaps") && !WriteBitmaps(*loaded.Result.Drawing, options.Get("--bitmaps"))) return kExitFailed;
    if (!target) {
        // Without a target the JSON goes straight to stdout, so a failure midway can leave part of
        // it written.
        errno = 0;
        bool ok = lm2d::WriteDrawingJson(*loaded.Result.Drawing, stdout);
        if (!FinishStandardOutput(errno)) return kExitFailed;
        if (!ok) {
            PrintFileError("standard output", "writing the JSON failed");
            return kExitFailed;
        }
        return kExitDone;
    }
    errno = 0;
    std::FILE* out = std::fopen(target->WritePath().c_str(), "wb");
    bool ok = out && lm2d::WriteDrawingJson(*loaded.Result.Drawing, out);
    if (out && std::fclose(out) != 0) ok = false;
    // Must come before Commit: a failed write or close leaves an existing output file as it was.
    if (!ok) {
        PrintFileError(path, std::strerror(errno ? errno : EIO));
        return kExitFailed;
    }
    if (!target->Commit(reason)) {
        PrintFileError(path, reason);
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace lumora
