/*
 * Serves INT 21h file calls for the emulated module out of a host directory that stands for drive
 * C:. Each interrupt enters Dos::handle, which takes the function from AH, turns a DS:DX path into
 * a host path through host_path, and answers in the registers. handles_ links DOS handles to host
 * descriptors, and disk_space_ is a simulated amount of free space that create, write, truncation
 * and delete adjust. The put_file, file and files methods reach the same directory from the host
 * side, without handles or space accounting. The interrupt handler holds this, so the Dos object
 * must outlive any run of its Machine.
 */
#include "dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace emu {
namespace fs = std::filesystem;

namespace {
constexpr uint16_t FIRST_FILE_HANDLE = 5;  // 0 to 4 are DOS's own devices
constexpr uint16_t HANDLE_LIMIT = 20;      // FILES=20
constexpr size_t MAX_PATH = 127;

bool dos_name_character(unsigned char c) {
    if (c >= 0x80 || std::isalnum(c)) return true;
    return std::string("!#$%&'()-@^_`{}~").find(char(c)) != std::string::npos;
}

std::string upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper((unsigned char)ch));
    return s;
}

// One path component as DOS keeps it: upper case, name cut to 8 and extension
// to 3 characters; nothing for a name DOS would refuse.
std::optional<std::string> dos_component(const std::string& c) {
    // "report.text" gives REPORT.TEX and "longfilename.c" gives LONGFILE.C, while "a.b.c" and ".x"
    // are refused. A bare trailing dot is dropped, so "name." is NAME.
    const size_t dot = c.find('.');
    std::string name = c.substr(0, dot), ext = dot == std::string::npos ? "" : c.substr(dot + 1);
    if (name.empty() || ext.find('.') != std::string::npos) return std::nullopt;
    for (const std::string* part : {&name, &ext})
        for (char ch : *part)
            if (!dos_name_character((unsigned char)ch)) return std::nullopt;
    std::string out = upper(name.substr(0, 8));
    if (!ext.empty()) out += "." + upper(ext.substr(0, 3));
    return out;
}

// A host path inside the sandbox as DOS names it ("\SPOOL\X.TMP"), or in the
// host's own spelling.
std::string drive_name(const fs::path& p, const fs::path& root, bool as_dos) {
    // Works on the path text alone, without looking at the disk, so it can also name a file that
    // no longer exists.
    std::string name;
    for (const fs::path& part : p.lexically_relative(root))
        name += "\\" + (as_dos ? upper(part.string()) : part.string());
    return name;
}

// The entry of `dir` that DOS sees as `name` (its upper-case form): the host's
// own spelling of it in any case, or `name` itself when there is none.
fs::path entry_named(const fs::path& dir, const std::string& name, const fs::path& root) {
    // Compares only letter case, not the 8.3 cut, so a host entry with a longer name matches no
    // DOS name. A directory that cannot be listed counts as empty, which lets host_path build
    // paths whose parents do not exist yet.
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (upper(it->path().filename().string()) == name) found.push_back(it->path());
    if (found.empty()) return dir / name;
    if (found.size() > 1) {
        std::sort(found.begin(), found.end());
        throw std::runtime_error("drive C: holds both " + drive_name(found[0], root, false) + " and " +
                                 drive_name(found[1], root, false) + ", which DOS cannot tell apart");
    }
    return found[0];
}

// Stops at UINT64_MAX instead of wrapping. That value means unlimited space, and write never takes
// from it, so it stays put through any number of additions.
uint64_t add_space(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

uint64_t file_size(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}
}  // namespace

Dos::Dos(Machine& m, fs::path sandbox) : machine_(m), sandbox_(std::move(sandbox)) {
    m.on_interrupt(0x21, [this](Machine& mm) { handle(mm); });
    // Said now, before any module code runs, rather than as a failed DOS call.
    if (!sandbox_.empty()) this->sandbox();
}

