#pragma once
// The award's mode groups of the log's typed modes: CW; phone (voice, and
// the image modes the award counts with it); data (every other mode ADIF
// names). The groups are what the QSL services match a QSO's mode by, and
// what DXCC counts: SSB and PHONE are one group, FT8 and RTTY another.

#include <array>
#include <string_view>

namespace adif {

inline constexpr std::array<const char*, 3> kModeGroups{"CW", "PH", "DG"};

// The mode group of a typed mode (-1: none), as the award counts it: the
// ADIF modes, the rig's modes as the export maps them (PKTUSB and USB-D
// are data), and LoTW's groups (DATA, PHONE, IMAGE).
int mode_group(std::string_view typed);

}  // namespace adif
