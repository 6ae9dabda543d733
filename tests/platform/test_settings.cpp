/*
 * Checks that whole numbers stored under text keys survive in a JSON file through damage, failed
 * writes, symbolic links and a second copy of the game on the same file. The fixture gives each
 * test an empty folder and an empty log; the test then acts through cp::Settings and judges by the
 * bytes on disk, the names left in the folder and the warnings logged. Another Settings built on
 * the same path stands for the next run or for another running copy. Writes are made to fail by
 * putting folders where the file or its temporary file should go, so the tests depend on how that
 * temporary file is named. The log is shared, so warning counts include those of every Settings
 * object built since SetUp.
 */
#include "platform/Settings.h"

#include "platform/Log.h"
#include "support/RunName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are, for comparing byte for byte. A file that cannot be
// opened gives an empty string, so a missing file and an empty one look alike here.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. The stream is a temporary, closed at the end of the statement, so
// the bytes are in the file before the next line of a test reads it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Lists files and folders directly inside the folder, without going deeper. Sorted, because a
// directory iterator promises no order.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives a fresh copy at each call, so a list taken earlier does not grow when later lines are
// logged.
std::vector<std::string> Warnings() {
    std::vector<std::string> lines;
    for (const auto& line : cp::LogLines())
        if (line.level == cp::LogLevel::Warning) lines.push_back(line.text);
    return lines;
}

// Base of all the tests here. The path in `file` is only a name at the start: nothing exists there
// until a test or a Settings object makes it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have slashes in both names, which would make nested folders.
        // "Links/LinkedSettingsTest" with a test ending in "/BesideIt" becomes one folder name
        // with underscores.
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("cp-settings-" + cp::test::RunName() + "-" + name);
        // Clears what a run that ended before TearDown may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.json";
        // The warnings these tests provoke are expected, so they are kept off the output but still
        // recorded. Clearing the log makes the counts start from zero.
        cp::SetLogEcho(false);
        cp::ClearLog();
    }
    void TearDown() override {
        fs::remove_all(dir);
        cp::SetLogEcho(true);
    }
    // Must match the name the settings writer gives its temporary file: the file's path, ".tmp-"
    // and the process id, as in settings.json.tmp-4321 for process 4321. Tests block a write by
    // making a folder here; with another name the obstacle would stand in nobody's way.
    fs::path TempPath() const { return fs::path(file.string() + ".tmp-" + std::to_string(::getpid())); }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsTest, ValuesSurviveIntoTheNextRunAsSortedPrettyJson) {
    {
        cp::Settings settings(file);
        EXPECT_TRUE(settings.SetInt("sound", 1));
        EXPECT_TRUE(settings.SetInt("lock", -3));
        EXPECT_TRUE(settings.SetInt("glace \xE2\x9D\x84", 7)); // any UTF-8 key
    }
    // The keys were set as sound, lock, glace and come out in byte order. The text is compared
    // whole, so the two-space indent, the unescaped UTF-8 and the final line end are part of the
    // format.
    EXPECT_EQ(ReadBytes(file), "{\n  \"glace \xE2\x9D\x84\": 7,\n  \"lock\": -3,\n  \"sound\": 1\n}\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.json"}) << "no temporary file left behind";

    cp::Settings again(file);
    EXPECT_EQ(again.Values(), (std::map<std::string, int32_t>{{"glace \xE2\x9D\x84", 7}, {"lock", -3}, {"sound", 1}}));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SettingsTest, FirstRunHasNoValuesNoWarningAndWritesNothing) {
    // Neither the file nor its folder exists. That is an ordinary first start, so reading must
    // stay silent and must not create the folder.
    cp::Settings settings(dir / "not-yet" / "settings.json");
    EXPECT_FALSE(settings.HasKey("lock"));
    EXPECT_EQ(settings.GetInt("lock"), 0);
    EXPECT_EQ(settings.GetInt("lock", 5), 5);
    EXPECT_TRUE(cp::LogLines().empty());
    EXPECT_FALSE(fs::exists(dir / "not-yet"));

    EXPECT_TRUE(settings.SetInt("lock", 1)); // creates the missing folder
    EXPECT_EQ(cp::Settings(dir / "not-yet" / "settings.json").GetInt("lock"), 1);
}

