// The layers as the build keeps them: platform/ and game/ never include SDL, and platform/ names
// nothing of the game's content (no object of our scenes, no sprite, sound or clip they use), so
// that the runtime stays a runtime any game could use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ClassInfo.h"
#include "platform/PlatformComponents.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(CHILLY_TEST_DIR).parent_path();

// Files still being moved to their layer; each entry goes once the move is done.
const std::set<std::string> kBeingMoved = {};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The code of a C++ source without its comments; string literals are kept.
std::string WithoutComments(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') { // a literal, escapes and all
            const char quote = text[i];
            out += text[i];
            for (++i; i < text.size() && text[i] != quote; ++i) {
                out += text[i];
                if (text[i] == '\\' && i + 1 < text.size()) out += text[++i];
            }
            if (i < text.size()) out += text[i];
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What is wrong with a source of the layer: SDL included (when `noSdl`), or a string literal
// that is one of `content`. One line each.
std::vector<std::string> Findings(const std::string& source, bool noSdl, const std::set<std::string>& content) {
    std::vector<std::string> found;
    std::istringstream lines(WithoutComments(source));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (noSdl && hash != std::string::npos && line.compare(hash, 8, "#include") == 0 &&
            (line.find("<SDL") != std::string::npos || line.find("\"SDL") != std::string::npos))
            found.push_back("includes SDL: " + line.substr(hash));
        for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
            std::size_t end = at + 1;
            while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
            if (end >= line.size()) break;
            const std::string literal = line.substr(at + 1, end - at - 1);
            if (content.contains(literal)) found.push_back("names the game's \"" + literal + "\"");
            at = end;
        }
    }
    return found;
}

// Every object name of our scenes (but those that are also the names of component classes, such
// as "Canvas") and every sprite, sound and clip they use.
std::set<std::string> GameContent() {
    static const bool registered = (cp::RegisterPlatformComponents(), true);
    (void)registered;
    const fs::path content = kSource / "content";
    std::set<std::string> words;
    auto isResource = [&](const std::string& s) {
        std::error_code ec;
        if (s.empty() || s.size() > 200 || s.find_first_of(" ,;") != std::string::npos) return false; // prose, not a path
        return fs::exists(content / "sprites" / (s + ".svg")) || fs::exists(content / "sounds" / (s + ".ogg")) ||
               fs::exists(content / "sounds" / (s + ".wav")) || fs::exists(content / "clips" / (s + ".json"));
    };
    auto walk = [&](auto& self, const nlohmann::json& j) -> void {
        if (j.is_object()) {
            if (auto name = j.find("name"); name != j.end() && name->is_string() && !cp::ClassRegistry::Get().Find(name->get<std::string>()))
                words.insert(name->get<std::string>());
            for (auto& [k, v] : j.items()) self(self, v);
        } else if (j.is_array()) {
            for (auto& v : j) self(self, v);
        } else if (j.is_string() && isResource(j.get<std::string>())) {
            words.insert(j.get<std::string>());
        }
    };
    for (auto& e : fs::directory_iterator(content / "scenes"))
        if (e.path().extension() == ".json") walk(walk, nlohmann::json::parse(ReadAll(e.path())));
    words.erase("");
    return words;
}

TEST(Layers, TheCheckFindsWhatItLooksFor) {
    const std::set<std::string> content = {"Truck", "Shared/star"};
    struct Case {
        const char* what;
        const char* source;
        bool noSdl;
        std::size_t findings;
    };
    const Case cases[] = {
        {"SDL included", "#include <SDL.h>\n", true, 1},
        {"SDL included by quotes", "  #include \"SDL_rect.h\"\n", true, 1},
        {"SDL where it may be", "#include <SDL.h>\n", false, 0},
        {"an object of a scene", "Find(\"Truck\");\n", true, 1},
        {"a sprite of a scene", "auto s = \"Shared/star\"; auto t = \"Truck\";\n", true, 2},
        {"only in a comment", "// Find(\"Truck\")\n/* \"Shared/star\" */ int x;\n", true, 0},
        {"a longer word", "Find(\"TruckBed\"); Find(\"Truck \");\n", true, 0},
        {"an escaped quote", "auto s = \"say \\\"Truck\\\"\";\n", true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Findings(c.source, c.noSdl, content).size(), c.findings) << c.what;
}

TEST(Layers, PlatformAndGameIncludeNoSdlAndPlatformNamesNoContent) {
    const std::set<std::string> content = GameContent();
    ASSERT_TRUE(content.contains("Truck") && content.contains("Shared/star")) << "the scenes were read";
    for (const char* layer : {"platform", "game"}) {
        int files = 0;
        for (auto& e : fs::recursive_directory_iterator(kSource / layer)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string rel = fs::relative(e.path(), kSource).generic_string();
            ++files;
            const bool platform = std::string(layer) == "platform";
            const bool moving = kBeingMoved.contains(rel);
            for (const std::string& f : Findings(ReadAll(e.path()), true, platform && !moving ? content : std::set<std::string>{}))
                ADD_FAILURE() << rel << ": " << f;
        }
        EXPECT_GT(files, 10) << layer;
    }
}

} // namespace
