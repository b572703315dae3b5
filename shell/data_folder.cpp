/*
 * Works out which folder holds the data, enters it and words the title that names it. A path that
 * needs a home comes back empty when home_folder finds none, so that result has to be checked
 * before enter_data_folder changes the current folder for the whole process.
 */
#include "shell/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace shell {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string data_folder_path(const std::string& asked) {
    if (!asked.empty() && asked != "~" && !asked.starts_with("~/")) return asked;
    const std::string home = home_folder();
    if (home.empty()) return {};
    if (asked.empty()) return home + "/" + kDataFolderName;
    // Dropping only the tilde keeps the slash: with home /home/op, "~/radio" gives /home/op/radio.
    return home + asked.substr(1);
}

std::string enter_data_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    if (::chdir(folder.c_str()) != 0) return std::error_code(errno, std::generic_category()).message();
    return {};
}

std::string data_folder_title(const std::string& folder, const std::string& home) {
    std::string shown = folder;
    if (!home.empty() && home != "/") {
        // The closing slash keeps /home/operator from counting as inside /home/op.
        const std::string prefix = home.back() == '/' ? home : home + "/";
        if (folder == home || folder + "/" == prefix)
            shown = "~";
        else if (folder.starts_with(prefix))
            shown = "~/" + folder.substr(prefix.size());
    }
    return "KAR-VEN — data in " + shown;
}

}  // namespace shell
