// The DOS file wrappers in the module against the emulated DOS: results and
// negated error codes, seeks, truncation, unique names, free space, and the
// faults a test can inject. Then the emulated DOS's own sandbox rules: paths,
// names in any case, and what the job changed on the drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.h"
#include "services_fixture.h"

namespace {
using services::Fixture;
namespace fs = std::filesystem;

// The enumerators count from 0 and are handed to file_call as they are, so their order is part of
// the call: one inserted in the middle renumbers all that follow it.
enum Op : uint16_t { open_op, create_op, create_unique_op, read_op, write_op, seek_op, close_op, delete_op,
                     truncate_op, free_op };

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A host file under `dir`, spelt as the user spelt it.
void host_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string host_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Files : Fixture {
    using Fixture::Fixture;
    int16_t create(const std::string& path, uint16_t attributes = 0) {
        emu::HostBuffer p = host().put_string(path);
        return file_call(create_op, {p.offset, p.segment, attributes});
    }
    int16_t open(const std::string& path, uint16_t mode) {
        emu::HostBuffer p = host().put_string(path);
        return file_call(open_op, {p.offset, p.segment, mode});
    }
    int16_t remove(const std::string& path) {
        emu::HostBuffer p = host().put_string(path);
        return file_call(delete_op, {p.offset, p.segment});
    }
    // The handle is cast only to carry its bits in a word; a negative handle would pass as a large
    // unsigned one. The count is one word too, so the text must stay below 65536 bytes.
    int16_t write(int16_t handle, const std::string& text) {
        emu::HostBuffer b = host().put(bytes_of(text));
        return file_call(write_op, {uint16_t(handle), b.offset, b.segment, uint16_t(text.size())});
    }
    // The bytes read, or the negated error as the only element's text.
    std::pair<int16_t, std::string> read(int16_t handle, uint16_t count) {
        emu::HostBuffer b = host().allocate(count);
        const int16_t n = file_call(read_op, {uint16_t(handle), b.offset, b.segment, count});
        // Memory is fetched only for a positive count. On 0 or an error the text stays empty and
        // the code is in the first element; a negative n turned into size_t would ask for a huge
        // range.
        const std::vector<uint8_t> got = n > 0 ? bytes(b, size_t(n)) : std::vector<uint8_t>{};
        return {n, std::string(got.begin(), got.end())};
    }
    // Methods 0, 1 and 2 count from the start, the current position and the end. The call's own
    // return value is dropped: the new position, or the negated error, is read from the four-byte
    // result buffer.
    int32_t seek(int16_t handle, uint16_t method, int32_t offset) {
        emu::HostBuffer out = host().allocate(4);
        // The signed offset travels as two words, low one first. -5 goes as 0xFFFB and 0xFFFF, so
        // the sign survives only if the module joins both halves.
        file_call(seek_op, {uint16_t(handle), method, uint16_t(offset), uint16_t(uint32_t(offset) >> 16), out.offset,
                            out.segment});
        // The words are joined unsigned and converted last, so that 0xFFE7 with 0xFFFF comes out
        // as -0x19.
        return int32_t(machine().read16(out.linear()) | uint32_t(machine().read16(out.linear() + 2)) << 16);
    }
    int16_t close(int16_t handle) { return file_call(close_op, {uint16_t(handle)}); }
    int16_t truncate(int16_t handle) { return file_call(truncate_op, {uint16_t(handle)}); }
    uint32_t free_bytes() {
        emu::HostBuffer out = host().allocate(4);
        // The result pointer comes after four zero words; it must keep that place in the argument
        // list. As in seek, the answer is taken from memory, low word first.
        file_call(free_op, {0, 0, 0, 0, out.offset, out.segment});
        return machine().read16(out.linear()) | uint32_t(machine().read16(out.linear() + 2)) << 16;
    }
    emu::Dos& dos() { return session.dos(); }
};

TEST(DosFiles, CreateWriteSeekReadClose) {
    Files f;
    f.dos().make_directory("C:\\SPOOL");
    const int16_t h = f.create("C:\\SPOOL\\PAGE.TMP");
    ASSERT_GE(h, 5) << "a handle after DOS's own five";
    EXPECT_EQ(f.write(h, "hello world"), 11);
    EXPECT_EQ(f.seek(h, 2, 0), 11) << "the end is the file's length";
    EXPECT_EQ(f.seek(h, 0, 6), 6);
    // From position 6 only five of the 100 requested bytes remain. A short count is a normal
    // result here, not an error.
    EXPECT_EQ(f.read(h, 100), std::make_pair(int16_t(5), std::string("world")));
    EXPECT_EQ(f.read(h, 100), std::make_pair(int16_t(0), std::string())) << "0 at the end of the file";
    // The read left the position at 11, so 11 - 5 gives 6; the failed attempt to read past the end
    // has not moved it.
    EXPECT_EQ(f.seek(h, 1, -5), 6) << "backwards from the current position";
    EXPECT_EQ(f.seek(h, 2, -11), 0) << "backwards from the end";
    EXPECT_EQ(f.close(h), 0);
    EXPECT_EQ(f.dos().file("C:\\SPOOL\\PAGE.TMP"), bytes_of("hello world"));
    EXPECT_EQ(f.dos().open_handles(), 0u);
}

TEST(DosFiles, ErrorsComeBackNegated) {
    Files f;
    f.dos().put_file("\\READ.ME", bytes_of("abc"));
    struct Case {
        const char* what;
        int16_t result, expected;
    };
    // Both handles stay open throughout the table, one for reading only and one for writing only,
    // to provoke the access errors from each side.
    const int16_t read_only = f.open("\\READ.ME", 0);
    const int16_t write_only = f.open("\\READ.ME", 1);
    // The braces are evaluated from top to bottom, so the module calls all run while the array is
    // built and the loop only compares their results.
    const Case cases[] = {
        {"close of a handle that is not open", f.close(19), -6},
        {"close of DOS's own handle", f.close(1), -6},
        {"open of a missing file", f.open("C:\\NONE.DAT", 0), -2},
        {"open in a missing directory", f.open("C:\\NODIR\\NONE.DAT", 2), -3},
        {"create in a missing directory", f.create("C:\\NODIR\\NEW.DAT"), -3},
        {"delete of a missing file", f.remove("C:\\NONE.DAT"), -2},
        {"open with access code 3", f.open("\\READ.ME", 3), -12},
        {"write to a read-only handle", f.write(read_only, "x"), -5},
        {"read from a write-only handle", f.read(write_only, 1).first, -5},
        {"open of a path leaving drive C:", f.open("C:\\..\\READ.ME", 0), -3},
        {"open on another drive", f.open("D:\\READ.ME", 0), -3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // Nothing was read through this handle, so it still stands at 0 and -4 lands before the start.
    // If the high word were lost, the offset would be 65532, an acceptable position beyond the
    // end.
    EXPECT_EQ(f.seek(read_only, 1, -4), -0x19) << "before the start of the file, sign-extended";
    // Opening for writing does not truncate, and the refused write has left the three bytes as
    // they were.
    EXPECT_EQ(f.dos().file("\\READ.ME"), bytes_of("abc"));
}

TEST(DosFiles, TruncateAtTheCurrentPosition) {
    Files f;
    const int16_t h = f.create("\\T.DAT");
    f.write(h, "abcdef");
    // The file pointer alone decides the new length: truncate takes no size, so stopping at 4
    // keeps "abcd".
    f.seek(h, 0, 4);
    EXPECT_EQ(f.truncate(h), 0);
    // Seeking to the end is how the length is measured, but it also moves the pointer to 4. That
    // is why the next truncation needs its own seek to 0.
    EXPECT_EQ(f.seek(h, 2, 0), 4);
    f.seek(h, 0, 0);
    EXPECT_EQ(f.truncate(h), 0);
    EXPECT_EQ(f.seek(h, 2, 0), 0) << "truncating after a seek to 0 leaves an empty file";
    f.close(h);
    EXPECT_TRUE(f.dos().file("\\T.DAT").empty());
}

// Creating truncates an existing file; delete removes it; the path forms of
// one file all reach it.
TEST(DosFiles, CreateTruncatesAndPathFormsMeetInOneFile) {
    Files f;
    f.dos().put_file("C:\\PLOT.SPL", bytes_of("old contents"));
    // The lower-case name must reach the file stored in upper case. If it made a second one, the
    // check through the rooted path below would still find the old contents.
    const int16_t h = f.create("c:\\plot.spl");
    EXPECT_EQ(f.write(h, "new"), 3);
    f.close(h);
    EXPECT_EQ(f.dos().file("\\PLOT.SPL"), bytes_of("new"));
    // With neither drive nor backslash the name is taken from the current directory, which here is
    // the root.
    const int16_t again = f.open("PLOT.SPL", 0);
    EXPECT_EQ(f.read(again, 10).second, "new");
    f.close(again);
    EXPECT_EQ(f.remove("\\Plot.Spl"), 0);
    EXPECT_FALSE(f.dos().exists("C:\\PLOT.SPL"));
    // The second delete shows that the first removed the file for each spelling, since it now
    // reports a missing file.
    EXPECT_EQ(f.remove("\\PLOT.SPL"), -2);
}

TEST(DosFiles, CreateUniqueAppendsTheNameToTheCallersPath) {
    Files f;
    f.dos().make_directory("\\SPOOL");
    const std::string directory = "C:\\SPOOL\\";
    std::vector<uint8_t> buffer = bytes_of(directory);
    // Thirteen bytes hold an 8.3 name of at most 12 characters and its zero. The rest is filled
    // with 0xCC, not zeros, so that a name written without its terminator is not ended by luck.
    buffer.resize(directory.size() + 13, 0xCC);  // the zero, then room for the name
    buffer[directory.size()] = 0;
    // The directory text is 9 characters, so the longest path and its zero fill indexes 0 to 21
    // and the guard at 22 is the first byte beyond them.
    buffer.push_back(0x77);  // guard
    emu::HostBuffer b = f.host().put(buffer);
    const int16_t first = f.file_call(create_unique_op, {b.offset, b.segment, 0});
    ASSERT_GE(first, 5);
    const std::string path = f.machine().read_string(b.linear());
    ASSERT_GT(path.size(), directory.size());
    EXPECT_EQ(path.substr(0, directory.size()), directory);
    EXPECT_LE(path.size(), directory.size() + 12);
    EXPECT_EQ(f.machine().read8(b.linear() + uint32_t(buffer.size() - 1)), 0x77);
    // The call returns a handle already open for writing, so no separate open by name is needed.
    EXPECT_EQ(f.write(first, "plane"), 5);
    f.close(first);
    EXPECT_EQ(f.dos().file(path), bytes_of("plane"));

    // Another file from the same directory text gets another name.
    emu::HostBuffer b2 = f.host().put(buffer);
    const int16_t second = f.file_call(create_unique_op, {b2.offset, b2.segment, 0});
    ASSERT_GE(second, 5);
    // The first file is closed but still on the disk, so its name remains taken.
    EXPECT_NE(f.machine().read_string(b2.linear()), path);
    EXPECT_EQ(f.dos().files().size(), 2u);
}

// 5Ah puts the name right behind the caller's text: a text that does not end
// as a directory, or names none, creates nothing (and leaves the files alone).
TEST(DosFiles, CreateUniqueNeedsADirectoryText) {
    struct Case {
        const char* text;
        bool creates;
    };
    const Case cases[] = {
        {"C:\\SPOOL\\", true}, {"\\", true}, {"", true}, {"C:", true},
        {"C:\\SPOOL", false},   // no backslash: the name would join the directory's own
        {"\\DATA.TXT", false},  // a file
        {"\\NONE\\", false},   // no such directory
    };
    for (const Case& c : cases) {
        // A fresh drive for each case keeps the file count meaningful: it starts at one, DATA.TXT,
        // and reaches two only if the call creates something.
        Files f;
        f.dos().make_directory("\\SPOOL");
        f.dos().put_file("\\DATA.TXT", bytes_of("mine"));
        std::vector<uint8_t> buffer = bytes_of(c.text);
        // The first zero ends the text, and the others leave room for an appended name of 12
        // characters with its terminator.
        buffer.resize(buffer.size() + 14, 0);
        emu::HostBuffer b = f.host().put(buffer);
        const int16_t h = f.file_call(create_unique_op, {b.offset, b.segment, 0});
        EXPECT_EQ(h >= 5, c.creates) << c.text;
        // Each refused text gives the same code, path not found, even where the text names an
        // existing file or directory.
        if (!c.creates) EXPECT_EQ(h, -3) << c.text;
        EXPECT_EQ(f.dos().files().size(), c.creates ? 2u : 1u) << c.text;
        EXPECT_EQ(f.dos().file("\\DATA.TXT"), bytes_of("mine"));
    }
}

TEST(DosFiles, InjectedFaults) {
    Files f;
    // A full disk: the write is cut short, with no error.
    const int16_t h = f.create("\\FULL.DAT");
    // The limit is set after the create, so it applies to the writes alone: four of the six bytes
    // fit, and the next write finds no room and returns 0.
    f.dos().set_disk_space(4);
    EXPECT_EQ(f.write(h, "abcdef"), 4);
    EXPECT_EQ(f.write(h, "gh"), 0);
    f.seek(h, 0, 0);
    EXPECT_EQ(f.write(h, "AB"), 2) << "rewriting bytes the file has needs no room";
    f.close(h);
    EXPECT_EQ(f.dos().file("\\FULL.DAT"), bytes_of("ABcd"));

    // Creation refused.
    f.dos().refuse_creation(true);
    EXPECT_EQ(f.create("\\NEW.DAT"), -5);
    // A root directory text with 14 zeros behind it, enough for the terminator and a name, so that
    // the refusal is the only reason to fail.
    emu::HostBuffer b = f.host().put(std::vector<uint8_t>{'\\', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.file_call(create_unique_op, {b.offset, b.segment, 0}), -5);
    // A refused creation must not leave an empty file behind.
    EXPECT_FALSE(f.dos().exists("\\NEW.DAT"));
    f.dos().refuse_creation(false);
    EXPECT_GE(f.create("\\NEW.DAT"), 5);

    // Creation refused after a count, and reads refused.
    f.dos().refuse_creation_after(1);
    const int16_t one = f.create("\\ONE.DAT");
    EXPECT_GE(one, 5);
    EXPECT_EQ(f.create("\\TWO.DAT"), -5);
    f.dos().fail_reads(true);
    EXPECT_EQ(f.read(one, 4).first, -5);
    f.dos().fail_reads(false);
    // With reads allowed again the result is 0, because the file was created and never written.
    EXPECT_EQ(f.read(one, 4).first, 0);
}

// AX x CX x BX of function 36h, held at 0x7FFFFFFF so that signed comparisons
// of the figure stay right.
TEST(DosFiles, FreeDiskBytes) {
    struct Case {
        emu::DiskSpace space;
        uint32_t expected;
    };
    // 0xFFFF x 0x8000 is 0x7FFF8000, just under the cap, and passes unchanged. Doubled it is
    // 0xFFFF0000, which fits 32 bits but is negative when signed. The last product, 0x3FFFC0000,
    // overflows 32 bits, so the cap has to be decided before the high part is lost.
    const Case cases[] = {
        {{8, 1000, 512}, 4096000},
        {{1, 0, 512}, 0},
        {{1, 0xFFFF, 0x8000}, 0x7FFF8000},
        {{2, 0xFFFF, 0x8000}, 0x7FFFFFFF},
        {{64, 0xFFFF, 4096}, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        Files f;
        f.dos().set_free_space(c.space);
        EXPECT_EQ(f.free_bytes(), c.expected) << c.space.sectors_per_cluster << " x " << c.space.free_clusters << " x "
                                              << c.space.bytes_per_sector;
    }
}

TEST(DosSandbox, PathsStayInsideDriveC) {
    emu::Machine m;
    emu::Dos dos(m);
    const fs::path root = dos.sandbox();
    // The three spellings, with drive, rooted and relative with forward slashes, must give one
    // upper-case host path, or a file would depend on how its name was written.
    EXPECT_EQ(dos.host_path("C:\\SPOOL\\X.TMP"), root / "SPOOL" / "X.TMP");
    EXPECT_EQ(dos.host_path("\\spool\\x.tmp"), root / "SPOOL" / "X.TMP");
    EXPECT_EQ(dos.host_path("spool/x.tmp"), root / "SPOOL" / "X.TMP");
    EXPECT_EQ(dos.host_path("C:\\.\\LONGFILENAME.TEXT"), root / "LONGFILE.TEX") << "DOS keeps 8.3 names";
    // The third path climbs twice from one directory: the first step cancels SPOOL and the second
    // leaves the root. The later ones are refused for their form: another drive, a wildcard, a
    // stray colon, two dots in a name, and an empty base name.
    for (const char* outside : {"..\\X", "C:\\..\\X", "\\SPOOL\\..\\..\\X", "C:..", "D:\\X", "\\A*B", "\\A:B",
                                "\\A.B.C", "\\.X"})
        EXPECT_FALSE(dos.host_path(outside).has_value()) << outside;
    EXPECT_FALSE(dos.host_path(std::string(200, 'A')).has_value()) << "longer than a DOS path";
}

TEST(DosSandbox, TemporaryDriveGoesWithItsOwner) {
    // The path is kept outside the block because it is checked after the owner is destroyed.
    fs::path root;
    {
        emu::Machine m;
        emu::Dos dos(m);
        root = dos.sandbox();
        // No directory was made beforehand, so put_file has to create A itself.
        dos.put_file("\\A\\B.DAT", {1, 2});
        EXPECT_EQ(dos.files(), std::vector<std::string>{"\\A\\B.DAT"});
    }
    EXPECT_FALSE(fs::exists(root));
}

TEST(DosSandbox, ChosenDirectoryKeepsTheFiles) {
    ScratchDir dir{"dos-test", false};  // a chosen drive C:, made by Dos
    {
        Fixture f(dir.path);
        emu::HostBuffer p = f.host().put_string("C:\\LEFT.SPL");
        const int16_t h = f.file_call(create_op, {p.offset, p.segment, 0});
        f.file_call(close_op, {uint16_t(h)});
    }
    EXPECT_TRUE(fs::exists(dir.path / "LEFT.SPL"));
}

// A directory that cannot stand for drive C: is said before any module code runs.
TEST(DosSandbox, AFileIsNoDrive) {
    ScratchDir dir{"dos-test", false};  // a chosen drive C:, made by Dos
    host_file(dir.path / "notes.txt", "mine");
    emu::Machine m;
    try {
        emu::Dos dos(m, dir.path / "notes.txt");
        FAIL() << "a file taken for drive C:";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("notes.txt is a file, not a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(host_text(dir.path / "notes.txt"), "mine");
}

// DOS names are case-blind: a host file of any case is the file of its DOS
// name, and what DOS creates anew gets DOS's upper-case name.
TEST(DosSandbox, NamesInAnyCaseAreFound) {
    ScratchDir dir{"dos-test", false};  // a chosen drive C:, made by Dos
    host_file(dir.path / "dpalette.cfg", "config");
    host_file(dir.path / "Films" / "E100.tbl", "table");
    emu::Machine m;
    emu::Dos dos(m, dir.path);
    struct Case {
        const char* dos_path;
        fs::path host;
    };
    const Case cases[] = {
        {"C:\\DPALETTE.CFG", "dpalette.cfg"},
        {"\\DPalette.Cfg", "dpalette.cfg"},
        {"FILMS\\E100.TBL", fs::path("Films") / "E100.tbl"},
        {"\\films\\new.tbl", fs::path("Films") / "NEW.TBL"},  // new in a directory the user spelt
        {"\\NEW\\X.DAT", fs::path("NEW") / "X.DAT"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos.host_path(c.dos_path), dir.path / c.host) << c.dos_path;
    EXPECT_EQ(dos.file("\\DPALETTE.CFG"), bytes_of("config"));
}

// Through the module's own wrappers: a configuration file in mixed case is read,
// the user's other files are neither touched nor listed, the files the module
// made or wrote are listed under their DOS names, and two host files DOS would
// see as one stop the call that names them.
TEST(DosSandbox, TheJobsFilesAndTheUsers) {
    ScratchDir dir{"dos-test", false};  // a chosen drive C:, made by Dos
    host_file(dir.path / "DPalette.Cfg", "config");
    host_file(dir.path / "notes.txt", "mine");
    host_file(dir.path / "old.spl", "stale");
    {
        Files f(dir.path);
        const int16_t config = f.open("C:\\DPALETTE.CFG", 0);
        ASSERT_GE(config, 5);
        EXPECT_EQ(f.read(config, 20).second, "config");
        f.close(config);
        const int16_t out = f.create("\\OUT.DAT");
        EXPECT_EQ(f.write(out, "plane"), 5);
        f.close(out);
        const int16_t old = f.create("\\OLD.SPL");  // the user's file, overwritten
        f.close(old);
        const int16_t gone = f.create("\\GONE.TMP");
        f.close(gone);
        EXPECT_EQ(f.remove("\\GONE.TMP"), 0);
        const std::vector<emu::DriveFile> changed = f.dos().changed_files();
        ASSERT_EQ(changed.size(), 2u);
        EXPECT_EQ(changed[0].name, "\\OLD.SPL");
        EXPECT_EQ(changed[0].size, 0u);
        EXPECT_EQ(changed[1].name, "\\OUT.DAT");
        EXPECT_EQ(changed[1].size, 5u);
    }
    host_file(dir.path / "notes.TXT", "twin");
    for (Op op : {open_op, create_op}) {
        Files f(dir.path);
        try {
            op == open_op ? f.open("\\NOTES.TXT", 0) : f.create("\\NOTES.TXT");
            ADD_FAILURE() << "two names differing in case taken for one";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("both \\notes.TXT and \\notes.txt"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(host_text(dir.path / "notes.txt"), "mine");
    EXPECT_EQ(host_text(dir.path / "notes.TXT"), "twin");
    EXPECT_EQ(host_text(dir.path / "DPalette.Cfg"), "config");
    EXPECT_FALSE(fs::exists(dir.path / "DPALETTE.CFG"));
}

}  // namespace
