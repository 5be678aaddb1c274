// The media tests log into a temporary folder of their own, never the user's log.
#include "support/private_log_environment.h"

namespace {

const testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new testsupport::PrivateLogEnvironment);

} // namespace
