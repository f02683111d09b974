#include "pool/JobResult.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace lumora {

namespace {

// The body's reader: every read is checked against what is left.
class BodyReader {
public:
    explicit BodyReader(const std::string& body) : Body(body) {}

    bool Word(uint32_t& value) {
        if (Body.size() - At < 4) return false;
        value = GetWord(reinterpret_cast<const unsigned char*>(Body.data()) + At);
        At += 4;
        return true;
    }
    bool Text(std::string& text, std::string& error) {
        uint32_t n = 0;
        if (!Word(n)) return Short(error);
        if (n > kMaxResultText) {
            error = "a line of " + std::to_string(n) + " bytes, more than " + std::to_string(kMaxResultText);
            return false;
        }
        if (Body.size() - At < n) return Short(error);
        text.assign(Body, At, n);
        At += n;
        return true;
    }
    bool Short(std::string& error) const {
        error = "the result ends early";
        return false;
    }
    bool AtEnd() const { return At == Body.size(); }

private:
    const std::string& Body;
    size_t At = 0;
};

bool ReadCount(BodyReader& in, uint32_t limit, const char* what, uint32_t& count, std::string& error) {
    if (!in.Word(count)) return in.Short(error);
    if (count <= limit) return true;
    error = std::to_string(count) + " " + what + ", more than " + std::to_string(limit);
    return false;
}

void PutText(std::string& out, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), kMaxResultText);
    PutWord(out, static_cast<uint32_t>(n));
    out.append(text, 0, n);
}

std::mutex gRecordLock;
JobResult* gRecord = nullptr;

}  // namespace

std::string EncodeJobResult(const JobResult& result) {
    // Room for the exit status, the counts and the error line, whatever the
    // outputs and warnings take.
    const size_t room = kMaxResultBytes - 16 - kMaxResultText;
    std::string outputs, warnings;
    uint32_t outputCount = 0, warningCount = 0;
    for (const auto& o : result.Outputs) {
        if (outputCount == kMaxResultOutputs || outputs.size() + 12 + o.Path.size() > room / 2) break;
        PutWord(outputs, o.Sheets);
        PutText(outputs, o.Path);
        PutWord(outputs, o.Objects);
        ++outputCount;
    }
    for (const auto& w : result.Warnings) {
        if (warningCount == kMaxResultWarnings || warnings.size() + 4 + w.size() > room / 2) break;
        PutText(warnings, w);
        ++warningCount;
    }
    std::string body;
    PutWord(body, static_cast<uint32_t>(result.ExitCode));
    PutWord(body, outputCount);
    body += outputs;
    PutWord(body, warningCount);
    body += warnings;
    PutText(body, result.Error);
    std::string frame(kResultMagic, sizeof kResultMagic);
    PutWord(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

bool ReadResultHead(const unsigned char* head, uint32_t& bodyBytes, std::string& error) {
    if (std::memcmp(head, kResultMagic, sizeof kResultMagic) != 0) {
        error = "no result frame where one was due";
        return false;
    }
    bodyBytes = GetWord(head + 4);
    if (bodyBytes > kMaxResultBytes) {
        error = "a result of " + std::to_string(bodyBytes) + " bytes, more than " + std::to_string(kMaxResultBytes);
        return false;
    }
    return true;
}

bool DecodeJobResult(const std::string& body, JobResult& result, std::string& error) {
    BodyReader in(body);
    uint32_t status = 0, count = 0;
    if (!in.Word(status)) return in.Short(error);
    result.ExitCode = static_cast<int>(status);
    if (!ReadCount(in, kMaxResultOutputs, "outputs", count, error)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        WrittenFile file;
        if (!in.Word(file.Sheets)) return in.Short(error);
        if (!in.Text(file.Path, error)) return false;
        if (!in.Word(file.Objects)) return in.Short(error);
        result.Outputs.push_back(std::move(file));
    }
    if (!ReadCount(in, kMaxResultWarnings, "warnings", count, error)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string line;
        if (!in.Text(line, error)) return false;
        result.Warnings.push_back(std::move(line));
    }
    if (!in.Text(result.Error, error)) return false;
    if (!in.AtEnd()) {
        error = "bytes after the end of the result";
        return false;
    }
    return true;
}

void BeginJobRecord(JobResult* record) {
    std::lock_guard<std::mutex> hold(gRecordLock);
    gRecord = record;
}

void EndJobRecord() {
    std::lock_guard<std::mutex> hold(gRecordLock);
    gRecord = nullptr;
}

void NoteError(const std::string& line) {
    std::lock_guard<std::mutex> hold(gRecordLock);
    if (gRecord && gRecord->Error.empty()) gRecord->Error = line;
}

void NoteWarning(const std::string& line) {
    std::lock_guard<std::mutex> hold(gRecordLock);
    if (gRecord) gRecord->Warnings.push_back(line);
}

void NoteOutput(const WrittenFile& file) {
    std::lock_guard<std::mutex> hold(gRecordLock);
    if (gRecord) gRecord->Outputs.push_back(file);
}

}  // namespace lumora
