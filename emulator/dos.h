// DOS INT 21h file functions on a host directory that stands for drive C:.
// Paths ("C:\SPOOL\X", "\X", "X") all land inside that directory; a path that
// tries to leave it ("..") is refused, so nothing a module sends reaches other
// host files. Names are case-blind as in DOS: a host file of any case is found
// under its DOS name, and a file DOS creates gets DOS's upper-case name. Tests
// inject faults (a full disk, refused creation, a free-space figure) and
// inspect or pre-seed the files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine.h"

namespace emu {

namespace dos_error {
enum : uint16_t {
    invalid_function = 0x01,
    file_not_found = 0x02,
    path_not_found = 0x03,
    too_many_open_files = 0x04,
    access_denied = 0x05,
    invalid_handle = 0x06,
    invalid_access_code = 0x0C,
    seek_error = 0x19,
};
}

// A file the module created or wrote to, by its DOS path.
struct DriveFile {
    std::string name;
    uint64_t size;
};

// What function 36h reports: AX, BX, CX.
struct DiskSpace {
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
};

class Dos {
public:
    // An empty sandbox means a temporary directory, made on first use and
    // removed with this object. A chosen one is made now if need be; one that
    // is a file, or cannot be made, throws std::runtime_error naming it.
    explicit Dos(Machine& m, std::filesystem::path sandbox = {});
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    const std::filesystem::path& sandbox();

    // Bytes the files may still grow by; a write past it is cut short (DOS's
    // disk-full answer: fewer bytes written, no error).
    void set_disk_space(uint64_t bytes) { disk_space_ = bytes; }
    uint64_t disk_space() const { return disk_space_; }
    // Function 36h answers this instead of a figure derived from disk_space().
    void set_free_space(DiskSpace space) { free_space_ = space; }
    // 3Ch and 5Ah fail with access denied while set.
    void refuse_creation(bool on) { refuse_creation_ = on; }
    // The next n creations succeed, later ones are refused (access denied).
    void refuse_creation_after(int n) { creations_left_ = n; }
    // 3Fh fails with access denied while set.
    void fail_reads(bool on) { fail_reads_ = on; }
    // 40h with CX = 0 (truncation) fails with access denied while set.
    void fail_truncation(bool on) { fail_truncation_ = on; }
    // A read that starts at or past the file position `offset` fails: with an
    // error (access denied), or as the end of the file (0 bytes).
    void fail_reads_from(uint64_t offset, bool as_error) { read_fault_ = ReadFault{offset, as_error}; }

    // Files by DOS path, as the module would name them.
    void put_file(const std::string& dos_path, const std::vector<uint8_t>& bytes);
    void make_directory(const std::string& dos_path);
    bool exists(const std::string& dos_path);
    std::vector<uint8_t> file(const std::string& dos_path);
    // Every file under the sandbox, as "\DIR\NAME", sorted.
    std::vector<std::string> files();
    // The files the module created or wrote to through DOS that are still
    // there, sorted; the files it only read or never touched are not listed.
    std::vector<DriveFile> changed_files() const;
    size_t open_handles() const { return handles_.size(); }
    // Functions (3Eh, 3Fh, 40h, 42h) that named one of DOS's own handles 0..4:
    // a module's file code must never reach the console or the printer.
    const std::vector<uint8_t>& standard_handle_uses() const { return standard_handle_uses_; }

    // The host file a DOS path stands for, or nothing when the path is not a
    // valid one inside the sandbox. Each part is the host entry of that name in
    // any case, or DOS's own spelling when there is none; two host entries that
    // differ only in case throw std::runtime_error naming both, since DOS could
    // see only one of them.
    std::optional<std::filesystem::path> host_path(const std::string& dos_path);

private:
    struct OpenFile {
        int fd;
        uint8_t access;  // 0 read, 1 write, 2 both
        std::filesystem::path path;
    };
    void handle(Machine& m);
    uint16_t create(const std::filesystem::path& path, uint16_t& handle);
    uint16_t open(const std::filesystem::path& path, uint8_t access, uint16_t& handle);
    uint16_t new_handle(int fd, uint8_t access, const std::filesystem::path& path, uint16_t& handle);
    uint16_t write(OpenFile& f, const std::vector<uint8_t>& bytes, uint16_t& written);
    std::string unique_name();
    DiskSpace reported_space() const;

    Machine& machine_;
    std::filesystem::path sandbox_;
    bool temporary_ = false;
    std::map<uint16_t, OpenFile> handles_;
    std::set<std::filesystem::path> changed_;  // created or written through DOS
    uint64_t disk_space_ = 32u << 20;  // a modest disk, so no run can fill the host's
    std::optional<DiskSpace> free_space_;
    bool refuse_creation_ = false;
    std::vector<uint8_t> standard_handle_uses_;
    std::optional<int> creations_left_;
    bool fail_reads_ = false;
    bool fail_truncation_ = false;
    struct ReadFault {
        uint64_t offset;
        bool as_error;
    };
    std::optional<ReadFault> read_fault_;
    uint32_t unique_counter_ = 0x00A0B0C0;
};

}  // namespace emu
