/*
 * Feeds small JSON texts to the lenient readers and checks both the value that comes out and the
 * number of problems noted. A reader takes a JSON value and a Decoder and gives a value or
 * nothing; array and keyed readers take another reader as an argument and apply it to what they
 * find. Problems are counted in a DecodeProblems that the Decoder points to, so the counts show
 * which layer notes a failure: the element reader stays silent, and the array or keyed read around
 * it counts one.
 */
#include "engine/lenient_decoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace panefit;
using nlohmann::json;

namespace {

// A nested element with a required field, as a pane's application is.
struct Named {
    std::string name;
    friend bool operator==(const Named&, const Named&) = default;
};

// Gives nothing both for a missing name and for one that is not text, and notes no problem itself.
// If it did, a failed element would count twice once lossyArray has added its own.
std::optional<Named> readNamed(const json& j, const Decoder& d)
{
    const json* name = decoding::find(j, "name");
    if (!name)
        return std::nullopt;
    auto text = decoding::text(*name, d);
    if (!text)
        return std::nullopt;
    return Named{*text};
}

} // namespace

TEST(LenientDecoding, LossyArraySkipsAndCountsWhatItCannotRead)
{
    struct Row {
        const char* name;
        const char* input;
        std::vector<std::int64_t> elements;
        int problems;
    };
    // In the last row null and 2.5 are each dropped and counted, which leaves 4 and a count of 2;
    // 2.5 is not cut down to 2.
    const Row rows[] = {
        {"one bad element among good ones", R"([1, "x", 3])", {1, 3}, 1},
        {"every element bad", R"(["a", "b"])", {}, 2},
        {"empty array", "[]", {}, 0},
        {"null and float are not integers", "[null, 2.5, 4]", {4}, 2},
    };
    for (const Row& row : rows) {
        // A new counter for each row, because counts add up in the object the Decoder points to.
        DecodeProblems problems;
        auto result = decoding::lossyArray(json::parse(row.input), Decoder{&problems}, decoding::integer);
        ASSERT_TRUE(result.has_value()) << row.name;
        EXPECT_EQ(result->elements, row.elements) << row.name;
        EXPECT_EQ(problems.count, row.problems) << row.name;
    }
}

TEST(LenientDecoding, LossyArrayOfSomethingElseFailsWithoutCounting)
{
    DecodeProblems problems;
    EXPECT_FALSE(decoding::lossyArray(json::parse(R"({"a": 1})"), Decoder{&problems}, decoding::integer));
    EXPECT_EQ(problems.count, 0);

    // Inside a keyed read the failure becomes the default and one problem.
    auto read = decoding::lenient(json::parse(R"({"list": {"a": 1}})"), "list", LossyArray<std::int64_t>{{7}},
                                  Decoder{&problems}, decoding::lossyArrayOf(decoding::integer));
    // The default holds 7, so this list can only have come from the default. The count going from
    // 0 to 1 also shows that the failed array read added nothing of its own.
    EXPECT_EQ(read.elements, std::vector<std::int64_t>{7});
    EXPECT_EQ(problems.count, 1);
}

TEST(LenientDecoding, AFailedNestedElementCountsOnceAndTheNextIsRead)
{
    DecodeProblems problems;
    auto result = decoding::lossyArray(json::parse(R"([{"name": 5}, {"name": "ok"}, {"other": 1}])"),
                                       Decoder{&problems}, readNamed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->elements, std::vector<Named>{{"ok"}});
    // The first element has a name of the wrong type and the third has none: two failed elements,
    // one problem each.
    EXPECT_EQ(problems.count, 2);
}

TEST(LenientDecoding, KeyedReadTellsAbsentAndNullFromUnreadable)
{
    const json object = json::parse(R"({"null": null, "yes": "yes", "flag": true})");
    struct Row {
        const char* key;
        decoding::Entry entry;
        bool expected;
        int problems;
    };
    // Absent and null give the default without a problem, while the text "yes" is present but no
    // boolean, so it gives the default and counts one. The flag is true because the default is
    // false; otherwise a read value would look like the default.
    const Row rows[] = {
        {"absent", decoding::Entry::absent, false, 0},
        {"null", decoding::Entry::null, false, 0},
        {"yes", decoding::Entry::present, false, 1},
        {"flag", decoding::Entry::present, true, 0},
    };
    for (const Row& row : rows) {
        DecodeProblems problems;
        EXPECT_EQ(decoding::lenient(object, row.key, false, Decoder{&problems}, decoding::boolean), row.expected)
            << row.key;
        EXPECT_EQ(problems.count, row.problems) << row.key;
        EXPECT_EQ(decoding::entry(object, row.key), row.entry) << row.key;
    }
}

