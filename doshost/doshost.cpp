// DOSHOST MODULE.DRV JOB.BIN OUT.BIN LOG.TXT: the host graphics program's side of
// a job, in a real DOS. Loads the module with DOS's own overlay loader (DOS applies
// the relocations), serves the output channel on INT 2Fh into OUT.BIN, runs the
// job script that drvhost wrote (options, open, per page the band loop, close) and
// logs each lifecycle result and band into LOG.TXT. Exits 1 with the reason in the
// log on any failure, with the INT 2Fh vector put back.
#include <stddef.h>
#include <stdint.h>

#include "doshost/job_format.h"
#include "framework/driver_interface.h"
#include "framework/far_memory.h"
#include "framework/far_ptr.h"
#include "framework/interrupts.h"

extern "C" {
void int21(InterruptRegisters* r);
uint16_t call_module(uint32_t bx, const uint16_t* words, uint32_t count);
void int2f_handler();

FarAddress module_entry;
FarAddress previous_int2f;
uint16_t channel_open_code = job_format::OPEN_CODE;
uint16_t channel_write_code = job_format::WRITE_CODE;
uint16_t channel_close_code = job_format::WRITE_CODE + 1;
uint16_t channel_params[3];
uint16_t channel_opens, channel_closes, channel_close_abort;
uint16_t output_handle;
uint16_t write_failures;
}

namespace {
constexpr uint16_t DATA_BUFFER_SIZE = 16384;
constexpr int MAX_PASSES = 30000;

uint8_t data_buffer[DATA_BUFFER_SIZE];
char argument_text[128];
const char* arguments[4];
uint16_t log_handle;
bool vector_installed;
char line[160];
uint16_t line_length;

uint16_t our_segment() { return data_segment(); }

// Registers not set here are zero, which file_size relies on for its CX:DX offset. DS and ES point
// at the program's own data, so a caller with a near buffer only adds the offset; read_far and
// restore_vector replace DS.
InterruptRegisters dos(uint16_t ax) {
    InterruptRegisters r{};
    r.ax = ax;
    r.ds = r.es = our_segment();
    return r;
}

bool call(InterruptRegisters& r) {
    int21(&r);
    return (r.flags & CARRY_FLAG) == 0;
}

void write_handle(uint16_t handle, const void* bytes, uint16_t count) {
    // For function 40h a count of 0 cuts the file at the current position instead of writing
    // nothing.
    if (!count) return;
    InterruptRegisters r = dos(0x4000);
    r.bx = handle;
    r.cx = count;
    r.dx = near_offset(bytes);
    call(r);
}

void put(const char* s) {
    // Text past the end of the line is dropped. The two bytes held back are for the CR and LF that
    // end_line adds without a check of its own.
    for (uint16_t i = 0; s[i] && line_length < sizeof line - 2; ++i) line[line_length++] = s[i];
}

void put_number(int32_t v) {
    char digits[12];
    uint16_t n = 0;
    const bool negative = v < 0;
    uint32_t u = negative ? (uint32_t)-v : (uint32_t)v;
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) put("-");
    while (n) {
        const char c[2] = {digits[--n], 0};
        put(c);
    }
}

void end_line() {
    line[line_length++] = '\r';
    line[line_length++] = '\n';
    if (log_handle) write_handle(log_handle, line, line_length);
    line_length = 0;
}

void restore_vector() {
    // Both fail and the normal end come here. The flag makes a call before install_channel, or a
    // second call, do nothing, so an unsaved 0:0 is not written into the vector.
    if (!vector_installed) return;
    InterruptRegisters r = dos(0x252F);
    r.ds = previous_int2f.segment;
    r.dx = previous_int2f.offset;
    call(r);
    vector_installed = false;
}