TEST_F(SettingsTest, BoundaryValuesRoundTripExactly) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    {
        cp::Settings settings(file);
        settings.SetInt("min", kMin);
        settings.SetInt("max", kMax);
    }
    cp::Settings again(file);
    EXPECT_EQ(again.GetInt("min"), kMin);
    EXPECT_EQ(again.GetInt("max"), kMax);

    // The same limits as a person might type them: on one line and in another order. They are the
    // last values accepted; -2147483649 is among the damaged cases below.
    WriteBytes(file, "{\"max\": 2147483647, \"min\": -2147483648}");
    cp::Settings handWritten(file);
    EXPECT_EQ(handWritten.GetInt("min"), kMin);
    EXPECT_EQ(handWritten.GetInt("max"), kMax);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SettingsTest, DeletedKeyIsGoneInTheNextRun) {
    cp::Settings settings(file);
    settings.SetInt("lock", 1);
    settings.SetInt("sound", 0);
    EXPECT_TRUE(settings.DeleteKey("lock"));
    // Deleting a key that is not there succeeds, so the result does not tell whether the key
    // existed.
    EXPECT_TRUE(settings.DeleteKey("never-set"));
    EXPECT_EQ(cp::Settings(file).Values(), (std::map<std::string, int32_t>{{"sound", 0}}));
}

TEST_F(SettingsTest, RefusesKeysThatCannotBeStored) {
    cp::Settings settings(file);
    EXPECT_FALSE(settings.SetInt("", 1));
    // The byte FF cannot occur in UTF-8, so such a key has no place in a JSON text. Like the empty
    // key, it is refused before it reaches memory or disk, with one warning each.
    EXPECT_FALSE(settings.SetInt("bad \xFF utf8", 1));
    EXPECT_TRUE(settings.Values().empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Warnings().size(), 2u);
}

struct DamagedCase {
    // Also becomes the last part of the test's name, so it must be unique in the list and made of
    // letters and digits.
    const char* name;
    std::string bytes;
    const char* problem; // part of the warning that says what is wrong
};

// GoogleTest finds this by the type's namespace and prints the name in place of the raw bytes of
// the case. It has to stay in the same namespace as the type.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedSettingsTest : public SettingsTest, public ::testing::WithParamInterface<DamagedCase> {};

// Damage is met while the Settings object is built: the file is moved aside under a new name, one
// warning is logged and the values start empty.
TEST_P(DamagedSettingsTest, IsKeptAsideReportedOnceAndDefaultsAreUsed) {
    const DamagedCase& damaged = GetParam();
    WriteBytes(file, damaged.bytes);

    cp::Settings settings(file);
    EXPECT_TRUE(settings.Values().empty());

    const auto names = Names(dir);
    // A single entry means the file was renamed, not copied: settings.json itself is gone until
    // the next write.
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 is a test for a prefix. What follows it differs from run to run and is
    // not checked.
    EXPECT_EQ(names[0].rfind("settings.json.damaged-", 0), 0u) << names[0];
    EXPECT_EQ(ReadBytes(dir / names[0]), damaged.bytes) << "the player's bytes are kept as they were";

    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(damaged.problem), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find((dir / names[0]).string()), std::string::npos) << "says where it was kept";

    // The game goes on with a fresh file; the copy kept aside is left alone.
    EXPECT_TRUE(settings.SetInt("lock", 2));
    // Were the old file still in place, or the new one damaged, this fresh reader would not find
    // the 2.
    EXPECT_EQ(cp::Settings(file).GetInt("lock"), 2);
    EXPECT_EQ(ReadBytes(dir / names[0]), damaged.bytes);
}

