// Placeholders until the station log's screens exist.
#include "log/station_log.h"
namespace station_log {
void add_num() {}
void lookup() {}
void lookup2() {}
void arc() {}
void help() {}
}  // namespace station_log
