// The result a worker sends at the end of a job: what is written is read
// back whole, and a frame that breaks the format or a limit is refused with
// a reason, never read past its end.

#include "pool/JobResult.h"

#include <gtest/gtest.h>

namespace {

using lumora::JobResult;

JobResult Sample() {
    JobResult r;
    r.ExitCode = 1;
    r.Outputs = {{"o/a-0.png", 1}, {"o/a-1.png", 1}, {std::string("o/\n\xff.pdf"), 3}};
    r.Warnings = {"a.cgm: warning: damaged, 1 problem: the data ends before END METAFILE"};
    r.Error = "x: warning: y.cgm: not a CGM file";
    return r;
}

// The body of a frame made by EncodeJobResult, after checking its head.
std::string BodyOf(const std::string& frame) {
    uint32_t bytes = 0;
    std::string error;
    EXPECT_TRUE(lumora::ReadResultHead(reinterpret_cast<const unsigned char*>(frame.data()), bytes, error)) << error;
    EXPECT_EQ(frame.size(), lumora::kResultHeadBytes + bytes);
    return frame.substr(lumora::kResultHeadBytes);
}

TEST(JobResult, ARecordIsReadBackWhole) {
    JobResult sent = Sample();
    JobResult got;
    std::string error;
    ASSERT_TRUE(lumora::DecodeJobResult(BodyOf(lumora::EncodeJobResult(sent)), got, error)) << error;
    EXPECT_EQ(got.ExitCode, sent.ExitCode);
    ASSERT_EQ(got.Outputs.size(), sent.Outputs.size());
    for (size_t i = 0; i < sent.Outputs.size(); ++i) {
        EXPECT_EQ(got.Outputs[i].Path, sent.Outputs[i].Path);
        EXPECT_EQ(got.Outputs[i].Sheets, sent.Outputs[i].Sheets);
    }
    EXPECT_EQ(got.Warnings, sent.Warnings);
    EXPECT_EQ(got.Error, sent.Error);
}

TEST(JobResult, WhatPassesALimitIsCutWhenWritten) {
    JobResult sent;
    sent.Warnings.assign(lumora::kMaxResultWarnings + 5, "w");
    sent.Error = std::string(lumora::kMaxResultText + 100, 'e');
    JobResult got;
    std::string error;
    ASSERT_TRUE(lumora::DecodeJobResult(BodyOf(lumora::EncodeJobResult(sent)), got, error)) << error;
    EXPECT_EQ(got.Warnings.size(), lumora::kMaxResultWarnings);
    EXPECT_EQ(got.Error.size(), lumora::kMaxResultText);
}

TEST(JobResult, EveryCutOfABodyIsRefused) {
    std::string body = BodyOf(lumora::EncodeJobResult(Sample()));
    for (size_t n = 0; n < body.size(); ++n) {
        JobResult got;
        std::string error;
        EXPECT_FALSE(lumora::DecodeJobResult(body.substr(0, n), got, error)) << n;
        EXPECT_EQ(error, "the result ends early") << n;
    }
    JobResult got;
    std::string error;
    EXPECT_FALSE(lumora::DecodeJobResult(body + "x", got, error));
    EXPECT_EQ(error, "bytes after the end of the result");
}

TEST(JobResult, CountsAndLengthsPastTheirLimitsAreRefused) {
    using lumora::PutWord;
    auto body = [](std::initializer_list<uint32_t> words) {
        std::string b;
        for (uint32_t w : words) PutWord(b, w);
        return b;
    };
    struct Case {
        std::string Body;
        const char* Error;
    };
    const Case cases[] = {
        {body({0, lumora::kMaxResultOutputs + 1}), "1048577 outputs, more than 1048576"},
        {body({0, 0, lumora::kMaxResultWarnings + 1}), "1025 warnings, more than 1024"},
        {body({0, 1, 1, lumora::kMaxResultText + 1}), "a line of 65537 bytes, more than 65536"},
        {body({0, 0, 0, 0xffffffff}), "a line of 4294967295 bytes, more than 65536"},
        {body({0, 0, 1, 8}) + "abc", "the result ends early"},
    };
    for (const auto& c : cases) {
        JobResult got;
        std::string error;
        EXPECT_FALSE(lumora::DecodeJobResult(c.Body, got, error)) << c.Error;
        EXPECT_EQ(error, c.Error);
    }
    struct Head {
        std::string Bytes;
        const char* Error;
    };
    std::string big(lumora::kResultMagic, 4);
    PutWord(big, lumora::kMaxResultBytes + 1);
    const Head heads[] = {{std::string("LMJ1\1\0\0\0", 8), "no result frame where one was due"},
                          {big, "a result of 16777217 bytes, more than 16777216"}};
    for (const auto& h : heads) {
        uint32_t bytes = 0;
        std::string error;
        EXPECT_FALSE(lumora::ReadResultHead(reinterpret_cast<const unsigned char*>(h.Bytes.data()), bytes, error));
        EXPECT_EQ(error, h.Error);
    }
}

}  // namespace
