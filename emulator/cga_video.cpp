/*
 * Handles a module's video BIOS calls and records what they did for the host to inspect; the first
 * mode set also maps the screen memory that memory() reads.
 */
#include "cga_video.h"

namespace emu {

CgaVideo::CgaVideo(Machine& m) : machine_(m) {
    m.on_interrupt(0x10, [this](Machine& mm) {
        const uint32_t ax = mm.reg(Reg::ax);
        const uint8_t function = uint8_t(ax >> 8), al = uint8_t(ax);
        switch (function) {
            case 0x00:
                mode_sets_.push_back(al);
                if (!mapped_) mm.map(MEMORY, MEMORY_BYTES, "CGA memory");
                mapped_ = true;
                // AL 86h selects mode 6 and keeps the picture.
                mode_ = al & 0x7F;
                if (!(al & 0x80)) {  // bit 7 keeps the screen's contents
                    const std::vector<uint8_t> zero(MEMORY_BYTES, 0);
                    mm.write(MEMORY, zero.data(), zero.size());
                }
                break;
            case 0x0E: teletype_ += char(al); break;
            case 0x0F:  // AL mode, AH columns, BH page 0
                // Mode 6 answers 5006h, 80 columns; mode 4 answers 2804h, 40 columns.
                mm.set_reg(Reg::ax, uint32_t((mode_ >= 2 && mode_ != 4 && mode_ != 5 ? 80 : 40) << 8 | mode_));
                mm.set_reg(Reg::bx, mm.reg(Reg::bx) & 0x00FF);
                break;
            default: mm.fault("INT 10h function " + std::to_string(function));
        }
    });
}

}  // namespace emu
