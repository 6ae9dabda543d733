#pragma once
// Shared by the benchmarks that launch the game as a player would: an X server of their own and
// the environment a program starts in, off-screen or in a window.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cp::bench {

// An X server of the benchmark's own (Xvfb), for windows as a desktop shows them; its display
// name, or empty when Xvfb is not installed. Stopped when the benchmark ends.
inline std::string OwnDisplay() {
    static std::string display;
    static pid_t server = 0;
    static bool tried = false;
    if (tried) return display;
    tried = true;
    int ready[2];
    if (pipe(ready) != 0) return display;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr};
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    std::string number;
    char c;
    while (spawned == 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (spawned != 0 || number.empty()) return display;
    display = ":" + number;
    std::atexit([] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    });
    return display;
}

enum class Screen { Offscreen, Window };

// The environment the programs start in: SDL's off-screen driver, or a window on a display
// (the benchmark's own when it has none).
inline bool ScreenEnvironment(Screen screen, std::vector<std::string>& env, std::string& error) {
    if (screen == Screen::Offscreen) {
        env = {"SDL_VIDEODRIVER=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="};
        return true;
    }
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) display = OwnDisplay();
    if (display.empty()) {
        error = "no display and no Xvfb to make one";
        return false;
    }
    env = {"SDL_VIDEODRIVER=", "DISPLAY=" + display};
    return true;
}

// The environment a program is started with: this process's own, each variable that `env` names
// replaced by its value there, and one given as "NAME=" left out.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& env) {
    std::vector<std::string> out;
    auto overridden = [&](const std::string& entry) {
        for (const std::string& e : env)
            if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) out.emplace_back(*e);
    for (const std::string& e : env)
        if (e.back() != '=') out.push_back(e);
    return out;
}

} // namespace cp::bench
