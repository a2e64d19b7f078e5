// PCL raster back end: every band row as one uncompressed raster transfer cut
// after its last byte with dots; raster graphics opened at the job's start and
// restarted on every page.
#pragma once
#include <stdint.h>

void pcl_start_job();            // page length in lines (pcl-192)
void pcl_start_job_page_size();  // page-size code and resolution
void pcl_set_copies(uint8_t* copies);
void pcl_restart_raster(uint16_t paper_index);
void pcl_emit_band();
void pcl_restore();
void pcl_restore_page_size();
