#pragma once
// The rig as a module (karven-rig.so, see platform/module.h): hamlib, and
// the USB, INDI and other libraries it brings, are loaded only by a run
// given --rig, --rig-model or --rig-list.

#include <cstdint>
#include <memory>
#include <vector>

#include "rig/transceiver.h"

namespace radio {

struct RigModule {
    static constexpr const char* kFile = "karven-rig.so";
    static constexpr const char* kEntry = "karven_rig_module";
    // Raised whenever a member below, or a type it takes, changes.
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t version;
    // Every model hamlib knows, by number.
    std::vector<Model> (*models)();
    bool (*model_known)(int number);
    // A rig reporting its failures on standard error (rig/rig.h); not yet
    // opened.
    std::unique_ptr<Transceiver> (*make_rig)(const Settings& settings);
};

}  // namespace radio

// The module's one exported symbol.
extern "C" const radio::RigModule* karven_rig_module();
