#include "adif/mode_groups.h"

#include <optional>
#include <string>

#include "adif/qso_fields.h"

namespace adif {

namespace {

// The award's groups of ADIF modes: CW; phone (voice, and the image modes
// the award counts with it); every other mode ADIF names is data.
int group_of(std::string_view mode) {
    if (mode == "CW") return 0;
    for (const std::string_view phone : {"SSB", "AM", "FM", "DIGITALVOICE", "SSTV", "ATV", "FAX"})
        if (mode == phone) return 1;
    return 2;
}

// LoTW's mode groups, as its reports name a QSO's mode.
int lotw_group(std::string_view typed) {
    const std::string mode = upper_ascii(typed);
    if (mode == "DATA") return 2;
    if (mode == "PHONE" || mode == "IMAGE") return 1;
    return -1;
}

}  // namespace

int mode_group(std::string_view typed) {
    if (const std::optional<AdifMode> mode = adif_mode(typed)) return group_of(mode->mode);
    // The rig's words: a data mode (PKTUSB, USB-D) stands for whatever data
    // mode the computer ran.
    if (const std::optional<AdifMode> rig = rig_mode(typed)) return rig->mode ? group_of(rig->mode) : 2;
    return lotw_group(typed);
}

}  // namespace adif
