#pragma once
// What a command tells beyond its exit status: the files it wrote, its
// warning lines and its error line. A pool worker sends it over its job socket
// at the end of every job, so that the batch and the server read the outcome
// of a file from a record instead of from the text of standard error (a file
// named "x: warning: y.cgm" is no warning).
//
// The frame: "LMR1", the body's length (4 bytes, little-endian), the body.
// The body: the exit status; the number of outputs, each as its sheet count,
// its name and its object count; the number of warnings, each a line; the error line. A name or
// line is its length (4 bytes) and its bytes. Every count and length has a
// limit below; the reader checks each against its limit and against what is
// left of the body, and a frame that breaks one is refused whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// A file a command wrote, the number of sheets drawn in it and the objects
// (an illustration's layers, parts, hotspots) those sheets hold.
struct WrittenFile {
    std::string Path;
    unsigned Sheets = 0;
    unsigned Objects = 0;
};

struct JobResult {
    int ExitCode = 0;
    std::vector<WrittenFile> Outputs;   // in the order written (sheet order)
    std::vector<std::string> Warnings;  // the warning lines, without "lumora: "
    std::string Error;                  // the first error line, without "lumora: "; empty: none
};

constexpr char kResultMagic[4] = {'L', 'M', 'R', '1'};
constexpr size_t kResultHeadBytes = 8;            // the magic and the body's length
constexpr uint32_t kMaxResultBytes = 16u << 20;   // a body
constexpr uint32_t kMaxResultText = 64u << 10;    // a name or a line
constexpr uint32_t kMaxResultWarnings = 1024;     // warning lines of one job
constexpr uint32_t kMaxResultOutputs = 1u << 20;  // files of one job

// Words of the job and result frames: 4 bytes, little-endian.
inline void PutWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline uint32_t GetWord(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The whole frame. What passes a limit is cut on this side (a line to its
// limit, warnings and outputs beyond theirs left out), so that a frame this
// makes is always read back.
std::string EncodeJobResult(const JobResult& result);

// The body's length from the frame's first kResultHeadBytes bytes; false
// with `error` when the magic is wrong or the length passes kMaxResultBytes.
bool ReadResultHead(const unsigned char* head, uint32_t& bodyBytes, std::string& error);

// Reads a body; false with `error` (what is wrong, for a message) when it
// breaks the format or a limit.
bool DecodeJobResult(const std::string& body, JobResult& result, std::string& error);

// The record of the job a worker runs now. Messages and outputs are noted
// while the command prints them; outside a job the notes go nowhere.
void BeginJobRecord(JobResult* record);
void EndJobRecord();
void NoteError(const std::string& line);    // "FILE: reason", without "lumora: "
void NoteWarning(const std::string& line);  // "FILE: warning: ...", without "lumora: "
void NoteOutput(const WrittenFile& file);

}  // namespace lumora
