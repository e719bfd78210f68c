/*
 * Chooses the program for a desktop, starts both, and judges what the window shows against
 * Expected(). SetUp runs StartDesktop and then StartProgram, which relies on the desktop pointer
 * the first one sets. Unavailable comes before Started, so a missing program or tool skips the
 * test before a desktop is launched. Started desktops sit in a static map that the tests of one
 * process share, while the program belongs to a single test. The limits on the program's start and
 * end pass through Scaled.
 */
#include "ProgramOnDesktop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

namespace {

// Desktops whose program is another build than this one: the variable that names it, and the
// command that builds and names it.
struct OtherBuild {
    const char* variable;
    const char* maker;
};
// Keyed by the program kind of a desktop's row, not by the desktop's name, so several desktops can
// share an entry. A kind without an entry runs ThisBuildsProgram().
const std::map<std::string, OtherBuild> kOtherBuilds = {
    {"windows", {"NEWTON_WINDOWS_EXE", "bash scripts/windows.sh test"}},
    {"foreign", {"NEWTON_FOREIGN_PROGRAM", "bash scripts/cross.sh arm64 window"}}};

// What another architecture's build lacks to run under qemu-user: the emulator
// (NEWTON_FOREIGN_EMULATOR).
std::string ForeignMissing() {
    const char* emulator = getenv("NEWTON_FOREIGN_EMULATOR");
    if (emulator == nullptr || *emulator == '\0')
        return "an emulator (NEWTON_FOREIGN_EMULATOR)";
    return FirstMissing({emulator});
}

std::string ProgramKind(const std::string& desktop) {
    const SDesktopRow* row = FindDesktopRow(desktop);
    // An unknown desktop gives "", which is no key of kOtherBuilds: ProgramFor then falls back to
    // this build's program, and Unavailable goes on to report the name as not in the table.
    return row != nullptr ? row->program : "";
}

}  // namespace

double Scaled(double seconds) {
    const char* scale = getenv("NEWTON_TIME_SCALE");
    // atof gives 0 for text that is no number, so an unset, malformed, zero or negative scale
    // leaves the limit as it is. A scale of 4 turns 10 seconds into 40.
    return scale != nullptr && atof(scale) > 0 ? seconds * atof(scale) : seconds;
}

double CpuPerSecond(const CProcess& program, double seconds) {
    const double before = program.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = program.CpuSeconds();
    // Two readings of -1 would subtract to 0 and pass for an idle program, hence the test before
    // the subtraction.
    return before < 0 || after < 0 ? -1 : (after - before) / seconds;
}

double WaitUntilIdle(const CProcess& program, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    double figure = CpuPerSecond(program, 0.5);
    // A figure of -1 is below kIdleCpu too and ends the loop, so callers must tell it from a real
    // idle figure. One sample is taken whatever the timeout, and the last may run about half a
    // second past it.
    while (Seconds() < end && figure >= kIdleCpu)
        figure = CpuPerSecond(program, 0.5);
    return figure;
}

std::string ThisBuildsProgram() {
    const char* other = getenv("NEWTON_PROGRAM");
    return other != nullptr ? other : NEWTON_FRACTAL_PATH;
}

std::string ProgramFor(const std::string& desktop) {
    const auto other = kOtherBuilds.find(ProgramKind(desktop));
    if (other == kOtherBuilds.end())
        return ThisBuildsProgram();
    const char* path = getenv(other->second.variable);
    return path != nullptr ? path : "";
}

std::string Unavailable(const std::string& desktop) {
    const std::string program = ProgramFor(desktop);
    if (program.empty() || access(program.c_str(), R_OK) != 0) {
        const OtherBuild& other = kOtherBuilds.at(ProgramKind(desktop));
        return std::string("no program for this desktop (") + other.variable + ": \"" + program +
               "\"; " + other.maker + " builds and names it)";
    }
    // Made only to be asked what it lacks, never started, and gone on return; the desktop that
    // tests use comes from Started.
    const std::unique_ptr<CDesktop> made = MakeDesktop(desktop);
    if (!made)
        return "no desktop " + desktop + " in the table of desktops";
    std::string missing = made->Missing();
    if (missing.empty() && ProgramKind(desktop) == "foreign")
        missing = ForeignMissing();
    return missing.empty() ? "" : missing + " is not installed";
}