[[noreturn]] void fail(const char* what, const char* detail = nullptr) {
    // The vector must go back before the exit: it points at code in this program's memory, which
    // DOS frees, and the next INT 2Fh would jump there.
    restore_vector();
    line_length = 0;
    put("error: ");
    put(what);
    if (detail) {
        put(": ");
        put(detail);
    }
    // end_line appends CR LF and zeroes line_length but leaves the text in line, so the length is
    // kept first for the console copy on handle 2.
    const uint16_t text_length = line_length;
    end_line();
    write_handle(2, line, text_length);  // also on the console, without the log's CR LF
    write_handle(2, "\r\n", 2);
    InterruptRegisters r = dos(0x4C01);
    call(r);
    __builtin_unreachable();
}

void split_command_line() {
    // In a .COM program the data segment is also the PSP segment. Offset 80h holds the length of
    // the command tail and the text starts at 81h.
    const FarPtr<uint8_t> psp{0, our_segment()};
    const uint8_t length = psp.get(0x80);
    uint16_t n = 0, count = 0;
    bool in_word = false;
    for (uint16_t i = 0; i < length && n + 1 < sizeof argument_text; ++i) {
        const char c = (char)psp.get((uint16_t)(0x81 + i));
        if (c == ' ' || c == '\t' || c == '\r') {
            // The first blank after a word writes its terminating NUL and further blanks write
            // nothing, so runs of blanks make no empty arguments. The last word may reach the end
            // of the tail without a blank and gets its NUL after the loop.
            if (in_word) argument_text[n++] = 0;
            in_word = false;
        } else {
            if (!in_word) {
                if (count == 4) fail("usage: DOSHOST MODULE.DRV JOB.BIN OUT.BIN LOG.TXT");
                arguments[count++] = &argument_text[n];
            }
            in_word = true;
            argument_text[n++] = c;
        }
    }
    argument_text[n] = 0;
    if (count != 4) fail("usage: DOSHOST MODULE.DRV JOB.BIN OUT.BIN LOG.TXT");
}

uint16_t create_file(const char* path) {
    InterruptRegisters r = dos(0x3C00);
    r.dx = near_offset(path);
    if (!call(r)) fail("cannot create", path);
    return r.ax;
}

uint16_t open_file(const char* path) {
    InterruptRegisters r = dos(0x3D00);
    r.dx = near_offset(path);
    if (!call(r)) fail("cannot open", path);
    return r.ax;
}

void close_file(uint16_t handle) {
    InterruptRegisters r = dos(0x3E00);
    r.bx = handle;
    call(r);
}

// Reads count bytes into segment:offset; false on a short read.
bool read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    InterruptRegisters r = dos(0x3F00);
    r.bx = handle;
    r.cx = count;
    r.ds = segment;
    r.dx = offset;
    return call(r) && r.ax == count;
}

uint32_t file_size(uint16_t handle) {
    InterruptRegisters r = dos(0x4202);
    r.bx = handle;
    if (!call(r)) fail("cannot seek in a file");
    const uint32_t size = (uint32_t)r.dx << 16 | r.ax;
    // The first seek, by 0 from the end, returned the size in DX:AX. This one goes back to the
    // start, or read_job would begin reading at the end of the file.
    r = dos(0x4200);
    r.bx = handle;
    call(r);
    return size;
}

uint16_t allocate(uint32_t bytes, const char* what) {
    InterruptRegisters r = dos(0x4800);
    r.bx = (uint16_t)((bytes + 15) >> 4);
    if (!call(r)) fail("not enough memory for", what);
    return r.ax;
}

