#pragma once
// The player's language: which one is in use, its texts and its number words.
//
// Texts are keyed by their English words (the scene files keep them as they are); a language's
// catalogue is content/locale/CODE.mo, compiled from CODE.po by msgfmt (tools/make-catalogues),
// and read here without the C library's gettext, so that every home of the game (desktop,
// browser, Android) reads it the same way. A text without a translation shows in English. A
// catalogue that is missing or damaged is said in one line naming it, and the game goes on in
// English.
//
// The language comes from `--lang CODE`, else from the grown-ups' choice kept in the setting
// "lang" (the language's id below), else from the system's preferred languages (the first one
// supported), else English.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compat/PageLetters.h"

namespace cp::lang {

struct Language {
    const char* code;   // "en", "pt-BR", "zh-Hans": also the name of its catalogue and sound folder
    int id;             // kept in the setting; never reused
    const char* name;   // in the language itself, for the grown-ups' list
    bool rightToLeft;
};

// The setting that keeps the grown-ups' choice (absent: follow the system).
inline constexpr char kSettingKey[] = "lang";

// English first, then the others in the order the grown-ups' list shows them.
const std::vector<Language>& All();
const Language& English();
const Language* ByCode(std::string_view code); // exact code ("pt-BR")
const Language* ById(int id);
// The supported language a system locale names ("pt_BR.UTF-8", "zh-Hans-CN", "de-AT", "ar"),
// nullptr for none. Chinese written in the traditional script (zh-TW, zh-HK, zh-Hant) is none.
const Language* ForLocale(std::string_view locale);
// The first of the system's preferred locales that is supported; English when none is.
const Language& Match(const std::vector<std::string>& preferred);

// The system's preferred locales, most preferred first: set by the back end (SDL's preferred
// locales on the desktop; a browser build reads navigator.languages). Empty while unset.
using SystemLocales = std::vector<std::string> (*)();
void SetSystemLocales(SystemLocales hook);
std::vector<std::string> SystemPreferred();

// One language's texts, read from a compiled catalogue (.mo).
class Catalogue {
public:
    // False with `error` saying what is wrong (no file, not a catalogue, cut short...).
    bool Load(const std::filesystem::path& file, std::string& error);
    bool LoadBytes(std::string_view bytes, std::string& error);
    // The translation of `english` (said in `context` when given); empty when there is none.
    std::string_view Find(std::string_view english, std::string_view context = {}) const;
    std::size_t size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_; // "context\x04english" or "english"
};

// Switches to `code` (a supported code; anything else is English), reading its catalogue from
// `contentDir`/locale. False, said in the log, when the catalogue cannot be read: the game is
// then in English. In a page whose font for that language's script is still coming, the
// language in use stays until it is in (Waiting, LettersIn); when it cannot be had (offline,
// never fetched), it stays for good, and this is false.
bool Use(std::string_view code, const std::filesystem::path& contentDir);
const Language& Current();
// The language switched to whose letters a page is still fetching (empty for none): the game
// speaks Current() until they are in.
const std::string& Waiting();
// The page's fetch of Waiting()'s letters ended (in, or not to be had): that language is used
// now, or the texts stay as they are, said in the log. False when none was waiting.
bool LettersIn();
// Where a language's letters stand: the page's answer (compat::WantLetters) unless set (tests);
// nullptr sets it back.
using LettersHook = compat::Letters (*)(std::string_view code);
void SetLettersHook(LettersHook hook);
const std::filesystem::path& ContentDir();

// `english` in the current language (itself when there is no translation).
std::string_view Tr(std::string_view english);
// The same for a text with one whole number in it, written "%d".
std::string TrNumber(std::string_view english, long long value);

// `n` (0 to 999) in the words of `code`'s language ("three hundred and forty-seven",
// "trois cent quarante-sept", "三百四十七"); the current language when `code` is empty.
std::string NumberInWords(int n, std::string_view code = {});
// The number `words` says in the current language or in English (0 to 999); false for none.
bool ReadNumberWords(std::string_view words, int& out);

// The clip to play for `clip`: the current language's recording (sounds/CODE/CLIP.ogg, named
// "CODE/CLIP") when there is one, else `clip` itself (the English recording).
const std::string& VoiceClip(const std::string& clip);
// Recordings came in since the clips were last looked for (a page's voices arrive after its
// start): each is looked for again.
void ForgetVoiceClips();

} // namespace cp::lang
