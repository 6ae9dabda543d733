#pragma once
// SDL2_image, SDL2_ttf and SDL2_mixer, each opened the first time the game needs it rather than
// linked: together they bring some eighty libraries (codecs, synthesisers, font shapers) whose
// loading would otherwise sit on every start, while a later start draws its first frame from the
// disk cache and opens sound only once that frame is shown. Each library is opened by its SONAME
// (SDL_LoadObject) with a table of the functions the game calls. A library that is missing, or
// lacks one of those functions, is said once in the log, naming it, and its getter then returns
// nullptr for good: the game goes on without new pictures, new text or sound.
// Built with CHILLY_LINK_SDL_LIBS (Android, which packages them; the tools), the tables simply
// hold the linked functions. Every getter is safe to call from any thread.
#include <string>
#include <string_view>

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <filesystem>
#include <string>
#include <SDL_ttf.h>

namespace cp::sdl {

// Each library's functions, listed once: the member a table calls it by, and its name in the
// library. The tables, the names looked up and the linked build's addresses all come from these.
#define CP_IMAGE_FUNCTIONS(X) \
    X(Init, IMG_Init) \
    X(LoadRw, IMG_Load_RW) /* files are read by the game itself, without blocking */ \
    X(LoadSizedSvg, IMG_LoadSizedSVG_RW) \
    X(SavePngRw, IMG_SavePNG_RW)

#define CP_TEXT_FUNCTIONS(X) \
    X(Init, TTF_Init) \
    X(Quit, TTF_Quit) \
    X(OpenFont, TTF_OpenFont) \
    X(CloseFont, TTF_CloseFont) \
    X(FontHeight, TTF_FontHeight) \
    X(SetFontHinting, TTF_SetFontHinting) \
    X(SetFontWrappedAlign, TTF_SetFontWrappedAlign) \
    X(SizeUtf8, TTF_SizeUTF8) \
    X(RenderUtf8Blended, TTF_RenderUTF8_Blended) \
    X(RenderUtf8BlendedWrapped, TTF_RenderUTF8_Blended_Wrapped) \
    /* texts in several scripts: each letter in the first font that has it, shaped by HarfBuzz */ \
    X(FontAscent, TTF_FontAscent) \
    X(GlyphIsProvided32, TTF_GlyphIsProvided32) \
    X(SetFontDirection, TTF_SetFontDirection) \
    X(SetFontScriptName, TTF_SetFontScriptName)

#define CP_SOUND_FUNCTIONS(X) \
    X(Init, Mix_Init) \
    X(Quit, Mix_Quit) \
    X(OpenAudio, Mix_OpenAudio) \
    X(CloseAudio, Mix_CloseAudio) \
    X(AllocateChannels, Mix_AllocateChannels) \
    X(LoadWavRw, Mix_LoadWAV_RW) \
    X(FreeChunk, Mix_FreeChunk) \
    X(PlayChannelTimed, Mix_PlayChannelTimed) \
    X(HaltChannel, Mix_HaltChannel) \
    X(Playing, Mix_Playing) \
    X(Volume, Mix_Volume) \
    X(MasterVolume, Mix_MasterVolume) \
    X(Pause, Mix_Pause) \
    X(Resume, Mix_Resume) \
    X(QuerySpec, Mix_QuerySpec) \
    X(SetPostMix, Mix_SetPostMix) \
    /* a long clip (the music) played as it is decoded, from its file's bytes */ \
    X(LoadMusRw, Mix_LoadMUS_RW) \
    X(FreeMusic, Mix_FreeMusic) \
    X(MusicDuration, Mix_MusicDuration) \
    X(PlayMusic, Mix_PlayMusic) \
    X(HaltMusic, Mix_HaltMusic) \
    X(PlayingMusic, Mix_PlayingMusic) \
    X(VolumeMusic, Mix_VolumeMusic) \
    X(PauseMusic, Mix_PauseMusic) \
    X(ResumeMusic, Mix_ResumeMusic)

#define CP_LIBRARY_MEMBER(member, function) decltype(&function) member;
struct ImageLibrary {
    CP_IMAGE_FUNCTIONS(CP_LIBRARY_MEMBER)
};
struct TextLibrary {
    CP_TEXT_FUNCTIONS(CP_LIBRARY_MEMBER)
};
struct SoundLibrary {
    CP_SOUND_FUNCTIONS(CP_LIBRARY_MEMBER)
};
#undef CP_LIBRARY_MEMBER

// Writes `surface` as a PNG to `file`, made or replaced. The file is opened by the game without
// blocking: a named pipe, a device or anything else that is not a regular file is refused. False
// with `error` ("could not write FILE: ...") otherwise.
bool SavePngFile(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);

// nullptr when the library cannot be had (said once in the log).
const ImageLibrary* ImageLib();
const TextLibrary* TextLib();
const SoundLibrary* SoundLib();

// What an error message says when the getter gave nullptr: "SDL2_image is not available (...)".
std::string ImageLibMissing();
std::string TextLibMissing();
std::string SoundLibMissing();

// True once the library has been opened (for start-up checks: a later start opens none of them
// before its first frame).
bool ImageLibOpened();
bool TextLibOpened();
bool SoundLibOpened();

// The names the libraries are opened by (their SONAMEs on Linux).
extern const char* const kImageLibName;
extern const char* const kTextLibName;
extern const char* const kSoundLibName;

// One function the game needs from a library: its name, and where its address goes.
struct LibraryFunction {
    const char* name;
    void** slot;
};
// Opens `file` and fills every slot; false with `why` saying what is missing (the library, or
// the first function it lacks) when it cannot. Leaves the library open on success.
bool OpenLibrary(const char* file, const LibraryFunction* functions, int count, std::string& why);

// For tests: the next use of that library opens `file` instead (a name that does not exist makes
// it missing, in either build), forgetting what was opened; nullptr goes back to the usual name.
enum class SdlLibrary { Image, Text, Sound };
void ReopenLibraryForTests(SdlLibrary which, const char* file);

} // namespace cp::sdl