// The module as the host loads it: a block the size of its image and allocation,
// filled and relocated by DOS's load-overlay function.
void load_module(const char* path) {
    uint8_t header[0x1C];
    const uint16_t h = open_file(path);
    if (!read_far(h, our_segment(), near_offset(header), sizeof header) || header[0] != 'M' || header[1] != 'Z')
        fail("not an MZ image", path);
    close_file(h);
    auto word = [&](int at) { return (uint32_t)(header[at] | header[at + 1] << 8); };
    const uint32_t last_page = word(2), pages = word(4), header_paragraphs = word(8), minimum = word(0x0A);
    // The header counts 512-byte pages, the last of which holds last_page bytes, or is full when
    // that is 0. With pages 3, last_page 100, header_paragraphs 4 and minimum 16, the file is 2 *
    // 512 + 100 = 1124 bytes, the image 1124 - 64 = 1060, and the block 1072 + 256 = 1328.
    const uint32_t file_bytes = (pages - (last_page ? 1 : 0)) * 512 + last_page;
    const uint32_t image_bytes = file_bytes - header_paragraphs * 16;
    const uint32_t block_bytes = ((image_bytes + 15) & ~15u) + minimum * 16;
    const uint16_t segment = allocate(block_bytes, path);
    // DOS hands out memory as the last program left it; the module's uninitialised
    // data must start zero-filled.
    for (uint32_t done = 0; done < block_bytes; done += 0x8000) {
        const uint32_t left = block_bytes - done;
        // Each step of 8000h bytes moves the segment on by 800h, so the offset stays 0 and no fill
        // crosses a 64 KB segment limit.
        far_fill({0, (uint16_t)(segment + (done >> 4))}, 0, left > 0x8000 ? 0x8000 : (uint16_t)left);
    }
    uint16_t parameters[2] = {segment, segment};  // load paragraph, relocation factor
    InterruptRegisters r = dos(0x4B03);
    r.dx = near_offset(path);
    r.bx = near_offset(parameters);
    if (!call(r)) fail("DOS could not load the module", path);
    const FarPtr<uint8_t> magic{0, segment};
    if (magic.get(0) != 'K' || magic.get(1) != 'y' || magic.get(2) != 'r' || magic.get(3) != 0)
        fail("no module magic", path);
    module_entry = {4, segment};
}

// The job script in a DOS block of its own, read through a far pointer.
struct Job {
    uint16_t segment = 0;
    uint32_t size = 0, at = 0;

    uint8_t u8() {
        if (at >= size) fail("the job script ends early");
        // Splitting the position into a segment and an offset of 0 to 15 lets the script be larger
        // than 64 KB: position 12345h is segment + 1234h, offset 5.
        const FarPtr<uint8_t> p{(uint16_t)(at & 15), (uint16_t)(segment + (at >> 4))};
        ++at;
        return p.get();
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation.
        const uint16_t lo = u8();
        return (uint16_t)(lo | u8() << 8);
    }
    void bytes(uint8_t* to, uint16_t n) {
        for (uint16_t i = 0; i < n; ++i) to[i] = u8();
    }
};
Job job;

void read_job(const char* path) {
    const uint16_t h = open_file(path);
    job.size = file_size(h);
    job.segment = allocate(job.size + 16, path);
    for (uint32_t done = 0; done < job.size;) {
        const uint32_t left = job.size - done;
        const uint16_t chunk = left > 0x8000 ? 0x8000 : (uint16_t)left;
        if (!read_far(h, (uint16_t)(job.segment + (done >> 4)), (uint16_t)(done & 15), chunk))
            fail("cannot read", path);
        done += chunk;
    }
    close_file(h);
    // Reading the magic through u8 also moves job.at past its 7 bytes, to the first record that
    // run_job takes.
    for (uint16_t i = 0; i < sizeof job_format::MAGIC - 1; ++i)
        if (job.u8() != (uint8_t)job_format::MAGIC[i]) fail("not a job script", path);
}

void install_channel() {
    // The old vector must be saved before the new one is set, and vector_installed goes up last,
    // so restore_vector acts only on a saved address.
    InterruptRegisters r = dos(0x352F);
    call(r);
    previous_int2f = {r.bx, r.es};
    r = dos(0x252F);
    r.ds = our_segment();  // CS = DS in a .COM program
    r.dx = (uint16_t)(uintptr_t)&int2f_handler;
    call(r);
    vector_installed = true;
}

uint16_t slot_call(uint16_t slot, const uint16_t* words, uint16_t count) {
    // The stub checks nothing: a number past the table would jump through whatever follows it.
    if (slot >= job_format::SLOT_COUNT) fail("a slot number outside the slot table in the job script");
    return call_module((uint32_t)slot * 4, words, count);
}