// Numbers are judged as written: 1e3 is refused although its value is whole. 3000000000 is a whole
// number above 2147483647 and so gets the range message, while the twenty-digit number does not
// even fit 64 bits and is reported as not a whole number. One bad entry makes the whole file count
// as damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(DamagedCase{"Empty", "", "empty"},
                      DamagedCase{"OnlySpaces", " \n", "empty"},
                      DamagedCase{"Truncated", "{\"lock\": 1", "not valid JSON"},
                      DamagedCase{"NotJson", "not json", "not valid JSON"},
                      DamagedCase{"Array", "[1,2]", "not a JSON object"},
                      DamagedCase{"Fraction", "{\"lock\": 1.5}", "\"lock\" is not a whole number"},
                      DamagedCase{"Exponent", "{\"lock\": 1e3}", "\"lock\" is not a whole number"},
                      DamagedCase{"Text", "{\"lock\": \"1\"}", "\"lock\" is not a whole number"},
                      DamagedCase{"Boolean", "{\"lock\": true}", "\"lock\" is not a whole number"},
                      DamagedCase{"TooLarge", "{\"lock\": 3000000000}", "\"lock\" is outside the 32-bit range"},
                      DamagedCase{"TooSmall", "{\"lock\": -2147483649}", "\"lock\" is outside the 32-bit range"},
                      DamagedCase{"Huge", "{\"lock\": 99999999999999999999}", "\"lock\" is not a whole number"},
                      DamagedCase{"EmptyKey", "{\"\": 1}", "empty key"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, ASecondDamagedFileDoesNotReplaceTheFirstCopy) {
    WriteBytes(file, "first");
    cp::Settings first(file);
    // The name is free again, since building `first` moved the damaged file away.
    WriteBytes(file, "second");
    cp::Settings second(file); // most likely within the same second: needs its own name

    std::vector<std::string> kept;
    for (const auto& name : Names(dir)) kept.push_back(ReadBytes(dir / name));
    // The copies are listed by file name, which need not follow the order in which they were made,
    // so their contents are sorted before comparing.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// Unreadable is handled differently from damaged: what cannot be read may still hold good values,
// so it is neither moved aside nor replaced for as long as this object lives.
TEST_F(SettingsTest, UnreadableFileIsLeftInPlaceAndNeverWrittenOver) {
    // As root no permission stops a read, so a folder stands where the file should be.
    fs::create_directories(file / "precious");

    cp::Settings settings(file);
    EXPECT_TRUE(settings.Values().empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find(file.string()), std::string::npos);

    // The result says whether the value reached the file, not whether it was taken: false here,
    // though GetInt already gives the new value.
    EXPECT_FALSE(settings.SetInt("lock", 1));
    EXPECT_EQ(settings.GetInt("lock"), 1) << "kept in memory";
    EXPECT_FALSE(settings.SetInt("lock", 2));
    EXPECT_FALSE(settings.Save());
    // One warning came from the failed read and one from the first refused write. The second
    // SetInt and the Save add none.
    EXPECT_EQ(Warnings().size(), 2u) << "the refusal is reported once";
    EXPECT_TRUE(fs::is_directory(file / "precious"));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.json"});
}

struct FailedWriteCase {
    // Serves as the test's name, under the same limits as in the damaged cases.
    const char* name;
    // Puts something in the way of the next write; returns what to clear away afterwards.
    std::function<fs::path(const fs::path& file, const fs::path& temp)> block;
    // Text of the C library for the error number, so the cases expect its English wording.
    const char* reason; // strerror text expected in the warning
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class FailedWriteTest : public SettingsTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// A good write comes first, so there is a file to keep. The obstacle then stops the next write at
// one of its two steps: making the temporary file, or renaming it over the real one.
TEST_P(FailedWriteTest, KeepsTheLastGoodFileAndRetriesLater) {
    cp::Settings settings(file);
    ASSERT_TRUE(settings.SetInt("lock", 1));
    const std::string before = ReadBytes(file);
    const fs::path obstacle = GetParam().block(file, TempPath());

    EXPECT_FALSE(settings.SetInt("lock", 2));
    EXPECT_EQ(settings.GetInt("lock"), 2) << "the value stays in memory";
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
    // In the rename case the obstacle stands in place of the file, so there are no earlier bytes
    // left to compare.
    if (obstacle != file) {
        EXPECT_EQ(ReadBytes(file), before) << "byte for byte";
    }
    // A failed write has to clear away its own temporary file. The obstacle is passed over because
    // in the first case it bears that very name.
    for (const auto& name : Names(dir)) {
        if (dir / name == obstacle) continue;
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }

    // Once the way is clear, setting the same value again still writes what the file missed.
    fs::remove_all(obstacle);
    // Memory already holds 2, so comparing with memory alone would skip this write and leave 1 in
    // the file. A failed write has to be remembered as still owed.
    EXPECT_TRUE(settings.SetInt("lock", 2));
    EXPECT_EQ(cp::Settings(file).GetInt("lock"), 2);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, FailedWriteTest,
    ::testing::Values(
        FailedWriteCase{"TemporaryFileCannotBeCreated",
                        [](const fs::path&, const fs::path& temp) {
                            // Opening a folder for writing fails, even for root. The folder inside
                            // keeps the obstacle from being empty, so a plain remove cannot clear
                            // it away either.
                            fs::create_directories(temp / "in-the-way");
                            return temp;
                        },
                        "Is a directory"},
        FailedWriteCase{"RenameCannotReplaceTheFile",
                        [](const fs::path& file, const fs::path&) {
                            // The file has to go first, since a folder cannot be made where a file
                            // stands. A rename cannot put a file in place of a folder, so the
                            // write fails at its last step, with the temporary file already
                            // written.
                            fs::remove(file);
                            fs::create_directories(file / "in-the-way");
                            return file;
                        },
                        "Is a directory"}),
    [](const auto& test) { return std::string(test.param.name); });

// A plain file stands where the parent folder should be, so no folder can be made there. Start and
// failed write together leave a single warning.
TEST_F(SettingsTest, FolderThatCannotBeCreatedFailsTheWrite) {
    WriteBytes(dir / "plain-file", "x");
    cp::Settings settings(dir / "plain-file" / "settings.json");
    EXPECT_FALSE(settings.SetInt("lock", 1));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("settings.json"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "plain-file"), "x");
}

TEST_F(SettingsTest, UnchangedValueIsNotWrittenAgain) {
    cp::Settings settings(file);
    ASSERT_TRUE(settings.SetInt("lock", 1));
    fs::create_directories(TempPath()); // any write attempt from now on fails
    EXPECT_TRUE(settings.SetInt("lock", 1));
    EXPECT_TRUE(Warnings().empty());
    // Shows that the obstacle does block a write. Without this line a wrong temporary name would
    // let the checks above pass for no reason.
    EXPECT_FALSE(settings.SetInt("lock", 3));
    fs::remove_all(TempPath());
}

} // namespace

