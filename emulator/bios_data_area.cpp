/*
 * Serves module reads of the lowest memory page from a small byte table, with the tick count and
 * midnight flag taken live from the clock. The device callback checks the range, counts the reads
 * of interest, then builds the value through byte_at. Reading here neither advances the clock nor
 * clears its midnight flag.
 */
#include "bios_data_area.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace emu {
BiosDataArea::BiosDataArea(Machine& m, const BiosClock& clock) : clock_(clock) {
    bytes_[0] = 0xF8, bytes_[1] = 0x03;  // COM1 and COM2, as a BIOS finds them
    bytes_[2] = 0xF8, bytes_[3] = 0x02;
    m.map_device(0, Machine::PAGE_BYTES, "BIOS data area", [this](uint32_t address, unsigned size) {
        if (address < BASE || address + size > BASE + SIZE) {
            char where[16];
            std::snprintf(where, sizeof where, "%05X", address);
            throw std::runtime_error(std::string("read of low memory outside the BIOS data area at ") + where);
        }
        const uint32_t offset = address - BASE;
        // Any overlap counts, once per read: a word at 6Bh reaches 6Ch and counts, one at 6Ah ends
        // just before it.
        if (offset < TICK_COUNT + 4 && offset + size > TICK_COUNT) ++tick_reads_;
        if (offset < LPT_TABLE + 6 && offset + size > LPT_TABLE) ++lpt_table_reads_;
        uint32_t value = 0;
        for (unsigned i = 0; i < size; ++i) value |= uint32_t(byte_at(offset + i)) << (8 * i);
        return value;
    });
}

uint8_t BiosDataArea::byte_at(uint32_t offset) const {
    if (offset >= TICK_COUNT && offset < TICK_COUNT + 4) return uint8_t(clock_.ticks() >> (8 * (offset - TICK_COUNT)));
    if (offset == MIDNIGHT_FLAG) return clock_.midnight_pending() ? 1 : 0;
    return bytes_[offset];
}

void BiosDataArea::set_lpt_base(int n, uint16_t base) {
    if (n < 1 || n > 3) throw std::invalid_argument("printer port numbers are 1 to 3");
    // Port 1 at 378h puts 78h at offset 8 and 03h at offset 9.
    bytes_[LPT_TABLE + 2 * size_t(n - 1)] = uint8_t(base);
    bytes_[LPT_TABLE + 2 * size_t(n - 1) + 1] = uint8_t(base >> 8);
}

uint16_t BiosDataArea::lpt_base(int n) const {
    return uint16_t(bytes_[LPT_TABLE + 2 * size_t(n - 1)] | bytes_[LPT_TABLE + 2 * size_t(n - 1) + 1] << 8);
}

}  // namespace emu
