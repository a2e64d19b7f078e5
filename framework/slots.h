// The slot table and the handlers behind it.
//
// Every implemented slot's SlotTable entry points at `slot_entry` (entry.S; or at a
// stub of the handler's own that ends there, see the end of this note), which
// switches to the module's own stack, copies the slot's argument words into
// `slot_args` and calls `dispatch_slot`, which runs the C++ handler found in
// `slot_handlers` by slot number. Unimplemented slots point straight at the
// module's default routine.
//
// The job guard lives in `dispatch_slot`, so no kind has to remember it:
// - A job is open from a successful driver_open until driver_close. A kind's open
//   reports success by returning 0 (a void handler returns 0); any other result is
//   its error number and leaves no job open. There is nothing else to declare or
//   call: whatever handler sits in slot 0, even one installed later by set_slot,
//   starts the job this way, and whatever handler sits in slot 3 ends it, whatever
//   it returns.
// - Outside a job the guarded slots (see `guarded_outside_job`) return at once
//   without running their handler: begin_band answers 1 (a failed page), every
//   other guarded slot 0 (end_band: no more bands; drawing: nothing drawn). So a
//   drawing or band handler may rely on what its open set up (channel codes,
//   buffer segments, page state) and need not test for it.
// - driver_close runs the kind's close after every driver_open, whatever that
//   open returned, and answers 0 without running it when no open came since the
//   last close. So a failed open leaves what it opened (the channel, spool files)
//   to the close, which reports the job's result; a close handler must therefore
//   cope with whatever its open got as far as before it failed.
// - set_option, set_string_option (the spool directory among them), set_clip and
//   driver_open always run. A slot whose entry is the default routine never
//   reaches the dispatch and keeps the default routine's behaviour.
//
// A handler may come with an entry of its own (`with_entry`): a stub that answers
// calls it can decide on the host's stack and jumps to `slot_entry` with BX =
// 4 x slot for the rest. It must answer only what the full path answers inside and
// outside a job, with nothing changed, since it bypasses the guard.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "driver_interface.h"
#include "far_ptr.h"

using SlotFunction = uint16_t (*)();

struct SlotHandler {
    SlotFunction call;  // null: the slot is not implemented
    uint32_t words;     // argument words the entry copies from the host's stack
    void (*entry)() = nullptr;  // the SlotTable entry; null: slot_entry
};
static_assert(sizeof(SlotHandler) == 12, "slot_entry (entry.S) indexes the handlers by this size");

inline constexpr int MAX_SLOTS = 29;
inline constexpr int MAX_SLOT_ARGUMENT_WORDS = 8;

extern "C" {
extern uint16_t slot_args[MAX_SLOT_ARGUMENT_WORDS];
extern SlotHandler slot_handlers[MAX_SLOTS];
extern uint32_t slot_table[];  // offset word, then the (relocated) code segment word
void slot_entry();
}

namespace slot_detail {
template <class T> struct Arg;
template <> struct Arg<uint16_t> {
    static constexpr int words = 1;
    static uint16_t take(const uint16_t* w) { return w[0]; }
};
template <> struct Arg<int16_t> {
    static constexpr int words = 1;
    static int16_t take(const uint16_t* w) { return (int16_t)w[0]; }
};
template <class T> struct Arg<FarPtr<T>> {
    static constexpr int words = 2;
    static FarPtr<T> take(const uint16_t* w) { return {w[0], w[1]}; }
};

template <class... A> struct Offsets {
    // word offset of each argument, in order
    static constexpr int at(int index) {
        constexpr int sizes[] = {Arg<A>::words..., 0};
        int sum = 0;
        for (int i = 0; i < index; ++i) sum += sizes[i];
        return sum;
    }
};
template <class T, T... I> struct Seq {};

template <auto Fn, class R, class... A, int... I> uint16_t call_with(Seq<int, I...>) {
    if constexpr (__is_same(R, void)) {
        Fn(Arg<A>::take(slot_args + Offsets<A...>::at(I))...);
        return 0;
    } else {
        return (uint16_t)Fn(Arg<A>::take(slot_args + Offsets<A...>::at(I))...);
    }
}

template <auto Fn> struct Adapter;
template <class R, class... A, R (*Fn)(A...)> struct Adapter<Fn> {
    static uint16_t call() { return call_with<Fn, R, A...>(__make_integer_seq<Seq, int, sizeof...(A)>{}); }
    static constexpr uint32_t words = (0 + ... + Arg<A>::words);
    static_assert(words <= MAX_SLOT_ARGUMENT_WORDS, "too many slot arguments");
};
}  // namespace slot_detail

// slot_handler<driver_open>: a typed C++ function as a slot; its parameters are
// uint16_t, int16_t or FarPtr<T>, in the host's argument order.
template <auto Fn> constexpr SlotHandler slot_handler = {&slot_detail::Adapter<Fn>::call,
                                                          slot_detail::Adapter<Fn>::words, nullptr};