namespace {

// Written on a thread of their own (a window's frames never wait for the disk): the newest values
// win, nothing asked for is lost when the game ends, and a failed write is tried again.
TEST_F(SettingsTest, BackgroundWritesKeepTheNewestValuesAndFinishBeforeTheEnd) {
    {
        cp::Settings settings(file);
        settings.WriteInBackground();
        // In the background true only means the values were taken. Writes may be merged on the
        // way, so no state in between is checked, only the last one: round 200 and half 100.
        for (int i = 1; i <= 200; ++i) ASSERT_TRUE(settings.SetInts({{"round", i}, {"half", i / 2}}));
        ASSERT_TRUE(settings.Save()) << "Save waits for the writes";
        // Read only after Save has returned; before that the file might still hold an earlier
        // round.
        EXPECT_EQ(cp::Settings(file).GetInt("round"), 200);
        ASSERT_TRUE(settings.SetInt("lock", 1));
        // No Save follows on purpose: leaving the block destroys the object, and its destructor
        // has to wait for the two changes above.
        ASSERT_TRUE(settings.DeleteKey("half"));
    } // a write still on its way when the game ends is finished, not dropped
    cp::Settings next(file);
    EXPECT_EQ(next.Values(), (std::map<std::string, int32_t>{{"lock", 1}, {"round", 200}}));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(Warnings().empty());
}

// The same obstacle as in the direct writes, but the failure shows later: SetInt has already
// returned true, and Save is the call that reports it.
TEST_F(SettingsTest, AFailedBackgroundWriteKeepsTheLastGoodFileAndIsTriedAgain) {
    cp::Settings settings(file);
    settings.WriteInBackground();
    ASSERT_TRUE(settings.SetInt("lock", 1));
    ASSERT_TRUE(settings.Save());
    const std::string before = ReadBytes(file);
    fs::create_directories(TempPath() / "in-the-way");
    EXPECT_TRUE(settings.SetInt("lock", 2)) << "taken; the write comes later";
    EXPECT_FALSE(settings.Save()) << "Save tries once more, and says it failed";
    EXPECT_EQ(ReadBytes(file), before);
    // The writer thread and Save may each have tried and failed, depending on timing, so the
    // number of warnings is left open and just their content is checked.
    ASSERT_FALSE(Warnings().empty());
    for (const std::string& w : Warnings()) EXPECT_NE(w.find(file.string()), std::string::npos) << w;
    fs::remove_all(TempPath());
    // No value is set in between, so Save by itself must know that the file is behind memory.
    EXPECT_TRUE(settings.Save()) << "what the file missed is written now";
    EXPECT_EQ(cp::Settings(file).GetInt("lock"), 2);
}

} // namespace

