#include "coverage.h"

#include <algorithm>

namespace fuzz {

void Coverage::watch(emu::Machine& machine, uint16_t load_paragraph, uint32_t image_bytes) {
    base_ = load_paragraph * 16u;
    if (ran_.size() < image_bytes) ran_.resize(image_bytes);
    machine.observe_blocks(&Coverage::observe, this);
}

void Coverage::observe(void* self, uint32_t address, uint32_t size) {
    Coverage& c = *static_cast<Coverage*>(self);
    if (address < c.base_) return;  // the host's own code
    const uint32_t from = address - c.base_;
    const uint32_t to = std::min<uint32_t>(from + size, uint32_t(c.ran_.size()));
    for (uint32_t i = from; i < to; ++i) c.ran_[i] = true;
}

bool Coverage::ran_between(uint32_t from, uint32_t to) const {
    to = std::min<uint32_t>(to, uint32_t(ran_.size()));
    for (uint32_t i = from; i < to; ++i)
        if (ran_[i]) return true;
    return false;
}

}  // namespace fuzz