// The DriverInfo address that driver_open stored, or 0:0 when it stored none; band clipping and
// field writes in run_step then drop out.
FarAddress info;
bool has_info() { return info.offset || info.segment; }

template <class T> T info_field(uint16_t offset) {
    return FarPtr<uint8_t>{(uint16_t)(info.offset + offset), info.segment}.as<T>().get();
}
template <class T> void set_info_field(uint16_t offset, T value) {
    FarPtr<uint8_t>{(uint16_t)(info.offset + offset), info.segment}.as<T>().set(value);
}

uint16_t checked_length(uint16_t n) {
    if (n > DATA_BUFFER_SIZE) fail("a call's data does not fit the host's buffer");
    return n;
}

// One pass over a page's steps; of a picture only the rows inside the band go out.
void run_step(int16_t band_top, int16_t band_bottom, bool skip);

void run_steps(uint32_t start, uint16_t count, int16_t band_top, int16_t band_bottom) {
    // Each pass replays the same bytes from start. Afterwards job.at stands behind the last step,
    // and since run_page runs the page's own steps last, that is where the next record begins.
    job.at = start;
    for (uint16_t s = 0; s < count; ++s) run_step(band_top, band_bottom, false);
}

// One step at job.at; `skip` only moves past it.
void run_step(int16_t band_top, int16_t band_bottom, bool skip) {
    {
        uint8_t kind = job.u8();
        if (kind == job_format::STEP_BAND_ROW) {
            const int16_t row = (int16_t)job.u16();
            // y grows upwards, so band_top is the larger bound, and both bounds belong to the
            // band. Without a DriverInfo there is no band to test and the call goes out. A skipped
            // call is still read below, to keep job.at in step.
            if (has_info() && (row > band_top || row < band_bottom)) skip = true;
            kind = job.u8();
            if (kind != job_format::STEP_CALL) fail("a band row without its call in the job script");
        }
        if (kind == job_format::STEP_CALL) {
            uint16_t words[job_format::MAX_WORDS];
            const uint8_t slot = job.u8(), n = job.u8();
            const int8_t data_word = (int8_t)job.u8();
            // The data address takes two words, offset first, so data_word + 1 must still lie
            // below n: with n = 4 the highest data_word is 2, filling words[2] and words[3].
            if (n > job_format::MAX_WORDS || data_word >= (int8_t)n - 1) fail("a malformed call in the job script");
            for (uint8_t i = 0; i < n; ++i) words[i] = job.u16();
            if (data_word >= 0) {
                const uint16_t length = checked_length(job.u16());
                job.bytes(data_buffer, length);
                words[data_word] = near_offset(data_buffer);
                words[data_word + 1] = our_segment();
            }
            if (!skip) slot_call(slot, words, n);
        } else if (kind == job_format::STEP_INFO) {
            const uint8_t offset = job.u8(), size = job.u8();
            const uint16_t value = job.u16();
            // The operands are read before this test, so a step without effect still moves job.at
            // past itself.
            if (!has_info() || skip) return;
            if (size == 1) set_info_field<uint8_t>(offset, (uint8_t)value);
            else set_info_field<uint16_t>(offset, value);
        } else if (kind == job_format::STEP_IMAGE || kind == job_format::STEP_WHOLE_IMAGE) {
            int16_t v[6];
            for (int16_t& x : v) x = (int16_t)job.u16();
            const uint8_t parts = job.u8();
            const uint16_t part_bytes = checked_length(job.u16());
            const uint32_t rows_at = job.at;
            const int16_t x = v[0], y = v[1], width = v[2], rows = v[3];
            int32_t first = 0, last = rows - 1;  // row k lies at y - k
            if (has_info() && kind == job_format::STEP_IMAGE) {
                // Row 0 is the top of the picture. With y = 100, rows = 50 and a band from 80 down
                // to 60, first becomes 20 and last 40, so begin_image gets y = 80 and 21 rows. A
                // picture outside the band ends with first > last and sends nothing.
                if (y - band_top > first) first = y - band_top;
                if (y - band_bottom < last) last = y - band_bottom;
            }
            if (first <= last && !skip) {
                uint16_t begin[6] = {(uint16_t)x, (uint16_t)(y - first), (uint16_t)width,
                                     (uint16_t)(last - first + 1), (uint16_t)v[4], (uint16_t)v[5]};
                slot_call(slot::begin_image, begin, 6);
                for (int32_t row = first; row <= last; ++row)
                    for (uint8_t k = 0; k < parts; ++k) {
                        // Rows lie one after another, each as its parts in turn: with parts = 3
                        // and part_bytes = 90, part 1 of row 20 starts at (20 * 3 + 1) * 90 =
                        // 5490.
                        job.at = rows_at + ((uint32_t)row * parts + k) * part_bytes;
                        job.bytes(data_buffer, part_bytes);
                        uint16_t words[2] = {near_offset(data_buffer), our_segment()};
                        slot_call(slot::image_row, words, 2);
                    }
            }
            // Clipping or skipping can leave job.at short of the end, so it is set past all rows,
            // sent or not.
            job.at = rows_at + (uint32_t)rows * parts * part_bytes;
        } else {
            fail("an unknown step in the job script");
        }
    }
}

