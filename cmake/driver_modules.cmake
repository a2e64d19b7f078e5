# Module images: C++ compiled for 16-bit real mode by clang, linked by GNU ld with
# the module linker script (keeping relocations), turned into MZ files by mkmz.
set(MODULE_CXX_FLAGS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
  -fno-builtin -ffunction-sections -fdata-sections -Os -std=c++20 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR})
set(MODULE_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/framework/module.ld)
set(DRIVER_OUTPUT_DIR ${CMAKE_BINARY_DIR}/drivers)
set(MODULE_OBJECT_DIR ${CMAKE_BINARY_DIR}/module-objects)
set(DRIVER_MODULE_FILES "" CACHE INTERNAL "")

set(FRAMEWORK_SOURCES
  framework/entry.S
  framework/band_test_entry.S
  framework/channel.cpp
  framework/runtime.cpp
  framework/slot_support.cpp
  framework/timer.cpp
  framework/format.cpp
  framework/far_memory.cpp
  framework/byte_runs.cpp
  framework/dos_file.cpp
  framework/shared_handlers.cpp)

# The raster band engine, shared by the 23 raster printer modules.
set(RASTER_ENGINE_SOURCES
  raster/raster_open.cpp
  raster/tone_table.cpp
  raster/spans.cpp
  raster/halftone.cpp
  raster/image_rows.cpp
  raster/diffusion_kernels.S
  raster/band_loop.cpp)

# The compact band printers' shared pieces: the ordered dither tables (a module
# keeps only the tables it uses) and the masked byte-span store.
set(BAND_DITHER_TABLES bandprinters/dither_tables.cpp)
set(BAND_STORE_SOURCES bandprinters/masked_store.cpp)

# Names the object of one source (relative to the project). Every object is
# compiled once, by the one target module_objects (cmake/module_objects), which
# every target that links module images waits for: with a generator that gives
# each target its own rules, two targets must never build the same object.
function(module_object source out_var)
  string(MAKE_C_IDENTIFIER ${source} id)
  set(object ${MODULE_OBJECT_DIR}/${id}.o)
  get_property(done GLOBAL PROPERTY MODULE_OBJECT_${id})
  if(NOT done)
    set_property(GLOBAL PROPERTY MODULE_OBJECT_${id} TRUE)
    set_property(GLOBAL APPEND PROPERTY MODULE_OBJECT_SOURCES ${source})
  endif()
  set(${out_var} ${object} PARENT_SCOPE)
endfunction()

# add_driver_module(name SOURCES file... [OUTPUT_DIR dir]): one module image from
# the framework and the given sources (paths relative to the project root).
function(add_driver_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${DRIVER_OUTPUT_DIR})
  endif()
  set(objects "")
  foreach(source ${FRAMEWORK_SOURCES} ${ARG_SOURCES})
    module_object(${source} object)
    list(APPEND objects ${object})
  endforeach()
  set(elf ${MODULE_OBJECT_DIR}/${name}.elf)
  set(image ${ARG_OUTPUT_DIR}/${name}.drv)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
    COMMAND ${MODULE_LD} -m elf_i386 -q --gc-sections --no-check-sections -z noexecstack -T ${MODULE_LINKER_SCRIPT} -o ${elf} ${objects}
    COMMAND $<TARGET_FILE:mkmz> ${elf} ${image} ${MODULE_OBJECT_DIR}/${name}.map
    DEPENDS ${objects} ${MODULE_LINKER_SCRIPT} mkmz
    COMMENT "module image ${name}.drv"
    VERBATIM)
  set(DRIVER_MODULE_FILES ${DRIVER_MODULE_FILES} ${image} CACHE INTERNAL "")
endfunction()
