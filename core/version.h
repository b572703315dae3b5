#pragma once
// The program's version, as `karven --version`, every subcommand's
// --version and the ADIF header's PROGRAMVERSION give it. It is written in
// one place, the project() line of the top CMakeLists.txt; the package's
// version (debian/changelog) must agree, and the configuration fails when
// it does not.

namespace core {

// "1.0.0": major, minor and patch, as project() gives them.
const char* version();

}  // namespace core
