#include "platform/terminal/text_view.h"

#include <gtest/gtest.h>

namespace pc::term {
namespace {

TEST(TextView, PlaceholderBuilds) { SUCCEED(); }

}  // namespace
}  // namespace pc::term
