// Runs a test suite once per storage backend; PostgreSQL cases skip without a cluster.
#pragma once

#include <gtest/gtest.h>

#include "TestServer.h"

namespace kelvora::api::test {

// Base of the suites that run on both backends: `server` is fresh for every case.
class BackendTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (!TestServer::available(GetParam()))
            GTEST_SKIP() << "PostgreSQL is not installed or its test cluster is not running";
        server = std::make_unique<TestServer>(GetParam());
    }
    void TearDown() override { server.reset(); }
    std::unique_ptr<TestServer> server;
};

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace kelvora::api::test

#define KELVORA_ON_BOTH_BACKENDS(Suite)                                               \
    INSTANTIATE_TEST_SUITE_P(Storage, Suite, ::testing::Values("sqlite", "postgres"), \
                             ::kelvora::api::test::backendName)
