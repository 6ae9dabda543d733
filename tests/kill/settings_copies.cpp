// Two copies of the game on one data folder, as real processes: what one stores is never lost
// nor turned round by the other's writes, even while one of them is killed with kill -9 again
// and again in the middle of its writes.
//
//   settings_copies [KILLS] [FOLDER]     (default 100 kills in a fresh folder in the temporary folder)
//
// First the moments a player meets, each played out in order by two processes: a copy started
// earlier (so it read the file before) acts after the other copy declined personalised adverts.
// Then the race: copy A stores an ever-growing count and the advert answer (the count's parity)
// in one write and is killed at random moments; copy B, in the background as a window does,
// writes a count of its own as fast as it can and never touches the answer. Between kills the
// file is read again and again: it is always whole, neither count ever goes back, and the answer
// always matches A's count.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "settings_copies: %s\n", what.c_str());
    return 1;
}

// A copy of the game in a process of its own. Its body may Pause(): tell the parent it got there
// and wait until the parent lets it go on.
class Copy {
public:
    explicit Copy(const std::function<int(Copy&)>& body) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            up_ = up[1];
            down_ = down[0];
            cp::SetLogEcho(false);
            const int code = body(*this);
            for (const auto& line : cp::LogLines()) // say why, naming the file
                if (line.level != cp::LogLevel::Info) std::fprintf(stderr, "settings_copies: a copy said: %s\n", line.text.c_str());
            _exit(code);
        }
        ::close(up[1]);
        ::close(down[0]);
        up_ = up[0];
        down_ = down[1];
    }
    void Pause() {
        char back;
        if (!Say(1) || ::read(down_, &back, 1) != 1) _exit(8);
    }
    // In the copy: whether the parent told it to stop (it does not wait).
    bool Told() {
        pollfd p{down_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // In the copy: a number for the parent.
    bool Say(int32_t n) { return ::write(up_, &n, sizeof n) == sizeof n; }
    // In the parent: waits until the copy paused or said something; false when it ended instead.
    bool Reached(int32_t* said = nullptr) {
        int32_t n;
        if (::read(up_, &n, sizeof n) != sizeof n) return false;
        if (said) *said = n;
        return true;
    }
    // In the parent: lets it go on.
    void Go() {
        const char byte = 1;
        (void)!::write(down_, &byte, 1);
    }
    // In the parent: waits for its end; its exit code, -1 when it did not exit.
    int Finish() {
        ::close(down_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(up_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid_ > 0; }
    // In another child of the parent: let go of the parent's ends.
    void Forget() {
        ::close(up_);
        ::close(down_);
    }

private:
    pid_t pid_ = -1;
    int up_ = -1, down_ = -1;
};

// The file as a reader sees it, without touching it; false when it is not one whole JSON object.
bool ReadFile(const fs::path& file, nlohmann::json& values) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    values = nlohmann::json::parse(text.str(), nullptr, false);
    return values.is_object();
}

int Value(const nlohmann::json& values, const char* key) {
    return values.contains(key) && values[key].is_number_integer() ? values[key].get<int>() : -1;
}

using Values = std::map<std::string, int32_t>;

struct Moment {
    const char* what;
    Values before; // the file both copies start from
    // What the copy started earlier does after the decline; false when what it sees afterwards is wrong.
    std::function<bool(cp::Settings&)> later;
    Values after; // the whole file at the end
};

std::string Show(const Values& values) {
    std::string text;
    for (const auto& [key, value] : values) text += key + "=" + std::to_string(value) + " ";
    return text;
}

int PlayMoments(const fs::path& dir) {
    const Moment moments[] = {
        {"a copy that only mutes keeps the decline",
         {{"ConsentSet", 1}, {"Concent", 1}},
         [](cp::Settings& s) { return s.SetInt("Muted", 1) && s.Save() && s.GetInt("ConsentSet") == 0; },
         {{"ConsentSet", 0}, {"Concent", 1}, {"Muted", 1}}},
        {"the menu's box in a copy that never saw the answer keeps the decline",
         {},
         [](cp::Settings& s) {
             return s.SetInts({{"Concent", 1}}, {{"ConsentSet", 1}}) && s.Save() && s.GetInt("ConsentSet") == 0;
         },
         {{"ConsentSet", 0}, {"Concent", 1}}},
        {"a later answer in the other copy is the answer",
         {{"ConsentSet", 1}},
         [](cp::Settings& s) { return s.SetInt("ConsentSet", 1) && s.Save(); }, // a grown-up says yes again
         {{"ConsentSet", 1}}},
        {"a key removed by one copy stays removed",
         {{"ConsentSet", 1}, {"rated", 1}, {"lock", 1}},
         [](cp::Settings& s) { return s.DeleteKey("rated") && s.Save() && s.GetInt("ConsentSet") == 0; },
         {{"ConsentSet", 0}, {"lock", 1}}},
    };
    for (const Moment& m : moments) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "settings.json";
        if (!m.before.empty()) {
            cp::Settings seed(file);
            for (const auto& [key, value] : m.before) seed.SetInt(key, value);
        }
        Copy earlier([&](Copy& self) {
            cp::Settings settings(file); // reads the file now
            settings.WriteInBackground(); // as a window does
            self.Pause();                 // the other copy declines meanwhile
            return m.later(settings) ? 0 : 2;
        });
        if (!earlier.started() || !earlier.Reached()) return Fail(std::string(m.what) + ": the earlier copy did not start");
        Copy decliner([&](Copy&) { return cp::Settings(file).SetInt("ConsentSet", 0) ? 0 : 3; });
        if (!decliner.started() || decliner.Finish() != 0) return Fail(std::string(m.what) + ": the decline was not stored");
        earlier.Go();
        const int code = earlier.Finish();
        if (code != 0) return Fail(std::string(m.what) + ": the earlier copy " + (code == 2 ? "saw the wrong values" : "failed"));
        nlohmann::json values;
        if (!ReadFile(file, values)) return Fail(std::string(m.what) + ": the file is not whole");
        if (values.get<Values>() != m.after)
            return Fail(std::string(m.what) + ": the file holds " + Show(values.get<Values>()) + "instead of " + Show(m.after));
    }
    return 0;
}

// Copy A of the race: stores "a" = n with "ConsentSet" = n % 2, from `from` on, until killed;
// reports each write that completed.
[[noreturn]] void CountA(const fs::path& file, int report, int32_t from) {
    cp::SetLogEcho(false);
    cp::Settings settings(file);
    for (int32_t n = from;; ++n) {
        if (!settings.SetInts({{"a", n}, {"ConsentSet", n % 2}})) {
            for (const auto& line : cp::LogLines()) std::fprintf(stderr, "settings_copies: copy A: %s\n", line.text.c_str());
            _exit(3);
        }
        if (::write(report, &n, sizeof n) != sizeof n) _exit(4);
        if (n % 64 == 0) cp::ClearLog();
    }
}

int Race(const fs::path& dir, int kills) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    // Copy B: started after A's first write, so the answer it read is in its memory; writes its
    // own count in the background, as a window does, until told to stop, then says its last.
    std::optional<Copy> b;
    auto startB = [&] {
        b.emplace([&](Copy& self) {
            cp::Settings settings(file);
            settings.WriteInBackground();
            self.Pause();
            int32_t n = 0;
            while (!self.Told()) {
                if (!settings.SetInt("b", ++n)) return 3;
                if (n % 50 == 0 && !settings.Save()) return 3;
                ::usleep(300); // a player's changes come apart, though never this fast
            }
            return settings.Save() && self.Say(n) ? 0 : 3;
        });
        return b->started() && b->Reached();
    };

    std::mt19937 random(2024);
    int32_t completed = -1, lastA = -1, lastB = -1;
    long reads = 0;
    for (int k = 1; k <= kills; ++k) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return Fail("no pipe");
        const pid_t a = ::fork();
        if (a < 0) return Fail("no fork");
        if (a == 0) {
            ::close(pipeFds[0]);
            if (b) b->Forget();
            CountA(file, pipeFds[1], completed + 1);
        }
        ::close(pipeFds[1]);
        int32_t n;
        if (::read(pipeFds[0], &n, sizeof n) == sizeof n) completed = n;
        if (!b) {
            if (!startB()) return Fail("copy B did not start");
            b->Go();
        }
        // Read the file while both write, then kill A at a random moment of a write.
        const int looks = 1 + int(random() % 6);
        for (int i = 0; i < looks; ++i) {
            nlohmann::json values;
            if (!ReadFile(file, values)) return Fail("after kill " + std::to_string(k - 1) + ": the file is not whole");
            ++reads;
            const int va = Value(values, "a"), vb = Value(values, "b"), consent = Value(values, "ConsentSet");
            if (va < lastA) return Fail("A's count went back from " + std::to_string(lastA) + " to " + std::to_string(va));
            if (vb < lastB) return Fail("B's count went back from " + std::to_string(lastB) + " to " + std::to_string(vb));
            if (va >= 0 && consent != va % 2)
                return Fail("the answer is " + std::to_string(consent) + " with A's count " + std::to_string(va) + ": turned round");
            lastA = va;
            lastB = vb;
            ::usleep(useconds_t(random() % 700));
        }
        ::kill(a, SIGKILL);
        while (::read(pipeFds[0], &n, sizeof n) == sizeof n) completed = n;
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(a, &status, 0);
        if (!WIFSIGNALED(status)) return Fail("copy A stopped by itself (status " + std::to_string(status) + ")");
        nlohmann::json values;
        if (!ReadFile(file, values)) return Fail("after kill " + std::to_string(k) + ": the file is not whole");
        if (Value(values, "a") < completed)
            return Fail("after kill " + std::to_string(k) + ": A's write " + std::to_string(completed) + " was lost");
        completed = Value(values, "a"); // a write may land just before the kill without being reported
    }
    if (!b) return Fail("copy B never started");
    b->Go();
    int32_t lastOfB = -1;
    if (!b->Reached(&lastOfB)) return Fail("copy B did not say its last count");
    const int code = b->Finish();
    if (code != 0) return Fail("copy B failed (exit " + std::to_string(code) + ")");
    nlohmann::json values;
    if (!ReadFile(file, values)) return Fail("at the end: the file is not whole");
    if (Value(values, "b") != lastOfB)
        return Fail("B's last count " + std::to_string(lastOfB) + " is " + std::to_string(Value(values, "b")) + " in the file");
    if (Value(values, "a") < completed || Value(values, "ConsentSet") != Value(values, "a") % 2)
        return Fail("at the end: A's count " + std::to_string(Value(values, "a")) + ", answer " +
                    std::to_string(Value(values, "ConsentSet")));
    std::printf("settings_copies: %d kills of copy A, %d writes of A and %d of B kept, %ld reads of the file, 0 failures\n", kills,
                completed + 1, lastOfB, reads);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 100;
    const fs::path dir =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("chillypops-copies-" + std::to_string(::getpid()));
    cp::SetLogEcho(false);
    if (int failed = PlayMoments(dir)) return failed;
    if (int failed = Race(dir, kills)) return failed;
    fs::remove_all(dir);
    return 0;
}
