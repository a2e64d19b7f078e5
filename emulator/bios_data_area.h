// The BIOS data area (0040:0000..00FF), read-only to the module: the serial and
// printer port base words, and the tick count and midnight flag of the one
// BiosClock. The rest of the lowest page (the interrupt vectors, DOS's area)
// stops the run when the module reads it, as does any write.
#pragma once
#include <array>
#include <cstdint>

#include "bios.h"
#include "machine.h"

namespace emu {

class BiosDataArea {
public:
    static constexpr uint32_t BASE = 0x400;
    static constexpr uint32_t SIZE = 0x100;
    static constexpr uint32_t LPT_TABLE = 0x08;  // offsets in the area
    static constexpr uint32_t TICK_COUNT = 0x6C;
    static constexpr uint32_t MIDNIGHT_FLAG = 0x70;

    BiosDataArea(Machine& m, const BiosClock& clock);

    // Printer port n (1..3): its base address, 0 when the BIOS found none.
    void set_lpt_base(int n, uint16_t base);
    uint16_t lpt_base(int n) const;

    // Module reads that touched the tick count or the printer port table.
    uint64_t tick_reads() const { return tick_reads_; }
    uint64_t lpt_table_reads() const { return lpt_table_reads_; }

private:
    uint8_t byte_at(uint32_t offset) const;
    const BiosClock& clock_;
    std::array<uint8_t, SIZE> bytes_{};
    uint64_t tick_reads_ = 0;
    uint64_t lpt_table_reads_ = 0;
};

}  // namespace emu
