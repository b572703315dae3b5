#include "rig/rig_module.h"

#include "rig/rig.h"

namespace {

std::unique_ptr<radio::Transceiver> make_rig(const radio::Settings& settings) {
    return std::make_unique<radio::Rig>(settings);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const radio::RigModule* karven_rig_module() {
    static constexpr radio::RigModule table{
        radio::RigModule::kVersion,
        &radio::models,
        &radio::model_known,
        &make_rig,
    };
    return &table;
}