Dos::~Dos() {
    for (auto& [number, f] : handles_) ::close(f.fd);
    // Only a directory that sandbox() made itself is deleted; one given by the caller stays, with
    // its files.
    if (temporary_) {
        std::error_code ignored;
        fs::remove_all(sandbox_, ignored);
    }
}

const fs::path& Dos::sandbox() {
    // With no directory given, a temporary one is made at the first use; mkdtemp replaces the X's
    // in pattern with the name it chose.
    if (sandbox_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "dos-c-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory for drive C:");
        sandbox_ = pattern;
        temporary_ = true;
    }
    std::error_code ec;
    if (fs::is_directory(sandbox_, ec)) return sandbox_;
    if (fs::exists(sandbox_, ec))
        throw std::runtime_error(sandbox_.string() + " is a file, not a directory that can stand for drive C:");
    // create_directories returns false both on failure and when it made nothing new, so a second
    // look at the path decides.
    if (!fs::create_directories(sandbox_, ec) && !fs::is_directory(sandbox_))
        throw std::runtime_error("cannot make " + sandbox_.string() + " for drive C: (" + ec.message() + ")");
    return sandbox_;
}

std::optional<fs::path> Dos::host_path(const std::string& dos_path) {
    if (dos_path.size() > MAX_PATH) return std::nullopt;
    // There is no current directory: text before the first separator starts at the root, so
    // "c:spool\x.tmp", "\SPOOL\X.TMP" and "spool/x.tmp" all lead to SPOOL\X.TMP in the sandbox.
    // Another drive letter gives no path.
    std::string rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (std::toupper((unsigned char)rest[0]) != 'C') return std::nullopt;
        rest = rest.substr(2);
    }
    fs::path p = sandbox();
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        start = end + 1;
        // An empty text or a trailing separator gives an empty part, which is skipped, so "" and
        // "C:" mean the sandbox itself, as function 5Ah needs.
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;  // never above the sandbox
        std::optional<std::string> c = dos_component(part);
        if (!c) return std::nullopt;
        p = entry_named(p, *c, sandbox_);
        // A link could lead out of the sandbox.
        if (fs::is_symlink(p)) return std::nullopt;
    }
    return p;
}

void Dos::put_file(const std::string& dos_path, const std::vector<uint8_t>& bytes) {
    std::optional<fs::path> p = host_path(dos_path);
    if (!p) throw std::invalid_argument("not a DOS path inside drive C: " + dos_path);
    // Missing parent directories are made, unlike in create, and the bytes are neither charged to
    // disk_space_ nor entered in changed_.
    fs::create_directories(p->parent_path());
    std::ofstream out(*p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p->string());
}

void Dos::make_directory(const std::string& dos_path) {
    std::optional<fs::path> p = host_path(dos_path);
    if (!p) throw std::invalid_argument("not a DOS path inside drive C: " + dos_path);
    fs::create_directories(*p);
}

bool Dos::exists(const std::string& dos_path) {
    std::optional<fs::path> p = host_path(dos_path);
    return p && fs::is_regular_file(*p);
}