constexpr SlotHandler with_entry(SlotHandler handler, void (*entry)()) {
    handler.entry = entry;
    return handler;
}

struct SlotHandlers {
    SlotHandler at[MAX_SLOTS];
    constexpr SlotHandler& operator[](int i) { return at[i]; }
    constexpr const SlotHandler& operator[](int i) const { return at[i]; }
};

// The slots that do nothing outside a job, and what they answer there.
constexpr bool guarded_outside_job(uint16_t number) {
    switch (number) {
    case slot::driver_open:
    case slot::set_option:
    case slot::set_string_option:
    case slot::set_clip: return false;
    default: return true;
    }
}
constexpr uint16_t answer_outside_job(uint16_t number) { return number == slot::begin_band ? 1 : 0; }

extern "C" {
extern uint16_t dispatched_slot;  // set by slot_entry for dispatch_slot
uint16_t dispatch_slot();
}

// Rewrites one slot at run time (personality switches): the handler, and the
// SlotTable entry the host's calls go through.
void set_slot(uint16_t number, SlotHandler handler);

// The module's default routine, by deliverable.
enum class DefaultRoutine { return_zero, bare_return, beep };

extern "C" {
void return_zero();
void bare_return();
void default_slot_beep();
extern uint32_t default_routine_address;
}

namespace slot_detail {
template <DefaultRoutine D> inline void* default_routine_of() {
    if constexpr (D == DefaultRoutine::return_zero) return (void*)&return_zero;
    else if constexpr (D == DefaultRoutine::bare_return) return (void*)&bare_return;
    else return (void*)&default_slot_beep;
}
}  // namespace slot_detail

// Defines the module's slot table and handler table from a constant table of
// handlers (null entries get the default routine). Used once per module image.
#define DEFINE_SLOT_TABLE(COUNT, DEFAULT, HANDLERS) \
    static_assert((COUNT) == 28 || (COUNT) == 29);  \
    SLOT_TABLE_BODY_(COUNT, DEFAULT, HANDLERS)

#define SLOT_TABLE_BODY_(COUNT, DEFAULT, HANDLERS)                                              \
    extern "C" {                                                                               \
    SlotHandler slot_handlers[MAX_SLOTS] = {SLOT_HANDLER_LIST_(HANDLERS)};                     \
    __attribute__((section(".slot_table"))) uint32_t slot_table[COUNT] = {                     \
        SLOT_ENTRY_LIST_##COUNT(HANDLERS, DEFAULT)};                                           \
    uint32_t default_routine_address = SLOT_DEFAULT_(DEFAULT);                                 \
    }

#define SLOT_DEFAULT_(DEFAULT) ((uint32_t)(uintptr_t)slot_detail::default_routine_of<DEFAULT>())
#define SLOT_ENTRY_(H, D, i) \
    ((H)[i].call ? (uint32_t)(uintptr_t)((H)[i].entry ? (H)[i].entry : &slot_entry) : SLOT_DEFAULT_(D))
#define SLOT_HANDLER_LIST_(H)                                                             \
    H[0], H[1], H[2], H[3], H[4], H[5], H[6], H[7], H[8], H[9], H[10], H[11], H[12], H[13], \
        H[14], H[15], H[16], H[17], H[18], H[19], H[20], H[21], H[22], H[23], H[24], H[25], \
        H[26], H[27], H[28]
#define SLOT_ENTRY_LIST_28(H, D)                                                                      \
    SLOT_ENTRY_(H, D, 0), SLOT_ENTRY_(H, D, 1), SLOT_ENTRY_(H, D, 2), SLOT_ENTRY_(H, D, 3),           \
        SLOT_ENTRY_(H, D, 4), SLOT_ENTRY_(H, D, 5), SLOT_ENTRY_(H, D, 6), SLOT_ENTRY_(H, D, 7),       \
        SLOT_ENTRY_(H, D, 8), SLOT_ENTRY_(H, D, 9), SLOT_ENTRY_(H, D, 10), SLOT_ENTRY_(H, D, 11),     \
        SLOT_ENTRY_(H, D, 12), SLOT_ENTRY_(H, D, 13), SLOT_ENTRY_(H, D, 14), SLOT_ENTRY_(H, D, 15),   \
        SLOT_ENTRY_(H, D, 16), SLOT_ENTRY_(H, D, 17), SLOT_ENTRY_(H, D, 18), SLOT_ENTRY_(H, D, 19),   \
        SLOT_ENTRY_(H, D, 20), SLOT_ENTRY_(H, D, 21), SLOT_ENTRY_(H, D, 22), SLOT_ENTRY_(H, D, 23),   \
        SLOT_ENTRY_(H, D, 24), SLOT_ENTRY_(H, D, 25), SLOT_ENTRY_(H, D, 26), SLOT_ENTRY_(H, D, 27)
#define SLOT_ENTRY_LIST_29(H, D) SLOT_ENTRY_LIST_28(H, D), SLOT_ENTRY_(H, D, 28)
