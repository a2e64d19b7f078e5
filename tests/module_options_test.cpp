// The host's option table of every module against the module itself: each value
// an option lists, set as drvhost sets it, changes what the module publishes or
// sends exactly where the table gives it a meaning of its own; a value outside
// the table is refused with the option's line.
#include <gtest/gtest.h>

#include <map>

#include "deliverables.h"
#include "dpalette_rig.h"
#include "host/film_recorders.h"
#include "host/job_runner.h"
#include "host/module_options.h"
#include "host/screen_camera_job.h"

namespace {

// Everything a job shows of the module: results, DriverInfo, channel calls,
// device ports written, and what the film recorders' devices took.
struct Effect {
    uint16_t open = 0, close = 0;
    std::vector<uint8_t> info;
    std::vector<std::vector<uint8_t>> channel;
    std::map<uint16_t, uint64_t> ports;
    std::vector<uint8_t> device;
    std::string camera;
    bool operator==(const Effect&) const = default;
};

// A small page in device dots that lies inside every module's page: a grey
// rectangle (halftones), a line and a picture (error diffusion).
host::PageFile page_with(const std::vector<host::Option>& options) {
    host::PageFile job = host::parse_page_file(
        "page\n  clip 0 0 150 150\n  grey 128\n  rect 5 5 60 60\n  grey 0\n  polyline 70 10 140 120\n"
        "  colour 200 40 90\nend\n",
        "options-page");
    host::Picture picture{16, 16, {}};
    for (int i = 0; i < 16 * 16; ++i)
        for (int c = 0; c < 3; ++c) picture.rgb.push_back(uint8_t((i * 7 + c * 60) % 256));
    job.pictures.push_back(picture);
    host::Command image{host::Command::image, {80, 140}};
    image.picture = 0;
    job.pages[0].commands.push_back(image);
    job.options = options;
    return job;
}

// Settings the module needs to open, or to show the option under test at all.
std::vector<host::Option> context_of(const std::string& deliverable) {
    if (deliverable == "dpalette") return {{false, 0, 0, ""}, {false, 1, 0, ""}};
    // Width 1024 puts the recorder in mode 1, so a default of option 2 that
    // holds only after 512wide shows.
    if (deliverable == "filmrec") return {{false, 0, 3, ""}, {false, 1, 1, ""}};
    if (deliverable == "pcl5") return {{false, 3, 1, ""}};  // the dither shows in the raster personality only
    return {};
}

Effect run(const std::string& deliverable, std::vector<host::Option> options) {
    emu::DriverSession s(driver_path(deliverable));
    const host::PageFile job = page_with(options);
    const auto film = host::FilmRecorderHost::for_module(deliverable);
    if (film) film->attach(s, job, {});
    if (deliverable == "dpalette") s.dos().put_file("\\dpalette.cfg", dpalette_test::DpConfig().bytes());
    if (deliverable == "screenfilm") host::prepare_screen_camera(s, job, {});
    host::JobRunner runner(s);
    runner.set_max_passes(5000);
    const host::JobResult r = runner.run(job);
    Effect e{r.open_result, r.close_result};
    if (s.has_info()) {
        const DriverInfo info = s.info();
        const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
        e.info.assign(bytes, bytes + sizeof info);
    }
    for (const emu::ChannelCall& c : s.channel().calls()) {
        std::vector<uint8_t> call = {uint8_t(c.kind)};
        call.insert(call.end(), c.bytes.begin(), c.bytes.end());
        e.channel.push_back(call);
    }
    e.ports = s.machine().port_writes();
    if (film) e.device = film->bytes();
    e.camera = s.camera().received();
    return e;
}

// The option set last, as drvhost's --option N=V checks it, after the context's
// own setting of that number, if any.
std::vector<host::Option> with(const std::string& deliverable, const host::ModuleOption& o, uint16_t value) {
    std::vector<host::Option> options;
    for (const host::Option& c : context_of(deliverable))
        if (c.number != o.number) options.push_back(c);
    options.push_back(host::checked_option(*host::module_options(deliverable),
                                           std::to_string(o.number) + "=" + std::to_string(value)));
    return options;
}

class ModuleOptionTable : public ::testing::TestWithParam<Deliverable> {};

TEST_P(ModuleOptionTable, EachValueDoesWhatItsMeaningSays) {
    const std::string name = GetParam().name;
    const auto table = host::module_options(name);
    ASSERT_TRUE(table) << "no option table for " << name;
    const std::vector<host::Option> context = context_of(name);
    const Effect unset = run(name, context);
    ASSERT_EQ(unset.open, 0) << "the job must open for its options to show";
    for (const host::ModuleOption& o : table->options) {
        // Values with one meaning must act alike, values with two meanings not.
        std::vector<std::pair<std::string, uint16_t>> cases;
        for (const host::OptionValue& v : o.values) cases.push_back({v.meaning, v.value});
        if (o.values.empty())
            for (uint16_t v : {o.low, o.high}) cases.push_back({std::to_string(v), v});
        if (o.larger_as) {
            const auto as = std::find_if(o.values.begin(), o.values.end(),
                                         [&](const host::OptionValue& v) { return v.value == *o.larger_as; });
            ASSERT_NE(as, o.values.end()) << host::describe(o);
            // 256 catches a module that keeps only the value's low byte.
            for (uint16_t v : {uint16_t(o.highest_listed() + 5), uint16_t(256), o.larger_up_to})
                if (v > o.highest_listed() && v <= o.larger_up_to) cases.push_back({as->meaning, v});
        }
        std::vector<Effect> effects;
        for (const auto& c : cases) effects.push_back(run(name, with(name, o, c.second)));
        for (size_t i = 0; i < cases.size(); ++i) {
            if (o.changes_nothing) {
                EXPECT_EQ(effects[i], unset) << host::describe(o) << ": value " << cases[i].second;
                continue;
            }
            for (size_t j = 0; j < i; ++j) {
                if (cases[i].first == cases[j].first)
                    EXPECT_EQ(effects[i], effects[j]) << "option " << o.number << " values " << cases[j].second
                                                      << " and " << cases[i].second << " should act alike";
                else
                    EXPECT_NE(effects[i], effects[j]) << "option " << o.number << " values " << cases[j].second
                                                      << " and " << cases[i].second << " should differ";
            }
        }
        const bool context_sets_it =
            std::any_of(context.begin(), context.end(), [&](const host::Option& c) { return c.number == o.number; });
        if (o.default_value && !context_sets_it) {
            for (size_t i = 0; i < cases.size(); ++i)
                if (cases[i].second == *o.default_value)
                    EXPECT_EQ(effects[i], unset) << host::describe(o) << ": the default is not the module's";
        }
    }
}

TEST_P(ModuleOptionTable, RequiredOptionsAreThoseTheOpenFailsWithout) {
    const std::string name = GetParam().name;
    const auto table = host::module_options(name);
    ASSERT_TRUE(table);
    for (const host::ModuleOption& o : table->options) {
        if (!o.required) continue;
        std::vector<host::Option> options = context_of(name);
        std::erase_if(options, [&](const host::Option& c) { return c.number == o.number; });
        const Effect without = run(name, options);
        EXPECT_NE(without.open, 0) << host::describe(o);
        EXPECT_FALSE(table->status_meaning(without.open).empty()) << "open status " << without.open;
    }
}

TEST_P(ModuleOptionTable, ValuesOutsideTheTableAreRefusedWithTheOptionsLine) {
    const auto table = host::module_options(GetParam().name);
    ASSERT_TRUE(table);
    for (const host::ModuleOption& o : table->options) {
        const std::string n = std::to_string(o.number);
        for (const host::OptionValue& v : o.values) {
            EXPECT_EQ(host::checked_option(*table, n + "=" + std::to_string(v.value)).value, v.value);
            if (v.name.empty()) continue;
            // A name two values share must mean one thing.
            const uint16_t named = host::checked_option(*table, n + "=" + v.name).value;
            EXPECT_EQ(std::find_if(o.values.begin(), o.values.end(), [&](const auto& x) { return x.value == named; })
                          ->meaning,
                      v.meaning)
                << v.name;
        }
        uint16_t above = 0;
        for (const host::OptionValue& v : o.values) above = std::max<uint16_t>(above, uint16_t(v.value + 1));
        if (o.values.empty()) above = uint16_t(o.high + 1);
        if (o.larger_as) above = uint16_t(o.larger_up_to + 1);
        for (const std::string& bad : {std::to_string(above), std::string("abc"), std::string("-1")}) {
            if (bad == "0") continue;  // a range that takes every value
            try {
                host::checked_option(*table, n + "=" + bad);
                ADD_FAILURE() << GetParam().name << " option " << n << " took " << bad;
            } catch (const host::OptionError& e) {
                EXPECT_NE(std::string(e.what()).find(host::describe(o)), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_THROW(host::checked_option(*table, "99=0"), host::OptionError);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ModuleOptionTable, ::testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param); });

TEST(ModuleOptionTable, NamesSelectTheirValues) {
    const auto escp = host::module_options("escp24-wide");
    ASSERT_TRUE(escp);
    EXPECT_EQ(host::checked_option(*escp, "2=360x180").value, 2);
    EXPECT_EQ(host::checked_option(*escp, "3=13.2x10in").value, 1);
    const auto sixbit = host::module_options("sixbit-colour");
    ASSERT_TRUE(sixbit);
    // Two modes of one resolution: the second, with its lighter tones, has a name of its own.
    EXPECT_EQ(host::checked_option(*sixbit, "2=360x180").value, 1);
    EXPECT_EQ(host::checked_option(*sixbit, "2=360x180-light").value, 2);
    const auto cmyspool = host::module_options("cmyspool-wide");
    ASSERT_TRUE(cmyspool);
    EXPECT_EQ(host::checked_option(*cmyspool, "2=raster").value, 1);
    EXPECT_EQ(host::checked_option(*cmyspool, "3=3024x4800").value, 1);
    EXPECT_EQ(host::raw_option("2=7").value, 7);
    EXPECT_EQ(host::raw_option("9=0xFFFF").value, 0xFFFF);
}

TEST(ModuleOptionTable, LargerValuesTheModuleTakesAlikeAreListed) {
    const auto pcl5 = host::module_options("pcl5");
    ASSERT_TRUE(pcl5);
    EXPECT_EQ(host::checked_option(*pcl5, "4=7").value, 7);
    EXPECT_NE(host::describe(*pcl5->option(4)).find("(random (raster personality)); any larger value as 2; default 0"),
              std::string::npos)
        << host::describe(*pcl5->option(4));
    const auto pclcolour = host::module_options("pclcolour");
    ASSERT_TRUE(pclcolour);
    EXPECT_NE(host::describe(*pclcolour->option(4)).find("; any larger value up to 255 as 1;"), std::string::npos)
        << host::describe(*pclcolour->option(4));
}

TEST(ModuleOptionTable, StatusesNameTheirMeaning) {
    // threepass's failed open, whose close reports it too; a kind without error numbers.
    EXPECT_EQ(host::job_statuses(host::module_options("threepass"), 2, 3),
              "open status 2 (a spool file could not be created in the spool directory), close status 3 (a spool "
              "file write or read failed (disk full or file gone); after an open that returned 2, that open's "
              "failure)");
    EXPECT_EQ(host::status_text(host::module_options("postscript"), 9), "status 9");
}

}  // namespace
