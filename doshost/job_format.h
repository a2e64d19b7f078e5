// The job script that drvhost writes and the DOS-side host runs (little-endian):
//   MAGIC, then records: OPTION number value | STRING_OPTION id length bytes |
//   OPEN | PAGE copies(8) count bytes steps-before-each-band... count steps... | CLOSE abort | END.
// Steps, repeated by the host on every pass of the page's band loop:
//   STEP_CALL slot(8) word-count(8) data-word(8, -1 = none) words... [length bytes]
//     (the host passes the data's far address in words[data-word], [data-word + 1])
//   STEP_BAND_ROW row, then a STEP_CALL: the call goes out only in the band that
//     holds the row (a span of a shape the host draws itself)
//   STEP_INFO offset(8) size(8) value: a DriverInfo field write (when there is one)
//   STEP_IMAGE x y width rows dest-w dest-h parts(8) part-bytes, rows x parts rows:
//     the host sends only the picture rows inside the band, after one begin_image.
//   STEP_WHOLE_IMAGE, laid out as STEP_IMAGE: a picture the module scales into its
//     box itself; every row goes out in every band.
// A pen plotter's page: PEN_PASS_PAGE copies(8) count bytes steps-before-each-band...
//   pen-count(8) pens(8)... step-count, then per step its pen(8, EVERY_PASS for what
//   draws nothing) and the step: one pass per pen (the pass pen read at DriverInfo
//   +0x21, the next used pen written at +0x22).
#pragma once
#include <stdint.h>

namespace job_format {
inline constexpr char MAGIC[] = "DRVJOB1";
inline constexpr uint16_t OPEN_CODE = 0xD500;
inline constexpr uint16_t WRITE_CODE = 0xD502;
inline constexpr uint8_t MAX_WORDS = 8;
inline constexpr uint16_t SLOT_COUNT = 29;
enum : uint8_t {
    END = 'E',
    OPTION = 'O',
    STRING_OPTION = 'S',
    OPEN = 'o',
    PAGE = 'P',
    CLOSE = 'C',
    STEP_CALL = 'c',
    STEP_INFO = 'i',
    STEP_IMAGE = 'm',
    STEP_BAND_ROW = 'r',
    STEP_WHOLE_IMAGE = 'M',
    PEN_PASS_PAGE = 'Q',
};
inline constexpr uint8_t EVERY_PASS = 0xFF;
}  // namespace job_format