void log_pass(uint16_t page, int pass, int16_t top, int16_t bottom, uint16_t begin, uint16_t end) {
    put("page ");
    put_number(page);
    put(" pass ");
    put_number(pass);
    put(" band ");
    put_number(top);
    put(" ");
    put_number(bottom);
    put(" begin ");
    put_number(begin);
    put(" end ");
    put_number(end);
    end_line();
}

void run_page(uint16_t page) {
    const uint8_t copies = job.u8();
    const uint16_t prologue_steps = job.u16();
    const uint16_t prologue_bytes = job.u16();
    // The prologue is only remembered here and jumped over, because run_steps replays it ahead of
    // begin_band on every pass.
    const uint32_t prologue = job.at;
    job.at += prologue_bytes;
    const uint16_t steps = job.u16();
    const uint32_t start = job.at;
    if (has_info()) set_info_field<uint8_t>(offsetof(DriverInfo, copies), copies);
    for (int pass = 1;; ++pass) {
        if (pass > MAX_PASSES) fail("end_band still asks for more passes");
        run_steps(prologue, prologue_steps, 0, 0);
        const uint16_t begin = slot_call(slot::begin_band, nullptr, 0);
        int16_t top = 0, bottom = 0;
        if (has_info()) {
            // Read after begin_band on each pass, so that the steps are clipped to the band that
            // the module now reports.
            top = info_field<int16_t>(offsetof(DriverInfo, band_top));
            bottom = info_field<int16_t>(offsetof(DriverInfo, band_bottom));
        }
        run_steps(start, steps, top, bottom);
        const uint16_t end = slot_call(slot::end_band, nullptr, 0);
        log_pass(page, pass, top, bottom, begin, end);
        if (end == 0) return;
    }
}