namespace {

// ---- a settings file that is a symbolic link ----

struct LinkCase {
    // Names the test, as in the other case lists.
    const char* name;
    // Makes `file` a link (the data folder is `dir`, another folder is `other`); returns where the values really live.
    std::function<fs::path(const fs::path& file, const fs::path& dir, const fs::path& other)> link;
    bool existing;   // the target holds {"lock": 1} before the start
    bool background; // written on the writer thread, as in a window
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// Runs each kind of link through the same steps, with the writes made either at once or in the
// background.
class LinkedSettingsTest : public SettingsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedSettingsTest, IsWrittenThroughToItsTargetAndStaysALink) {
    const fs::path other = dir / "elsewhere";
    fs::create_directories(other);
    // Called in the body and not in the case list, because the folders exist only once SetUp has
    // run.
    const fs::path target = GetParam().link(file, dir, other);
    // Read before any write, to compare later. A relative link must keep its relative text, and a
    // rename onto `file` itself would have put a plain file in the link's place.
    const fs::path linkText = fs::read_symlink(file);
    if (GetParam().existing) WriteBytes(target, "{\"lock\": 1}");
    {
        cp::Settings settings(file);
        if (GetParam().background) settings.WriteInBackground();
        EXPECT_EQ(settings.GetInt("lock"), GetParam().existing ? 1 : 0);
        EXPECT_TRUE(settings.SetInt("sound", 1));
        // Needed for the background case; for direct writes the value is already stored.
        EXPECT_TRUE(settings.Save());
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), linkText) << "the link is left as it was";
    const std::map<std::string, int32_t> expected =
        GetParam().existing ? std::map<std::string, int32_t>{{"lock", 1}, {"sound", 1}} : std::map<std::string, int32_t>{{"sound", 1}};
    // Read at the target's own path first, then through the link: both have to lead to the same
    // values.
    EXPECT_EQ(cp::Settings(target).Values(), expected) << "the target has the new values";
    EXPECT_EQ(cp::Settings(file).Values(), expected);
    // Both folders are searched, since a temporary file could be left beside the link or beside
    // its target.
    for (const fs::path& folder : {dir, other})
        for (const auto& name : Names(folder)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    EXPECT_TRUE(Warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedSettingsTest,
    ::testing::Values(
        LinkCase{"BesideIt",
                 [](const fs::path& file, const fs::path& dir, const fs::path&) {
                     // A relative target counts from the folder that holds the link, not from the
                     // process's current folder.
                     fs::create_symlink("real.json", file);
                     return dir / "real.json";
                 },
                 true, false},
        LinkCase{"IntoAnotherFolderInTheBackground",
                 [](const fs::path& file, const fs::path&, const fs::path& other) {
                     fs::create_symlink(other / "settings.json", file);
                     return other / "settings.json";
                 },
                 true, true},
        LinkCase{"AChainOfTwoLinks",
                 [](const fs::path& file, const fs::path& dir, const fs::path& other) {
                     // Each hop is resolved from its own folder: settings.json leads to
                     // elsewhere/hop.json, whose "../elsewhere/real.json" goes up one level and
                     // back down to elsewhere/real.json. Resolving both from the data folder would
                     // miss the file.
                     fs::create_symlink("../elsewhere/real.json", dir / "elsewhere" / "hop.json");
                     fs::create_symlink("elsewhere/hop.json", file);
                     return other / "real.json";
                 },
                 true, false},
        LinkCase{"ToAFileNotMadeYet",
                 [](const fs::path& file, const fs::path&, const fs::path& other) {
                     // The link dangles at the start. That counts as a first run, without values
                     // or warnings, and the first write makes the target while the link stays.
                     fs::create_symlink(other / "first.json", file);
                     return other / "first.json";
                 },
                 false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, ALinkThatLeadsNowhereIsReportedAndLeftAlone) {
    fs::create_symlink("settings.json", file); // a loop
    cp::Settings settings(file);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find(file.string()), std::string::npos) << Warnings()[0];
    // Asks the C library for the text, so the check does not depend on its wording. Following a
    // link to itself ends with this error.
    EXPECT_NE(Warnings()[0].find(std::strerror(ELOOP)), std::string::npos) << Warnings()[0];
    EXPECT_FALSE(settings.SetInt("lock", 1));
    EXPECT_EQ(settings.GetInt("lock"), 1) << "kept in memory";
    // Unlike a dangling link, a loop has no target to write to, and replacing the link by a file
    // would destroy what the player set up. The value therefore stays in memory and the write
    // fails.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, ADamagedLinkedFileIsKeptAsideBesideItsTargetAndTheLinkStays) {
    fs::create_directories(dir / "elsewhere");
    const fs::path target = dir / "elsewhere" / "real.json";
    WriteBytes(target, "{\"lock\": ");
    fs::create_symlink(target, file);
    cp::Settings settings(file);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("damaged"), std::string::npos) << Warnings()[0];
    const auto aside = Names(dir / "elsewhere");
    // Nothing but the copy is left beside the target, so the link dangles until the next write
    // makes the target anew.
    ASSERT_EQ(aside.size(), 1u);
    // The copy takes its name from the target, real.json, and not from the link.
    EXPECT_EQ(aside[0].rfind("real.json.damaged-", 0), 0u) << aside[0];
    EXPECT_EQ(ReadBytes(dir / "elsewhere" / aside[0]), "{\"lock\": ");
    EXPECT_TRUE(settings.SetInt("lock", 2));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(cp::Settings(target).GetInt("lock"), 2);
}

// ---- two copies of the game on one file (the two-process test is tests/kill/settings_copies) ----

TEST_F(SettingsTest, EachCopyWritesOnlyWhatItChangedAndThenSeesTheOthers) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "at once");
        // The second round must start without the first round's values; in the first round there
        // is nothing to remove.
        fs::remove(file);
        {
            cp::Settings seed(file);
            seed.SetInts({{"ConsentSet", 1}, {"Concent", 1}, {"rated", 1}});
        }
        // Both copies read the file before either changes it, so each starts from the same three
        // values and the second one's memory goes stale below.
        cp::Settings first(file), second(file);
        if (background) second.WriteInBackground();
        ASSERT_TRUE(first.SetInt("ConsentSet", 0)); // a grown-up declines in one copy
        ASSERT_TRUE(first.DeleteKey("rated"));
        // This copy still remembers ConsentSet as 1 and rated as 1. Writing out its whole memory
        // would undo both of the other copy's changes, so just Muted may be put into what the file
        // holds now.
        ASSERT_TRUE(second.SetInt("Muted", 1)); // the other, which read the file before, mutes
        // The second list holds defaults, used for keys that have no value yet. The file already
        // says ConsentSet 0, so the offered 1 is dropped, although this copy may not have seen the
        // 0 when it is called.
        ASSERT_TRUE(second.SetInts({{"Concent", 1}}, {{"ConsentSet", 1}})); // and its menu's box says yes unless answered
        ASSERT_TRUE(second.Save());
        // Concent and the declined ConsentSet stay, Muted is added, and rated does not come back
        // from the second copy's memory.
        const std::map<std::string, int32_t> expected{{"Concent", 1}, {"ConsentSet", 0}, {"Muted", 1}};
        EXPECT_EQ(cp::Settings(file).Values(), expected);
        EXPECT_EQ(second.Values(), expected) << "the write brought in what the other copy stored";
        // A change made while a write is on its way keeps this copy's value.
        ASSERT_TRUE(second.SetInt("Muted", 0));
        // Lands between two changes of the other copy. In the background round the write of Muted
        // 0 may still be under way, and reading the file back must not replace the newer 1 set
        // next.
        ASSERT_TRUE(first.SetInt("lock", 1));
        ASSERT_TRUE(second.SetInt("Muted", 1));
        ASSERT_TRUE(second.Save());
        EXPECT_EQ(second.GetInt("Muted"), 1);
        EXPECT_EQ(second.GetInt("lock"), 1);
        EXPECT_EQ(cp::Settings(file).GetInt("Muted"), 1);
        // An answer given again in a copy that still had it in memory is written all the same.
        ASSERT_TRUE(first.SetInt("ConsentSet", 1));
        // This copy already holds 0 while the file now says 1, so setting 0 looks like no change
        // from here. Skipping it would leave the other copy's answer standing.
        ASSERT_TRUE(second.SetInt("ConsentSet", 0));
        ASSERT_TRUE(second.Save());
        EXPECT_EQ(cp::Settings(file).GetInt("ConsentSet"), 0);
        // A look at the file brings in the other copy's answer; a change not written yet stays.
        ASSERT_TRUE(second.Save());
        ASSERT_TRUE(first.SetInts({{"ConsentSet", 1}, {"lock", 2}}));
        // Brings in what the other copy stored without a write of its own: memory goes from
        // ConsentSet 0 and lock 1 to 1 and 2.
        second.Refresh();
        EXPECT_EQ(second.GetInt("ConsentSet"), 1);
        EXPECT_EQ(second.GetInt("lock"), 2);
        EXPECT_TRUE(Warnings().empty());
    }
}

TEST_F(SettingsTest, AWriteThatCannotGetTheFolderFromAnotherCopyFailsWithALineAndIsTriedAgain) {
    cp::Settings settings(file);
    ASSERT_TRUE(settings.SetInt("lock", 1));
    // The lock is taken on the folder, not on the settings file, which is replaced by a rename at
    // each write. An flock belongs to the opened descriptor, so a second open in the same process
    // competes like another process would.
    const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // another copy hangs in the middle of its write
    EXPECT_FALSE(settings.SetInt("lock", 2)) << "after a wait, not for ever";
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find(file.string()), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find("another copy of the game"), std::string::npos) << Warnings()[0];
    // Built while the lock is still held: reading does not need it, and the last good value is
    // there.
    EXPECT_EQ(cp::Settings(file).GetInt("lock"), 1);
    ::close(held);
    // Closing the descriptor released the lock, and Save writes the 2 still owed from the failed
    // attempt.
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(cp::Settings(file).GetInt("lock"), 2);
}

} // namespace
