// Hands cairo's and fontconfig's font caches back after the last test, so
// that leak checkers see only our own allocations.

#include "lmrender/GlobalCaches.h"

#include <gtest/gtest.h>

namespace {

class CachesEnvironment : public ::testing::Environment {
public:
    void TearDown() override { lmrender::ReleaseGlobalCaches(); }
};

const ::testing::Environment* const kCaches = ::testing::AddGlobalTestEnvironment(new CachesEnvironment);

}  // namespace
