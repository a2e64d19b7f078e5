// The spool file of one page and the block buffer its primitives are recorded in.
#pragma once
#include <stdint.h>

#include "hpgl.h"

enum : uint16_t {
    SPOOL_TAG_LINES = 0xDDDD,
    SPOOL_TAG_THICK_WHITE = 0xBBBB,
    SPOOL_TAG_THICK = 0xCCCC,
    SPOOL_TAG_WHITE_FILL = 0xEEEE,
    SPOOL_TAG_FILL = 0xFFFF,
};

inline constexpr uint16_t SPOOL_BLOCK_CAPACITY = 2500;
inline constexpr uint16_t SPOOL_BLOCK_HEADER_BYTES = 4;

template <uint16_t N> struct __attribute__((packed)) SpoolBlock {
    uint16_t tag;
    uint16_t count;  // also the records accumulated for an unfinished compound path
    SegmentRecord records[N];
};

enum : uint16_t {
    WARN_NONE = 0,
    WARN_SEGMENTS_DROPPED = 8,
    WARN_CLIPPER_STATUS_3 = 9,
    WARN_CLIPPER_STATUS_1_2 = 10,
};

inline constexpr uint16_t SPOOL_PATH_BYTES = 128;

struct SpoolFile {
    char path[SPOOL_PATH_BYTES];  // the spool directory, then the name DOS made up
    int16_t handle;               // 0 no file; negative: creation failed
    uint16_t warning;
    bool on_disk;  // this job's file still exists under path
};
extern SpoolFile spool_file;
extern char spool_directory[SPOOL_PATH_BYTES];
extern SpoolBlock<SPOOL_BLOCK_CAPACITY> spool_block;

// Ends the page's spool file for good: deletes it when it is still there.
void spool_delete_file();
// Forgets a page end in progress (its file deleted), as a new page or the job's
// end does.
void abandon_page_end();
// Closes and deletes the job's spool file, if any, and forgets its page end.
void release_spool_file();
