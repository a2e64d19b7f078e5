/*
 * Turns the text of a page-description file into options, pages and pictures. load_page_file reads
 * the file and passes its directory along, so that relative picture paths resolve beside it.
 * parse_page_file cuts a line into words with split, then reads them as a setting while no page is
 * open, or as a drawing command while one is. Purely numeric commands are checked against
 * PAGE_COMMANDS, while image and end have branches of their own. The first error leaves by
 * exception, so a caller gets a complete PageFile or none.
 */
#include "page_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace host {
namespace {

// The limits are compared after polyline's optional 'closed' has been taken off, so "polyline
// closed 5 5" counts as two values.
struct Syntax {
    Command::Kind kind;
    size_t min_args, max_args;  // numbers after the keyword
};

// The upper limit of 4096 counts numbers, not points: a polyline or polygon holds at most 2048
// points. Where the limits differ by one, the last value is optional and the compiler in
// page_program.cpp supplies its default.
const std::map<std::string, Syntax> PAGE_COMMANDS = {
    {"colour", {Command::colour, 3, 3}},     {"grey", {Command::grey, 1, 1}},
    {"index", {Command::index, 1, 2}},       {"style", {Command::style, 1, 1}},
    {"width", {Command::width, 1, 1}},       {"clip", {Command::clip, 4, 4}},
    {"span", {Command::span, 3, 3}},         {"rect", {Command::rect, 4, 4}},
    {"path", {Command::path, 0, 0}},         {"polyline", {Command::polyline, 2, 4096}},
    {"polygon", {Command::polygon, 6, 4096}}, {"arc", {Command::arc, 6, 7}},
    {"ellipse", {Command::ellipse, 4, 5}},   {"pie", {Command::pie, 6, 7}},
    {"pen", {Command::pen, 1, 1}},
};

// A quoted word keeps its opening quote and loses the closing one, which lets the parser tell text
// from a bare word and strip the mark with substr(1). The line string-option 3 "a b" gives three
// words, the last being "a b with its leading quote.
std::vector<std::string> split(const std::string& line, int number, const std::string& name) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (isspace((unsigned char)line[i])) {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            std::string w;
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // A backslash escapes only a quote or another backslash; before other characters
                // it stays in the text.
                if (line[j] == '\\' && j + 1 < line.size() && (line[j + 1] == '"' || line[j + 1] == '\\')) ++j;
                w += line[j];
            }
            if (j >= line.size()) throw PageFileError(name + ":" + std::to_string(number) + ": unterminated text");
            words.push_back("\"" + w);
            i = j + 1;
        } else {
            // A bare word runs to the next white space, so a # inside it, as in pic#2.png, belongs
            // to the word and starts no comment.
            size_t j = i;
            while (j < line.size() && !isspace((unsigned char)line[j])) ++j;
            words.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return words;
}

// Base 0 lets strtol take decimal, 0x hex and octal with a leading zero: 0x10 is 16 and 010 is 8.
// The whole word must be consumed, so 12x and quoted text fail. errno is cleared first because
// strtol sets it on overflow but does not reset it.
long number_in(const std::string& word, long low, long high, const std::string& where) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != 0 || errno == ERANGE || v < low || v > high)
        throw PageFileError(where + ": bad number '" + word + "' (expected " + std::to_string(low) + ".." +
                            std::to_string(high) + ")");
    return v;
}

// "jobs/a.txt" gives "jobs" and "a.txt" gives ".". "/a.txt" gives an empty string, which still
// works because the parser adds the slash itself.
std::string directory_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

