#pragma once
// The `expect` lines of a walkthrough: what the running game should show at that moment.
//
//   expect scene N | expect log "TEXT" | expect nolog "TEXT" | expect heard CLIP
//   expect sound CLIP | expect nosound [CLIP] | expect sound on|off
//   expect setting KEY VALUE|absent
//   expect NAME absent | expect NAME PROPERTY VALUE... [within X]
#include <string>
#include <vector>

namespace cp {

class Runtime;
class SceneObject;
class SoundLog;

class Expectations {
public:
    Expectations(Runtime& rt, const SoundLog& sounds) : rt_(rt), sounds_(sounds) {}
    // `words` is the whole line, "expect" first; false with `error` saying what was found.
    bool Check(const std::vector<std::string>& words, std::string& error);

private:
    using Words = std::vector<std::string>;
    // The game's own state (scene, log, sounds, settings); false in `handled` for an object's line.
    bool CheckGame(const Words& w, bool& handled, std::string& error);
    bool CheckObject(const Words& w, std::string& error);
    // Where it is and how it is turned and sized; false in `handled` for other properties.
    bool CheckPlace(SceneObject& o, const Words& w, bool& handled, std::string& error);
    // What is drawn of it: colours, sizes, pictures, texts.
    bool CheckLook(SceneObject& o, const Words& w, bool& handled, std::string& error);
    // Buttons, animators, sounds, particles and components.
    bool CheckParts(SceneObject& o, const Words& w, std::string& error);
    // The numbers of the line from `from` on, one by one against `actual`.
    bool Numbers(const std::vector<float>& actual, const Words& w, std::size_t from, bool angles, std::string& error) const;
    bool Flag(bool actual, const Words& w, std::string& error) const;

    Runtime& rt_;
    const SoundLog& sounds_;
    float tolerance_ = 0;
};

} // namespace cp
