#include "platform/product_version.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One definition: the version the programs print is the project's version in CMakeLists.txt.
TEST(ProductVersion, IsTheProjectsVersionInCMakeLists) {
    const std::string expected = testsupport::ProductVersionFromCMakeLists();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(CProductVersion::GetVersion(), expected);
}

} // namespace
