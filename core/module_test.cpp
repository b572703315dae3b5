// The check a module's table passes before the program uses it.
#include "core/module.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// Headers are built by hand and passed to header_mismatch, so no module file is opened. This table
// is never filled in: its constants and its size give the wanted header, and each refused row
// changes just one field of it.
struct SampleModule {
    KARVEN_MODULE_TABLE(sample, 4);
    int (*answer)();
};

TEST(ModuleHeader, ATableFromAnotherBuildIsRefusedWithTheReason) {
    const ModuleHeader ours = module_header<SampleModule>();
    EXPECT_EQ(ours.version, 4u);
    EXPECT_EQ(ours.table_size, sizeof(SampleModule));
    EXPECT_STREQ(SampleModule::kFile, "karven-sample.so");
    EXPECT_STREQ(SampleModule::kEntry, "karven_sample_module");
    const struct {
        const char* what;
        ModuleHeader found;
        const char* said;  // part of the message; "" when the table is taken
    } cases[] = {
        {"the same build", ours, ""},
        {"an older interface",
         {3, ours.table_size, kModuleCompiler},
         "it is interface version 3, this program needs version 4"},
        {"a table of another size", {4, ours.table_size + 8, kModuleCompiler}, "it is from another build"},
        {"another compiler", {4, ours.table_size, "gcc 1.0"}, "it was built with gcc 1.0, this program with "},
        {"no compiler named", {4, ours.table_size, nullptr}, "an unknown compiler"},
    };
    for (const auto& c : cases) {
        // Version, size and compiler are compared in that order and the first difference is the
        // one reported, so a row has to match in the fields before the one it tests.
        const std::string error = detail::header_mismatch(SampleModule::kFile, c.found, ours);
        if (*c.said == '\0') {
            EXPECT_EQ(error, "") << c.what;
        } else {
            // Parts are searched for instead of comparing the whole text, because the compiler
            // message also carries kModuleCompiler, which changes with the toolchain.
            EXPECT_NE(error.find(std::string("cannot load karven-sample.so: ")), std::string::npos) << c.what;
            EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
        }
    }
}

}  // namespace
}  // namespace core
