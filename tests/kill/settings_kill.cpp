// Settings writes cut short by kill -9, again and again: after every kill the next start reads a
// whole file (never a damaged one), the pair written together is never half there, no completed
// write is lost, and no temporary file of the killed writer stays behind.
//
//   settings_kill [KILLS] [FOLDER]       (default 300 kills in a fresh folder in the temporary folder)
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

// The writer: stores an ever-growing count, each time with the consent pair set to the same
// count in one write, until it is killed. It reports each write that completed through `report`.
[[noreturn]] void Write(const fs::path& file, int report, int32_t from) {
    cp::SetLogEcho(false);
    cp::Settings settings(file);
    for (int32_t n = from;; ++n) {
        const bool pair = n % 2 == 0;
        const bool ok = pair ? settings.SetInts({{"ConsentSet", n}, {"Concent", n}, {"count", n}}) : settings.SetInt("count", n);
        if (!ok) { // say why before stopping: the settings logged it, naming the file
            for (const auto& line : cp::LogLines()) std::fprintf(stderr, "settings_kill: the writer: %s\n", line.text.c_str());
            _exit(3);
        }
        if (::write(report, &n, sizeof n) != sizeof n) _exit(4);
        if (n % 64 == 0) cp::ClearLog();
    }
}

int Fail(int kill, const std::string& what) {
    std::fprintf(stderr, "settings_kill: after kill %d: %s\n", kill, what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("chillypops-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    cp::SetLogEcho(false);
    std::mt19937 random(12345);
    int32_t completed = -1; // the last write the writer said was done
    int damaged = 0, cutShort = 0; // kills that landed inside a write, its temporary file left behind

    for (int k = 1; k <= kills; ++k) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return Fail(k, "no pipe");
        const pid_t child = ::fork();
        if (child < 0) return Fail(k, "no fork");
        if (child == 0) {
            ::close(pipeFds[0]);
            Write(file, pipeFds[1], completed + 1);
        }
        ::close(pipeFds[1]);
        // Let it get some writes done, then kill it at a random moment of one.
        const int first = 1 + int(random() % 4);
        int32_t n;
        for (int i = 0; i < first && ::read(pipeFds[0], &n, sizeof n) == sizeof n; ++i) completed = n;
        ::usleep(useconds_t(random() % 3000));
        ::kill(child, SIGKILL);
        // What it finished before the kill landed still counts.
        while (::read(pipeFds[0], &n, sizeof n) == sizeof n) completed = n;
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return Fail(k, code == 3   ? "a write failed (its lines are above)"
                           : code == 4 ? "the writer could not report a write"
                                       : "the writer stopped by itself (status " + std::to_string(status) + ")");
        }

        // The next start of the game.
        cp::ClearLog();
        cp::Settings settings(file);
        for (const auto& line : cp::LogLines()) {
            if (line.level != cp::LogLevel::Info) return Fail(k, "the start reported: " + line.text);
            cutShort += line.text.find("left by a write that was cut short") != std::string::npos;
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.find(".damaged-") != std::string::npos) ++damaged;
            if (name != "settings.json") return Fail(k, "left behind: " + name);
        }
        if (completed >= 0) {
            const int32_t count = settings.GetInt("count", -1);
            if (count < completed) return Fail(k, "count " + std::to_string(count) + " after write " + std::to_string(completed) + " completed");
            const int32_t consent = settings.GetInt("ConsentSet", -1), concent = settings.GetInt("Concent", -1);
            if (consent != concent) return Fail(k, "ConsentSet " + std::to_string(consent) + " but Concent " + std::to_string(concent));
            if (count - consent > 1) return Fail(k, "the pair is " + std::to_string(count - consent) + " writes behind");
            completed = count; // a write may land just before the kill without being reported
        }
    }
    fs::remove_all(dir);
    std::printf("settings_kill: %d kills (%d inside a write), %d writes completed, %d damaged files, 0 failures\n", kills, cutShort,
                completed + 1, damaged);
    return damaged == 0 ? 0 : 1;
}