TEST(LenientDecoding, OptionalKeyedReadIsNothingForAbsentNullAndUnreadable)
{
    const json object = json::parse(R"({"null": null, "bad": [], "good": "x"})");
    // One counter serves all the reads here, so the checks on it depend on their order.
    DecodeProblems problems;
    Decoder d{&problems};
    EXPECT_FALSE(decoding::lenientOptional(object, "absent", d, decoding::text));
    EXPECT_FALSE(decoding::lenientOptional(object, "null", d, decoding::text));
    EXPECT_EQ(problems.count, 0);
    EXPECT_FALSE(decoding::lenientOptional(object, "bad", d, decoding::text));
    EXPECT_EQ(problems.count, 1);
    EXPECT_EQ(decoding::lenientOptional(object, "good", d, decoding::text), "x");
}

TEST(LenientDecoding, WithoutACounterReadingIsTheSameButUncounted)
{
    Decoder uncounted;
    // A Decoder without a counter must accept a problem and drop it.
    uncounted.noteProblem();
    auto result = decoding::lossyArray(json::parse(R"([1, "x"])"), uncounted, decoding::integer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->elements, std::vector<std::int64_t>{1});
    EXPECT_EQ(decoding::lenient(json::parse(R"({"n": "x"})"), "n", std::int64_t{9}, uncounted, decoding::integer), 9);
}

TEST(LenientDecoding, BasicReadersTakeOnlyTheirOwnType)
{
    Decoder d;
    // nlohmann would turn these into numbers silently.
    for (const char* text : {"true", "1.5", "-0.5", "1e-300", "\"1\"", "null", "9223372036854775808",
                             "9223372036854775808.0", "-9.3e18", "1e999"})
        EXPECT_FALSE(decoding::integer(json::parse(text, nullptr, false), d)) << text;
    EXPECT_EQ(decoding::integer(json::parse("-5"), d), -5);
    EXPECT_EQ(decoding::integer(json::parse("9223372036854775807"), d), std::numeric_limits<std::int64_t>::max());
    // A whole number written as a float, as people and other programs do, is that integer.
    EXPECT_EQ(decoding::integer(json::parse("1512.0"), d), 1512);
    EXPECT_EQ(decoding::integer(json::parse("-4e2"), d), -400);
    // The lower limit, minus 2 to the 63rd, is exact as a double and must be accepted. Plus 2 to
    // the 63rd, refused above, is one more than the largest integer.
    EXPECT_EQ(decoding::integer(json::parse("-9223372036854775808.0"), d), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(decoding::int32(json::parse("2147483648"), d));
    EXPECT_FALSE(decoding::int32(json::parse("2147483648.0"), d));
    EXPECT_EQ(decoding::int32(json::parse("-2147483648"), d), std::numeric_limits<int>::min());
    EXPECT_EQ(decoding::int32(json::parse("1.0"), d), 1);
    EXPECT_EQ(decoding::unsignedInteger(json::parse("18446744073709551615"), d), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decoding::unsignedInteger(json::parse("262144.0"), d), 262144u);
    // 1.8446744073709552e19 is 2 to the 64th as a double, one past the largest unsigned value.
    for (const char* text : {"-1", "-1.0", "1.5", "1.8446744073709552e19", "false"})
        EXPECT_FALSE(decoding::unsignedInteger(json::parse(text), d)) << text;

    EXPECT_EQ(decoding::number(json::parse("2"), d), 2.0);
    EXPECT_EQ(decoding::number(json::parse("0.25"), d), 0.25);
    EXPECT_FALSE(decoding::number(json::parse("\"0.25\""), d));
    // JSON text has no way to write infinity or NaN, so these values are built directly.
    EXPECT_FALSE(decoding::number(json(std::numeric_limits<double>::infinity()), d));
    EXPECT_FALSE(decoding::number(json(std::nan("")), d));

    EXPECT_FALSE(decoding::boolean(json::parse("1"), d));
    EXPECT_FALSE(decoding::text(json::parse("1"), d));
}

TEST(LenientDecoding, StrictArrayFailsOnAnyBadElement)
{
    Decoder d;
    auto strings = decoding::arrayOf(decoding::text);
    EXPECT_EQ(strings(json::parse(R"(["a", "b"])"), d), (std::vector<std::string>{"a", "b"}));
    // Where lossyArray would keep "a" and count a problem, the strict reader gives up the whole
    // array.
    EXPECT_FALSE(strings(json::parse(R"(["a", 1])"), d));
    EXPECT_FALSE(strings(json::parse(R"("a")"), d));
}