CProcess::Env ProgramEnv(const CDesktop& desktop, CProcess::Env env) {
    const char* preload = getenv("NEWTON_TEST_PRELOAD");
    if (preload != nullptr && !desktop.Emulated())
        env["LD_PRELOAD"] = preload;
    return env;
}

CDesktop* Started(const std::string& name) {
    static std::map<std::string, std::unique_ptr<CDesktop>> desktops;
    auto found = desktops.find(name);
    // A null from StartedDesktop is stored as well, so a desktop that failed to start is not tried
    // again for each later test.
    if (found == desktops.end())
        found = desktops.emplace(name, StartedDesktop(name)).first;
    return found->second.get();
}

std::string DesktopName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// Call it only while a value-parameterised test runs, since the file name uses that test's
// parameter. Opening the file truncates it, so the last line recorded for the same what and
// desktop is the one that stays.
void RecordSeen(const std::string& what, const std::string& line) {
    const std::string desktop =
        ::testing::UnitTest::GetInstance()->current_test_info()->value_param();
    std::ofstream(std::string(NEWTON_SEEN_DIR) + "/" + what + "-seen-" + desktop + ".txt") << line;
}

std::vector<std::string> DesktopsOfThisBuild() {
    std::vector<std::string> names;
    for (const SDesktopRow& row : DesktopTable()) {
        if (row.program == "native" || row.program == "xwayland" || row.program == "session")
            names.push_back(row.name);
    }
    return names;
}

std::vector<std::string> NativeX11Desktops() {
    std::vector<std::string> names;
    for (const SDesktopRow& row : DesktopTable()) {
        const std::unique_ptr<CDesktop> desktop = MakeDesktop(row.name);
        if (row.program == "native" && desktop && desktop->OwnXServer() != nullptr)
            names.push_back(row.name);
    }
    return names;
}

int Differing(const CImage& image) {
    int wrong = 0;
    // Walks the image's own pixels, so callers must check its size first: a larger image would
    // read past Expected(), and a smaller one is compared only as far as it goes.
    for (size_t i = 0; i < image.rgb.size(); i++)
        wrong += image.rgb[i] != Expected().rgb[i];
    return wrong;
}

int DifferingScaled(const CImage& shot, const CWindowPlace& place) {
    // A window reaching outside the shot counts as wrong in all its pixels, which also keeps
    // shot.At below within bounds.
    if (place.width <= 0 || place.height <= 0 || place.left < 0 || place.top < 0 ||
        place.left + place.width > shot.width || place.top + place.height > shot.height) {
        return place.width * place.height;
    }
    const CImage& picture = Expected();
    int wrong = 0;
    for (int y = 0; y < place.height; y++) {
        // The picture's rows and columns that the window pixel's area covers.
        const int top = y * picture.height / place.height;
        // The -1 makes the range end at the last row touched. With a 720-row picture in a 480-row
        // window, y = 1 covers rows 1 (720 / 480) to 2 (1439 / 480); in a 1440-row window it
        // covers row 0 alone.
        const int bottom = ((y + 1) * picture.height - 1) / place.height;
        for (int x = 0; x < place.width; x++) {
            const int left = x * picture.width / place.width;
            const int right = ((x + 1) * picture.width - 1) / place.width;
            const uint32_t shown = shot.At(place.left + x, place.top + y);
            bool found = false;
            // One matching picture pixel is enough, and found ends both loops.
            for (int row = top; row <= bottom && !found; row++) {
                for (int column = left; column <= right && !found; column++)
                    found = picture.At(column, row) == shown;
            }
            wrong += !found;
        }
    }
    return wrong;
}

