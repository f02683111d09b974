// What the plug-in prints on standard output during a load goes to standard
// error, so that lumora's own output (the JSON) stays clean.

#include "FoundationSupport.h"
#include "hosting/PluginHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace foundtest {
namespace {

// Checks that text printed inside WithStdoutOnStderr reaches descriptor 2 while text before and
// after it stays on descriptor 1. The test points both descriptors at temporary files, prints
// through printf and iostream, restores the descriptors and reads the files back with this helper.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StdoutRedirect, PrintsDuringTheCallLandOnStderr) {
    TempDir dir;
    std::string out = dir.File("out.txt"), err = dir.File("err.txt");
    // Empties the buffers first, or earlier output of the test run would end up in the captured
    // files.
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(outFd, 0);
    ASSERT_GE(errFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);

    std::printf("before\n");
    int result = lumora::WithStdoutOnStderr([] {
        std::printf("Cannot create nurb\n");
        std::cout << "from iostream" << std::endl;
        return 7;
    });
    std::printf("after\n");

    // Must come before the descriptors are restored, or buffered text would miss the files.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(outFd);
    close(errFd);

    EXPECT_EQ(result, 7);
    EXPECT_EQ(Slurp(out), "before\nafter\n");
    EXPECT_EQ(Slurp(err), "Cannot create nurb\nfrom iostream\n");
}

}  // namespace
}  // namespace foundtest
