// The host's stand-in for the outside clipping program a pen plotter module asks
// the host to run ("SHAPECUT <spool path> <tolerance>"). It is the only thing the
// host runs for a module: the module's text never reaches a shell. It reads the
// spool file on drive C:, rewrites it in place as plain line blocks, and answers
// with an exit status. Deterministic; test modes inject the clipper's faults.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/dos.h"

namespace host {

// One record of a plotter spool file block.
struct SpoolRecord {
    int16_t x1, y1, x2, y2;
    uint8_t pen, line_style;
    uint16_t line_width;
};
struct SpoolBlock {
    uint16_t tag;
    std::vector<SpoolRecord> records;
};
inline constexpr uint16_t TAG_LINES = 0xDDDD, TAG_THICK_WHITE = 0xBBBB, TAG_THICK = 0xCCCC, TAG_WHITE_FILL = 0xEEEE,
                          TAG_FILL = 0xFFFF;
inline constexpr size_t MAX_BLOCK_RECORDS = 2500;

// The blocks of a spool file; `complete` is false when the file ends inside a
// block (its whole records are kept).
struct SpoolFileContents {
    std::vector<SpoolBlock> blocks;
    bool complete = true;
};
SpoolFileContents read_spool_blocks(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> write_spool_blocks(const std::vector<SpoolBlock>& blocks);

enum class ClipperMode {
    reference,       // hides what areas and thick lines cover, hatches fills
    keep_file,       // leaves the file as it is
    keep_lines,      // keeps only the line blocks
    retag_lines,     // every block becomes a line block
    truncated_tail,  // the reference result, its last record cut short
    zero_count,      // the reference result between two empty line blocks
    count_2501,      // the reference result as one block of 2501 records
    count_5462,      // ... of 5462 records (more than 16 bits of bytes)
    file_gone,       // removes the file
};

struct ClipperSettings {
    ClipperMode mode = ClipperMode::reference;
    std::optional<int16_t> forced_status;  // reported instead of the real one
};
// "reference", "keep-file", ..., optionally ",status=N" (-1..5).
std::optional<ClipperSettings> parse_clipper_settings(const std::string& text);

// The clipping the reference mode does, on the recorded blocks: line blocks of
// at most 2500 records, pens 0..8.
std::vector<SpoolBlock> reference_clip(const std::vector<SpoolBlock>& recorded, uint16_t tolerance);

class Clipper {
public:
    explicit Clipper(ClipperSettings settings = {}) : settings_(settings) {}
    void set_settings(ClipperSettings s) { settings_ = s; }

    // Runs the command text the host read at host_command (up to 256 bytes;
    // without a NUL among them it is refused). Returns the exit status: -1 for
    // a text that is not "SHAPECUT <path> <number>" or a path not on drive C:.
    int16_t run(const std::vector<uint8_t>& command, emu::Dos& dos);
    // Every command text taken, in order.
    const std::vector<std::string>& commands() const { return commands_; }

private:
    ClipperSettings settings_;
    std::vector<std::string> commands_;
};

}  // namespace host
