#pragma once
// --data[=DIR]: where the program keeps its data when it is not started in
// that folder (from the desktop's menu, say). The program works in the
// current folder, as it always has; --data makes DIR the current folder
// before anything else is opened, as if the program had been started
// there, so the data files, prn and every other relative path of the
// command line (--keys, --screens, a pdf: folder) are DIR's. DIR is made
// when missing, parents too; a leading ~ stands for the home folder (the
// shell leaves it in --data=~/radio); --data alone is ~/karven. The window's
// title then names the folder; without --data nothing changes.

#include <string>

namespace shell {

// The folder --data alone names, under the home folder.
inline constexpr const char* kDataFolderName = "karven";

// The home folder: HOME, else the password file's; empty when neither.
std::string home_folder();
// The folder `asked` names: a leading "~" or "~/" is the home folder;
// empty asks for ~/karven. Empty when that needs a home and there is none.
std::string data_folder_path(const std::string& asked);
// Makes `folder` (and missing parents) and makes it the current folder.
// Empty, or why not.
std::string enter_data_folder(const std::string& folder);
// The window's title for a run kept in `folder`: "KAR-VEN — data in
// ~/karven", the home folder `home` written as ~.
std::string data_folder_title(const std::string& folder, const std::string& home);

}  // namespace shell
