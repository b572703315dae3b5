#include <gtest/gtest.h>
TEST(SixelInAPty, Placeholder) { SUCCEED(); }