std::vector<uint8_t> Dos::file(const std::string& dos_path) {
    std::optional<fs::path> p = host_path(dos_path);
    if (!p || !fs::is_regular_file(*p)) throw std::runtime_error("no file " + dos_path + " on drive C:");
    std::ifstream in(*p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Dos::files() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(sandbox())) {
        if (!e.is_regular_file()) continue;
        std::string name;
        // Names keep the host's spelling here, while changed_files gives them in upper case.
        for (const fs::path& part : fs::relative(e.path(), sandbox_)) name += "\\" + part.string();
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<DriveFile> Dos::changed_files() const {
    std::vector<DriveFile> out;
    for (const fs::path& p : changed_) {
        std::error_code ec;
        // A file deleted since it was changed has no size to read and is left out.
        const uintmax_t size = fs::file_size(p, ec);
        if (!ec) out.push_back({drive_name(p, sandbox_, true), size});
    }
    std::sort(out.begin(), out.end(), [](const DriveFile& a, const DriveFile& b) { return a.name < b.name; });
    return out;
}

DiskSpace Dos::reported_space() const {
    if (free_space_) return *free_space_;
    // A cluster is 8 * 512 = 4096 bytes, so 10,000,000 bytes free are reported as 2441 clusters.
    // The count is capped at FFFFh, the most that BX can hold.
    const uint64_t clusters = disk_space_ / 4096;
    return {8, uint16_t(std::min<uint64_t>(clusters, 0xFFFF)), 512};
}

std::string Dos::unique_name() {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", unique_counter_++);
    return name;
}

uint16_t Dos::new_handle(int fd, uint8_t access, const fs::path& path, uint16_t& handle) {
    // Gives the lowest free number, as DOS does. The function owns fd from the call on: when the
    // table is full it closes the descriptor, so callers must not.
    for (uint16_t h = FIRST_FILE_HANDLE; h < HANDLE_LIMIT; ++h) {
        if (handles_.count(h)) continue;
        handles_[h] = {fd, access, path};
        handle = h;
        return 0;
    }
    ::close(fd);
    return dos_error::too_many_open_files;
}

uint16_t Dos::create(const fs::path& path, uint16_t& handle) {
    if (refuse_creation_) return dos_error::access_denied;
    if (creations_left_) {
        if (*creations_left_ <= 0) return dos_error::access_denied;
        --*creations_left_;
    }
    if (!fs::is_directory(path.parent_path())) return dos_error::path_not_found;
    if (fs::is_directory(path)) return dos_error::access_denied;
    // Tested before the open, because O_TRUNC would already have emptied an existing file by the
    // time new_handle found no free handle.
    if (handles_.size() >= HANDLE_LIMIT - FIRST_FILE_HANDLE) return dos_error::too_many_open_files;
    std::error_code ec;
    // The old content is about to be cut off, so its bytes go back to the free space.
    if (fs::is_regular_file(path)) disk_space_ = add_space(disk_space_, fs::file_size(path, ec));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return dos_error::access_denied;
    changed_.insert(path);
    return new_handle(fd, 2, path, handle);
}

uint16_t Dos::open(const fs::path& path, uint8_t access, uint16_t& handle) {
    if (access > 2) return dos_error::invalid_access_code;
    if (!fs::is_directory(path.parent_path())) return dos_error::path_not_found;
    if (fs::is_directory(path)) return dos_error::access_denied;
    if (!fs::is_regular_file(path)) return dos_error::file_not_found;
    const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int fd = ::open(path.c_str(), flags[access]);
    if (fd < 0) return dos_error::access_denied;
    return new_handle(fd, access, path, handle);
}

uint16_t Dos::write(OpenFile& f, const std::vector<uint8_t>& bytes, uint16_t& written) {
    const uint64_t size = file_size(f.fd);
    const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
    const uint64_t position = at < 0 ? 0 : uint64_t(at);
    // Growth, the gap behind a seek past the end included, comes off the disk.
    const uint64_t room = add_space(size, disk_space_);
    // With size 100, disk_space_ 50 and position 120 there is room up to 150, so of 100 bytes 30
    // are written; the end moves from 100 to 150 and all 50 free bytes are used up, 20 of them for
    // the gap. Bytes written over existing ones cost nothing.
    const uint64_t fits = room > position ? room - position : 0;
    const size_t count = size_t(std::min<uint64_t>(bytes.size(), fits));
    written = 0;
    // A full disk is no error here: the caller sees carry clear and a count below the one it asked
    // for, as from DOS.
    if (count == 0) return 0;
    const ssize_t n = ::write(f.fd, bytes.data(), count);
    if (n < 0) return dos_error::access_denied;
    changed_.insert(f.path);
    written = uint16_t(n);
    const uint64_t end = position + uint64_t(n);
    if (end > size && disk_space_ != UINT64_MAX) disk_space_ -= end - size;
    return 0;
}

void Dos::handle(Machine& m) {
    const uint8_t function = uint8_t(m.reg(Reg::ax) >> 8);
    const uint8_t al = uint8_t(m.reg(Reg::ax));
    const uint16_t bx = uint16_t(m.reg(Reg::bx)), cx = uint16_t(m.reg(Reg::cx)), dx = uint16_t(m.reg(Reg::dx));
    const uint32_t ds_dx = linear(uint16_t(m.reg(Reg::ds)), dx);
    // On an error its code takes the place of the result in AX. Results in other registers have to
    // be set apart from this, as seek does with DX.
    auto done = [&](uint16_t error, uint16_t ax) {
        m.set_reg(Reg::ax, error ? error : ax);
        m.set_carry(error != 0);
    };
    // The caller's path at DS:DX, or nothing when it is not one inside drive C:.
    auto path_at_ds_dx = [&](std::string* text = nullptr) -> std::optional<fs::path> {
        const std::string s = m.read_string(ds_dx, MAX_PATH + 1);
        if (text) *text = s;
        return host_path(s);
    };
    auto open_file = [&](uint16_t h) -> OpenFile* {
        // Handles below 5 are noted in standard_handle_uses_ and then not found, since new_handle
        // never gives them out, so the call ends with invalid_handle.
        if (h < FIRST_FILE_HANDLE) standard_handle_uses_.push_back(function);
        auto it = handles_.find(h);
        return it == handles_.end() ? nullptr : &it->second;
    };

    switch (function) {
    case 0x3C: {  // create or truncate
        std::optional<fs::path> p = path_at_ds_dx();
        uint16_t h = 0;
        const uint16_t error = p ? create(*p, h) : uint16_t(dos_error::path_not_found);
        done(error, h);
        return;
    }
    case 0x3D: {  // open
        std::optional<fs::path> p = path_at_ds_dx();
        uint16_t h = 0;
        // The low three bits of AL are the access mode; the sharing bits above them are ignored.
        const uint16_t error = p ? open(*p, al & 7, h) : uint16_t(dos_error::path_not_found);
        done(error, h);
        return;
    }
    case 0x3E: {  // close
        OpenFile* f = open_file(bx);
        if (!f) return done(dos_error::invalid_handle, 0);
        ::close(f->fd);
        handles_.erase(bx);
        return done(0, 0);
    }
    case 0x3F: {  // read
        OpenFile* f = open_file(bx);
        if (!f) return done(dos_error::invalid_handle, 0);
        if (f->access == 1 || fail_reads_) return done(dos_error::access_denied, 0);
        // Only the position at the start of a read counts: one that begins below the offset is not
        // stopped on reaching it. as_error chooses between an error and 0 bytes, which looks like
        // the end of the file.
        if (read_fault_ && uint64_t(::lseek(f->fd, 0, SEEK_CUR)) >= read_fault_->offset)
            return read_fault_->as_error ? done(dos_error::access_denied, 0) : done(0, 0);
        std::vector<uint8_t> bytes(cx);
        const ssize_t n = cx ? ::read(f->fd, bytes.data(), cx) : 0;
        if (n < 0) return done(dos_error::access_denied, 0);
        if (n > 0) m.write(ds_dx, bytes.data(), size_t(n));
        return done(0, uint16_t(n));
    }
    case 0x40: {  // write; a count of 0 cuts the file at the current position
        OpenFile* f = open_file(bx);
        if (!f) return done(dos_error::invalid_handle, 0);
        if (f->access == 0) return done(dos_error::access_denied, 0);
        if (cx == 0) {
            if (fail_truncation_) return done(dos_error::access_denied, 0);
            const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
            const uint64_t size = file_size(f->fd);
            if (at < 0 || ::ftruncate(f->fd, at) != 0) return done(dos_error::access_denied, 0);
            changed_.insert(f->path);
            if (uint64_t(at) < size) disk_space_ = add_space(disk_space_, size - uint64_t(at));
            return done(0, 0);
        }
        uint16_t written = 0;
        const uint16_t error = write(*f, m.read(ds_dx, cx), written);
        return done(error, written);
    }
    case 0x41: {  // delete
        std::optional<fs::path> p = path_at_ds_dx();
        if (!p || !fs::is_directory(p->parent_path())) return done(dos_error::path_not_found, 0);
        if (fs::is_directory(*p)) return done(dos_error::access_denied, 0);
        if (!fs::is_regular_file(*p)) return done(dos_error::file_not_found, 0);
        std::error_code ec;
        // Taken before the removal, after which there is nothing left to measure.
        const uint64_t size = fs::file_size(*p, ec);
        if (!fs::remove(*p, ec)) return done(dos_error::access_denied, 0);
        disk_space_ = add_space(disk_space_, size);
        return done(0, 0);
    }
    case 0x42: {  // seek: CX:DX a signed offset from the start, the position or the end
        OpenFile* f = open_file(bx);
        if (!f) return done(dos_error::invalid_handle, 0);
        if (al > 2) return done(dos_error::invalid_function, 0);
        // CX:DX is one signed number: FFFFh:FFF6h is -10, so with AL = 2 and a file of 100 bytes
        // the target is 90. A target past the end is accepted, and a later write there makes the
        // gap that Dos::write accounts for.
        const int64_t offset = int32_t(uint32_t(cx) << 16 | dx);
        const off_t current = ::lseek(f->fd, 0, SEEK_CUR);
        const int64_t base = al == 0 ? 0 : al == 1 ? int64_t(current) : int64_t(file_size(f->fd));
        const int64_t target = base + offset;
        if (target < 0 || target > int64_t(UINT32_MAX)) return done(dos_error::seek_error, 0);
        if (::lseek(f->fd, off_t(target), SEEK_SET) < 0) return done(dos_error::seek_error, 0);
        m.set_reg(Reg::dx, uint32_t(target) >> 16);
        return done(0, uint16_t(target));
    }
    case 0x5A: {  // create a new file with a made-up name in the given directory
        std::string directory;
        path_at_ds_dx(&directory);
        if (refuse_creation_) return done(dos_error::access_denied, 0);
        // The name goes right behind the text, so the text must name a directory
        // and end where a name may follow ("", "C:", or a trailing backslash).
        const bool ends_as_directory = directory.empty() || directory.back() == '\\' || directory.back() == '/' ||
                                       (directory.size() == 2 && directory[1] == ':');
        const std::optional<fs::path> in = host_path(directory);
        if (!ends_as_directory || !in || !fs::is_directory(*in)) return done(dos_error::path_not_found, 0);
        for (int attempt = 0; attempt < 0x10000; ++attempt) {
            const std::string name = unique_name();
            std::optional<fs::path> p = host_path(directory + name);
            // Fails when directory and name together exceed MAX_PATH, although the directory alone
            // was accepted.
            if (!p) return done(dos_error::path_not_found, 0);
            if (fs::exists(*p)) continue;
            uint16_t h = 0;
            const uint16_t error = create(*p, h);
            if (error == 0) {
                // The name with its NUL goes over the NUL of the caller's text, so the buffer at
                // DS:DX needs 9 bytes from that place on.
                const std::string tail = name + '\0';
                m.write(ds_dx + uint32_t(directory.size()), tail.data(), tail.size());
            }
            return done(error, h);
        }
        return done(dos_error::access_denied, 0);
    }
    case 0x36: {  // free space of a drive (0 = default, 3 = C:)
        const uint8_t drive = uint8_t(dx);
        if (drive != 0 && drive != 3) {
            // This function reports a bad drive by FFFFh in AX and leaves the carry flag alone.
            m.set_reg(Reg::ax, 0xFFFF);
            return;
        }
        const DiskSpace s = reported_space();
        m.set_reg(Reg::ax, s.sectors_per_cluster);
        m.set_reg(Reg::bx, s.free_clusters);
        m.set_reg(Reg::cx, s.bytes_per_sector);
        return;
    }
    default:
        char name[8];
        std::snprintf(name, sizeof name, "%02Xh", function);
        m.fault(std::string("INT 21h function ") + name + " is not provided");
    }
}

}  // namespace emu