// A pen plotter's page in pen passes: every pass draws only the pass pen's steps.
void run_pen_pass_page(uint16_t page) {
    constexpr uint16_t PEN_PASSES = 2;
    const uint8_t copies = job.u8();
    const uint16_t prologue_steps = job.u16();
    const uint16_t prologue_bytes = job.u16();
    const uint32_t prologue = job.at;
    job.at += prologue_bytes;
    uint8_t used[256];
    const uint8_t used_count = job.u8();
    job.bytes(used, used_count);
    const uint16_t steps = job.u16();
    const uint32_t start = job.at;
    set_info_field<uint8_t>(offsetof(DriverInfo, copies), copies);
    for (int pass = 1;; ++pass) {
        if (pass > MAX_PASSES) fail("end_band still asks for more passes");
        run_steps(prologue, prologue_steps, 0, 0);
        const uint16_t begin = slot_call(slot::begin_band, nullptr, 0);
        if (pass == 1 && begin != PEN_PASSES) fail("the plotter did not start pen passes (the DOS host plots directly only)");
        const uint8_t pen = info_field<uint8_t>(offsetof(DriverInfo, colour_green));
        job.at = start;
        for (uint16_t s = 0; s < steps; ++s) {
            const uint8_t step_pen = job.u8();
            // A step for another pen is still parsed, with skip set, since steps have no length
            // field to jump by.
            run_step(0, 0, step_pen != job_format::EVERY_PASS && step_pen != pen);
        }
        // Picks the first listed pen above the pass pen, which is the next one only if the list
        // ascends: with pens 1, 3, 7 and pass pen 3 it writes 7. After the last pen nothing is
        // found and the field keeps its value.
        for (uint8_t i = 0; i < used_count; ++i)
            if (used[i] > pen) {
                set_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), used[i]);
                break;
            }
        const uint16_t end = slot_call(slot::end_band, nullptr, 0);
        log_pass(page, pass, info_field<int16_t>(offsetof(DriverInfo, band_top)),
                 info_field<int16_t>(offsetof(DriverInfo, band_bottom)), begin, end);
        if (end == 0) return;
        if (end != 1) fail("the plotter's end_band gave a result the DOS host does not take");
    }
}

void run_job() {
    uint16_t page = 0;
    for (;;) {
        const uint8_t record = job.u8();
        if (record == job_format::END) return;
        if (record == job_format::OPTION) {
            // Elements of a braced list are evaluated left to right, so the option number is read
            // before its value.
            uint16_t words[2] = {job.u16(), job.u16()};
            slot_call(slot::set_option, words, 2);
        } else if (record == job_format::STRING_OPTION) {
            const uint16_t id = job.u16();
            const uint16_t length = checked_length((uint16_t)(job.u16() + 1)) - 1;
            job.bytes(data_buffer, length);
            data_buffer[length] = 0;
            uint16_t words[3] = {id, near_offset(data_buffer), our_segment()};
            slot_call(slot::set_string_option, words, 3);
        } else if (record == job_format::OPEN) {
            // Starts as 0:0, so a module that stores no address here leaves has_info false.
            FarAddress out{0, 0};
            uint16_t words[4] = {near_offset(&out), our_segment(), channel_open_code, channel_write_code};
            const uint16_t result = slot_call(slot::driver_open, words, 4);
            info = out;
            put("open ");
            put_number(result);
            end_line();
        } else if (record == job_format::PAGE) {
            run_page(++page);
        } else if (record == job_format::PEN_PASS_PAGE) {
            run_pen_pass_page(++page);
        } else if (record == job_format::CLOSE) {
            uint16_t words[1] = {job.u16()};
            const uint16_t result = slot_call(slot::driver_close, words, 1);
            put("close ");
            put_number(result);
            end_line();
        } else {
            fail("an unknown record in the job script");
        }
    }
}
}  // namespace

extern "C" int doshost_main() {
    split_command_line();
    // The log comes first so that later failures are written to it; a failure before this point
    // reaches only the console.
    log_handle = create_file(arguments[3]);
    // A .COM program starts out owning the free memory, so the allocations in read_job and
    // load_module would fail without this. 1000h paragraphs of 16 bytes are the 64 KB kept.
    InterruptRegisters r = dos(0x4A00);  // keep 64 KB: the rest is for the module and the job
    r.es = our_segment();
    r.bx = 0x1000;
    if (!call(r)) fail("cannot shrink the host's memory");
    read_job(arguments[1]);
    load_module(arguments[0]);
    output_handle = create_file(arguments[2]);
    install_channel();
    run_job();
    restore_vector();
    put("channel opens ");
    put_number(channel_opens);
    put(" params ");
    for (uint16_t w : channel_params) {
        put_number(w);
        put(" ");
    }
    put("closes ");
    put_number(channel_closes);
    put(" abort ");
    put_number(channel_close_abort);
    end_line();
    close_file(output_handle);
    // Checked while the log is still open, since fail writes its reason there.
    if (write_failures) fail("the output file could not take every byte");
    close_file(log_handle);
    return 0;
}