int CheckGrowsFromTop(const CImage& image) {
    const int drawn = RowsFromTop(image);
    // If rows 0 to 9 are drawn, row 10 is black and row 11 is drawn, drawn is 10 and row 11 fails
    // here.
    for (int row = drawn; row < image.height; row++) {
        EXPECT_TRUE(image.RowIsBlack(row)) << "row " << row << " drawn below black row " << drawn;
    }
    int wrong = 0;
    for (int row = 0; row < drawn; row++) {
        for (int column = 0; column < image.width; column++) {
            wrong += image.At(column, row) != Expected().At(column, row);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels differ in the " << drawn << " drawn rows";
    return drawn;
}

int RowsFromTop(const CImage& image) {
    int drawn = 0;
    while (drawn < image.height && !image.RowIsBlack(drawn))
        drawn++;
    return drawn;
}

void ProgramOnDesktop::SetUp() {
    StartDesktop();
    // GTEST_SKIP and ASSERT_NE return only from StartDesktop itself, so their outcome has to be
    // asked for here; otherwise StartProgram would use a null desktop.
    if (IsSkipped() || HasFatalFailure())
        return;
    StartProgram();
}

void ProgramOnDesktop::TearDown() {
    std::string question;
    // gtest runs TearDown after a skipped or failed SetUp too, when desktop may still be null.
    const double slowest = desktop != nullptr ? desktop->SlowestAnswer(question) : 0;
    if (slowest > 0) {
        std::ostringstream seen;
        seen << GetParam() << ": slowest answer of its services " << slowest << " s (" << question
             << ")\n";
        RecordSeen("answer", seen.str());
    }
}

void ProgramOnDesktop::StartDesktop() {
    const std::string& name = GetParam();
    const std::string unavailable = Unavailable(name);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    desktop = Started(name);
    ASSERT_NE(desktop, nullptr) << "the " << name << " desktop did not start";
}

void ProgramOnDesktop::StartProgram() {
    ASSERT_TRUE(program.Start(desktop->Command(ProgramFor(GetParam())),
                              ProgramEnv(*desktop, desktop->Environment())));
    if (desktop->WaitForDrawn(program, Scaled(kShowTimeout)))
        return;
    // Whether it ended (and with what) or runs with no window, and whether the desktop itself
    // ended meanwhile: the first step of finding why.
    if (!desktop->Alive())
        ADD_FAILURE() << "the desktop itself has ended: it crashed or was killed";
    if (program.Running())
        FAIL() << "no window of the program drawing; the program still runs";
    else
        FAIL() << "no window of the program drawing; the program ended with status "
               << program.ExitStatus() << ", output \"" << program.Output() << "\"";
}

// Leaves the program stopped: call ContinueProgram before expecting it to answer anything, a close
// request included. The slice is wall-clock time, so how many rows it adds varies with the
// machine's speed.
void ProgramOnDesktop::RunProgramFor(double seconds) {
    ContinueProgram();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    StopProgram();
}

void ProgramOnDesktop::CloseAndExpectCleanEnd() {
    CloseAndExpectCleanEnd(desktop->CloseBudget());
}

void ProgramOnDesktop::CloseAndExpectCleanEnd(double budget) {
    ASSERT_TRUE(program.Running())
        << "the program ended before the close request (status " << program.ExitStatus() << ")";
    double sent = 0;
    ASSERT_TRUE(desktop->Close(sent)) << "the desktop could not send its close request";
    // The wait uses the wide kEndTimeout rather than the budget, so that a late end is still
    // measured: with a budget of 1 second and an end after 3, this passes and the check on took
    // fails, showing the 3.
    ASSERT_TRUE(program.Wait(Scaled(kEndTimeout))) << "still running after the close request";
    const double took = program.EndedAt() - sent;
    std::cout << "[ CLOSE    ] ended " << took << " s after the request\n";
    EXPECT_LT(took, Scaled(budget)) << "seconds from the request to the end";
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
    EXPECT_EQ(program.Output(), "");
}
