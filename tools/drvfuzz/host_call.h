// One step of a host session, concrete enough to replay and to print: a slot call
// with its argument words and the host buffer a far pointer argument points at, a
// write into DriverInfo's host fields, or a key pressed on the PC's keyboard.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct HostCall {
    enum Kind : uint8_t { slot_call, info_write, key_press };
    Kind kind = slot_call;
    uint16_t slot = 0;
    std::vector<uint16_t> words;  // a far pointer's two words are filled in when the call runs
    int pointer_word = -1;        // where that far pointer goes in `words`, or -1
    std::vector<uint8_t> data;    // the buffer behind the far pointer; info_write: the bytes written
    uint16_t offset = 0;          // info_write: the DriverInfo offset; key_press: the key code
    bool entry_df = true;         // the direction flag the host calls with

    static HostCall call(uint16_t slot, std::vector<uint16_t> words);
    static HostCall with_buffer(uint16_t slot, std::vector<uint16_t> words, int pointer_word,
                                std::vector<uint8_t> data);
    static HostCall open();  // the out-pointer and the channel's function numbers
    static HostCall close(uint16_t abort);
    static HostCall info(uint16_t offset, std::vector<uint8_t> bytes);
    static HostCall key(uint16_t code);
};

using Session = std::vector<HostCall>;

std::string slot_name(uint16_t slot);
// The call as the host made it: "draw_span(-3, 200, 7)", "DriverInfo.copies = 2".
std::string describe(const HostCall& c);

}  // namespace fuzz