PageFile parse_page_file(const std::string& text, const std::string& name, const std::string& base_dir) {
    PageFile file;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Points into file.pages while a page is open, null otherwise. It stays valid because pages
    // are added only while it is null: a 'page' inside a page is an unknown command.
    Page* page = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        std::vector<std::string> words = split(line, number, name);
        if (words.empty()) continue;
        const std::string& keyword = words[0];
        const size_t count = words.size() - 1;
        auto need = [&](size_t low, size_t high) {
            if (count < low || count > high)
                throw PageFileError(where + ": '" + keyword + "' takes " +
                                    (low == high ? std::to_string(low) : std::to_string(low) + " to " +
                                                                              std::to_string(high)) +
                                    " values");
        };
        if (!page) {
            if (keyword == "option") {
                need(2, 2);
                // The range covers signed and unsigned spellings of 16 bits: -1 and 65535 are
                // stored as the same value. Options between two pages are also accepted and join
                // the one list of the job.
                file.options.push_back({false, int16_t(number_in(words[1], -32768, 65535, where)),
                                        uint16_t(number_in(words[2], -32768, 65535, where)), ""});
            } else if (keyword == "string-option") {
                need(2, 2);
                if (words[2].empty() || words[2][0] != '"')
                    throw PageFileError(where + ": string-option needs a quoted text");
                file.options.push_back(
                    {true, int16_t(number_in(words[1], -32768, 32767, where)), 0, words[2].substr(1)});
            } else if (keyword == "space") {
                need(2, 2);
                if (!file.pages.empty()) throw PageFileError(where + ": 'space' comes before the first page");
                file.space_width = int(number_in(words[1], 1, 32767, where));
                file.space_height = int(number_in(words[2], 1, 32767, where));
            } else if (keyword == "page") {
                Page p;
                if (count == 2 && words[1] == "copies") {
                    p.copies = int(number_in(words[2], 0, 255, where));
                } else if (count != 0) {
                    throw PageFileError(where + ": 'page' takes nothing or 'copies N'");
                }
                file.pages.push_back(p);
                page = &file.pages.back();
            } else {
                throw PageFileError(where + ": unknown command '" + keyword + "' outside a page");
            }
            continue;
        }
        if (keyword == "end") {
            need(0, 0);
            page = nullptr;
            continue;
        }
        Command c{};
        c.line = number;
        if (keyword == "image") {
            need(3, 5);
            // need lets 3 to 5 values through; four would be a width without a height.
            if (count == 4) throw PageFileError(where + ": 'image' takes X Y FILE [W H]");
            c.kind = Command::image;
            c.args = {int16_t(number_in(words[1], -32768, 32767, where)),
                      int16_t(number_in(words[2], -32768, 32767, where))};
            // The size lands in args 2 and 3, after X and Y. picture_step tells from the length of
            // args whether a size was given.
            for (size_t k = 4; k < words.size(); ++k)  // the size it covers on the page
                c.args.push_back(int16_t(number_in(words[k], 1, 32767, where)));
            std::string path = words[3][0] == '"' ? words[3].substr(1) : words[3];
            if (path.empty() || path[0] != '/') path = base_dir + "/" + path;
            try {
                file.pictures.push_back(read_picture(path));
            } catch (const PictureFileError& e) {
                throw PageFileError(where + ": " + e.what());
            }
            // An index rather than a pointer, since file.pictures may move its elements as it
            // grows.
            c.picture = int(file.pictures.size() - 1);
            page->commands.push_back(c);
            continue;
        }
        auto it = PAGE_COMMANDS.find(keyword);
        if (it == PAGE_COMMANDS.end()) throw PageFileError(where + ": unknown command '" + keyword + "'");
        c.kind = it->second.kind;
        size_t first = 1;
        // 'closed' shifts the start of the numbers by one: "polyline closed 0 0 9 9" has five
        // words after the keyword's position is skipped to 2, leaving four values.
        if ((c.kind == Command::polyline) && count >= 1 && words[1] == "closed") {
            c.closed = true;
            first = 2;
        }
        const size_t values = words.size() - first;
        // The pair and three-point checks come before the general count so that their more exact
        // messages win.
        if ((c.kind == Command::polyline || c.kind == Command::polygon) && values % 2 != 0)
            throw PageFileError(where + ": '" + keyword + "' needs X Y pairs");
        if (c.kind == Command::polygon && values < it->second.min_args)
            throw PageFileError(where + ": 'polygon' needs at least 3 points");
        if (values < it->second.min_args || values > it->second.max_args)
            throw PageFileError(where + ": wrong number of values for '" + keyword + "'");
        const bool bytes = c.kind == Command::colour || c.kind == Command::grey;
        for (size_t k = first; k < words.size(); ++k)
            c.args.push_back(int16_t(bytes              ? number_in(words[k], 0, 255, where)
                                     : c.kind == Command::pen ? number_in(words[k], 0, 8, where)
                                                              : number_in(words[k], -32768, 32767, where)));
        // The count check above guarantees at least six args for an arc, so both radii exist here.
        if (c.kind == Command::arc && (c.args[2] == 0 || c.args[3] == 0))
            throw PageFileError(where + ": an arc's radii must not be 0");
        page->commands.push_back(c);
    }
    if (page) throw PageFileError(name + ": the last page has no 'end'");
    return file;
}

PageFile load_page_file(const std::string& path) {
    // Binary mode may leave a carriage return at a line's end; split drops it as white space.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PageFileError("cannot open " + path);
    std::stringstream s;
    s << in.rdbuf();
    return parse_page_file(s.str(), path, directory_of(path));
}

}  // namespace host
